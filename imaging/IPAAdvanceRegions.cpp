// Labelling, region statistics and grouping of CIPAAdvance.
#include "imaging/IPAAdvance.h"

#include "imaging/PixelKernels.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace NIQ_MEM2 {

using detail::PackedFits;
using detail::PackedRows;
using detail::Rect;
using detail::WindowFits;

namespace {

// The flood fill visits the same 8-connected component that repeated raster passes would grow,
// so labels come out identical, in the same raster order, in one visit per pixel.
int LabelInto(uint8_t* const* rows, Rect r, int& count, QString& message)
{
    // Labels replace the pixels in place, which is why the callers first copy their input into the
    // output.
    return detail::LabelComponents(rows, r, count, &message);
}

int StatsOf(
    const uint8_t* const* rows, Rect r, int label, int& meanX, int& meanY, Box& box, Box start)
{
    int64_t sx = 0, sy = 0;
    int n = 0;
    // The start box is inverted, with left and top at the far edges, so the first match replaces
    // every side. Without a match the caller receives this inverted box, so the returned count has
    // to be checked before using it.
    box = start;
    // A label outside the byte range cannot match a pixel, so the scan is skipped and the count
    // stays 0.
    if (label >= 0 && label <= 255) {
        for (int y = r.y0; y < r.y1; ++y) {
            const uint8_t* row = rows[y];
            for (int x = r.x0; x < r.x1; ++x) {
                if (row[x] != label)
                    continue;
                ++n;
                sx += x;
                sy += y;
                // All four sides are inclusive: pixels in columns 3 to 7 give left 3 and right 7.
                box[0] = std::min(box[0], x);
                box[2] = std::max(box[2], x);
                box[1] = std::min(box[1], y);
                box[3] = std::max(box[3], y);
            }
        }
    }
    // Guards the division; with no match meanX and meanY keep the caller's values. Means are
    // truncated, so columns 3, 4 and 4 give 3.
    if (n > 0) {
        meanX = static_cast<int>(sx / n);
        meanY = static_cast<int>(sy / n);
    }
    return n;
}

void CollectInto(const uint8_t* const* rows, Rect r, int n, int minCount, int minStartX,
    int minStartY, RegionList& list)
{
    static thread_local detail::LabelStats s;
    // One scan gathers the figures of all labels, where StatsOf would need a scan for each. The
    // static instance is separate for each thread, so concurrent calls do not share it.
    detail::CollectLabelStats(rows, r, minStartX, minStartY, 0, 0, s);
    // Labels start at 10, so n regions end at 9 + n: three regions use 10 to 12. The cap of 254 is
    // reached at 245 regions and keeps 255, the value of unlabelled foreground, out of the loop.
    const int last = std::min(9 + n, 254);
    for (int label = 10; label <= last; ++label) {
        const uint32_t c = s.count[label];
        // The zero test protects the divisions below even when minCount is 0. A negative minCount
        // is raised to 0 first, because as an unsigned number it would become huge and reject
        // everything.
        if (c == 0 || c < static_cast<uint32_t>(std::max(minCount, 0)))
            continue;
        RegionInfo rec;
        rec.x = static_cast<int32_t>(s.sumX[label] / c);
        rec.y = static_cast<int32_t>(s.sumY[label] / c);
        rec.count = static_cast<int32_t>(c);
        rec.SetBoxes(s.minX[label], s.minY[label], s.maxX[label], s.maxY[label]);
        // A region whose truncated centre is already listed is dropped, so of a ring and a dot
        // with one centre only the lower label survives. Entries that were in the list before the
        // call count as well.
        if (CIPAAdvance::ContainsPoint(list, rec.x, rec.y))
            continue;
        list.push_back(std::move(rec));
    }
}

// Centre, count and both boxes of the members merged into out; other fields untouched.
void MergeInto(const RegionInfo* const* members, size_t n, RegionInfo& out)
{
    int64_t sx = 0, sy = 0;
    int64_t count = 0;
    // The seeds assume coordinates from 0 to 999999; the first member then replaces all four
    // sides.
    int left = 999999, top = 999999, right = 0, bottom = 0;
    for (size_t i = 0; i < n; ++i) {
        const RegionInfo& m = *members[i];
        sx += m.x;
        sy += m.y;
        count += m.count;
        left = std::min(left, m.left);
        top = std::min(top, m.top);
        right = std::max(right, m.right);
        bottom = std::max(bottom, m.bottom);
    }
    // The centre is the plain mean of the members' centres, not weighted by pixel count: x values
    // 10 and 20 give 15 even with counts of 1 and 99. n must not be 0, which both callers ensure.
    out.x = static_cast<int32_t>(sx / static_cast<int64_t>(n));
    out.y = static_cast<int32_t>(sy / static_cast<int64_t>(n));
    out.count = static_cast<int32_t>(count);
    out.SetBoxes(left, top, right, bottom);
}

} // namespace

int CIPAAdvance::LabelRegionsPacked(
    ConstBytes in, int width, int height, Bytes out, int& count, QString& message) const
{
    if (!PackedFits(in.size(), width, height) || !PackedFits(out.size(), width, height))
        return -1;
    const size_t n = static_cast<size_t>(width) * height;
    // memmove allows in and out to be the same buffer. An empty image skips the call, since its
    // pointers may be null.
    if (n)
        std::memmove(out.data(), in.data(), n);
    const auto rows = PackedRows(out.data(), width, height);
    return LabelInto(rows.data(), { 0, 0, width, height }, count, message);
}

int CIPAAdvance::LabelRegionsWindow(ConstBytes in, int x, int y, int w, int h, Bytes out,
    int stride, int imageHeight, int& count, QString& message) const
{
    if (!WindowFits(x, y, w, h, stride, imageHeight) || !PackedFits(in.size(), stride, imageHeight)
        || !PackedFits(out.size(), stride, imageHeight))
        return -1;
    // The whole image is copied, not just the window, so outside the window out holds the input
    // pixels.
    const size_t n = static_cast<size_t>(stride) * imageHeight;
    if (n)
        std::memmove(out.data(), in.data(), n);
    const auto rows = PackedRows(out.data(), stride, imageHeight);
    return LabelInto(rows.data(), { x, y, x + w, y + h }, count, message);
}

int CIPAAdvance::LabelRegions(
    const RowImage& in, int width, int height, RowImage& out, int& count, QString& message) const
{
    if (!in.Fits(width, height) || !out.Fits(width, height))
        return -1;
    for (int r = 0; r < height; ++r)
        std::memmove(out[r], in[r], width);
    return LabelInto(out.Rows(), { 0, 0, width, height }, count, message);
}

int CIPAAdvance::LabelRegionsByRowTable(
    ConstBytes in, int width, int height, Bytes out, int& count, QString& message) const
{
    std::vector<const uint8_t*> src;
    std::vector<const uint8_t*> dst;
    // Both buffers are checked against the same table, so row r has the same offset in each.
    // FillRowTable must have prepared the table, with no ResizeToGrey since.
    if (!RowTableRows(in.data(), in.size(), width, height, src)
        || !RowTableRows(out.data(), out.size(), width, height, dst))
        return -1;
    std::vector<uint8_t*> rows(height);
    for (int r = 0; r < height; ++r) {
        // RowTableRows yields const pointers; adding the offset to out.data() gives a writable one
        // without a const_cast.
        rows[r] = out.data() + (dst[r] - out.data());
        // Only width bytes are copied, so with a stride wider than the image the gaps between rows
        // in out keep their old content.
        std::memmove(rows[r], src[r], width);
    }
    return LabelInto(rows.data(), { 0, 0, width, height }, count, message);
}

int CIPAAdvance::RegionStatsPacked(
    ConstBytes labels, int width, int height, int label, int& meanX, int& meanY, Box& box) const
{
    if (!PackedFits(labels.size(), width, height))
        return 0;
    const auto rows = PackedRows(labels.data(), width, height);
    return StatsOf(
        rows.data(), { 0, 0, width, height }, label, meanX, meanY, box, { width, height, 0, 0 });
}

int CIPAAdvance::RegionStatsWindow(ConstBytes labels, int x, int y, int w, int h, int stride,
    int imageHeight, int label, int& meanX, int& meanY, Box& box) const
{
    // This refusal also returns 0 but leaves box untouched, whereas a scan without a match
    // overwrites it.
    if (!WindowFits(x, y, w, h, stride, imageHeight)
        || !PackedFits(labels.size(), stride, imageHeight))
        return 0;
    const auto rows = PackedRows(labels.data(), stride, imageHeight);
    // Means and box are in image coordinates, not relative to the window.
    return StatsOf(
        rows.data(), { x, y, x + w, y + h }, label, meanX, meanY, box, { x + w, y + h, x, y });
}

int CIPAAdvance::RegionStats(const RowImage& labels, int width, int height, int label, int& meanX,
    int& meanY, Box& box) const
{
    if (!labels.Fits(width, height))
        return 0;
    return StatsOf(
        labels.Rows(), { 0, 0, width, height }, label, meanX, meanY, box, { width, height, 0, 0 });
}

int CIPAAdvance::CollectRegions(
    ConstBytes labels, int width, int height, int n, int minCount, RegionList& list) const
{
    if (!PackedFits(labels.size(), width, height))
        return -1;
    const auto rows = PackedRows(labels.data(), width, height);
    // Regions are appended; the list is not cleared first. Width and height serve as the starting
    // minima, beyond any real coordinate.
    CollectInto(rows.data(), { 0, 0, width, height }, n, minCount, width, height, list);
    // The result only signals success; the number of regions has to be read from the list.
    return 0;
}

int CIPAAdvance::CollectRegionsWindow(ConstBytes labels, int x, int y, int w, int h, int stride,
    int imageHeight, int n, int minCount, RegionList& list) const
{
    if (!WindowFits(x, y, w, h, stride, imageHeight)
        || !PackedFits(labels.size(), stride, imageHeight))
        return -1;
    const auto rows = PackedRows(labels.data(), stride, imageHeight);
    CollectInto(rows.data(), { x, y, x + w, y + h }, n, minCount, x + w, y + h, list);
    return 0;
}

int CIPAAdvance::CollectBlobWindow(ConstBytes mask, int x, int y, int w, int h, int stride,
    int imageHeight, int minCount, RegionList& list) const
{
    if (!WindowFits(x, y, w, h, stride, imageHeight)
        || !PackedFits(mask.size(), stride, imageHeight))
        return -1;
    int64_t sx = 0, sy = 0;
    int n = 0;
    int left = x + w, top = y + h, right = 0, bottom = 0;
    for (int r = y; r < y + h; ++r) {
        const uint8_t* row = mask.data() + static_cast<size_t>(r) * stride;
        for (int c = x; c < x + w; ++c) {
            // Every 255 pixel in the window counts towards one region, whether or not the pixels
            // touch.
            if (row[c] != 255)
                continue;
            ++n;
            sx += c;
            sy += r;
            left = std::min(left, c);
            right = std::max(right, c);
            top = std::min(top, r);
            bottom = std::max(bottom, r);
        }
    }
    // The second test prevents a division by zero when minCount is 0 or negative. Unlike
    // CollectInto, no check is made for a centre that is already listed.
    if (n >= minCount && n > 0) {
        RegionInfo rec;
        rec.x = static_cast<int32_t>(sx / n);
        rec.y = static_cast<int32_t>(sy / n);
        rec.count = n;
        rec.SetBoxes(left, top, right, bottom);
        list.push_back(std::move(rec));
    }
    return 0;
}

int CIPAAdvance::GroupRegions(const RegionList& regions, RegionList& out, int distance) const
{
    // Clearing comes before regions is read, so out must not be the same list.
    out.clear();
    if (regions.empty())
        return 0;
    const RegionInfo& first = regions.front();
    const RegionInfo* second = nullptr;
    int farthest = -1;
    // Looks for the region farthest from the first one, as seed of a possible second group.
    // Regions sharing the first centre are passed over, and on equal distances the earlier one
    // stays.
    for (const RegionInfo& r : regions) {
        if (r.x == first.x && r.y == first.y)
            continue;
        const int d = Distance(first.x, first.y, r.x, r.y);
        if (d > farthest) {
            farthest = d;
            second = &r;
        }
    }
    // If even the farthest region lies within distance, everything forms one group.
    if (second && farthest <= distance)
        second = nullptr;
    std::vector<const RegionInfo*> groups[2];
    // Each region joins the nearer seed, and a tie goes to the first. With distance 30 and x
    // values 0, 100, 50 and 60 on one row, 0 and 50 form the first group, 100 and 60 the second.
    // Each seed falls in its own group, so neither group is empty when merged.
    for (const RegionInfo& r : regions) {
        if (second
            && Distance(second->x, second->y, r.x, r.y) < Distance(first.x, first.y, r.x, r.y))
            groups[1].push_back(&r);
        else
            groups[0].push_back(&r);
    }
    const int seeds = second ? 2 : 1;
    for (int g = 0; g < seeds; ++g) {
        RegionInfo rec;
        MergeInto(groups[g].data(), groups[g].size(), rec);
        out.push_back(std::move(rec));
    }
    return seeds;
}

int CIPAAdvance::MergeRegions(const RegionList& regions, RegionInfo& out) const
{
    // An empty list leaves out untouched, and the result is 0 in either case, so callers must test
    // for emptiness themselves.
    if (regions.empty())
        return 0;
    std::vector<const RegionInfo*> members;
    members.reserve(regions.size());
    for (const RegionInfo& r : regions)
        members.push_back(&r);
    MergeInto(members.data(), members.size(), out);
    return 0;
}

bool CIPAAdvance::ContainsPoint(std::span<const RegionInfo> range, int x, int y)
{
    return std::any_of(
        range.begin(), range.end(), [&](const RegionInfo& r) { return r.x == x && r.y == y; });
}

int CIPAAdvance::Distance(int x1, int y1, int x2, int y2)
{
    // Subtracting and squaring in double avoids int overflow for far apart points.
    const double dx = static_cast<double>(x1) - x2;
    const double dy = static_cast<double>(y1) - y2;
    // The fraction is dropped: offsets 3 and 4 give 5, while 1 and 1 give 1. Different integer
    // points are therefore always at least 1 apart.
    return static_cast<int>(std::sqrt(dx * dx + dy * dy));
}

int CIPAAdvance::SumDistancesToLast(std::span<const RegionInfo> range)
{
    if (range.empty())
        return 0;
    const RegionInfo& last = range.back();
    int sum = 0;
    // The last entry adds 0 for itself. For x values 0, 3 and 10 on one row the sum is 10 + 7 + 0
    // = 17.
    for (const RegionInfo& r : range)
        sum += Distance(r.x, r.y, last.x, last.y);
    return sum;
}

bool CIPAAdvance::FillRegion(RowImage& img, int width, int height, int sx, int sy, int label) const
{
    // The label range is checked because the cast to a byte below would turn 256 into 0. The seed
    // tests also refuse an empty image.
    if (!img.Fits(width, height) || sx < 0 || sy < 0 || sx >= width || sy >= height || label < 0
        || label > 255)
        return false;
    detail::FloodFill(img.Rows(), { 0, 0, width, height }, sx, sy, static_cast<uint8_t>(label));
    return true;
}

bool CIPAAdvance::FillRegionPacked(
    Bytes img, int width, int height, int sx, int sy, int label) const
{
    if (!PackedFits(img.size(), width, height) || sx < 0 || sy < 0 || sx >= width || sy >= height
        || label < 0 || label > 255)
        return false;
    const auto rows = PackedRows(img.data(), width, height);
    detail::FloodFill(rows.data(), { 0, 0, width, height }, sx, sy, static_cast<uint8_t>(label));
    return true;
}

bool CIPAAdvance::FillRegionWindow(Bytes img, int x, int y, int w, int h, int stride,
    int imageHeight, int sx, int sy, int label) const
{
    // The seed is given in image coordinates: with x 10 and w 5, sx may run from 10 to 14.
    if (!WindowFits(x, y, w, h, stride, imageHeight) || !PackedFits(img.size(), stride, imageHeight)
        || sx < x || sy < y || sx >= x + w || sy >= y + h || label < 0 || label > 255)
        return false;
    const auto rows = PackedRows(img.data(), stride, imageHeight);
    detail::FloodFill(rows.data(), { x, y, x + w, y + h }, sx, sy, static_cast<uint8_t>(label));
    return true;
}

bool CIPAAdvance::FillRegionByRowTable(
    Bytes img, int width, int height, int sx, int sy, int label) const
{
    std::vector<const uint8_t*> crow;
    if (!RowTableRows(img.data(), img.size(), width, height, crow) || sx < 0 || sy < 0
        || sx >= width || sy >= height || label < 0 || label > 255)
        return false;
    std::vector<uint8_t*> rows(height);
    // Rebuilds writable row pointers from the const ones, as LabelRegionsByRowTable does.
    for (int r = 0; r < height; ++r)
        rows[r] = img.data() + (crow[r] - img.data());
    detail::FloodFill(rows.data(), { 0, 0, width, height }, sx, sy, static_cast<uint8_t>(label));
    return true;
}

} // namespace NIQ_MEM2

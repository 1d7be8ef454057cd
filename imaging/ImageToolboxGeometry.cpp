// Distances, region grouping and convex hull of CImageToolbox.
#include "imaging/ImageToolbox.h"

#include <algorithm>
#include <cmath>

namespace NIQ_MEM2 {

// Rounds down to whole pixels, so (0,0) to (1,1) gives 1. Converting to double before subtracting
// avoids int overflow for coordinates far apart.
int CImageToolbox::Distance(int x1, int y1, int x2, int y2)
{
    const double dx = static_cast<double>(x1) - x2;
    const double dy = static_cast<double>(y1) - y2;
    return static_cast<int>(std::sqrt(dx * dx + dy * dy));
}

bool CImageToolbox::ContainsPoint(std::span<const RegionInfo> range, int x, int y)
{
    return std::any_of(
        range.begin(), range.end(), [&](const RegionInfo& r) { return r.x == x && r.y == y; });
}

// The last region also meets itself in the loop, which adds 0.
int CImageToolbox::SumDistancesToLast(std::span<const RegionInfo> range)
{
    if (range.empty())
        return 0;
    const RegionInfo& last = range.back();
    int sum = 0;
    for (const RegionInfo& r : range)
        sum += Distance(last.x, last.y, r.x, r.y);
    return sum;
}

// Takes each pair once. Every distance is rounded down before it is added: (0,0), (1,1) and (2,2)
// give 1 + 2 + 1 = 4.
int CImageToolbox::SumPairDistances(std::span<const RegionInfo> range)
{
    int sum = 0;
    for (size_t i = 0; i < range.size(); ++i)
        for (size_t j = i + 1; j < range.size(); ++j)
            sum += Distance(range[i].x, range[i].y, range[j].x, range[j].y);
    return sum;
}

// Merges the regions into one or two records, appends them to out without clearing it, and returns
// how many were added. The seeds are the first region and the one farthest from it; the second is
// used only if it lies farther away than threshold.
int CImageToolbox::GroupRegions(RegionList regions, RegionList& out, int threshold) const
{
    if (regions.empty())
        return 0;
    const RegionInfo& first = regions.front();
    int secondAt = -1;
    int farthest = -1;
    for (size_t i = 0; i < regions.size(); ++i) {
        const RegionInfo& r = regions[i];
        // Regions at the first one's position can't be a second seed. If all share it, secondAt
        // stays -1 and there is one group.
        if (r.x == first.x && r.y == first.y)
            continue;
        const int d = Distance(first.x, first.y, r.x, r.y);
        if (d > farthest) {
            farthest = d;
            secondAt = static_cast<int>(i);
        }
    }
    // The other fields of every merged record come from the region chosen as a seed last.
    const RegionInfo& base = secondAt >= 0 ? regions[secondAt] : first;
    const bool twoSeeds = secondAt >= 0 && farthest > threshold;
    const int seeds = twoSeeds ? 2 : 1;
    struct Sum {
        int64_t x = 0, y = 0, count = 0, members = 0;
        // Starting values for the minimum and maximum searches; they suit box coordinates from 0
        // to 999999.
        int left = 999999, top = 999999, right = 0, bottom = 0;
    } sums[2];
    for (const RegionInfo& r : regions) {
        int g = 0;
        if (twoSeeds) {
            const RegionInfo& s = regions[secondAt];
            // A tie goes to the first seed. Each seed is nearest to itself, so neither group is
            // empty and the divisions by members below are never by zero.
            if (Distance(s.x, s.y, r.x, r.y) < Distance(first.x, first.y, r.x, r.y))
                g = 1;
        }
        Sum& s = sums[g];
        s.x += r.x;
        s.y += r.y;
        s.count += r.count;
        ++s.members;
        s.left = std::min(s.left, r.left2);
        s.top = std::min(s.top, r.top2);
        s.right = std::max(s.right, r.right2);
        s.bottom = std::max(s.bottom, r.bottom2);
    }
    for (int g = 0; g < seeds; ++g) {
        RegionInfo rec = base;
        // A plain mean of the members' positions, not weighted by count: x = 10 and x = 20 give 15
        // whatever their sizes.
        rec.x = static_cast<int32_t>(sums[g].x / sums[g].members);
        rec.y = static_cast<int32_t>(sums[g].y / sums[g].members);
        rec.count = static_cast<int32_t>(sums[g].count);
        rec.SetBoxes(sums[g].left, sums[g].top, sums[g].right, sums[g].bottom);
        out.push_back(std::move(rec));
    }
    return seeds;
}

// Positive when the path o, a, b turns one way, negative for the other and zero when the three are
// in line; ConvexHull keeps only positive turns.
int64_t CImageToolbox::Cross(const HullPoint& o, const HullPoint& a, const HullPoint& b)
{
    return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

// Builds the hull as two chains over the sorted points, one going up in x and one coming back.
// From two points on, the start point is repeated at the end, so the outline is closed: the unit
// square gives five points.
std::vector<CImageToolbox::HullPoint> CImageToolbox::ConvexHull(std::vector<HullPoint> points)
{
    const size_t n = points.size();
    if (n == 0)
        return {};
    std::vector<HullPoint> h(2 * n);
    size_t k = 0;
    std::sort(points.begin(), points.end(), [](const HullPoint& a, const HullPoint& b) {
        return a.x < b.x || (a.x == b.x && a.y < b.y);
    });
    for (size_t i = 0; i < n; ++i) {
        // Drops the previous point when it makes no positive turn, which also removes duplicates
        // and points in the middle of a straight side.
        while (k >= 2 && Cross(h[k - 2], h[k - 1], points[i]) <= 0)
            --k;
        h[k++] = points[i];
    }
    // Keeps the return chain from removing points of the finished first chain.
    const size_t t = k + 1;
    // The test lowers i before the body runs, so the walk starts at n - 2; the last point already
    // ends the first chain.
    for (size_t i = n - 1; i-- > 0;) {
        while (k >= t && Cross(h[k - 2], h[k - 1], points[i]) <= 0)
            --k;
        h[k++] = points[i];
    }
    h.resize(k);
    return h;
}

} // namespace NIQ_MEM2

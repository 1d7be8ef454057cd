// Skin-ellipse and colour detectors of CImageToolbox.
#include "imaging/ImageToolbox.h"

#include "imaging/PixelKernels.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace NIQ_MEM2 {

namespace {

// Sine and cosine for 72 outline points, 5 degrees apart. The ellipse code uses the sine for
// columns and the cosine for rows, so entry 0 is the lowest point of the outline and entry 18, at
// 90 degrees, the rightmost.
struct OutlineTable {
    float sinT[72];
    float cosT[72];
    OutlineTable()
    {
        for (int i = 0; i < 72; ++i) {
            const float theta = static_cast<float>(i * 5) * 3.14159f / 180.0f;
            sinT[i] = std::sin(theta);
            cosT[i] = std::cos(theta);
        }
    }
};

const OutlineTable& Outline()
{
    // Built on the first call and then shared. The language guarantees a single initialisation
    // even when several threads arrive together.
    static const OutlineTable table;
    return table;
}

// Width and height limits of an ellipse in a box: half the width (less a margin) as the
// horizontal radius, 1.2 times that as the vertical one, both kept within half the height.
void EllipseStart(int w, int h, int margin, int& s0)
{
    // A box too narrow for the margin gives zero or less here. The size loops of the callers then
    // never run, so such a box needs no check of its own.
    s0 = w / 2 - margin;
    const int ry0 = static_cast<int>(s0 * 1.2);
    // For a 100 x 100 box and margin 1, s0 starts at 49 and asks for a vertical radius of 58. Half
    // the height is only 50, so s0 drops to 41, whose vertical radius of 49 fits.
    if (h / 2 < ry0)
        s0 = static_cast<int>((h / 2) / 1.2);
}

} // namespace

bool CImageToolbox::IsSkinRg(uint8_t R, uint8_t G, uint8_t B)
{
    const float s = static_cast<float>(R + G + B);
    // Black has no chromaticity, and the divisions below would be by zero.
    if (s == 0.0f)
        return false;
    const float r = R / s;
    const float g = G / s;
    const float upper = -1.3767f * r * r + 1.0743f * r + 0.25f;
    const float lower = -0.776f * r * r + 0.5601f * r + 0.18f;
    const float white = (g - 0.33f) * (g - 0.33f) + (r - 0.33f) * (r - 0.33f);
    // g must lie between two curves over r, away from the neutral point near 0.33, and red must
    // lead green by 16. (200, 140, 110) gives r = 0.444 and g = 0.311, between 0.276 and 0.456,
    // and passes; a pure grey fails the distance from neutral.
    return g < upper && g > lower && white > 0.001f && R - G >= 16;
}

bool CImageToolbox::IsSkinYCbCr(uint8_t r, uint8_t g, uint8_t b)
{
    uint8_t yb;
    int8_t cbs, crs;
    RgbToYCbCr(r, g, b, yb, cbs, crs);
    const float Y = yb, Cb = cbs, Cr = crs;
    // t grows from about 0.06 for the brightest pixel to 16 for black, and the two limits that use
    // it close in as it grows. Cb = -10 with Cr = 20 passes at Y = 176, where the last limit is
    // 33.3, and fails at Y = 0, where it is 18.7.
    const float t = (256.0f - Y) / 16.0f;
    return Cr >= -2.0f * (Cb + 24.0f) && Cr >= -4.0f * (Cb + 32.0f) && Cr >= 6.0f
        && Cr <= (220.0f - Cb) / 6.0f && Cr >= -(Cb + 17.0f) && Cr >= 2.5f * (Cb + t - 2.0f)
        && Cr >= 0.5f * (-8.0f - Cb) && Cr <= (4.0f / 3.0f) * (20.0f - t - Cb);
}

bool CImageToolbox::SkinMask(ConstBytes frame, int W, int H, RowImage& dst) const
{
    if (!FrameFits(frame, W, H) || !dst.Fits(W, H))
        return false;
    for (int y = 0; y < H; ++y) {
        const uint8_t* p = frame.data() + static_cast<size_t>(y) * W * 3;
        uint8_t* d = dst[y];
        for (int x = 0; x < W; ++x, p += 3)
            d[x] = IsSkinRg(p[2], p[1], p[0]) ? 255 : 0;
    }
    return true;
}

bool CImageToolbox::FitEllipse(const RowImage& edges, int x, int y, int w, int h, int& centreX,
    int& centreY, int& radius, int& score) const
{
    // Set before any check, so a caller sees -1 on each failing path.
    centreX = centreY = radius = -1;
    if (!detail::WindowFits(x, y, w, h, edges.Width(), edges.Height()))
        return false;
    int s0;
    EllipseStart(w, h, 1, s0);
    const int smin = 4 * s0 / 5;
    // At least 1, or the size loop would never end for small boxes: s0 = 4 gives smin = 3, and (4
    // - 3) / 5 is 0.
    const int step = std::max(1, (s0 - smin) / 5);
    const OutlineTable& o = Outline();
    float best = 0.0f;
    int bestX = -1, bestY = -1, bestS = -1;
    // Sizes run from the largest down to just above four fifths of it. For s0 = 41 that is 41 to
    // 33 in steps of 1. Centres move by two pixels and stay far enough inside for the whole
    // outline to fit the box.
    for (int s = s0; s > smin; s -= step) {
        const int ry = static_cast<int>(s * 1.2);
        for (int cy = y + ry; cy < y + h - ry; cy += 2) {
            for (int cx = x + s; cx < x + w - s; cx += 2) {
                int hits = 0;
                for (int i = 0; i < 72; ++i) {
                    const int col = static_cast<int>(o.sinT[i] * s + cx);
                    const int row = static_cast<int>(o.cosT[i] * ry + cy);
                    if (row >= 0 && row < y + h && col >= 0 && col < x + w
                        && edges[row][col] == 255)
                        ++hits;
                }
                const float sc = hits * 100.0f / 72.0f;
                // Strictly greater, so on a tie the larger ellipse wins, then the higher and the
                // more leftward centre.
                if (sc > best) {
                    best = sc;
                    bestX = cx;
                    bestY = cy;
                    bestS = s;
                }
            }
        }
    }
    // The score is the percentage of outline points that lie on an edge: 36 of 72 gives 50. It
    // must exceed the caller's value, and an outline without a single hit fails even if that value
    // is negative.
    if (best == 0.0f || best <= static_cast<float>(score))
        return false;
    centreX = bestX;
    centreY = bestY;
    radius = bestS + step;
    score = static_cast<int>(best);
    return true;
}

bool CImageToolbox::DrawEllipses(
    RowImage& mask, int x, int y, int w, int h, int, int, const int*) const
{
    if (!detail::WindowFits(x, y, w, h, mask.Width(), mask.Height()))
        return true;
    int s0;
    // The margin of 5, against 1 in FitEllipse, keeps the largest outline further from the left
    // and right sides of the window.
    EllipseStart(w, h, 5, s0);
    const int step = std::max(1, (s0 - s0 / 2) / 10);
    const OutlineTable& o = Outline();
    for (int s = s0; s > s0 / 2; s -= step) {
        const int ry = static_cast<int>(s * 1.2);
        if (!(y + ry < y + h - ry))
            continue;
        const int cy = y + ry;
        for (int cx = x + s; cx < x + w - s; cx += 2) {
            for (int i = 0; i < 72; ++i) {
                const int col = static_cast<int>(o.sinT[i] * s + cx);
                const int row = static_cast<int>(o.cosT[i] * ry + cy);
                // Clips to the window itself rather than to the image, so pixels around the window
                // are never marked.
                if (row >= y && row < y + h && col >= x && col < x + w)
                    mask[row][col] = 255;
            }
        }
        return true;
    }
    return true;
}

bool CImageToolbox::DetectSkinEllipses(
    ConstBytes frame, int W, int H, RegionList& out, int sensitivity, int minScore)
{
    if (!FrameFits(frame, W, H))
        return false;
    // The mask is made at full resolution, before any shrinking, so the colour test sees the
    // original pixels.
    SkinMask(frame, W, H, m_maskRows);
    const size_t packed = static_cast<size_t>(W) * H * 3;
    RgbToGreyInPlace(frame, W, H, 3, m_currentGrey);
    ClearTail(m_currentGrey, packed, m_currentDirty);
    ChannelToRows(m_currentGrey, W, H, 3, m_greyRows, 0);
    // Both sides must exceed the working size. With 320 x 240, a 640 x 480 frame is shrunk, while
    // a 640 x 240 frame is processed as it is.
    if (W > m_workWidth && H > m_workHeight) {
        const int ww = m_workWidth, wh = m_workHeight;
        // m_labelRows is free until labelling, so it serves as the target for both reductions;
        // each result is copied back before the next one overwrites it.
        FillRows(m_labelRows, ww, wh, 0);
        ResizeAverageRows(m_maskRows, W, H, m_labelRows, ww, wh);
        CopyRows(m_maskRows, m_labelRows, ww, wh);
        FillRows(m_labelRows, ww, wh, 0);
        ResizeAverageRows(m_greyRows, W, H, m_labelRows, ww, wh);
        CopyRows(m_greyRows, m_labelRows, ww, wh);
        m_currentWidth = ww;
        m_currentHeight = wh;
    } else {
        m_currentWidth = W;
        m_currentHeight = H;
    }
    const int cw = m_currentWidth, ch = m_currentHeight;

    // Opening of the skin mask.
    CopyRows(m_auxRows, m_maskRows, cw, ch);
    ErodeBinary(m_maskRows, cw, ch, m_auxRows, Square9());
    CopyRows(m_maskRows, m_auxRows, cw, ch);
    DilateBinary(m_auxRows, cw, ch, m_maskRows, Disk21());

    // Edges of the grey image (its border rows and columns keep their grey values).
    CopyRows(m_labelRows, m_greyRows, cw, ch);
    RobertsMagnitude(m_labelRows, cw, ch, m_greyRows, 10.0f);
    const int t = OtsuThreshold(m_greyRows, cw, ch);
    Threshold(m_greyRows, cw, ch, m_auxRows, static_cast<unsigned>(t));
    // The two images swap roles: m_greyRows now takes the skin mask and m_maskRows the edges. This
    // copy must come first, because the next one overwrites the skin mask.
    CopyRows(m_greyRows, m_maskRows, cw, ch);
    CopyRows(m_maskRows, m_auxRows, cw, ch);

    int count = 0;
    QString message;
    if (LabelRegions(m_greyRows, cw, ch, m_labelRows, count, message) == -1)
        return false;
    const unsigned sens = static_cast<unsigned>(std::clamp(sensitivity, 0, 101));
    // The clamp to 101 keeps the unsigned subtraction from wrapping. Sensitivity 90 at 320 x 240
    // gives 11 * 76,800 / 5000 = 168, so a region needs 169 pixels; at 101 a single pixel is
    // enough.
    const uint64_t minSkin = static_cast<uint64_t>(101 - sens) * cw * ch / 5000u;

    static thread_local detail::LabelStats s;
    detail::CollectLabelStats(m_labelRows.Rows(), { 0, 0, cw, ch }, cw, ch, 0, 0, s);
    RegionList candidates;
    bool small[256] = {};
    // Labels start at 10, so a count of 3 means 10, 11 and 12. The upper bound stops at 254 to
    // stay within 8-bit labels.
    for (int label = 10; label <= std::min(9 + count, 254); ++label) {
        const uint32_t c = s.count[label];
        if (c > minSkin) {
            RegionInfo rec;
            rec.x = static_cast<int32_t>(s.sumX[label] / c);
            rec.y = static_cast<int32_t>(s.sumY[label] / c);
            rec.count = static_cast<int32_t>(c);
            rec.SetBoxes(s.minX[label], s.minY[label], s.maxX[label], s.maxY[label]);
            candidates.push_back(std::move(rec));
        } else {
            small[label] = true;
        }
    }
    // Erases the rejected regions from the skin mask in m_greyRows. Values below 10 are never
    // flagged, so the background is left alone, and the ellipse search reads the edges in
    // m_maskRows and is not affected.
    for (int y = 0; y < ch; ++y)
        for (int x = 0; x < cw; ++x)
            if (small[m_labelRows[y][x]])
                m_greyRows[y][x] = 0;

    out.clear();
    if (candidates.empty())
        return true;
    const unsigned diagonal = static_cast<unsigned>(
        std::sqrt(static_cast<double>(cw) * cw + static_cast<double>(ch) * ch));
    // A tenth of the diagonal, 40 pixels at 320 x 240. It serves both as the grouping distance and
    // as the least width a group needs to be searched.
    const int mergeDistance = static_cast<int>(diagonal * 10u / 100u);
    RegionList groups;
    GroupRegions(std::move(candidates), groups, mergeDistance);
    int running = minScore;
    RegionList found;
    for (const RegionInfo& g : groups) {
        if (g.right - g.left < mergeDistance)
            continue;
        // Ordering the two values gives FitEllipse a height that is not negative, whichever way
        // round the box stores them.
        const int top = std::min(g.top, g.bottom);
        const int bottom = std::max(g.top, g.bottom);
        m_examinedWidth = g.right * W / cw - g.left * W / cw;
        m_examinedHeight = bottom * H / ch - top * H / ch;
        int cx, cy, r;
        // running starts at minScore and rises with each success, so a later group must beat the
        // last accepted score. The last record in the result is therefore never a weaker match
        // than those before it.
        if (!FitEllipse(
                m_maskRows, g.left, top, g.right - g.left, bottom - top, cx, cy, r, running))
            continue;
        RegionInfo rec;
        // Converts from the current size back to frame pixels. At half scale, cx = 100 and r = 30
        // give 140 to 260; vertically the radius is 1.2 * r, so cy = 100 gives 128 to 272.
        rec.left = (cx - r) * W / cw;
        rec.right = (cx + r) * W / cw;
        rec.top = static_cast<int>((cy - 1.2 * r) * H / ch);
        rec.bottom = static_cast<int>(H * (cy + 1.2 * r) / ch);
        found.push_back(std::move(rec));
    }
    out = std::move(found);
    return true;
}

bool CImageToolbox::FindChromaRegions(
    ConstBytes frame, int W, int H, RegionList& out, int sensitivity)
{
    if (!FrameFits(frame, W, H))
        return false;
    FillRows(m_labelRows, W, H, 0);
    uint32_t lo = UINT32_MAX, hi = 0;
    for (int y = 0; y < H; ++y) {
        const uint8_t* p = frame.data() + static_cast<size_t>(y) * W * 3;
        int32_t* sc = m_scoreRows[y];
        for (int x = 0; x < W; ++x, p += 3) {
            uint8_t Y;
            int8_t cb, cr;
            RgbToYCbCr(p[2], p[1], p[0], Y, cb, cr);
            const unsigned u = static_cast<uint8_t>(cb + 128);
            const unsigned v = static_cast<uint8_t>(cr + 128);
            // High for strong blue and weak red. u = 100 and v = 150 give (0 + 10,000 + 11,025) /
            // 3 = 7008. The test on v avoids a division by zero.
            const unsigned score = ((v ? u / v : 0) + u * u + (255 - v) * (255 - v)) / 3;
            sc[x] = static_cast<int32_t>(score);
            lo = std::min(lo, score);
            hi = std::max(hi, score);
        }
    }
    // Stretches the scores so that the lowest becomes 0 and the highest 255. When all scores are
    // equal the division would be by zero, so the image keeps the zeros it was filled with.
    if (lo != hi)
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                m_labelRows[y][x] = static_cast<uint8_t>(
                    (static_cast<uint32_t>(m_scoreRows[y][x]) - lo) * 255u / (hi - lo));
    const int t = OtsuThreshold(m_labelRows, W, H);
    // Source and destination are the same image here, so Threshold has to keep working in place.
    Threshold(m_labelRows, W, H, m_labelRows, static_cast<unsigned>(t));
    CopyRows(m_auxRows, m_labelRows, W, H);
    DilateBinary(m_labelRows, W, H, m_auxRows, Disk21());
    CopyRows(m_labelRows, m_auxRows, W, H);
    int count = 0;
    QString message;
    if (LabelRegions(m_labelRows, W, H, m_auxRows, count, message) == -1)
        return false;
    const unsigned sens = static_cast<unsigned>(std::clamp(sensitivity, 0, 101));
    const uint64_t minArea = static_cast<uint64_t>(101 - sens) * W * H / 10000u;
    static thread_local detail::LabelStats s;
    detail::CollectLabelStats(m_auxRows.Rows(), { 0, 0, W, H }, W, H, 0, 0, s);
    RegionList found;
    for (int label = 10; label <= std::min(9 + count, 254); ++label) {
        const uint32_t c = s.count[label];
        // A label without pixels must not reach the divisions below.
        if (c == 0 || c <= minArea)
            continue;
        RegionInfo rec;
        rec.x = static_cast<int32_t>(s.sumX[label] / c);
        rec.y = static_cast<int32_t>(s.sumY[label] / c);
        rec.count = static_cast<int32_t>(c);
        rec.SetBoxes(s.minX[label], s.minY[label], s.maxX[label], s.maxY[label]);
        found.push_back(std::move(rec));
    }
    out = std::move(found);
    return true;
}

bool CImageToolbox::FindRatioRegion(
    ConstBytes frame, int W, int H, RegionInfo& out, int sensitivity)
{
    if (!FrameFits(frame, W, H))
        return false;
    // Only red and green take part in the ratio.
    uint64_t sumR = 0, sumG = 0;
    const size_t n = static_cast<size_t>(W) * H;
    for (size_t i = 0; i < n; ++i) {
        sumG += frame[3 * i + 1];
        sumR += frame[3 * i + 2];
    }
    // The division is done in integers, so the mean loses its fraction: 100.9 becomes 100.
    const float meanR = static_cast<float>(sumR / n);
    const float meanG = static_cast<float>(sumG / n);
    for (int y = 0; y < H; ++y) {
        const uint8_t* p = frame.data() + static_cast<size_t>(y) * W * 3;
        uint8_t* d = m_labelRows[y];
        for (int x = 0; x < W; ++x, p += 3) {
            const float G = p[1], R = p[2];
            // Tests that R / G is 1.2 to 1.5 times meanR / meanG, multiplied out so that nothing
            // is divided. With both means at 100 and G = 100, R = 130 is accepted and R = 160 is
            // not.
            d[x] = p[1] != 0 && 1.2f * meanR * G <= R * meanG && 1.5f * meanR * G >= R * meanG ? 255
                                                                                               : 0;
        }
    }
    CopyRows(m_auxRows, m_labelRows, W, H);
    DilateBinary(m_labelRows, W, H, m_auxRows, Disk21());
    CopyRows(m_labelRows, m_auxRows, W, H);
    int count = 0;
    QString message;
    if (LabelRegions(m_labelRows, W, H, m_auxRows, count, message) == -1)
        return false;
    static thread_local detail::LabelStats s;
    detail::CollectLabelStats(m_auxRows.Rows(), { 0, 0, W, H }, W, H, 0, 0, s);
    int bestLabel = -1;
    uint32_t bestCount = 0;
    for (int label = 10; label <= std::min(9 + count, 254); ++label)
        if (s.count[label] > bestCount) {
            bestCount = s.count[label];
            bestLabel = label;
        }
    if (bestLabel < 0)
        return false;
    const unsigned sens = static_cast<unsigned>(std::clamp(sensitivity, 0, 101));
    if (bestCount > static_cast<uint64_t>(101 - sens) * W * H / 10000u) {
        out.x = static_cast<int32_t>(s.sumX[bestLabel] / bestCount);
        out.y = static_cast<int32_t>(s.sumY[bestLabel] / bestCount);
        out.count = static_cast<int32_t>(bestCount);
        out.SetBoxes(s.minX[bestLabel], s.minY[bestLabel], s.maxX[bestLabel], s.maxY[bestLabel]);
    }
    return true;
}

bool CImageToolbox::FindRegionPairs(RegionList& regions, int refX, int refY) const
{
    // Both limits are exclusive. An examined width of 100 gives 25 and 75, so distances from 26 to
    // 74 count.
    const int lo = m_examinedWidth / 4;
    const int hi = m_examinedWidth * 3 / 4;
    RegionList pairs;
    for (size_t i = 0; i < regions.size(); ++i) {
        for (size_t j = i + 1; j < regions.size(); ++j) {
            const RegionInfo& p = regions[i];
            const RegionInfo& q = regions[j];
            const RegionInfo& left = p.x < q.x ? p : q;
            const RegionInfo& right = p.x < q.x ? q : p;
            const int d = Distance(p.x, p.y, q.x, q.y);
            // Adding as double cannot overflow, and floor rounds down for negative sums too, where
            // integer division would round towards zero.
            const int mx = static_cast<int>(std::floor((static_cast<double>(p.x) + q.x) / 2));
            const int my = static_cast<int>(std::floor((static_cast<double>(p.y) + q.y) / 2));
            const int dm = Distance(mx, my, refX, refY);
            // The distance between the two centres and the distance from their midpoint to the
            // reference point must both lie within the limits, and the reference column must fall
            // between the two centres.
            if (lo < d && d < hi && lo < dm && dm < hi && left.x <= refX && refX <= right.x) {
                // The records are copied into a separate list because p and q refer into regions.
                // A region that fits several partners appears once for each pair.
                pairs.push_back(p);
                pairs.push_back(q);
            }
        }
    }
    if (pairs.empty())
        return false;
    regions = std::move(pairs);
    return true;
}

} // namespace NIQ_MEM2

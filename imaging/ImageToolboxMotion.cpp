// Motion region detectors of CImageToolbox.
#include "imaging/ImageToolbox.h"

#include "imaging/DebugTrace.h"
#include "imaging/PixelKernels.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>

namespace NIQ_MEM2 {

namespace {

double ElapsedMs(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - since)
        .count();
}

void TraceMotionTime(double ms)
{
    DebugTrace(QStringLiteral("CZovorMotDetDlg::Motion Totla Time diff %1\r\n")
                   .arg(QString::number(ms, 'f', 6)));
}

} // namespace

// Buffers are cleared before each use; only the bytes written last time beyond what is written
// now need clearing, which keeps a frame's work proportional to its size.
void CImageToolbox::ClearTail(std::vector<uint8_t>& buffer, size_t used, size_t& dirty)
{
    if (dirty > used)
        std::memset(buffer.data() + used, 0, dirty - used);
    dirty = used;
}

bool CImageToolbox::GreyOfFrame(ConstBytes frame, int W, int H)
{
    const size_t n = static_cast<size_t>(m_currentWidth) * m_currentHeight;
    // The first frame fixed the current size: any other frame is brought to it, so a frame
    // smaller than the reference is never read past its end.
    if (m_downscale || W != m_currentWidth || H != m_currentHeight) {
        // The resizer refuses a current size wider than its tables (a first frame kept at its
        // own size); the saved frame then holds another layout and must not be read.
        if (ResizeAverage(frame, W, H, 3, m_savedFrame, m_currentWidth, m_currentHeight) != 0)
            return false;
        // The colour frame now fills three bytes a pixel of the saved frame: its tail is cleared
        // again once the grey image takes its place.
        m_savedDirty = std::max(m_savedDirty, n * 3);
        RgbToGrey(m_savedFrame, m_currentWidth, m_currentHeight, 3, m_currentGrey);
    } else {
        RgbToGrey(frame, m_currentWidth, m_currentHeight, 3, m_currentGrey);
    }
    ClearTail(m_currentGrey, n, m_currentDirty);
    return true;
}

void CImageToolbox::TakeReference(ConstBytes frame, int W, int H)
{
    m_downscale = static_cast<int64_t>(m_workWidth) * m_workHeight <= static_cast<int64_t>(W) * H;
    if (m_downscale) {
        m_currentWidth = m_workWidth;
        m_currentHeight = m_workHeight;
        ResizeAverage(frame, W, H, 3, m_savedFrame, m_currentWidth, m_currentHeight);
        ClearTail(
            m_savedFrame, static_cast<size_t>(m_currentWidth) * m_currentHeight * 3, m_savedDirty);
        RgbToGrey(m_savedFrame, m_currentWidth, m_currentHeight, 3, m_referenceGrey);
    } else {
        m_currentWidth = W;
        m_currentHeight = H;
        RgbToGrey(frame, W, H, 3, m_referenceGrey);
    }
    ClearTail(
        m_referenceGrey, static_cast<size_t>(m_currentWidth) * m_currentHeight, m_referenceDirty);
    m_referenceTaken = true;
}

CImageToolbox::MotionStep CImageToolbox::MotionMask(ConstBytes frame, int W, int H)
{
    if (!FrameFits(frame, W, H))
        return MotionStep::Refused;
    m_inputWidth = W;
    m_inputHeight = H;
    if (!m_referenceTaken) {
        TakeReference(frame, W, H);
        return MotionStep::Reference;
    }
    if (!GreyOfFrame(frame, W, H)) {
        // A frame that cannot be brought to the reference's size starts again as the reference,
        // at a size taken from it.
        TakeReference(frame, W, H);
        return MotionStep::Reference;
    }
    const int cw = m_currentWidth, ch = m_currentHeight;
    const size_t n = static_cast<size_t>(cw) * ch;
    RecomputeDerived();
    std::memcpy(m_savedFrame.data(), m_currentGrey.data(), n);
    ClearTail(m_savedFrame, n, m_savedDirty);
    DifferenceStretched(m_currentGrey, cw, ch, m_referenceGrey, m_maskRows, m_differenceFraction);
    std::memcpy(m_referenceGrey.data(), m_currentGrey.data(), n);
    ClearTail(m_referenceGrey, n, m_referenceDirty);
    m_lastThreshold = OtsuThreshold(m_maskRows, cw, ch);
    ThresholdAndDilate(
        m_maskRows, cw, ch, m_labelRows, static_cast<unsigned>(m_lastThreshold), Disk21());
    CopyRows(m_maskRows, m_labelRows, cw, ch);
    CopyRows(m_greyRows, m_maskRows, cw, ch);
    return MotionStep::Compared;
}

void CImageToolbox::Candidates(
    const RowImage& labels, const detail::Rect& window, int count, RegionList& candidates) const
{
    static thread_local detail::LabelStats s;
    detail::CollectLabelStats(labels.Rows(), window, window.Width(), window.Height(), 0, 0, s);
    const int last = std::min(9 + count, 254);
    for (int label = 10; label <= last; ++label) {
        const uint32_t c = s.count[label];
        if (c == 0 || c <= m_minimumArea)
            continue;
        RegionInfo rec;
        rec.x = static_cast<int32_t>(s.sumX[label] / c);
        rec.y = static_cast<int32_t>(s.sumY[label] / c);
        rec.count = static_cast<int32_t>(c);
        rec.SetBoxes(s.minX[label], s.minY[label], s.maxX[label], s.maxY[label]);
        candidates.push_back(std::move(rec));
    }
}

bool CImageToolbox::DetectMotion(ConstBytes frame, int W, int H, RegionList& out)
{
    if (MotionMask(frame, W, H) != MotionStep::Compared)
        return false;
    const int cw = m_currentWidth, ch = m_currentHeight;
    int count = 0;
    QString message;
    if (LabelRegions(m_greyRows, cw, ch, m_labelRows, count, message) == -1)
        return false;
    RegionList candidates;
    Candidates(m_labelRows, { 0, 0, cw, ch }, count, candidates);
    out.clear();
    if (!candidates.empty()) {
        GroupRegions(std::move(candidates), out, m_mergeDistance);
        for (RegionInfo& r : out) {
            r.x = r.x * W / cw;
            r.y = r.y * H / ch;
            r.left = r.left * W / cw;
            r.right = r.right * W / cw;
            r.top = r.top * H / ch;
            r.bottom = r.bottom * H / ch;
        }
    }
    return true;
}

void CImageToolbox::DetectMotionInZones(ConstBytes frame, int W, int H, RegionList& out)
{
    const auto start = std::chrono::steady_clock::now();
    if (MotionMask(frame, W, H) != MotionStep::Compared)
        return;
    const int cw = m_currentWidth, ch = m_currentHeight;
    CopyRows(m_auxRows, m_greyRows, cw, ch);
    out.clear();
    for (const AreaRect& zone : m_zones) {
        CopyRows(m_greyRows, m_auxRows, cw, ch);
        // The zone the right way round and at the current scale; one that does not fit inside
        // the current image is skipped rather than clipped, so it never watches pixels outside
        // the rectangle it was given.
        const int64_t l = std::min(zone.left, zone.right);
        const int64_t r = std::max(zone.left, zone.right);
        const int64_t t = std::min(zone.top, zone.bottom);
        const int64_t b = std::max(zone.top, zone.bottom);
        const int64_t sx = l * cw / W, sy = t * ch / H;
        const int64_t sw = (r - l) * cw / W, sh = (b - t) * ch / H;
        if (sx < 0 || sy < 0 || sw <= 0 || sh <= 0 || sx + sw > cw || sy + sh > ch)
            continue;
        const int zx = static_cast<int>(sx), zy = static_cast<int>(sy);
        const int zw = static_cast<int>(sw), zh = static_cast<int>(sh);
        if (!CropRowsChecked(m_greyRows, cw, ch, zx, zy, zw, zh, m_labelRows))
            continue;
        CopyRows(m_greyRows, m_labelRows, zw, zh);
        int count = 0;
        QString message;
        if (LabelRegions(m_greyRows, zw, zh, m_labelRows, count, message) == -1)
            continue;
        RegionList candidates, groups;
        Candidates(m_labelRows, { 0, 0, zw, zh }, count, candidates);
        if (candidates.empty())
            continue;
        GroupRegions(std::move(candidates), groups, m_mergeDistance);
        for (RegionInfo& g : groups) {
            g.x = W * (g.x + zx) / cw;
            g.y = H * (g.y + zy) / ch;
            g.left = W * (g.left + zx) / cw;
            g.right = W * (g.right + zx) / cw;
            g.top = H * (g.top + zy) / ch;
            g.bottom = H * (g.bottom + zy) / ch;
            out.push_back(std::move(g));
        }
    }
    CopyRows(m_greyRows, m_auxRows, cw, ch);
    TraceMotionTime(ElapsedMs(start));
}

bool CImageToolbox::DetectMotionTimed(ConstBytes frame, int W, int H, RegionList& out)
{
    const auto start = std::chrono::steady_clock::now();
    if (!FrameFits(frame, W, H))
        return false;
    m_inputWidth = W;
    m_inputHeight = H;
    if (!m_referenceTaken) {
        m_currentWidth = m_workWidth / 4 * 4;
        m_currentHeight = m_workHeight / 4 * 4;
        if (m_currentWidth <= 0 || m_currentHeight <= 0)
            return false;
        RecomputeDerived();
        ResizeToGrey(frame, W, H, 3, m_referenceGrey, m_currentWidth, m_currentHeight);
        ClearTail(m_referenceGrey, static_cast<size_t>(m_currentWidth) * m_currentHeight,
            m_referenceDirty);
        m_downscale = false;
        m_referenceTaken = true;
        return false;
    }
    const int cw = m_currentWidth, ch = m_currentHeight;
    const size_t n = static_cast<size_t>(cw) * ch;
    ResizeToGrey(frame, W, H, 3, m_currentGrey, cw, ch);
    ClearTail(m_currentGrey, n, m_currentDirty);
    // Differenced against the previous frame like the other detectors, so that it reports
    // what moved rather than whatever an earlier call left in the mask.
    DifferenceStretched(m_currentGrey, cw, ch, m_referenceGrey, m_maskRows, m_differenceFraction);
    std::memcpy(m_referenceGrey.data(), m_currentGrey.data(), n);
    m_lastThreshold = OtsuThreshold(m_maskRows, cw, ch);
    ThresholdAndDilate(
        m_maskRows, cw, ch, m_labelRows, static_cast<unsigned>(m_lastThreshold), Disk21());
    CopyRows(m_greyRows, m_labelRows, cw, ch);
    int count = 0;
    QString message;
    if (LabelRegions(m_greyRows, cw, ch, m_labelRows, count, message) == -1)
        return false;
    RegionList candidates;
    Candidates(m_labelRows, { 0, 0, cw, ch }, count, candidates);
    out.clear();
    if (!candidates.empty()) {
        GroupRegions(std::move(candidates), out, m_mergeDistance);
        const float sx = static_cast<float>(W) / static_cast<float>(cw);
        const float sy = static_cast<float>(H) / static_cast<float>(ch);
        for (RegionInfo& r : out) {
            r.x = static_cast<int>(r.x * sx);
            r.y = static_cast<int>(r.y * sy);
            r.left = static_cast<int>(r.left * sx);
            r.right = static_cast<int>(r.right * sx);
            r.top = static_cast<int>(r.top * sy);
            r.bottom = static_cast<int>(r.bottom * sy);
        }
    }
    TraceMotionTime(ElapsedMs(start));
    return true;
}

} // namespace NIQ_MEM2

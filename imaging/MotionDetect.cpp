/*
 * Finds motion by comparing each analysed frame, reduced to a small grey image, with the frame
 * before it. Begin settles whether a frame is only stored for comparison or analysed; the analysis
 * then runs difference, automatic threshold, dilation, labelling and grouping, and ToFrame brings
 * the regions back to frame pixels. The steps share the member buffers: m_current starts as the
 * grey picture and ends as the label image, which is why m_saved keeps a copy for the next
 * comparison.
 */
#include "imaging/MotionDetect.h"

#include "imaging/PixelKernels.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace NIQ_MEM2 {

namespace {

// An area as a window of the work image, inverted edges swapped. The window is not clipped:
// an area reaching past the work image is left out (see WindowInside), never shrunk to fit.
detail::Rect AreaWindow(const AreaRect& a)
{
    return { std::min(a.left, a.right), std::min(a.top, a.bottom), std::max(a.left, a.right),
        std::max(a.top, a.bottom) };
}

// x1 and y1 are exclusive, so an area may end exactly at the width: 0 to 320 fits an image 320
// wide, 0 to 321 does not. An area with equal edges has no pixels and is refused too.
bool WindowInside(const detail::Rect& r, int width, int height)
{
    return r.x0 >= 0 && r.y0 >= 0 && r.x1 <= width && r.y1 <= height && r.Width() > 0
        && r.Height() > 0;
}

} // namespace

CMotionDetect::CMotionDetect()
{
    // AlignSize comes first because the work size and byte counts are derived from the size it
    // leaves.
    CIPAAdvance::AlignSize(m_configWidth, m_configHeight);
    m_workWidth = m_configWidth;
    m_workHeight = m_configHeight;
    m_bufferSize = m_byteCount = m_workWidth * m_workHeight;
}

CMotionDetect::~CMotionDetect()
{
    FreeBuffers();
}

// The length is truncated to whole pixels: 320 x 240 gives sqrt(160000) = 400.
unsigned CMotionDetect::Diagonal() const
{
    const unsigned w = static_cast<unsigned>(m_workWidth);
    const unsigned h = static_cast<unsigned>(m_workHeight);
    return static_cast<unsigned>(std::sqrt(static_cast<double>(w * w + h * h)));
}

void CMotionDetect::SetSetting(MotionSetting setting)
{
    m_setting = std::move(setting);
    m_setting.minBlob = 5;
    // Percent becomes pixels: 10 with a diagonal of 400 gives 40.
    m_setting.mergeDistance = Diagonal() * m_setting.mergeDistance / 100u;
    // Makes the next frame a first frame: it is stored for comparison and yields no regions.
    m_initialised = false;
}

MotionSetting CMotionDetect::GetSetting() const
{
    MotionSetting copy = m_setting;
    const unsigned diagonal = Diagonal();
    // Reverses SetSetting, 40 * 100 / 400 = 10; a zero diagonal yields 0 instead of a division by
    // zero.
    copy.mergeDistance = diagonal ? copy.mergeDistance * 100u / diagonal : 0;
    return copy;
}

void CMotionDetect::SetSiteAndCamera(int site, int camera)
{
    m_setting.siteIndex = site;
    m_setting.camera = camera;
}

void CMotionDetect::GetSiteAndCamera(int& site, int& camera) const
{
    site = m_setting.siteIndex;
    camera = m_setting.camera;
}

void CMotionDetect::SetAreas(const std::vector<AreaRect>& areas)
{
    m_setting.areas = areas;
}

void CMotionDetect::GetWorkSize(int& width, int& height) const
{
    width = m_workWidth;
    height = m_workHeight;
}

// A larger out is filled only up to the buffer's size; the rest keeps its content.
bool CMotionDetect::CopyOut(const std::vector<uint8_t>& buffer, Bytes out) const
{
    if (buffer.empty() || out.size() < buffer.size())
        return false;
    std::memcpy(out.data(), buffer.data(), buffer.size());
    return true;
}

bool CMotionDetect::CopyMask(Bytes out) const
{
    return CopyOut(m_mask, out);
}

bool CMotionDetect::CopyDifference(Bytes out) const
{
    return CopyOut(m_difference, out);
}

bool CMotionDetect::CopyLabels(Bytes out) const
{
    return CopyOut(m_current, out);
}

void CMotionDetect::Restart(bool initialised)
{
    FreeBuffers();
    m_initialised = initialised;
}

bool CMotionDetect::SizeChanged(int width, int height) const
{
    return width != m_frameWidth || height != m_frameHeight;
}

void CMotionDetect::AllocBuffers()
{
    const size_t n = static_cast<size_t>(m_workWidth) * m_workHeight;
    for (auto* b : { &m_previous, &m_saved, &m_current, &m_difference, &m_spare, &m_mask })
        b->assign(n, 0);
}

void CMotionDetect::FreeBuffers()
{
    for (auto* b : { &m_previous, &m_saved, &m_current, &m_difference, &m_spare, &m_mask }) {
        b->clear();
        // clear alone would keep the capacity; this asks for the memory to be given back.
        b->shrink_to_fit();
    }
}

// Takes the frame size from the members, so Begin has to store it before the first call.
void CMotionDetect::Reduce(ConstBytes frame, std::vector<uint8_t>& into)
{
    m_ipa.ResizeToGrey(frame, m_frameWidth, m_frameHeight, 3, into, m_workWidth, m_workHeight);
}

void CMotionDetect::ToFrame(RegionInfo& r) const
{
    // Multiplying before dividing matters in integers: with 320 work columns and a frame 1920
    // wide, 100 becomes 600, while 100 / 320 first would give 0.
    r.x = r.x * m_frameWidth / m_workWidth;
    r.left = r.left * m_frameWidth / m_workWidth;
    r.right = r.right * m_frameWidth / m_workWidth;
    r.y = r.y * m_frameHeight / m_workHeight;
    r.top = r.top * m_frameHeight / m_workHeight;
    r.bottom = r.bottom * m_frameHeight / m_workHeight;
}

// The common start of both detections; true when this frame is to be processed.
bool CMotionDetect::Begin(ConstBytes frame, int frameWidth, int frameHeight, float sensitivity,
    uint32_t interval, const std::vector<AreaRect>* areas)
{
    // A frame that is empty or larger than its buffer is refused before anything changes.
    if (frameWidth <= 0 || frameHeight <= 0
        || !detail::PackedFits(frame.size(), frameWidth, frameHeight, 3))
        return false;
    // A zero interval would divide by zero in the modulo below.
    if (interval == 0)
        interval = 1;
    if (!m_initialised || SizeChanged(frameWidth, frameHeight)) {
        m_counter = 1;
        m_initialised = true;
        m_frameWidth = frameWidth;
        m_frameHeight = frameHeight;
        // The sensitivity and area arguments are taken over only in this branch; on other frames
        // the stored ones apply.
        m_setting.sensitivity = sensitivity;
        m_byteCount = m_workWidth * m_workHeight;
        if (areas) {
            m_setting.areas = *areas;
            m_setting.areaCount = static_cast<int32_t>(areas->size());
        }
        AllocBuffers();
        Reduce(frame, m_previous);
        return false;
    }
    // With interval 3 the counter runs 1, 2, 3: two frames are skipped, the third is analysed and
    // counting starts again at 1.
    if (interval != 1 && m_counter % interval != 0) {
        ++m_counter;
        // Skipped frames still replace m_previous, so an analysed frame is compared with its
        // direct predecessor, not with the last analysed one.
        Reduce(frame, m_previous);
        return false;
    }
    m_counter = 1;
    return true;
}

void CMotionDetect::Detect(ConstBytes frame, int frameWidth, int frameHeight, float sensitivity,
    RegionList& out, uint32_t interval)
{
    if (!Begin(frame, frameWidth, frameHeight, sensitivity, interval, nullptr))
        return;
    // Maps 0..1 to 0.2..1.0, so a sensitivity of 0 still leaves a factor above 0; 0.5 gives 0.6.
    const float f = m_setting.sensitivity * 0.8f + 0.2f;
    const int w = m_workWidth, h = m_workHeight;

    Reduce(frame, m_current);
    m_saved = m_current;
    m_ipa.DifferenceScaledPacked(m_current, w, h, m_previous, f, m_difference);
    // Done before labelling, so this frame serves the next comparison even when labelling fails
    // and out is left as it was.
    m_previous = m_saved;
    m_threshold = m_ipa.OtsuThresholdPacked(m_difference, w, h);
    // Dilation joins nearby pixels before labelling: columns 10 and 15 of a row grow to 8..12 and
    // 13..17, which touch and become one region.
    m_ipa.ThresholdAndDilatePacked(m_difference, w, h, m_mask, m_threshold, m_neighbours.Disk());
    int count = 0;
    QString message;
    if (m_ipa.LabelRegionsPacked(m_mask, w, h, m_current, count, message) == -1)
        return;
    out.clear();
    RegionList found;
    if (count > 0)
        m_ipa.CollectRegions(m_current, w, h, count, m_setting.minBlob, found);
    if (!found.empty())
        m_ipa.GroupRegions(found, out, static_cast<int>(m_setting.mergeDistance));
    for (RegionInfo& r : out)
        ToFrame(r);
}

void CMotionDetect::DetectInAreas(ConstBytes frame, int frameWidth, int frameHeight,
    float sensitivity, std::vector<AreaRect> areas, RegionList& out, uint32_t interval)
{
    if (!Begin(frame, frameWidth, frameHeight, sensitivity, interval, &areas))
        return;
    const float f = m_setting.sensitivity * 0.8f + 0.2f;
    const int w = m_workWidth, h = m_workHeight;

    Reduce(frame, m_current);
    m_spare = m_current;
    m_saved = m_current;
    out.clear();
    for (const AreaRect& area : m_setting.areas) {
        const detail::Rect r = AreaWindow(area);
        // The previous area left its labels in m_current, so the grey picture is restored from
        // m_spare.
        m_current = m_spare;
        std::fill(m_difference.begin(), m_difference.end(), 0);
        std::fill(m_mask.begin(), m_mask.end(), 0);
        // An area reaching past the work image keeps a cleared difference: no regions.
        if (!WindowInside(r, w, h))
            continue;
        m_ipa.DifferenceScaledWindow(
            m_current, w, h, m_previous, r.x0, r.y0, r.Width(), r.Height(), f, m_difference);
        m_threshold
            = m_ipa.OtsuThresholdWindow(m_difference, r.x0, r.y0, r.Width(), r.Height(), w, h);
        m_ipa.ThresholdAndDilateWindow(m_difference, r.x0, r.y0, r.Width(), r.Height(), w, h,
            m_mask, m_threshold, m_neighbours.Disk());
        // Grey values left here would later be taken for labels.
        std::fill(m_current.begin(), m_current.end(), 0);
        int count = 0;
        QString message;
        // A failure drops this area only; the remaining ones are still analysed.
        if (m_ipa.LabelRegionsWindow(
                m_mask, r.x0, r.y0, r.Width(), r.Height(), m_current, w, h, count, message)
            == -1)
            continue;
        RegionList found, groups;
        if (count > 0)
            m_ipa.CollectRegionsWindow(m_current, r.x0, r.y0, r.Width(), r.Height(), w, h, count,
                m_setting.minBlob, found);
        if (!found.empty())
            m_ipa.GroupRegions(found, groups, static_cast<int>(m_setting.mergeDistance));
        for (RegionInfo& g : groups) {
            ToFrame(g);
            out.push_back(std::move(g));
        }
    }
    // Waits until the loop ends because all areas must be compared with the same earlier frame.
    m_previous = m_saved;
}

} // namespace NIQ_MEM2

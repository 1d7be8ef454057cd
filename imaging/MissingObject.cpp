/*
 * Compares camera frames with a stored grey background inside a list of regions and raises an
 * alarm for a region that stays different long enough. Taking a background checks and renumbers
 * the regions, rebuilds their per-region lists and sizes the work images, so it has to come before
 * any comparison; Detect does it with its first frame if none is marked as present. Later frames
 * go through difference, threshold, dilation and blob collection for each region, and the outcome
 * drives that region's state. An optional thread counts seconds for pending changes. One recursive
 * mutex guards settings and states, and a separate one guards the thread's flags.
 */
#include "imaging/MissingObject.h"

#include "imaging/DebugTrace.h"
#include "imaging/PixelKernels.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>

namespace NIQ_MEM2 {

using Lock = std::lock_guard<std::recursive_mutex>;

CMissingObject::CMissingObject()
{
    // Runs before the copies below, so any adjustment to the configured size also reaches the work
    // size and the buffer size.
    CIPAAdvance::AlignSize(m_configWidth, m_configHeight);
    m_workWidth = m_configWidth;
    m_workHeight = m_configHeight;
    m_bufferSize = m_byteCount = m_workWidth * m_workHeight;
}

// The counting thread uses this object's settings and locks, so it must have ended before they are
// destroyed. Destroying a joinable std::thread would also terminate the program.
CMissingObject::~CMissingObject()
{
    StopThread(false);
    if (m_thread.joinable())
        m_thread.join();
    FreeBuffers();
}

// Work image diagonal in whole pixels, rounded down: 320 x 240 gives 400.
unsigned CMissingObject::Diagonal() const
{
    const unsigned w = static_cast<unsigned>(m_workWidth);
    const unsigned h = static_cast<unsigned>(m_workHeight);
    return static_cast<unsigned>(std::sqrt(static_cast<double>(w * w + h * h)));
}

void CMissingObject::SetSiteSetting(MissSiteSetting setting)
{
    Lock guard(m_lock);
    m_setting = std::move(setting);
    // Replaces whatever the caller passed.
    m_setting.minBlob = 5;
    // Converts percent to pixels: 5 percent of a diagonal of 400 becomes 20. GetSiteSetting
    // converts back, so callers work in percent in both directions.
    m_setting.mergeDistance = Diagonal() * m_setting.mergeDistance / 100u;
}

MissSiteSetting CMissingObject::GetSiteSetting() const
{
    Lock guard(m_lock);
    MissSiteSetting copy = m_setting;
    const unsigned diagonal = Diagonal();
    // A zero diagonal would otherwise divide by zero.
    copy.mergeDistance = diagonal ? copy.mergeDistance * 100u / diagonal : 0;
    return copy;
}

int CMissingObject::GetSiteIndex() const
{
    Lock guard(m_lock);
    return m_setting.siteIndex;
}

void CMissingObject::SetSiteIndex(int site)
{
    Lock guard(m_lock);
    m_setting.siteIndex = site;
}

int CMissingObject::GetCamera() const
{
    Lock guard(m_lock);
    return m_setting.camera;
}

void CMissingObject::SetCamera(int camera)
{
    Lock guard(m_lock);
    m_setting.camera = camera;
}

bool CMissingObject::GetEnable() const
{
    Lock guard(m_lock);
    return m_setting.enable;
}

void CMissingObject::SetEnable(bool enable)
{
    Lock guard(m_lock);
    m_setting.enable = enable;
}

void CMissingObject::SetSensitivity(float sensitivity)
{
    Lock guard(m_lock);
    m_setting.sensitivity = sensitivity;
}

// Changes the list alone. The count, states, areas and changed flags keep their old values until a
// background is taken, and the count also limits how many of these regions that step keeps.
void CMissingObject::SetRegions(const std::vector<MissRegionRect>& regions)
{
    Lock guard(m_lock);
    m_setting.regions = regions;
}

void CMissingObject::SetStates(const RegionList& states)
{
    Lock guard(m_lock);
    m_setting.states = states;
}

// An unknown region gives 0, the same as a start time of 0.
uint32_t CMissingObject::GetStartTime(int region) const
{
    Lock guard(m_lock);
    if (region < 0 || region >= static_cast<int>(m_setting.states.size()))
        return 0;
    return m_setting.states[region].startTime;
}

void CMissingObject::SetStartTime(int region, uint32_t time)
{
    Lock guard(m_lock);
    if (region >= 0 && region < static_cast<int>(m_setting.states.size()))
        m_setting.states[region].startTime = time;
}

void CMissingObject::GetWorkSize(int& width, int& height) const
{
    width = m_workWidth;
    height = m_workHeight;
}

// The comparison is with the frame size of the last background, not of the last frame passed to
// Detect.
bool CMissingObject::SizeChanged(int width, int height) const
{
    return width != m_frameWidth || height != m_frameHeight;
}

// Detect clears the mask for each region, so this is the mask of the last region it handled. Fails
// before the first background, when the buffer is empty, or when out is too small.
bool CMissingObject::CopyMask(Bytes out) const
{
    if (m_mask.empty() || out.size() < m_mask.size())
        return false;
    std::memcpy(out.data(), m_mask.data(), m_mask.size());
    return true;
}

bool CMissingObject::CopyDifference(Bytes out) const
{
    if (m_difference.empty() || out.size() < m_difference.size())
        return false;
    std::memcpy(out.data(), m_difference.data(), m_difference.size());
    return true;
}

// assign both resizes and zeroes, so nothing from an earlier background remains.
void CMissingObject::AllocBuffers()
{
    const size_t n = static_cast<size_t>(m_workWidth) * m_workHeight;
    for (auto* b : { &m_background, &m_current, &m_difference, &m_saved, &m_mask, &m_extra1,
             &m_extra2, &m_extra3 })
        b->assign(n, 0);
}

void CMissingObject::FreeBuffers()
{
    for (auto* b : { &m_background, &m_current, &m_difference, &m_saved, &m_mask, &m_extra1,
             &m_extra2, &m_extra3 }) {
        b->clear();
        // clear alone would keep the capacity; this asks for the memory to be released.
        b->shrink_to_fit();
    }
}

// Takes a background for the regions already set. A frame that doesn't hold three bytes per pixel
// for the given size is ignored.
void CMissingObject::SetBkImage(ConstBytes frame, int frameWidth, int frameHeight)
{
    if (frameWidth <= 0 || frameHeight <= 0
        || !detail::PackedFits(frame.size(), frameWidth, frameHeight, 3))
        return;
    Lock guard(m_lock);
    TakeBackground(frame, frameWidth, frameHeight);
}

// Replaces the regions together with the background. It also marks the background as present, so
// the next Detect compares against it instead of taking a new one.
void CMissingObject::SetBkImage(
    ConstBytes frame, int frameWidth, int frameHeight, std::vector<MissRegionRect> regions)
{
    if (frameWidth <= 0 || frameHeight <= 0
        || !detail::PackedFits(frame.size(), frameWidth, frameHeight, 3))
        return;
    Lock guard(m_lock);
    m_hasBackground = true;
    m_setting.states.clear();
    m_setting.areas.clear();
    m_setting.changed.clear();
    m_setting.regions = std::move(regions);
    // Must match the new list, because TakeBackground cuts the list to this count.
    m_setting.regionCount = static_cast<int32_t>(m_setting.regions.size());
    TakeBackground(frame, frameWidth, frameHeight);
}

// Called with m_lock held and a frame already checked against its buffer.
void CMissingObject::TakeBackground(ConstBytes frame, int frameWidth, int frameHeight)
{
    m_counter = 1;
    m_frameWidth = frameWidth;
    m_frameHeight = frameHeight;
    m_scaleX = static_cast<float>(m_workWidth) / static_cast<float>(frameWidth);
    m_scaleY = static_cast<float>(m_workHeight) / static_cast<float>(frameHeight);

    auto& regions = m_setting.regions;
    // The count is stored separately from the list, so it is limited to what the list holds and to
    // zero from below.
    const int count = std::clamp(m_setting.regionCount, 0, static_cast<int>(regions.size()));
    regions.resize(count);
    // Runs backwards so that an erase doesn't shift regions still to be checked.
    for (int k = count - 1; k >= 0; --k) {
        MissRegionRect& r = regions[k];
        // Inverted edges are swapped; a region that reaches outside the work image is dropped.
        if (r.left > r.right)
            std::swap(r.left, r.right);
        if (r.top > r.bottom)
            std::swap(r.top, r.bottom);
        if (r.left < 0 || r.top < 0 || r.left >= m_workWidth || r.right >= m_workWidth
            || r.top >= m_workHeight || r.bottom >= m_workHeight) {
            regions.erase(regions.begin() + k);
            DebugTrace(QStringLiteral("CMissingObject::SetBkImage() size too large, erase!!\r\n"));
        }
    }
    m_setting.regionCount = static_cast<int32_t>(regions.size());
    m_setting.states.clear();
    m_setting.areas.clear();
    m_setting.changed.clear();
    for (size_t k = 0; k < regions.size(); ++k) {
        MissRegionRect& r = regions[k];
        // Numbered after the drops, so the index always matches the lists filled below. If the
        // second of three regions is dropped, the third gets index 1.
        r.index = static_cast<int32_t>(k);
        const float area
            = static_cast<float>(std::abs(r.right - r.left) * std::abs(r.bottom - r.top)) * m_scaleX
            * m_scaleY;
        m_setting.areas.push_back(static_cast<int32_t>(area));
        m_setting.changed.push_back(false);
        m_setting.states.emplace_back();
    }
    // The buffers must have their size before the frame is written into the background.
    AllocBuffers();
    m_ipa.ResizeToGrey(frame, frameWidth, frameHeight, 3, m_background, m_workWidth, m_workHeight);
}

// Returns true only when a region goes into alarm in this call. states receives the regions in
// alarm, and time, which brings in the current time, then carries out the start of the change.
bool CMissingObject::Detect(ConstBytes frame, int frameWidth, int frameHeight, float sensitivity,
    RegionList& states, uint32_t& time, uint32_t interval)
{
    if (frameWidth <= 0 || frameHeight <= 0
        || !detail::PackedFits(frame.size(), frameWidth, frameHeight, 3))
        return false;
    // Zero would divide by zero in the modulo below.
    if (interval == 0)
        interval = 1;
    Lock guard(m_lock);
    // time may be overwritten by an alarm during the loop; the copy lets later regions still
    // measure against the caller's time.
    const uint32_t now = time;
    const float s = sensitivity;
    m_setting.sensitivity = s;
    if (!m_hasBackground) {
        m_hasBackground = true;
        TakeBackground(frame, frameWidth, frameHeight);
        return false;
    }
    auto& st = m_setting.states;
    const size_t regionCount = std::min(
        { m_setting.regions.size(), st.size(), m_setting.changed.size(), m_setting.areas.size() });
    // With an interval of 3 the counter goes 1, 2, 3 and only the third call analyses its frame.
    // Skipped calls still list the regions in alarm but return false.
    if (interval != 1 && m_counter % interval != 0) {
        ++m_counter;
        states.clear();
        for (const MissRegionRect& r : m_setting.regions)
            if (r.index >= 0 && static_cast<size_t>(r.index) < st.size() && st[r.index].alarmed)
                states.push_back(st[r.index]);
        return false;
    }
    m_counter = 1;
    const int w = m_workWidth, h = m_workHeight;
    m_ipa.ResizeToGrey(frame, frameWidth, frameHeight, 3, m_current, w, h);
    // The loop overwrites m_current with each region's mask, so the grey frame is kept here and
    // restored for every region.
    m_saved = m_current;
    states.clear();
    bool result = false;

    for (size_t k = 0; k < m_setting.regions.size(); ++k) {
        const MissRegionRect& region = m_setting.regions[k];
        const int i = region.index;
        if (i < 0 || static_cast<size_t>(i) >= regionCount)
            continue; // a region without a state of its own
        RegionInfo& state = st[i];
        // Regions can be replaced without a new background check, so the edges are ordered and
        // limited again. A window left without width or height skips the image steps and counts as
        // having no blob.
        const int x = std::clamp(std::min(region.left, region.right), 0, w);
        const int y = std::clamp(std::min(region.top, region.bottom), 0, h);
        const int rw = std::clamp(std::max(region.left, region.right), 0, w) - x;
        const int rh = std::clamp(std::max(region.top, region.bottom), 0, h) - y;

        m_current = m_saved;
        std::fill(m_difference.begin(), m_difference.end(), 0);
        std::fill(m_mask.begin(), m_mask.end(), 0);
        // Subtracts the smaller from the larger, so a time before the start can't wrap to a huge
        // age.
        const uint32_t age = now > state.startTime ? now - state.startTime : state.startTime - now;
        const bool elapsed = age >= static_cast<uint32_t>(m_setting.timeInterval);

        m_ipa.DifferenceScaledWindow(
            m_current, w, h, m_background, x, y, rw, rh, 0.15f, m_difference);
        if (rw > 0 && rh > 0) {
            // The threshold comes from this region's window alone, so contrast elsewhere in the
            // image doesn't affect it.
            m_threshold = m_ipa.OtsuThresholdWindow(m_difference, x, y, rw, rh, w, h);
            m_ipa.ThresholdAndDilateWindow(
                m_difference, x, y, rw, rh, w, h, m_mask, m_threshold, m_neighbours.Disk());
        }
        m_current = m_mask;

        const int a = m_setting.areas[i];
        int m;
        // The size value for blob collection is a share of the region's area. For an area of 1000,
        // a sensitivity of 0.25 gives 175 and 1.0 gives 800; a negative one uses the full area.
        if (s < 0)
            m = a;
        else if (s <= 0.2)
            m = static_cast<int>(a * (s * 0.6));
        else if (s <= 0.5)
            m = static_cast<int>(a * (s * 0.7));
        else
            m = static_cast<int>(a * (s * 0.8));

        RegionList produced;
        if (rw > 0 && rh > 0)
            m_ipa.CollectBlobWindow(m_current, x, y, rw, rh, w, h, m, produced);
        const bool found = !produced.empty();
        RegionInfo blob;
        // An alarm reports one rectangle per region, so several blobs are merged first.
        if (found)
            m_ipa.MergeRegions(produced, blob);

        const bool changed = m_setting.changed[i];
        // A new change starts the clock, a vanished one clears it, and one still present after
        // timeInterval raises the alarm once. With an interval of 3, a change first seen at 10 is
        // still pending at 12 and alarms at 13, with time set back to 10.
        if (!changed && found) {
            m_setting.changed[i] = true;
            state.alarmed = false;
            state.startTime = now;
            state.seconds = 0;
        } else if (changed && !found) {
            m_setting.changed[i] = false;
            state.alarmed = false;
            state.seconds = 0;
        } else if (changed && found && elapsed && !state.alarmed) {
            state.alarmed = true;
            state.active = true;
            state.left = blob.left;
            state.right = blob.right;
            state.top = blob.top;
            state.bottom = blob.bottom;
            time = state.startTime;
            state.alarmTimes.push_back(state.startTime);
            state.index = i;
            states.push_back(state);
            result = true;
        } else if (state.alarmed) {
            // active marks only the call that raised the alarm; later calls repeat the state
            // without it.
            state.active = false;
            states.push_back(state);
        }
    }
    return result;
}

// Clears alarms and pending changes but keeps the background. A region that still differs starts a
// new wait at the next analysed frame.
void CMissingObject::Reset()
{
    Lock guard(m_lock);
    const int count = m_setting.regionCount;
    // Checked before anything is changed, so the reset covers all counted regions or none.
    if (static_cast<int>(m_setting.states.size()) < count
        || static_cast<int>(m_setting.changed.size()) < count) {
        DebugTrace(QStringLiteral("CMissingObject::Reset() Size Wrong!!\r\n"));
        return;
    }
    for (int i = 0; i < count; ++i) {
        m_setting.states[i].alarmed = false;
        m_setting.changed[i] = false;
        m_setting.states[i].seconds = 0;
    }
}

void CMissingObject::StartCountThread()
{
    // A thread that hasn't been joined blocks a second start, even if it was told to stop.
    if (m_thread.joinable())
        return;
    {
        std::lock_guard<std::mutex> guard(m_eventLock);
        // Set before the thread exists, so its first check already sees the running flag.
        m_running = true;
        m_eventSignalled = false;
    }
    m_thread = std::thread(&CMissingObject::CountThread, this);
}

void CMissingObject::CountThread(CMissingObject* detector)
{
    for (;;) {
        {
            std::lock_guard<std::mutex> guard(detector->m_eventLock);
            if (!detector->m_running)
                break;
        }
        // Called without the event lock, so the thread never holds both locks at once.
        detector->CountOnce();
        std::unique_lock<std::mutex> wait(detector->m_eventLock);
        // The predicate ignores spurious wakeups and lets a stop request end the wait at once
        // instead of after the full second.
        detector->m_event.wait_for(
            wait, std::chrono::milliseconds(1000), [&] { return detector->m_eventSignalled; });
    }
}

// The argument is the new running flag: false ends the loop, true leaves it running. It doesn't
// wait for the thread; the destructor joins it.
void CMissingObject::StopThread(bool value)
{
    {
        std::lock_guard<std::mutex> guard(m_eventLock);
        m_running = value;
        // A thread kept running waits its full second again instead of spinning on a
        // signalled event.
        m_eventSignalled = !value;
    }
    m_event.notify_all();
}

// Counts only changes that haven't reached an alarm. The alarm itself is decided in Detect from
// the caller's time, not from these seconds.
void CMissingObject::CountOnce()
{
    Lock guard(m_lock);
    // The setters can leave the lists with different lengths, so the shortest one sets the limit.
    const size_t n
        = std::min({ m_setting.regions.size(), m_setting.changed.size(), m_setting.states.size() });
    for (size_t k = 0; k < n; ++k)
        if (m_setting.changed[k] && !m_setting.states[k].alarmed)
            ++m_setting.states[k].seconds;
}

} // namespace NIQ_MEM2

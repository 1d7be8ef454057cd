#pragma once

#include "imaging/IVSBase.h"
#include "imaging/MissSiteSetting.h"

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace NIQ_MEM2 {

// Watches rectangular regions of one camera's picture for a lasting change against a background
// image. Detection runs on the caller's thread; the optional counting thread adds the seconds a
// region has been changed. The region lists are shared with that thread under a lock, and the
// destructor stops and joins the thread.
class CMissingObject : public CIVSBase {
public:
    CMissingObject();
    ~CMissingObject() override;
    CMissingObject(const CMissingObject&) = delete;
    CMissingObject& operator=(const CMissingObject&) = delete;

    // frame: packed 3-byte colour (blue, green, red). A frame smaller than its size says is
    // refused (nothing changes).
    void SetBkImage(ConstBytes frame, int frameWidth, int frameHeight);
    void SetBkImage(
        ConstBytes frame, int frameWidth, int frameHeight, std::vector<MissRegionRect> regions);
    // True when at least one region raised a new alarm in this frame. time: the caller's current
    // time in; the start time of the alarmed change out on a new alarm. interval >= 1.
    bool Detect(ConstBytes frame, int frameWidth, int frameHeight, float sensitivity,
        RegionList& states, uint32_t& time, uint32_t interval);
    void Reset();

    void SetSiteSetting(MissSiteSetting setting);
    MissSiteSetting GetSiteSetting() const;

    // Starts the counting thread (once); the destructor stops and joins it.
    void StartCountThread();
    static void CountThread(CMissingObject* detector);
    void StopThread(bool value);
    // One turn of the counting thread: one second more for every changed, not alarmed region.
    void CountOnce();

    int GetSiteIndex() const;
    void SetSiteIndex(int site);
    int GetCamera() const;
    void SetCamera(int camera);
    bool GetEnable() const;
    void SetEnable(bool enable);
    void SetSensitivity(float sensitivity);
    void SetRegions(const std::vector<MissRegionRect>& regions);
    void SetStates(const RegionList& states);
    uint32_t GetStartTime(int region) const;
    void SetStartTime(int region, uint32_t time);
    void GetWorkSize(int& width, int& height) const;
    bool SizeChanged(int width, int height) const;
    bool HasBackground() const { return m_hasBackground; }
    int GetThreshold() const { return m_threshold; }

    bool CopyMask(Bytes out) const;
    bool CopyDifference(Bytes out) const;
    void AllocBuffers();
    void FreeBuffers();

private:
    void TakeBackground(ConstBytes frame, int frameWidth, int frameHeight);
    unsigned Diagonal() const;

    mutable std::recursive_mutex m_lock; // guards m_setting against the counting thread
    bool m_running = true;
    bool m_hasBackground = false;
    float m_scaleX = 0.0f;
    float m_scaleY = 0.0f;
    std::thread m_thread;
    std::mutex m_eventLock;
    std::condition_variable m_event;
    bool m_eventSignalled = false;
    int m_frameWidth = 0;
    int m_frameHeight = 0;
    int m_configWidth = 320;
    int m_configHeight = 240;
    int m_workWidth = 320;
    int m_workHeight = 240;
    int m_bufferSize = 0;
    int m_byteCount = 0;
    int m_threshold = 0;
    uint32_t m_counter = 1;
    std::vector<uint8_t> m_background, m_current, m_difference, m_saved, m_mask, m_extra1, m_extra2,
        m_extra3;
    MissSiteSetting m_setting;
};

} // namespace NIQ_MEM2

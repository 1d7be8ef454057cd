#pragma once

#include "imaging/IVSBase.h"
#include "imaging/MotionSetting.h"

#include <vector>

namespace NIQ_MEM2 {

// Motion between consecutive frames of one camera, analysed on a 320 x 240 grey reduction.
// One detector serves one frame source on one thread.
class CMotionDetect : public CIVSBase {
public:
    CMotionDetect();
    ~CMotionDetect() override;

    // frame: packed 3-byte colour (blue, green, red) of frameWidth x frameHeight. The regions go
    // into out (at most two merged ones) in frame pixels; out is untouched on the first frame,
    // on skipped frames and when the frame buffer is smaller than its size says.
    void Detect(ConstBytes frame, int frameWidth, int frameHeight, float sensitivity,
        RegionList& out, uint32_t interval);
    // The same per detection area (at most two regions per area).
    void DetectInAreas(ConstBytes frame, int frameWidth, int frameHeight, float sensitivity,
        std::vector<AreaRect> areas, RegionList& out, uint32_t interval);

    void SetSetting(MotionSetting setting);
    MotionSetting GetSetting() const;

    int GetSiteIndex() const { return m_setting.siteIndex; }
    void SetSiteIndex(int site) { m_setting.siteIndex = site; }
    int GetCamera() const { return m_setting.camera; }
    void SetCamera(int camera) { m_setting.camera = camera; }
    void SetSiteAndCamera(int site, int camera);
    void GetSiteAndCamera(int& site, int& camera) const;
    int GetValue() const { return m_setting.value; }
    bool GetEnable() const { return m_setting.enable; }
    void SetEnable(bool enable) { m_setting.enable = enable; }
    bool GetSecondFlag() const { return m_setting.secondFlag; }
    void SetSecondFlag(bool flag) { m_setting.secondFlag = flag; }
    void SetSensitivity(float sensitivity) { m_setting.sensitivity = sensitivity; }
    std::vector<AreaRect> GetAreas() const { return m_setting.areas; }
    void SetAreas(const std::vector<AreaRect>& areas);
    void SetLastRegions(const RegionList& regions) { m_setting.lastRegions = regions; }
    bool HasLastRegions() const { return !m_setting.lastRegions.empty(); }
    void GetWorkSize(int& width, int& height) const;
    int GetThreshold() const { return m_threshold; }

    // Copy a work buffer (work width x work height bytes) out; false while it is absent or
    // when out is too small.
    bool CopyMask(Bytes out) const;
    bool CopyDifference(Bytes out) const;
    bool CopyLabels(Bytes out) const;

    void Restart(bool initialised);
    bool SizeChanged(int width, int height) const;
    void AllocBuffers();
    void FreeBuffers();

private:
    bool Begin(ConstBytes frame, int frameWidth, int frameHeight, float sensitivity,
        uint32_t interval, const std::vector<AreaRect>* areas);
    void Reduce(ConstBytes frame, std::vector<uint8_t>& into);
    void ToFrame(RegionInfo& r) const;
    bool CopyOut(const std::vector<uint8_t>& buffer, Bytes out) const;
    unsigned Diagonal() const;

    bool m_initialised = false;
    MotionSetting m_setting;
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
    std::vector<uint8_t> m_previous, m_saved, m_current, m_difference, m_spare, m_mask;
};

} // namespace NIQ_MEM2

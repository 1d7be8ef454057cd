#pragma once
// The dewarping engine of kit 3 (fisheye cameras with a magnification zoom): the system's codes
// translated to the kit's mount and dewarp codes, the option block the kit is driven by, the
// four sub-views of the four-view layout, the arithmetic of drags, wheel zooms and PTZ steps
// (zoom 100 to 800, about 9000 / zoom degrees), and the colour conversions the kit needs
// (24-bit BGR bottom-up <-> 32-bit BGRA top-down, by libswscale). When the kit cannot take a
// frame the engine asks the camera to switch its watermark on, at most six times and never
// after a success. The engine's thread only.

#include "cameractl/Panorama.h"
#include "sdk/dewarp/fisheyesw.h"

#include <memory>
#include <vector>

struct AVFrame;
struct SwsContext;
namespace CKTZ {
class CKTZHTTPPageLoader;
}

class CPanorama_VIVOTEK : public CPanorama {
public:
    static constexpr int kZoomMin = 100;
    static constexpr int kZoomMax = 800;
    static constexpr int kMaxRequests = 6;
    static constexpr const char* kWatermarkPath
        = "/cgi-bin/admin/setparam.cgi?videoin_c0_enablewatermark=1";
    // Connect, send and each wait for the answer; and the whole request, however the camera
    // paces its bytes.
    static constexpr int kWatermarkStepMs = 500;
    static constexpr int kWatermarkDeadlineMs = 3000;

    struct SubView {
        int wallPan = 0, tilt = 0, pan = 0, zoom = 0;
        int left = 0, top = 0, right = 0, bottom = 0;
    };

    CPanorama_VIVOTEK();
    ~CPanorama_VIVOTEK() override;

    bool Init(const PANORAMA_SETUP& setup) override;
    bool GetOutput(void** data, int* width, int* height) override;
    bool OutputSizeDiffers(int width, int height) override;
    void SetOutputSize(int width, int height) override;
    bool Render() override;
    bool Move(float dx, float dy, float dz, int mode, int width, int height) override;
    bool GetPosition(float* pan, float* tilt, float* zoom) override;
    int HitTest(int x, int y, int width, int height) override;
    void SetViewType(int viewType) override;
    void GetViewType(int* viewType) override;
    void SetMountPosition(int position) override;
    void GetMountPosition(int* position) override;
    bool InputDiffers(int width, int height, const void* data) override;
    void SetInput(int width, int height, const void* data) override;
    void GetEngineCameraData(const void** data) override;
    void SetViewPositions(const PanoramaDisplayTypes&) override { }
    void GetViewPositions(PanoramaDisplayTypes*) override { }

    // Test hook: the watermark request's time-outs (500 ms a step, 3 s in all otherwise).
    void SetWatermarkLimitsForTests(int stepMs, int deadlineMs)
    {
        m_stepMs = stepMs;
        m_deadlineMs = deadlineMs;
    }

    const FISHEYE_OPTION& Option() const { return m_opt; }
    const SubView& Sub(int i) const { return m_sub[i & 3]; }
    int SelectedSubView() const { return m_selected; }
    int WatermarkFailures() const { return m_failures; }
    bool WatermarkDone() const { return m_watermarkDone; }
    // A watermark request is on its way and has not been answered yet.
    bool WatermarkAsking() const;
    FISHEYE_HANDLE Handle() const { return m_handle; }
    // Test hook: the input as the kit last saw it would fail (-1) on the next frames.
    void BreakInputForTests()
    {
        m_opt.inFormat = 0;
        Send(0x2);
    }

protected:
    void PtzStep(const std::string& command) override;

private:
    struct Record {
        int viewType = 0;
        int cameraPosition = 0;
        PANORAMA_SETUP::Vivotek kit;
        int outWidth = 0, outHeight = 0; // as requested by the tile
    };
    void Send(int mask);
    void ResetViews();
    void SetSubWindows();
    void AllocateOutput();
    void Apply(int pan, int tilt, int zoom);
    void LimitPosition(float& pan, float& tilt, float& zoom) const;
    bool Convert(bool toBgra, int width, int height, const uint8_t* src, uint8_t* dst);
    void Watermark();
    // Counts an answer to the watermark request; true when no further one is made.
    bool CountWatermarkAnswer(bool delivered);

    FISHEYE_HANDLE m_handle = nullptr;
    std::unique_ptr<Record> m_record;
    FISHEYE_OPTION m_opt {};
    SubView m_sub[4] {};
    int m_displayType = 1;
    int m_selected = 0;
    bool m_watermarkDone = false;
    int m_failures = 0;
    // The request runs on the page loader's own thread: the pump renders and engines are
    // deleted on the user-interface thread, and the camera may take its whole deadline. Its
    // answer counts at the next failed frame; an engine deleted meanwhile leaves the loader
    // to end on a thread of its own and never hears the answer.
    std::shared_ptr<CKTZ::CKTZHTTPPageLoader> m_loader;
    int m_stepMs = kWatermarkStepMs;
    int m_deadlineMs = kWatermarkDeadlineMs;
    std::vector<uint8_t> m_inBgra, m_outBgra, m_outBgr;
    AVFrame* m_frames[2] = { nullptr, nullptr };
    SwsContext* m_sws = nullptr; // the kit's 32-bit output to the 24-bit rows handed out
};

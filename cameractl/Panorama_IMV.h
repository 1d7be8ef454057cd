#pragma once
// The dewarping engine of kit 1 (panomorph lenses): the system's codes translated to the
// kit's, the default positions per camera position, and the arithmetic of drags, wheel zooms
// and PTZ steps. The zoom is the view's field of view in degrees, 15 to 180. UI thread.

#include "cameractl/Panorama.h"
#include "sdk/dewarp/IMV1.h"

#include <memory>
#include <vector>

class CPanorama_IMV : public CPanorama {
public:
    static constexpr float kZoomMin = 15;
    static constexpr float kZoomMax = 180;

    CPanorama_IMV();
    ~CPanorama_IMV() override;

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
    void SetViewPositions(const PanoramaDisplayTypes& list) override;
    void GetViewPositions(PanoramaDisplayTypes* out) override;

    // The lens entries this kit offers ("Panomorph A0**V", "Panomorph A8TRT"), in kit order.
    static std::vector<QString> LensNames();
    const IMV_CameraInterface* Kit() const { return m_kit.get(); }

protected:
    void PtzStep(const std::string& command) override;

private:
    struct Record {
        int viewType = 0;
        int cameraPosition = 0;
        std::string model;
        PanoramaDisplayTypes displayTypes;
        IMV_Buffer input;
        IMV_Buffer output;
        int requestedWidth = 0;
        int requestedHeight = 0;
    };
    void ApplyPositions();
    bool SetPane(float pan, float tilt, float zoom, bool store);
    PANORAMA_POSITION* Slot(int viewType, int index);

    std::unique_ptr<IMV_CameraInterface> m_kit;
    std::unique_ptr<Record> m_record;
    std::vector<uint8_t> m_output;
};

#pragma once
// The dewarping engine of kit 2 (360-degree lenses on a ceiling or the ground, 180-degree
// lenses on a wall): the system's codes translated to the kit's lens and show codes, the
// camera found or created in the kit by its MAC text and picture size, the default positions
// per layout, and the arithmetic of drags, wheel zooms and PTZ steps (zoom 15 to 120 degrees).
// The kit draws into a buffer of its own and hands each result back through a callback; the
// engine copies it into its own output buffer (the slot is only a number for the kit).
// The engine's thread only.

#include "cameractl/Panorama.h"

#include <memory>
#include <vector>

class PanoramicDisplay;

class CPanorama_IMAY : public CPanorama {
public:
    static constexpr int kMaxSlot = 64;
    static constexpr float kZoomMin = 15;
    static constexpr float kZoomMax = 120;
    static constexpr const char* kDefaultMac = "00:11:22:33:44:55";

    // window: the owner window told when the kit's alignment window has closed.
    explicit CPanorama_IMAY(vyra::CommandTarget* window = nullptr);
    ~CPanorama_IMAY() override;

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
    void SetViewPositions(const PanoramaDisplayTypes& list) override;
    // Opens the kit's alignment window for the camera; the timer window watches it and tells
    // the owner window when it has closed. Only when ready.
    void StartAlignment() override;
    // The lens alignment as the kit holds it: the centre's x, for a 180-degree lens also its
    // field of view, and the first flip value. False when not ready.
    bool GetAlignment(double* centreX, double* fieldOfView, int* flip) const;
    // Appends this kit's lens entry, "FishEye&", to a lens list text.
    static void AppendLensName(QString& list) { list += LensName() + QLatin1Char('&'); }
    void GetViewPositions(PanoramaDisplayTypes* out) override;

    // The lens entry this kit offers.
    static QString LensName() { return QStringLiteral("FishEye"); }
    int LensCode() const { return m_nKitCamera; }
    int ShowCode() const { return m_nKitView; }
    bool Flipped() const { return m_bFlip; }
    const PanoramicDisplay* Display() const { return m_display.get(); }
    const std::string& Mac() const;
    int SizeTraces() const { return m_sizeTraces; }

    // The kit's render callback (public for the kit's function pointer).
    static void OnImage(PanoramicDisplay* display, int slot, void* user, const uint8_t* image,
        int width, int height, int size);

protected:
    void PtzStep(const std::string& command) override;

private:
    struct Record {
        int viewType = 0;
        int cameraPosition = 0;
        std::string model;
        PanoramaDisplayTypes displayTypes;
        PANORAMA_SETUP::Imay kit;
    };
    void ApplyPositions();
    void FindOrCreateCamera(int code, int width, int height);
    void Store(int pane, float pan, float tilt, float zoom);
    PANORAMA_POSITION* Slot(int viewType, int index);
    bool IsQuad() const;
    bool IsPerimeter() const;
    static float Fold(float pan);
    void ReleaseDisplay();

    vyra::CommandTarget* m_window = nullptr;
    std::unique_ptr<PanoramicDisplay> m_display;
    std::unique_ptr<Record> m_record;
    bool m_bFlip = false;
    std::vector<uint8_t> m_output; // the slot's buffer, owned here
    int m_outW = 0, m_outH = 0;
    int m_sizeTraces = 0;
};

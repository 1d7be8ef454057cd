#pragma once
// The call surface of the 360/180-degree dewarping kit (kit 2), over our own fisheye core.
//
// The kit keeps one configuration per camera, found by the camera's MAC text and picture size
// (in memory, for the life of the process). A display dewarps the camera's frames into a
// buffer of its own and hands each result to its callback with the slot number it was made
// with. Lens codes: 2 a 360-degree lens (ceiling; flipped by the alignment: ground), 8 a
// 180-degree lens (wall). Show codes with lens 2: 7 one view (pane 3), 1 four views (panes 3,
// 0, 1, 2 upper left, upper right, lower left, lower right), 6 a 360-degree strip (pane 4);
// with lens 8: 4 one view (pane 3), 0 a 180-degree strip over three views (panes 0, 1, 2 upper
// right, lower left, lower right), 1 a 180-degree strip (pane 3). Positions are pan, tilt and
// zoom (the horizontal field of view in degrees); with lens 2 the tilt is negative below the
// horizon (above it when flipped), with lens 8 positive below it. One thread per display.

#include "sdk/dewarp/DewarpCore.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

struct Pano360Alignment {
    double centreX = 0;
    double centreY = 0;
    double radius = 0;
    int flipH = 0;
    int flipV = 0;
};

struct Pano180Alignment {
    double centreX = 0;
    double centreY = 0;
    double radius = 0;
    int flipH = 0;
    int flipV = 0;
    double fieldOfView = 180;
    double rotation = 0;
};

// A camera's configuration as the kit hands it out and takes it back.
struct PanoCameraConfig {
    char mac[32] = {};
    int code = 0; // the lens code it was created with
    int width = 0;
    int height = 0;
    double rotation = 0;
    Pano360Alignment a360;
    Pano180Alignment a180;
};

class PanoramicSystem {
public:
    // Non-zero when a configuration for the MAC text (any case) at that size is held; it is
    // copied into *block.
    int FindCamera(const char* mac, int width, int height, PanoCameraConfig* block);
    // Makes a configuration (lens centred, radius height / 2) into *block; non-zero on success.
    int CreateCamera(int code, int width, int height, double rotation, const char* mac,
        const char* name, PanoCameraConfig* block);
    void SaveCameraConfigure(const PanoCameraConfig* block);
    void Configure(void* window) { (void)window; }
    void Clear();

private:
    static std::string Key(const char* mac, int width, int height);
    std::mutex m_mutex;
    std::map<std::string, PanoCameraConfig> m_cameras;
};

extern PanoramicSystem gPanoramicSystem;

class PanoramicDisplay;
using PanoDisplayCallback = void (*)(PanoramicDisplay* display, int slot, void* user,
    const uint8_t* image, int width, int height, int size);

class PanoramicDisplay {
public:
    static constexpr int kPanes = 5;

    PanoramicDisplay(
        const char* mac, int inWidth, int inHeight, int outWidth, int outHeight, int slot);
    // camera: a configuration the caller keeps (copied).
    PanoramicDisplay(void* camera, int outWidth, int outHeight, int slot);
    // Closes the display's alignment window when one is open.
    ~PanoramicDisplay();
    PanoramicDisplay(const PanoramicDisplay&) = delete;
    PanoramicDisplay& operator=(const PanoramicDisplay&) = delete;

    // How the kit's alignment window is opened for a display (true when it is shown) and
    // closed before the display goes; set by the window's library (PanoAlignmentWindow).
    using AlignmentOpen = bool (*)(PanoramicDisplay* display);
    using AlignmentClose = void (*)(PanoramicDisplay* display);
    static void SetAlignmentWindow(AlignmentOpen open, AlignmentClose close);

    void SetDisplayCallback(PanoDisplayCallback callback) { m_callback = callback; }
    // Dewarps one frame (24-bit BGR, bottom-up, the configuration's size) and calls the
    // callback with the result. 0 on success, -1 when the frame cannot be taken.
    int SendBufferBGR24(const uint8_t* image);
    void MoveWindow(int width, int height);
    void SetShowType(int show) { m_show = show; }
    void SetAutoPanSpeed(int speed) { m_autoPan = speed; }
    void SetLensType(int code) { m_lensCode = code; }
    int ShowType() const { return m_show; }
    int LensType() const { return m_lensCode; }
    void GetPTZ(int pane, double* pan, double* tilt, double* zoom) const;
    void SetPTZ(int pane, double pan, double tilt, double zoom);
    void Get360Alignment(Pano360Alignment* a) const;
    void Set360Alignment(const Pano360Alignment* a);
    void Get180Alignment(Pano180Alignment* a) const;
    void Set180Alignment(const Pano180Alignment* a);
    void SaveCamera();
    // Opens the alignment window "Panoramic image alignment" for this display's camera:
    // non-zero when it was opened (0 when no window was set up).
    int Alignment();
    // Switches to another configuration of the camera (a new input size); non-zero on success.
    int ChangeCamera(const PanoCameraConfig* block);

    // The panes the current show code draws, in output pixels.
    std::vector<dewarp::Pane> Panes() const;
    const dewarp::TableCache& Cache() const { return m_cache; }
    const PanoCameraConfig& Camera() const { return m_camera; }

private:
    struct Ptz {
        double pan = 0, tilt = 0, zoom = 90;
    };
    dewarp::Mount MountNow() const;

    PanoCameraConfig m_camera;
    int m_outW = 0, m_outH = 0;
    int m_slot = 0;
    int m_show = 1;
    int m_lensCode = 2;
    int m_autoPan = 0;
    Ptz m_ptz[kPanes];
    PanoDisplayCallback m_callback = nullptr;
    dewarp::TableCache m_cache;
    std::vector<uint8_t> m_out;
};

#pragma once
// The call surface of the panomorph dewarping kit (kit 1), over our own fisheye core. A camera
// interface dewarps one input buffer into one output buffer in one of three layouts (view type
// 0 one view, 1 four views, 2 a strip) for a camera position (1 ceiling, 2 ground, 0 wall).
// Positions are pan, tilt and zoom per kit view number (1 the single view; in four views
// 3 upper left, 4 upper right, 1 lower left, 2 lower right); the zoom is the horizontal field
// of view in degrees. Calls answer 0 on success. One thread at a time.

#include "sdk/dewarp/DewarpView.h"

#include <cstdint>

// An image: full size, the frame within it, and the pixels (24-bit BGR, bottom-up rows).
struct IMV_Buffer {
    unsigned long width = 0;
    unsigned long height = 0;
    unsigned long frameX = 0;
    unsigned long frameY = 0;
    unsigned long frameWidth = 0;
    unsigned long frameHeight = 0;
    uint8_t* data = nullptr;
};

struct IMV_LensDescription {
    const char* name; // the lens name ("A0**V", "A8TRT")
    float fieldOfView; // degrees
};

class IMV_CameraInterface {
public:
    enum : unsigned { kOk = 0, kBadArgument = 1, kNotReady = 2 };
    static constexpr unsigned kPixelFormatBGR24 = 513;
    static constexpr unsigned long kMaxSide = 8192;

    unsigned SetVideoParams(IMV_Buffer* input, IMV_Buffer* output, unsigned pixelFormat,
        unsigned viewType, unsigned cameraPosition);
    unsigned SetFiltering(unsigned filter);
    unsigned SetLens(const char* lensName);
    unsigned SetZoomLimits(float minimum, float maximum);
    unsigned SetInputVideoParams(IMV_Buffer* input);
    unsigned SetOutputVideoParams(IMV_Buffer* output);
    unsigned SetViewType(unsigned viewType);
    unsigned SetCameraPosition(unsigned cameraPosition);
    unsigned SetPosition(float* pan, float* tilt, float* zoom, unsigned reserved, unsigned view);
    unsigned GetPosition(float* pan, float* tilt, float* zoom, unsigned view);
    // Dewarps the input buffer's pixels into the output buffer's.
    unsigned Update();

    static unsigned StaticGetLensDescriptionCount();
    static const IMV_LensDescription* StaticGetLensDescription();

    const dewarp::DewarpView& View() const { return m_view; }

private:
    void ApplyLayout();
    int PaneOf(unsigned view) const;

    IMV_Buffer m_in;
    IMV_Buffer m_out;
    bool m_configured = false;
    unsigned m_viewType = 0;
    unsigned m_cameraPosition = 1;
    float m_zoomMin = 15, m_zoomMax = 180;
    struct Pos {
        float pan = 0, tilt = 0, zoom = 90;
    };
    Pos m_pos[5]; // by kit view number 1..4
    dewarp::DewarpView m_view;
};

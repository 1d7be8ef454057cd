#pragma once

// Plain data types and exported values of the streaming engine. The picture header has the
// layout of a Windows device-independent bitmap header so that callers can hand it on as is.

#include <cstdint>

#ifndef VYRA_BITMAP_TYPES_DEFINED
#define VYRA_BITMAP_TYPES_DEFINED

// 40-byte picture header; the eleven fields of a DIB header in their usual order.
struct BITMAPINFOHEADER {
    uint32_t biSize = 40;
    int32_t biWidth = 0;
    int32_t biHeight = 0; // positive: bottom-up rows
    uint16_t biPlanes = 1;
    uint16_t biBitCount = 24;
    uint32_t biCompression = 0; // BI_RGB for rows, BI_JPEG for compressed data
    uint32_t biSizeImage = 0;
    int32_t biXPelsPerMeter = 0;
    int32_t biYPelsPerMeter = 0;
    uint32_t biClrUsed = 0;
    uint32_t biClrImportant = 0;
};

struct RGBQUAD {
    uint8_t rgbBlue = 0;
    uint8_t rgbGreen = 0;
    uint8_t rgbRed = 0;
    uint8_t rgbReserved = 0;
};

// Header plus one colour entry: 44 bytes.
struct BITMAPINFO {
    BITMAPINFOHEADER bmiHeader;
    RGBQUAD bmiColors[1];
};

struct RECT {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
};

inline constexpr uint32_t BI_RGB = 0;
inline constexpr uint32_t BI_JPEG = 4;

#endif

// Error results of VyraMonitor::Cr_Si (also written to its error argument). Callers compare
// with these exported values and never with literals.
extern const int VYRA_INVALIDID; // -1: no such id / not connected
extern const int VYRA_INVALIDPLUGIN; // -4: the device does not speak the plugin / site type
extern const int VYRA_INVALIDURL; // -5: nobody answers at host:port
extern const int VYRA_AUTHENTICATIONERR; // -6: user name or password refused
extern const int VYRA_CONNECT_MAX; // -8: the device's connection limit is reached
extern const int VYRA_HOSTNOTFOUND; // -11: the host name does not resolve / is no address
extern const int VYRA_CONNECTREFUSED; // -12: nothing listens at the port (refused)
extern const int VYRA_NOANSWER; // -13: nothing accepted or answered within the time-out

// Engine site types (argument 7 of Cr_Si) of the two NVR families.
inline constexpr int VYRA_SITE_MOLL_LIVE = 18;
inline constexpr int VYRA_SITE_MOLL_PLAYBACK = 20;
inline constexpr int VYRA_SITE_KEST_LIVE = 22;
inline constexpr int VYRA_SITE_KEST_PLAYBACK = 28;

// Vendor plugin codes of single cameras (argument 7 of Cr_Si).
inline constexpr int VYRA_PLUGIN_MOLLAVEX = 8;
inline constexpr int VYRA_PLUGIN_AXIS = 9;
inline constexpr int VYRA_PLUGIN_ACTI = 10;
inline constexpr int VYRA_PLUGIN_VIVOTEK = 12;
inline constexpr int VYRA_PLUGIN_ONVIF = 13;
inline constexpr int VYRA_PLUGIN_SCALLOP = 14;
inline constexpr int VYRA_PLUGIN_FINE = 15;
inline constexpr int VYRA_PLUGIN_TOPICA = 16;
inline constexpr int VYRA_PLUGIN_HIKVISION = 19;

// Results of CurImageGet besides 0 (no image yet).
inline constexpr int VYRA_IMAGE_NEW = 1; // an image newer than the last one handed over
inline constexpr int VYRA_IMAGE_SAME = 258; // the image handed over last time, again

// Size of the buffer that VyraSite_RMS::SendAliveMessage writes into.
inline constexpr int VYRA_ALIVE_BUFFER_SIZE = 102400;

// The process-wide monitor id; every VyraMonitor handle is bound to it. Any thread.
int CreateSiteConnectionMode(const char* programFolder, int mode);

#pragma once
// The call surface of the fisheye kit with magnification zoom (kit 3), over our own fisheye
// core. Pictures are 32-bit BGRA with rows top-down, in and out.
//
// The caller fills an option block and sends it with a change mask naming the fields the kit
// takes from it; everything else keeps its earlier value. Mask bits:
//   0x0001 input size      0x0002 input stride and format   0x0010 input buffer
//   0x0020 lens centre and radius                            0x0040 mount code
//   0x0004 output size and dewarp type   0x0008 output stride and format   0x0080 output buffer
//   0x0100 wall pan   0x0200 tilt   0x0400 pan   0x0800 zoom   0x1000 perimeter pan
//   0x2000 output window
// Mount codes: 1 ceiling, 2 ground, 0 wall. Dewarp types: 0 views, 1 a 180-degree strip (wall),
// 2 a 360-degree strip. The zoom is a magnification, 100 for a 90-degree view: the field of
// view is 9000 / zoom degrees. A block whose window is smaller than the output adds a view in
// that window (its wall pan, tilt and pan, the last zoom sent) to the next frame only; a frame
// with no such views draws the main view over the whole output. Format 1 is BGRA. One thread
// per handle.

#include <cstdint>

struct FISHEYE_OPTION {
    int32_t changeMask;
    int32_t inWidth;
    int32_t inHeight;
    int32_t inStride; // bytes
    int32_t inFormat;
    uint8_t* inBuffer;
    int32_t outWidth;
    int32_t outHeight;
    int32_t outStride; // bytes
    int32_t outFormat;
    uint8_t* outBuffer;
    int32_t centreX;
    int32_t centreY;
    int32_t radius;
    int32_t mount;
    int32_t dewarpType;
    int32_t wallPan;
    int32_t tilt;
    int32_t pan;
    int32_t zoom;
    int32_t perimeterPan;
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
};

struct FISHEYE_HANDLE_S;
using FISHEYE_HANDLE = FISHEYE_HANDLE_S*;

// The version tag the kit answers to: the bytes "1110" in memory order.
inline constexpr uint32_t kFisheyeVersion
    = uint32_t('1') | uint32_t('1') << 8 | uint32_t('1') << 16 | uint32_t('0') << 24;

// 0 on success with *handle set; non-zero (and *handle null) for another version.
int Fisheye_Initial(FISHEYE_HANDLE* handle, uint32_t version);
// 0 on success; -1 for a null handle or block.
int Fisheye_SetOption(FISHEYE_HANDLE handle, const FISHEYE_OPTION* option);
// Dewarps the input buffer into the output buffer. 0 on success; -1 when the frame cannot be
// taken (buffers missing, sizes outside 2..8192, strides too small, another format).
int Fisheye_OneFrame(FISHEYE_HANDLE handle);
int Fisheye_Release(FISHEYE_HANDLE handle);

// Test hook: how many remap tables the handle has built.
long long Fisheye_TableBuilds(FISHEYE_HANDLE handle);

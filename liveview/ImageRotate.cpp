/*
 * Copies each source pixel once to its turned place, treating rows as packed with no padding
 * between them. Rotate brings the angle into range, checks the arguments and picks a copy loop:
 * one with the pixel size fixed at compile time for 3 and 4 bytes, a general one for other sizes.
 * A turn within one buffer would overwrite pixels not yet read, so in that case the result is
 * built in the object's work buffer and copied back at the end.
 */
#include "liveview/ImageRotate.h"

#include <cstring>

namespace NIQ_MEM2 {

namespace {

template <int Bpp> void Turn(const uint8_t* src, int w, int h, uint8_t* dst, int angle)
{
    const size_t srcRow = static_cast<size_t>(w) * Bpp;
    if (angle == 180) {
        for (int y = 0; y < h; ++y) {
            const uint8_t* s = src + y * srcRow;
            // The first source pixel becomes the last of the result and d then walks backwards.
            // With w = 3 and h = 2, row 0, column 0 lands at row 1, column 2.
            uint8_t* d = dst + (h - 1 - y) * srcRow + (w - 1) * Bpp;
            for (int x = 0; x < w; ++x, s += Bpp, d -= Bpp)
                std::memcpy(d, s, Bpp);
        }
        return;
    }
    // The result has rows of h pixels and w rows.
    const size_t dstRow = static_cast<size_t>(h) * Bpp;
    for (int y = 0; y < h; ++y) {
        const uint8_t* s = src + y * srcRow;
        if (angle == 90) {
            // (row y, column x) -> (row w-1-x, column y)
            uint8_t* d = dst + (w - 1) * dstRow + y * Bpp;
            for (int x = 0; x < w; ++x, s += Bpp, d -= dstRow)
                std::memcpy(d, s, Bpp);
        } else {
            // (row y, column x) -> (row x, column h-1-y)
            uint8_t* d = dst + (h - 1 - y) * Bpp;
            for (int x = 0; x < w; ++x, s += Bpp, d += dstRow)
                std::memcpy(d, s, Bpp);
        }
    }
}

void TurnAny(const uint8_t* src, int w, int h, uint8_t* dst, int angle, int bpp)
{
    // Any angle other than 90 or 270 is handled as 180 here, so Rotate must have rejected the rest
    // before.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            size_t to;
            if (angle == 90)
                to = (static_cast<size_t>(w - 1 - x) * h + y) * bpp;
            else if (angle == 270)
                to = (static_cast<size_t>(x) * h + (h - 1 - y)) * bpp;
            else
                to = (static_cast<size_t>(h - 1 - y) * w + (w - 1 - x)) * bpp;
            std::memcpy(dst + to, src + (static_cast<size_t>(y) * w + x) * bpp, bpp);
        }
}

} // namespace

bool CImageRotate::Rotate(const uint8_t* src, int width, int height, uint8_t* dst, int* outWidth,
    int* outHeight, int bytesPerPixel, int angle)
{
    // The remainder keeps the sign of the angle: -90 stays -90 and becomes 270 below, while 450
    // becomes 90.
    angle %= 360;
    if (angle < 0)
        angle += 360;
    if (angle != 90 && angle != 180 && angle != 270)
        return false;
    if (!src || !dst || width <= 0 || height <= 0 || bytesPerPixel <= 0)
        return false;
    const size_t size = static_cast<size_t>(width) * height * bytesPerPixel;
    // Only equal pointers are noticed, so two different buffers must not overlap.
    const bool inPlace = src == dst;
    uint8_t* target = dst;
    if (inPlace) {
        if (m_work.size() < size)
            m_work.resize(size);
        target = m_work.data();
    }
    switch (bytesPerPixel) {
    case 3:
        Turn<3>(src, width, height, target, angle);
        break;
    case 4:
        Turn<4>(src, width, height, target, angle);
        break;
    default:
        TurnAny(src, width, height, target, angle, bytesPerPixel);
        break;
    }
    if (inPlace)
        std::memcpy(dst, m_work.data(), size);
    if (angle != 180) {
        *outWidth = height;
        *outHeight = width;
    } else {
        *outWidth = width;
        *outHeight = height;
    }
    return true;
}

} // namespace NIQ_MEM2

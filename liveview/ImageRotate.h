#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace NIQ_MEM2 {

// Turns a packed frame by 90, 180 or 270 degrees. For the bottom-up frames the pump draws
// (row 0 is the bottom line) the picture turns clockwise on screen by the angle.
// One object per video window; not thread-safe.
class CImageRotate {
public:
    // Source and destination may be the same buffer. The angle is taken modulo 360; only 90, 180
    // and 270 turn anything, every other angle returns false and leaves everything as it was.
    // On success width and height receive the size of the turned frame.
    bool Rotate(const uint8_t* src, int width, int height, uint8_t* dst, int* outWidth,
        int* outHeight, int bytesPerPixel, int angle);

    // Capacity of the work buffer, which only grows (tests and benchmarks look at it).
    size_t WorkBufferSize() const { return m_work.size(); }

private:
    std::vector<uint8_t> m_work;
};

} // namespace NIQ_MEM2

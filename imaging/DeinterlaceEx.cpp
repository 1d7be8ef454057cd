/*
 * Smooths a frame vertically into a separate buffer and copies the result back at the end, so
 * every row is blended from unmodified neighbours.
 */
#include "imaging/DeinterlaceEx.h"

#include <cstring>

namespace NIQ_MEM2 {

CDeinterlaceEx::CDeinterlaceEx()
    : m_buffer(BufferBytes)
{
}

CDeinterlaceEx::~CDeinterlaceEx() = default;

bool CDeinterlaceEx::Filter(int width, int height, Bytes frame)
{
    if (width < 0 || height < 0)
        return false;
    // The 64-bit product cannot wrap for any non-negative int sizes, so the limit checks hold.
    const uint64_t bytes = 3ull * width * height;
    if (bytes > BufferBytes || bytes > frame.size())
        return false;
    if (height == 0 || width == 0)
        return true;
    const size_t L = static_cast<size_t>(width) * 3;
    uint8_t* buf = m_buffer.data();
    const uint8_t* f = frame.data();
    std::memcpy(buf, f, L);
    // The first and last rows lack a neighbour and are copied as they are. Elsewhere 10, 20, 50
    // give 100 >> 2 = 25.
    for (int i = 1; i + 1 < height; ++i) {
        const uint8_t* a = f + (i - 1) * L;
        const uint8_t* b = f + i * L;
        const uint8_t* c = f + (i + 1) * L;
        uint8_t* d = buf + i * L;
        for (size_t k = 0; k < L; ++k)
            d[k] = static_cast<uint8_t>((a[k] + 2 * b[k] + c[k]) >> 2);
    }
    if (height > 1)
        std::memcpy(buf + (height - 1) * L, f + (height - 1) * L, L);
    std::memcpy(frame.data(), buf, bytes);
    return true;
}

} // namespace NIQ_MEM2

#pragma once

#include "imaging/IPAAdvance.h"

#include <vector>

namespace NIQ_MEM2 {

// Vertical [1 2 1]/4 smoothing of a packed 3-byte frame in place.
class CDeinterlaceEx {
public:
    static constexpr int BufferBytes = 768 * 576 * 3;

    CDeinterlaceEx();
    virtual ~CDeinterlaceEx();

    // 3 x width x height must not exceed 1,327,104 bytes nor the frame buffer; false when it
    // does (the frame stays as it was).
    bool Filter(int width, int height, Bytes frame);

private:
    std::vector<uint8_t> m_buffer;
};

} // namespace NIQ_MEM2

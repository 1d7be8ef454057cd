#pragma once

// Buffer checks shared by the toolbox's pixel operations and resizers.

#include "imaging/ImageToolbox.h"
#include "imaging/PixelKernels.h"

namespace NIQ_MEM2::detail {

// A packed image of the given channels within the toolbox limit and its buffer.
inline bool PackedOk(ConstBytes b, int width, int height, int channels)
{
    return channels >= 1 && PackedFits(b.size(), width, height, channels)
        && static_cast<uint64_t>(width) * height * channels
        <= static_cast<uint64_t>(CImageToolbox::PackedSize);
}

// The same for a colour image (three channels or more).
inline bool ColourOk(ConstBytes b, int width, int height, int channels)
{
    return channels >= 3 && PackedOk(b, width, height, channels);
}

} // namespace NIQ_MEM2::detail

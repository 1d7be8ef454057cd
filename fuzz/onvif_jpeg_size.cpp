// The frame-header reader of JPEG pictures from a camera's RTSP stream on arbitrary bytes.
#include "sdk/vyrasite/RtspReader.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    int w = 0, h = 0;
    if (vyraonvif::JpegSize(data, size, w, h) && (w <= 0 || h <= 0 || w > 65535 || h > 65535))
        std::abort();
    return 0;
}

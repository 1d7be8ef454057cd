// Live JPEG images and row headers as the engine hands them over: the decoder at every
// reduction with small output buffers, the decoded picture scaled to a size the input picks,
// and the row header check. A picture that decodes fits its buffer, its reduced size follows
// the reduction and its scaled size is the one asked for; nothing reads past the input.
#include "liveview/FrameDecoder.h"
#include "liveview/LivePump.h"
#include "sdk/vyrasite/VyraTypes.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    // The first byte picks the reduction and the snapshot buffer's capacity.
    const int lowres = data[0] & 3;
    const int capacity = 1 + (data[1] << 6);
    // The size the picture is scaled to on conversion (as a pane or tile of that size takes it).
    const int outWidth = 1 + (data[0] >> 2) * 13;
    const int outHeight = 1 + (data[1] & 63) * 11;
    data += 2;
    size -= 2;
    // An exact-size copy, so that a read past the end is caught.
    std::vector<uint8_t> input(data, data + size);

    static CFrameDecoder decoder;
    static CFrameDecoder fullDecoder;
    if (decoder.Open(CFrameDecoder::kMinOpenSize + 1, lowres) && !input.empty()
        && decoder.Decode(input.data(), int(input.size()))) {
        const DecodedFrame& f = decoder.Frame();
        if (f.Width <= 0 || f.Height <= 0 || f.Width > ((f.FullWidth + 7) >> f.Lowres) + 1
            || !f.Image || f.Image->width() != f.Width)
            std::abort();
        if (decoder.Rescale(outWidth, outHeight)
            && (f.Width != outWidth || f.Height != outHeight || !f.Image
                || f.Image->height() != outHeight))
            std::abort();
    }
    std::vector<uint8_t> out(static_cast<size_t>(capacity));
    int w = 0, h = 0;
    if (fullDecoder.Open(CFrameDecoder::kMinOpenSize + 1, 0) && !input.empty()
        && fullDecoder.DecodeBgr24BottomUp(
               input.data(), int(input.size()), out.data(), capacity, &w, &h)
            == 0) {
        if (int64_t(w) * h * 3 > capacity)
            std::abort();
    }

    // The row header check on the same bytes read as a header (short inputs leave zeros).
    BITMAPINFO bmi {};
    if (!input.empty())
        std::memcpy(&bmi.bmiHeader, input.data(), std::min(input.size(), sizeof bmi.bmiHeader));
    if (CLivePump::RowHeaderValid(bmi)) {
        const BITMAPINFOHEADER& hd = bmi.bmiHeader;
        if (hd.biWidth < 1 || hd.biWidth > 5000 || hd.biHeight < 1 || hd.biHeight > 5000
            || hd.biBitCount != 24)
            std::abort();
    }
    return 0;
}

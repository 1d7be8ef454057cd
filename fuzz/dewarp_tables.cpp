// Remap tables from fuzzed views: kit layout, mount, lens field, pane positions and sizes.
// Every entry must address a 2 x 2 block inside the input or be marked outside.
#include "sdk/dewarp/DewarpView.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

struct Reader {
    const uint8_t* data;
    size_t size;
    template <class T> T Take()
    {
        T v {};
        const size_t n = size < sizeof(T) ? size : sizeof(T);
        std::memcpy(&v, data, n);
        data += n;
        size -= n;
        return v;
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Reader r { data, size };
    dewarp::DewarpView view;
    view.SetLayout(dewarp::Layout(r.Take<uint8_t>() % 3));
    view.SetMount(dewarp::Mount(r.Take<uint8_t>() % 3));
    view.SetLens(r.Take<float>());
    // Sizes up to 600 keep a run short; the limits themselves are tested separately.
    const int inW = r.Take<uint16_t>() % 600, inH = r.Take<uint16_t>() % 600;
    const int outW = r.Take<uint16_t>() % 600, outH = r.Take<uint16_t>() % 600;
    for (int i = 0; i < 4; ++i) {
        const float pan = r.Take<float>(), tilt = r.Take<float>(), fov = r.Take<float>();
        view.SetPosition(i, pan, tilt, fov);
    }
    if (!view.SetInputSize(inW, inH) || !view.SetOutputSize(outW, outH))
        return 0;
    if (!view.Prepare())
        return 0;
    const dewarp::RemapTable& t = view.Table();
    const long long stride = 3LL * inW, total = stride * inH;
    for (const dewarp::Tap& tap : t.taps) {
        if (tap.offset < 0)
            continue;
        // The block's upper row at offset, its lower row one stride earlier, 6 bytes wide.
        if (tap.offset - stride < 0 || tap.offset + 5 >= total || tap.fx > 256 || tap.fy > 256)
            std::abort();
    }
    return 0;
}

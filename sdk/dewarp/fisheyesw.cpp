/*
 * Turns fisheye frames into perspective views or panoramic strips, using options that a handle
 * gathers over several calls. Fisheye_SetOption merges a block into the handle or queues its
 * window as an extra view; Fisheye_OneFrame turns that state into panes, brings the table cache up
 * to date and remaps the pixels. The handle owns the queue, the cache and two scratch pictures,
 * but keeps the caller's buffers as bare pointers, so they must still be valid when
 * Fisheye_OneFrame runs.
 */
#include "sdk/dewarp/fisheyesw.h"

#include "sdk/dewarp/DewarpCore.h"

#include <cstring>
#include <vector>

namespace {

// Bounds both sides, so that width * 4 in the stride checks reaches at most 32768 and cannot
// overflow an int.
constexpr int kMaxSide = 8192;

struct View {
    int wallPan = 0, tilt = 0, pan = 0, zoom = 100;
    int left = 0, top = 0, right = 0, bottom = 0;
};

} // namespace

struct FISHEYE_HANDLE_S {
    FISHEYE_OPTION opt {};
    std::vector<View> views; // for the next frame only
    dewarp::TableCache cache;
    std::vector<uint8_t> in; // BGR24 bottom-up
    std::vector<uint8_t> out;
};

namespace {

bool SizeOk(int w, int h)
{
    return w >= 2 && h >= 2 && w <= kMaxSide && h <= kMaxSide;
}

// Zoom 100 gives 90 degrees and 200 gives 45. Zero or a negative zoom counts as 100, which also
// keeps the division valid.
double FieldOf(int zoom)
{
    return 9000.0 / (zoom > 0 ? zoom : 100);
}

dewarp::Mount MountOf(int code)
{
    return code == 0 ? dewarp::Mount::Wall
        : code == 2  ? dewarp::Mount::Ground
                     : dewarp::Mount::Ceiling;
}

} // namespace

int Fisheye_Initial(FISHEYE_HANDLE* handle, uint32_t version)
{
    if (!handle)
        return -1;
    *handle = nullptr;
    if (version != kFisheyeVersion)
        return -2;
    *handle = new FISHEYE_HANDLE_S;
    (*handle)->opt.zoom = 100;
    (*handle)->opt.mount = 1;
    return 0;
}

int Fisheye_Release(FISHEYE_HANDLE handle)
{
    delete handle;
    return 0;
}

int Fisheye_SetOption(FISHEYE_HANDLE h, const FISHEYE_OPTION* o)
{
    if (!h || !o)
        return -1;
    FISHEYE_OPTION& s = h->opt;
    const int32_t m = o->changeMask;
    if (m & 0x0001)
        s.inWidth = o->inWidth, s.inHeight = o->inHeight;
    if (m & 0x0002)
        s.inStride = o->inStride, s.inFormat = o->inFormat;
    if (m & 0x0010)
        s.inBuffer = o->inBuffer;
    if (m & 0x0020)
        s.centreX = o->centreX, s.centreY = o->centreY, s.radius = o->radius;
    if (m & 0x0040)
        s.mount = o->mount;
    if (m & 0x0004)
        s.outWidth = o->outWidth, s.outHeight = o->outHeight, s.dewarpType = o->dewarpType;
    if (m & 0x0008)
        s.outStride = o->outStride, s.outFormat = o->outFormat;
    if (m & 0x0080)
        s.outBuffer = o->outBuffer;
    if (m & 0x0800)
        s.zoom = o->zoom;
    // Zoom and output size are merged above, so a block that changes them is judged by its new
    // values. With a 1280 x 720 output, a window of 0, 0, 640, 360 is a view of its own, while 0,
    // 0, 1280, 720 sets the main window.
    const bool subView = (m & 0x2000)
        && !(o->left <= 0 && o->top <= 0 && o->right >= s.outWidth && o->bottom >= s.outHeight);
    // A sub-view returns early so that its angles do not overwrite the main view's. They are read
    // whether or not their mask bits are set.
    if (subView) {
        View v;
        v.wallPan = o->wallPan;
        v.tilt = o->tilt;
        v.pan = o->pan;
        v.zoom = s.zoom;
        v.left = o->left;
        v.top = o->top;
        v.right = o->right;
        v.bottom = o->bottom;
        // The queue takes at most 16 views for a frame; further ones are dropped and the call
        // still returns 0.
        if (h->views.size() < 16)
            h->views.push_back(v);
        return 0;
    }
    if (m & 0x0100)
        s.wallPan = o->wallPan;
    if (m & 0x0200)
        s.tilt = o->tilt;
    if (m & 0x0400)
        s.pan = o->pan;
    if (m & 0x1000)
        s.perimeterPan = o->perimeterPan;
    if (m & 0x2000)
        s.left = o->left, s.top = o->top, s.right = o->right, s.bottom = o->bottom;
    s.changeMask = m;
    return 0;
}

long long Fisheye_TableBuilds(FISHEYE_HANDLE handle)
{
    return handle ? handle->cache.Builds() : 0;
}

int Fisheye_OneFrame(FISHEYE_HANDLE h)
{
    if (!h)
        return -1;
    const FISHEYE_OPTION& s = h->opt;
    std::vector<View> views;
    // The queue is emptied before the checks, so a refused frame uses up its views too.
    views.swap(h->views);
    if (!s.inBuffer || !s.outBuffer || s.inFormat != 1 || s.outFormat != 1
        || !SizeOk(s.inWidth, s.inHeight) || !SizeOk(s.outWidth, s.outHeight)
        || s.inStride < s.inWidth * 4 || s.outStride < s.outWidth * 4)
        return -1;
    const dewarp::Mount mount = MountOf(s.mount);
    const bool wall = mount == dewarp::Mount::Wall;
    std::vector<dewarp::Pane> panes;
    auto perspective = [&](const View& v, int x, int y, int w, int ht) {
        dewarp::Pane p;
        p.pan = wall ? v.wallPan : v.pan;
        p.tilt = v.tilt;
        p.fovDeg = FieldOf(v.zoom);
        p.x = x;
        p.y = y;
        p.width = w;
        p.height = ht;
        panes.push_back(p);
    };
    // Queued views replace the main view, and count only for dewarp type 0; with a strip type they
    // are discarded.
    if (!views.empty() && s.dewarpType == 0) {
        for (const View& v : views)
            perspective(v, v.left, v.top, v.right - v.left, v.bottom - v.top);
    } else if (s.dewarpType == 0) {
        View v;
        v.wallPan = s.wallPan;
        v.tilt = s.tilt;
        v.pan = s.pan;
        v.zoom = s.zoom;
        perspective(v, 0, 0, s.outWidth, s.outHeight);
    } else {
        dewarp::Pane p;
        // The mount picks the kind of strip; the dewarp type only has to be non-zero to get here.
        p.kind = wall ? dewarp::PaneKind::Strip180 : dewarp::PaneKind::Strip360;
        p.pan = wall ? 0 : s.perimeterPan;
        p.width = s.outWidth;
        p.height = s.outHeight;
        panes.push_back(p);
    }
    const dewarp::Lens lens { double(s.centreX), double(s.centreY), double(s.radius), 180.0 };
    if (!h->cache.Update(s.inWidth, s.inHeight, s.outWidth, s.outHeight, lens, mount, panes))
        return -1;
    // BGRA top-down in, through BGR24 bottom-up, BGRA top-down out.
    const int iw = s.inWidth, ih = s.inHeight, ow = s.outWidth, oh = s.outHeight;
    h->in.resize(size_t(iw) * size_t(ih) * 3);
    for (int y = 0; y < ih; ++y) {
        const uint8_t* src = s.inBuffer + size_t(y) * size_t(s.inStride);
        // With 4 rows, source row 0 goes to row 3. The strides apply to the caller's buffers only:
        // scratch rows are packed at three bytes a pixel, and the fourth byte is left behind.
        uint8_t* dst = &h->in[size_t(ih - 1 - y) * size_t(iw) * 3];
        for (int x = 0; x < iw; ++x, src += 4, dst += 3)
            std::memcpy(dst, src, 3);
    }
    h->out.resize(size_t(ow) * size_t(oh) * 3);
    dewarp::Gather(h->cache.Table(), h->in.data(), h->out.data());
    for (int y = 0; y < oh; ++y) {
        const uint8_t* src = &h->out[size_t(oh - 1 - y) * size_t(ow) * 3];
        uint8_t* dst = s.outBuffer + size_t(y) * size_t(s.outStride);
        for (int x = 0; x < ow; ++x, src += 3, dst += 4) {
            std::memcpy(dst, src, 3);
            dst[3] = 255;
        }
    }
    return 0;
}

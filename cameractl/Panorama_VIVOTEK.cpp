/*
 * Dewarps a fisheye camera's picture by driving the kit through one option block, m_opt. Setters
 * and moves change m_opt or the four sub-views, then Send hands the block to the kit with a mask.
 * Render converts the caller's frame into the kit's input buffer, has the kit draw, and converts
 * the result into the rows GetOutput hands out. The mount decides default views, limits and dewarp
 * code, so it is set before the view type, which in turn decides the real output width. A frame
 * answered with -1 starts or advances a watermark request that is polled, not awaited.
 */
#include "cameractl/Panorama_VIVOTEK.h"

#include "liveview/FrameDecoder.h"

#include "netsupport/KTZHTTPPageLoader.h"
#include "platform/core/Trace.h"

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cmath>
#include <system_error>
#include <thread>

namespace {

// Bounds the buffers: 8192 x 8192 at 4 bytes is 268,435,456 bytes, and a strip drawn twice as wide
// needs double that.
constexpr int kMaxSide = 8192;

// Any position other than 2 or 3 falls to mount 1, so GetMountPosition reports an unknown position
// as 1.
int MountCode(int position)
{
    return position == 2 ? 2 : position == 3 ? 0 : 1;
}

} // namespace

CPanorama_VIVOTEK::CPanorama_VIVOTEK()
    : m_loader(std::make_shared<CKTZ::CKTZHTTPPageLoader>())
{
    m_nSDKType = 3;
    m_nLensType = 3;
    m_frames[0] = av_frame_alloc();
    m_frames[1] = av_frame_alloc();
    // Left at zero, the mount would read as a wall camera before Init has run.
    m_opt.mount = 1;
}

CPanorama_VIVOTEK::~CPanorama_VIVOTEK()
{
    if (m_handle)
        Fisheye_Release(m_handle);
    for (AVFrame*& f : m_frames)
        av_frame_free(&f);
    sws_freeContext(m_sws);
    if (m_loader->HasThread() && m_loader->Wait(0) == CKTZ::kWaitTimeout) {
        // The camera still holds the request: it ends at its deadline on a thread of its own
        // (should none be had, the loader's destruction waits here, the deadline at most).
        try {
            std::thread([loader = std::move(m_loader)]() mutable { loader.reset(); }).detach();
        } catch (const std::system_error&) {
        }
    }
}

// The mask stays in m_opt.changeMask even without a handle. Callers that OR onto it therefore
// repeat the bits of the previous send: after 0x208C, adding 0x2084 sends 0x208C again.
void CPanorama_VIVOTEK::Send(int mask)
{
    m_opt.changeMask = mask;
    if (m_handle)
        Fisheye_SetOption(m_handle, &m_opt);
}

// Reads m_opt.mount, so the mount must be set first. Changes only the stored values; the caller
// sends them.
void CPanorama_VIVOTEK::ResetViews()
{
    const bool wall = m_opt.mount == 0;
    // A ground camera's tilts are negative from the start (its limits are -90 to 0).
    const int tilt = wall ? 0 : m_opt.mount == 2 ? -45 : 45;
    m_opt.wallPan = 0;
    m_opt.tilt = tilt;
    m_opt.pan = 0;
    m_opt.zoom = 100;
    m_opt.perimeterPan = 0;
    // Columns are wallPan, tilt, pan, zoom. The first view's zoom of 50 lies below kZoomMin; it
    // survives because HitTest does not select that view on a wall camera, so no limited value is
    // written over it.
    static const int wallViews[4][4]
        = { { 0, 0, 0, 50 }, { 60, 0, 0, 200 }, { 0, 0, 0, 200 }, { -60, 0, 0, 200 } };
    for (int i = 0; i < 4; ++i) {
        SubView& s = m_sub[i];
        if (wall) {
            s.wallPan = wallViews[i][0];
            s.tilt = wallViews[i][1];
            s.pan = wallViews[i][2];
            s.zoom = wallViews[i][3];
        } else {
            s.wallPan = 0;
            s.tilt = tilt;
            // The four views look 0, 90, 180 and 270 degrees round.
            s.pan = 90 * i;
            s.zoom = 100;
        }
    }
}

// Neighbouring views share their edge: at 640 x 480 the first is 0,0 to 320,240 and the second
// starts at x 320.
void CPanorama_VIVOTEK::SetSubWindows()
{
    const int w = m_opt.outWidth, h = m_opt.outHeight;
    const int rects[4][4] = { { 0, 0, w / 2, h / 2 }, { w / 2, 0, w, h / 2 },
        { 0, h / 2, w / 2, h }, { w / 2, h / 2, w, h } };
    for (int i = 0; i < 4; ++i) {
        m_sub[i].left = rects[i][0];
        m_sub[i].top = rects[i][1];
        m_sub[i].right = rects[i][2];
        m_sub[i].bottom = rects[i][3];
    }
}

// Resizing can move the storage, so outBuffer is set again here and the caller must send the
// options afterwards. Pointers taken earlier from GetOutput are then stale.
void CPanorama_VIVOTEK::AllocateOutput()
{
    const size_t pixels = size_t(m_opt.outWidth) * size_t(m_opt.outHeight);
    m_outBgra.assign(pixels * 4, 0);
    m_outBgr.assign(pixels * 3, 0);
    m_opt.outBuffer = m_outBgra.data();
}

bool CPanorama_VIVOTEK::Init(const PANORAMA_SETUP& setup)
{
    const PANORAMA_SETUP::Vivotek& k = setup.vivotek;
    // Checked before anything changes, so a refused setup leaves a running engine as it was.
    if (k.inWidth < 1 || k.inHeight < 1 || k.inWidth > kMaxSide || k.inHeight > kMaxSide
        || k.outWidth > kMaxSide || k.outHeight > kMaxSide)
        return false;
    // Cleared first, so that a failed start leaves Render, Move and GetOutput refusing instead of
    // using a released handle.
    m_bReady = false;
    if (m_handle) {
        Fisheye_Release(m_handle);
        m_handle = nullptr;
    }
    if (Fisheye_Initial(&m_handle, kFisheyeVersion) != 0) {
        if (m_handle)
            Fisheye_Release(m_handle);
        m_handle = nullptr;
        m_record.reset();
        return false;
    }
    m_record = std::make_unique<Record>();
    m_record->viewType = setup.viewType;
    m_record->cameraPosition = setup.cameraPosition;
    m_record->kit = k;
    m_record->outWidth = k.outWidth;
    m_record->outHeight = k.outHeight;
    m_opt = FISHEYE_OPTION {};
    m_opt.inWidth = k.inWidth;
    m_opt.inHeight = k.inHeight;
    m_opt.inStride = k.inWidth * 4;
    m_opt.inFormat = 1;
    m_inBgra.assign(size_t(k.inWidth) * size_t(k.inHeight) * 4, 0);
    m_opt.inBuffer = m_inBgra.data();
    // Takes the image circle as centred and as high as the frame: 1920 x 1080 gives centre 960,540
    // and radius 540.
    m_opt.centreX = k.inWidth / 2;
    m_opt.centreY = k.inHeight / 2;
    m_opt.radius = k.inHeight / 2;
    // Rounded down to a multiple of 4, negatives to 0: 1366 becomes 1364. A packed 24-bit row then
    // also has a length divisible by 4.
    m_opt.outWidth = std::max(k.outWidth, 0) / 4 * 4;
    m_opt.outHeight = std::max(k.outHeight, 0) / 4 * 4;
    m_opt.outStride = m_opt.outWidth * 4;
    m_opt.outFormat = 1;
    m_opt.right = m_opt.outWidth;
    m_opt.bottom = m_opt.outHeight;
    m_opt.mount = MountCode(setup.cameraPosition);
    SetSubWindows();
    ResetViews();
    AllocateOutput();
    // Mount before view type, because SetViewType picks the dewarp code from the mount. Both reset
    // the views and allocate the output again through SetOutputSize.
    SetMountPosition(setup.cameraPosition);
    SetViewType(setup.viewType);
    Send(0x3F3F);
    m_bReady = true;
    return true;
}

// The rows belong to the engine and stay valid until the next Init or change of size, view type or
// mount. The size reported is the drawn one, rounded and perhaps doubled, not the one requested.
bool CPanorama_VIVOTEK::GetOutput(void** data, int* width, int* height)
{
    if (!m_bReady || !data || !width || !height)
        return false;
    *data = m_outBgr.data();
    *width = m_opt.outWidth;
    *height = m_opt.outHeight;
    return true;
}

// Compares with the size as requested. Against the rounded size, a 1366-wide tile drawn at 1364
// would differ on every check.
bool CPanorama_VIVOTEK::OutputSizeDiffers(int width, int height)
{
    return m_record && (width != m_record->outWidth || height != m_record->outHeight);
}

void CPanorama_VIVOTEK::SetOutputSize(int width, int height)
{
    if (!m_record || width > kMaxSide || height > kMaxSide)
        return;
    // The tile's size is kept; a 180-degree strip is drawn twice as wide.
    m_record->outWidth = width;
    m_record->outHeight = height;
    // A 640-wide tile showing the strip is drawn 1280 wide, while the record keeps 640 so that a
    // later change of view type starts from the tile's own width.
    const int w = m_opt.dewarpType == 1 ? width * 2 : width;
    m_opt.outWidth = std::max(w, 0) / 4 * 4;
    m_opt.outHeight = std::max(height, 0) / 4 * 4;
    m_opt.outStride = m_opt.outWidth * 4;
    m_opt.left = m_opt.top = 0;
    m_opt.right = m_opt.outWidth;
    m_opt.bottom = m_opt.outHeight;
    AllocateOutput();
    // Other layouts leave the rectangles stale; SetViewType comes back through here when it
    // switches to the four views.
    if (m_displayType == 2)
        SetSubWindows();
    Send(0x208C);
}

bool CPanorama_VIVOTEK::Convert(
    bool toBgra, int width, int height, const uint8_t* src, uint8_t* dst)
{
    if (width < 1 || height < 1 || !src || !dst)
        return false;
    if (toBgra) {
        // The frame is the caller's, sized to the byte: swscale's 24-bit reader runs past the
        // end of each row, so past the end of the buffer on the first row it takes.
        BottomUpBgrToBgra(src, width, height, dst);
        return true;
    }
    // The kit's 32-bit output into the caller's bottom-up 24-bit rows.
    SwsContext*& ctx = m_sws;
    // Reuses the context while the size is unchanged and otherwise frees it and returns another,
    // so the result has to be stored back in m_sws.
    ctx = sws_getCachedContext(ctx, width, height, AV_PIX_FMT_BGRA, width, height, AV_PIX_FMT_BGR24,
        SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!ctx || !m_frames[0] || !m_frames[1]) {
        vyra::Trace(QStringLiteral("img_convert_ctx == NULL \n"));
        return false;
    }
    AVFrame* in = m_frames[0];
    AVFrame* out = m_frames[1];
    // Filled anew on each call, since the flip below alters the output's pointer and stride.
    // Alignment 1 means rows without padding, as the vectors are sized.
    av_image_fill_arrays(in->data, in->linesize, src, AV_PIX_FMT_BGRA, width, height, 1);
    av_image_fill_arrays(out->data, out->linesize, dst, AV_PIX_FMT_BGR24, width, height, 1);
    // Addressed from the last row with a negative stride.
    out->data[0] += size_t(height - 1) * size_t(out->linesize[0]);
    out->linesize[0] = -out->linesize[0];
    sws_scale(ctx, in->data, in->linesize, 0, height, out->data, out->linesize);
    return true;
}

// An answer that has arrived but is not yet counted already reads as false here.
bool CPanorama_VIVOTEK::WatermarkAsking() const
{
    return m_loader->HasThread() && m_loader->Wait(0) == CKTZ::kWaitTimeout;
}

// With a limit of 6, five failures are counted and the sixth sets m_watermarkDone, so m_failures
// stops at 5. Init resets neither, so the limit holds for the engine's whole life.
bool CPanorama_VIVOTEK::CountWatermarkAnswer(bool delivered)
{
    if (delivered || m_failures >= kMaxRequests - 1) {
        m_watermarkDone = true;
        return true;
    }
    ++m_failures;
    return false;
}

// Called for each frame the kit answers with -1. One call sends the request and a later one
// collects its answer; if that was a failure with tries left, the same call goes on to send the
// next request.
void CPanorama_VIVOTEK::Watermark()
{
    if (m_watermarkDone || !m_record)
        return;
    if (m_loader->HasThread()) {
        // One request at a time: a frame failing while it runs asks nothing more.
        if (m_loader->Wait(0) != CKTZ::kWaitObject0)
            return;
        // It has ended: the body is there without a wait.
        const bool delivered = !m_loader->GetBody().empty();
        m_loader->Close();
        if (CountWatermarkAnswer(delivered))
            return;
    }
    const PANORAMA_SETUP::Vivotek& camera = m_record->kit;
    CKTZ::KTZ_PAGE_REQUEST request;
    request.method = "GET";
    request.user = camera.user;
    request.password = camera.password;
    request.host = camera.host;
    request.port = camera.port;
    request.path = kWatermarkPath;
    request.flag = 1;
    m_loader->SetTimeout(m_stepMs);
    m_loader->SetDeadline(m_deadlineMs);
    if (!m_loader->Load(request))
        CountWatermarkAnswer(false); // nothing could be sent: a failed request like any other
}

bool CPanorama_VIVOTEK::Render()
{
    // A tile too small to draw into is no frame the kit failed on: no watermark request.
    if (!m_bReady || m_opt.outWidth < 4 || m_opt.outHeight < 4)
        return false;
    const PANORAMA_SETUP::Vivotek& k = m_record->kit;
    // Without data, or while the sizes disagree, the kit draws from what the input buffer already
    // holds.
    if (k.inData && m_opt.inWidth == k.inWidth && m_opt.inHeight == k.inHeight)
        Convert(true, k.inWidth, k.inHeight, k.inData, m_inBgra.data());
    int rc = 0;
    if (m_displayType == 2) {
        for (int i = 0; i < 4; ++i) {
            // Zoom travels in m_opt, position and rectangle in a small block of their own that
            // bypasses Send and so leaves m_opt.changeMask alone. m_opt.zoom ends up with the
            // fourth view's zoom; GetPosition reads m_sub in this layout, and SetViewType resets
            // m_opt before another one is shown.
            m_opt.zoom = m_sub[i].zoom;
            Send(m_opt.changeMask | 0x800);
            FISHEYE_OPTION sub {};
            sub.changeMask = 0x2700;
            sub.wallPan = m_sub[i].wallPan;
            sub.tilt = m_sub[i].tilt;
            sub.pan = m_sub[i].pan;
            sub.left = m_sub[i].left;
            sub.top = m_sub[i].top;
            sub.right = m_sub[i].right;
            sub.bottom = m_sub[i].bottom;
            Fisheye_SetOption(m_handle, &sub);
        }
    }
    // One call draws the whole picture, after all four views have been set.
    rc = Fisheye_OneFrame(m_handle);
    if (rc == -1)
        Watermark();
    Convert(false, m_opt.outWidth, m_opt.outHeight, m_outBgra.data(), m_outBgr.data());
    return rc == 0;
}

// Compares the data pointer, not the pixels: new content in the same buffer is no difference.
bool CPanorama_VIVOTEK::InputDiffers(int width, int height, const void* data)
{
    if (!m_record)
        return false;
    const PANORAMA_SETUP::Vivotek& k = m_record->kit;
    return width != k.inWidth || height != k.inHeight || data != k.inData;
}

// Keeps the caller's pointer without copying, and Render reads through it at each frame, so the
// buffer must outlive its use here. Null is accepted and leaves the picture blank.
void CPanorama_VIVOTEK::SetInput(int width, int height, const void* data)
{
    if (!m_record || width < 1 || height < 1 || width > kMaxSide || height > kMaxSide)
        return;
    PANORAMA_SETUP::Vivotek& k = m_record->kit;
    k.inWidth = width;
    k.inHeight = height;
    k.inData = static_cast<uint8_t*>(const_cast<void*>(data));
    m_opt.inWidth = width;
    m_opt.inHeight = height;
    m_opt.inStride = width * 4;
    m_opt.inFormat = 1;
    m_inBgra.assign(size_t(width) * size_t(height) * 4, 0);
    m_opt.inBuffer = m_inBgra.data();
    m_opt.centreX = width / 2;
    m_opt.centreY = height / 2;
    m_opt.radius = height / 2;
    Send(m_opt.changeMask | 0x33);
}

void CPanorama_VIVOTEK::GetEngineCameraData(const void** data)
{
    if (data)
        *data = m_bReady ? m_record->kit.inData : nullptr;
}

bool CPanorama_VIVOTEK::GetPosition(float* pan, float* tilt, float* zoom)
{
    if (!m_bReady)
        return false;
    float p = 0, t = 0, z = 0;
    // The perimeter view has a pan only; tilt reads 0 and zoom a fixed 50, which also sets its
    // step size in Move and PtzStep.
    if (m_displayType == 3) {
        p = float(m_opt.perimeterPan);
        z = 50;
    } else {
        const bool wall = m_opt.mount == 0;
        const SubView whole { m_opt.wallPan, m_opt.tilt, m_opt.pan, m_opt.zoom };
        const SubView& v = m_displayType == 2 ? m_sub[m_selected] : whole;
        p = float(wall ? v.wallPan : v.pan);
        t = float(v.tilt);
        z = float(v.zoom);
    }
    if (pan)
        *pan = p;
    if (tilt)
        *tilt = t;
    if (zoom)
        *zoom = z;
    return true;
}

// Returns the view's number from 1, or -1 for none, and selects the view that Move and PtzStep
// then steer. At 640 x 480 the point 400,300 is right and lower: quadrant 3, result 4.
int CPanorama_VIVOTEK::HitTest(int x, int y, int width, int height)
{
    if (width < 2 || height < 2)
        return -1;
    if (m_displayType != 2) {
        m_selected = 0;
        return 1;
    }
    const bool right = x >= width / 2, lower = y >= height / 2;
    const int quadrant = (lower ? 2 : 0) + (right ? 1 : 0);
    if (quadrant == 0 && m_opt.mount == 0) {
        // A wall camera's upper-left view is the wide overview: it is not steered.
        if (m_selected == 0)
            m_selected = 1;
        return -1;
    }
    m_selected = quadrant;
    return quadrant + 1;
}

// A type outside 1 to 3 keeps the current one, but the views are still reset, so any steering is
// lost.
void CPanorama_VIVOTEK::SetViewType(int viewType)
{
    const int type = viewType >= 1 && viewType <= 3 ? viewType : m_displayType;
    m_displayType = type;
    if (m_record)
        m_record->viewType = type;
    m_opt.dewarpType = type == 3 ? (m_opt.mount == 0 ? 1 : 2) : 0;
    if (!m_handle)
        return;
    ResetViews();
    // The requested size is applied again because the doubled width depends on the dewarp code
    // just chosen.
    if (m_record)
        SetOutputSize(m_record->outWidth, m_record->outHeight);
    Send(m_opt.changeMask | 0x2084);
    // A made-up click in the upper left corner brings the selection to the first view, or off the
    // overview on a wall camera.
    HitTest(0, 0, 10, 10);
}

void CPanorama_VIVOTEK::GetViewType(int* viewType)
{
    if (viewType)
        *viewType = m_displayType;
}

void CPanorama_VIVOTEK::SetMountPosition(int position)
{
    // Set before SetViewType, which derives the dewarp code and the default views from it.
    m_opt.mount = MountCode(position);
    if (m_record)
        m_record->cameraPosition = position;
    if (!m_handle)
        return;
    SetViewType(m_displayType);
    ResetViews();
    int mask = m_opt.changeMask | 0x40;
    if ((m_opt.mount == 1 && m_opt.tilt < 0) || (m_opt.mount == 2 && m_opt.tilt > 0)) {
        m_opt.tilt = -m_opt.tilt;
        for (SubView& s : m_sub)
            s.tilt = -s.tilt;
    }
    Send(mask);
}

void CPanorama_VIVOTEK::GetMountPosition(int* position)
{
    if (position)
        *position = m_opt.mount == 2 ? 2 : m_opt.mount == 0 ? 3 : 1;
}

void CPanorama_VIVOTEK::LimitPosition(float& pan, float& tilt, float& zoom) const
{
    const int mount = m_opt.mount;
    if (mount == 0)
        pan = std::clamp(pan, -90.0f, 90.0f);
    else if (std::isfinite(pan))
        pan = float(int(pan) % 360);
    else
        pan = 0;
    // Tilt runs 0 to 90 for mount 1, -90 to 0 for mount 2 and -90 to 90 on a wall.
    const float lo = mount == 1 ? 0.0f : -90.0f, hi = mount == 2 ? 0.0f : 90.0f;
    tilt = std::clamp(std::isfinite(tilt) ? tilt : 0.0f, lo, hi);
    zoom = std::clamp(
        std::isfinite(zoom) ? zoom : float(kZoomMin), float(kZoomMin), float(kZoomMax));
}

// Stores values already limited; the caller sends them. In the perimeter view only the pan is
// kept, and on a wall nothing is.
void CPanorama_VIVOTEK::Apply(int pan, int tilt, int zoom)
{
    const bool wall = m_opt.mount == 0;
    if (m_displayType == 1) {
        (wall ? m_opt.wallPan : m_opt.pan) = pan;
        m_opt.tilt = tilt;
        m_opt.zoom = zoom;
    } else if (m_displayType == 2) {
        SubView& s = m_sub[m_selected];
        (wall ? s.wallPan : s.pan) = pan;
        s.tilt = tilt;
        s.zoom = zoom;
    } else if (!wall) {
        m_opt.perimeterPan = pan;
    }
}

// Mode 1 adds a drag and wheel movement to the current position; other modes take dx, dy and dz as
// the position itself.
bool CPanorama_VIVOTEK::Move(float dx, float dy, float dz, int mode, int width, int height)
{
    if (!m_bReady)
        return false;
    float pan = dx, tilt = dy, zoom = dz;
    if (mode == 1 && width != 0 && height != 0) {
        GetPosition(&pan, &tilt, &zoom);
        // The step shrinks as magnification grows. At zoom 100, k is 90 * m_dStep, and a drag over
        // a tenth of the width turns by one k; at zoom 800 it is 11.25 * m_dStep.
        const double k = 9000.0 / std::max(zoom, 1.0f) * m_dStep;
        pan = float(pan + k * (dx * 10.0 / width));
        tilt = float(tilt - k * (dy * 10.0 / height));
        zoom = float(zoom + dz * 0.54);
    }
    LimitPosition(pan, tilt, zoom);
    Apply(int(pan), int(tilt), int(zoom));
    Send(0x1F00);
    return true;
}

// An unknown command changes nothing but is still limited, applied and sent.
void CPanorama_VIVOTEK::PtzStep(const std::string& command)
{
    float pan = 0, tilt = 0, zoom = 0;
    if (!GetPosition(&pan, &tilt, &zoom))
        return;
    // Keeps the divisions below away from zero.
    const float z = std::max(zoom, 1.0f);
    const float k = float(9000.0 / z * m_dStep);
    if (command == "UP&LEFT")
        pan -= k, tilt += k;
    else if (command == "UP")
        tilt += k;
    else if (command == "UP&RIGHT")
        pan += k, tilt += k;
    else if (command == "LEFT")
        pan -= k;
    else if (command == "RIGHT")
        pan += k;
    else if (command == "DOWN&LEFT")
        pan -= k, tilt -= k;
    else if (command == "DOWN")
        tilt -= k;
    else if (command == "DOWN&RIGHT")
        pan += k, tilt -= k;
    else if (command == "ZOOM_IN")
        zoom = float(zoom + 9000.0 / z * 0.5);
    else if (command == "ZOOM_OUT")
        zoom = float(zoom - 9000.0 / z * 0.5);
    else if (command == "HOME") {
        // Returns the steered view to the values ResetViews gives it; the whole picture uses entry
        // 0.
        const int i = m_displayType == 2 ? m_selected : 0;
        if (m_opt.mount != 0) {
            pan = float(90 * i);
            tilt = m_opt.mount == 1 ? 45.0f : -45.0f;
            zoom = 100;
        } else {
            static const float pans[4] = { 0, 60, 0, -60 };
            pan = pans[i];
            zoom = i == 0 ? 100.0f : 200.0f;
            tilt = 0;
        }
    }
    LimitPosition(pan, tilt, zoom);
    Apply(int(pan), int(tilt), int(zoom));
    Send(m_opt.changeMask | 0x1F00);
}

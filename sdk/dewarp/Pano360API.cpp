/*
 * Keeps camera configurations in a process-wide store and dewarps frames through displays that
 * work on copies of them. A display looks its camera up when constructed, changes its own copy
 * through the alignment setters, and writes it back to the store in SaveCamera. SendBufferBGR24
 * turns the current lens code, show code and positions into a lens, a mount and panes, brings the
 * cached table up to date, gathers the frame and calls the callback. The store is guarded by a
 * mutex; a display's own state is not.
 */
#include "sdk/dewarp/Pano360API.h"

#include <algorithm>
#include <cctype>
#include <cstring>

PanoramicSystem gPanoramicSystem;

namespace {

constexpr int kMaxSide = 8192;

bool SizeOk(int w, int h)
{
    return w >= 2 && h >= 2 && w <= kMaxSide && h <= kMaxSide;
}

// Fills both alignments, because the lens code can be switched later. A 1920 x 1080 picture gets
// centre 960, 540 and radius 540.
void CentreOn(PanoCameraConfig& c)
{
    c.a360.centreX = c.a180.centreX = c.width / 2.0;
    c.a360.centreY = c.a180.centreY = c.height / 2.0;
    c.a360.radius = c.a180.radius = c.height / 2.0;
}

} // namespace

// Builds the store's key, such as "AB:01/640x480" for "ab:01". The text is cut at 31 characters,
// the most a configuration's mac holds, so a long text and its stored copy give the same key.
std::string PanoramicSystem::Key(const char* mac, int width, int height)
{
    std::string key = mac ? std::string(mac, strnlen(mac, 31)) : std::string();
    // The cast matters: toupper is undefined for negative char values.
    for (char& ch : key)
        ch = char(std::toupper(static_cast<unsigned char>(ch)));
    return key + '/' + std::to_string(width) + 'x' + std::to_string(height);
}

int PanoramicSystem::FindCamera(const char* mac, int width, int height, PanoCameraConfig* block)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_cameras.find(Key(mac, width, height));
    if (it == m_cameras.end())
        return 0;
    // A null block makes this a plain test for existence. Without a match the block stays
    // untouched.
    if (block)
        *block = it->second;
    return 1;
}

// Fills the caller's block without storing it; FindCamera will see it after SaveCameraConfigure.
int PanoramicSystem::CreateCamera(int code, int width, int height, double rotation, const char* mac,
    const char* name, PanoCameraConfig* block)
{
    (void)name;
    if (!block || !mac || !SizeOk(width, height))
        return 0;
    PanoCameraConfig c;
    // One byte less than the array is copied, so the zero from the initialiser still ends the
    // text.
    std::strncpy(c.mac, mac, sizeof c.mac - 1);
    c.code = code;
    c.width = width;
    c.height = height;
    c.rotation = rotation;
    CentreOn(c);
    *block = c;
    return 1;
}

void PanoramicSystem::SaveCameraConfigure(const PanoCameraConfig* block)
{
    if (!block)
        return;
    std::lock_guard<std::mutex> lock(m_mutex);
    // Replaces an entry with the same MAC and size; another size of the same camera is an entry of
    // its own.
    m_cameras[Key(block->mac, block->width, block->height)] = *block;
}

// Displays hold copies, so those already constructed keep their configuration.
void PanoramicSystem::Clear()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_cameras.clear();
}

PanoramicDisplay::PanoramicDisplay(
    const char* mac, int inWidth, int inHeight, int outWidth, int outHeight, int slot)
    : m_outW(outWidth)
    , m_outH(outHeight)
    , m_slot(slot)
{
    if (!gPanoramicSystem.FindCamera(mac, inWidth, inHeight, &m_camera)) {
        // The MAC is kept even for an unknown camera, so that SaveCamera can store it later under
        // the same key.
        if (mac)
            std::strncpy(m_camera.mac, mac, sizeof m_camera.mac - 1);
        m_camera.width = inWidth;
        m_camera.height = inHeight;
        CentreOn(m_camera);
    }
}

PanoramicDisplay::PanoramicDisplay(void* camera, int outWidth, int outHeight, int slot)
    : m_outW(outWidth)
    , m_outH(outHeight)
    , m_slot(slot)
{
    // The pointer must be to a PanoCameraConfig. With null the size stays 0 x 0, and frames are
    // refused until ChangeCamera supplies a usable one.
    if (camera)
        m_camera = *static_cast<const PanoCameraConfig*>(camera);
}

// Takes effect with the next frame, where the size is also checked.
void PanoramicDisplay::MoveWindow(int width, int height)
{
    m_outW = width;
    m_outH = height;
}

void PanoramicDisplay::GetPTZ(int pane, double* pan, double* tilt, double* zoom) const
{
    // A pane out of range reads as pane 0, while SetPTZ ignores it.
    const Ptz& p = m_ptz[pane >= 0 && pane < kPanes ? pane : 0];
    if (pan)
        *pan = p.pan;
    if (tilt)
        *tilt = p.tilt;
    if (zoom)
        *zoom = p.zoom;
}

void PanoramicDisplay::SetPTZ(int pane, double pan, double tilt, double zoom)
{
    if (pane >= 0 && pane < kPanes)
        m_ptz[pane] = { pan, tilt, zoom };
}

void PanoramicDisplay::Get360Alignment(Pano360Alignment* a) const
{
    if (a)
        *a = m_camera.a360;
}

void PanoramicDisplay::Set360Alignment(const Pano360Alignment* a)
{
    if (a)
        m_camera.a360 = *a;
}

void PanoramicDisplay::Get180Alignment(Pano180Alignment* a) const
{
    if (a)
        *a = m_camera.a180;
}

void PanoramicDisplay::Set180Alignment(const Pano180Alignment* a)
{
    if (a)
        m_camera.a180 = *a;
}

namespace {
// Shared by all displays. Plain function pointers keep this code free of any dependency on the
// window's library.
PanoramicDisplay::AlignmentOpen g_openAlignment = nullptr;
PanoramicDisplay::AlignmentClose g_closeAlignment = nullptr;
} // namespace

void PanoramicDisplay::SetAlignmentWindow(AlignmentOpen open, AlignmentClose close)
{
    g_openAlignment = open;
    g_closeAlignment = close;
}

// Runs while the members still exist, so the hook can use the display one last time.
PanoramicDisplay::~PanoramicDisplay()
{
    if (g_closeAlignment)
        g_closeAlignment(this);
}

int PanoramicDisplay::Alignment()
{
    return g_openAlignment && g_openAlignment(this) ? 1 : 0;
}

// Without a MAC or a usable size nothing is stored.
void PanoramicDisplay::SaveCamera()
{
    if (m_camera.mac[0] && SizeOk(m_camera.width, m_camera.height))
        gPanoramicSystem.SaveCameraConfigure(&m_camera);
}

// The whole configuration is replaced, alignments included, while positions, lens code and show
// code stay. The next frame must have the new size.
int PanoramicDisplay::ChangeCamera(const PanoCameraConfig* block)
{
    if (!block || !SizeOk(block->width, block->height))
        return 0;
    m_camera = *block;
    return 1;
}

// Lens code 8 means a wall whatever the flips say; otherwise either flip alone means ground.
dewarp::Mount PanoramicDisplay::MountNow() const
{
    if (m_lensCode == 8)
        return dewarp::Mount::Wall;
    return m_camera.a360.flipH || m_camera.a360.flipV ? dewarp::Mount::Ground
                                                      : dewarp::Mount::Ceiling;
}

std::vector<dewarp::Pane> PanoramicDisplay::Panes() const
{
    using dewarp::Pane;
    using dewarp::PaneKind;
    std::vector<Pane> panes;
    const dewarp::Mount mount = MountNow();
    // Right and lower panes take w - hw and h - hh, so odd sizes leave no gap: a width of 101
    // splits into 50 and 51.
    const int w = m_outW, h = m_outH, hw = w / 2, hh = h / 2;
    // The kit's tilt against the core's (positive below the horizon on a ceiling, negative
    // above it on the ground, positive up on a wall); a flipped camera pans the other way.
    auto add = [&](PaneKind kind, int pane, int x, int y, int pw, int ph) {
        const Ptz& p = m_ptz[pane];
        Pane v;
        v.kind = kind;
        v.pan = mount == dewarp::Mount::Ground ? -p.pan : p.pan;
        // A kit tilt of -30 becomes 30 on a ceiling and stays -30 on the ground; 10 on a wall
        // becomes -10.
        v.tilt = mount == dewarp::Mount::Ground ? p.tilt : -p.tilt;
        v.fovDeg = p.zoom;
        v.x = x;
        v.y = y;
        v.width = pw;
        v.height = ph;
        // A 360-degree strip is drawn without tilt, whatever its position slot holds.
        if (kind != PaneKind::Perspective && kind != PaneKind::Strip180)
            v.tilt = 0;
        panes.push_back(v);
    };
    const PaneKind persp = PaneKind::Perspective;
    if (m_lensCode == 8) {
        if (m_show == 4) {
            add(persp, 3, 0, 0, w, h);
        } else if (m_show == 0) {
            // Added without the helper because no position slot belongs to it; it keeps Pane's own
            // defaults for the rest.
            Pane overview;
            overview.kind = PaneKind::Strip180;
            overview.width = hw;
            overview.height = hh;
            panes.push_back(overview);
            add(persp, 0, hw, 0, w - hw, hh);
            add(persp, 1, 0, hh, hw, h - hh);
            add(persp, 2, hw, hh, w - hw, h - hh);
        } else {
            // Any other show code ends here, including the initial 1.
            add(PaneKind::Strip180, 3, 0, 0, w, h);
        }
        return panes;
    }
    if (m_show == 7) {
        add(persp, 3, 0, 0, w, h);
    } else if (m_show == 6) {
        add(PaneKind::Strip360, 4, 0, 0, w, h);
    } else {
        // The fallback for any other show code. The upper left uses slot 3, as does the single
        // view, so both share one position.
        add(persp, 3, 0, 0, hw, hh);
        add(persp, 0, hw, 0, w - hw, hh);
        add(persp, 1, 0, hh, hw, h - hh);
        add(persp, 2, hw, hh, w - hw, h - hh);
    }
    return panes;
}

int PanoramicDisplay::SendBufferBGR24(const uint8_t* image)
{
    // Refused frames return before the output or the callback is touched. The image must hold
    // width * height * 3 bytes of the camera's size.
    if (!image || !SizeOk(m_outW, m_outH) || !SizeOk(m_camera.width, m_camera.height))
        return -1;
    dewarp::Lens lens;
    if (m_lensCode == 8) {
        // A field of zero or less is replaced by 180 degrees.
        lens = { m_camera.a180.centreX, m_camera.a180.centreY, m_camera.a180.radius,
            m_camera.a180.fieldOfView > 0 ? m_camera.a180.fieldOfView : 180.0 };
    } else {
        lens = { m_camera.a360.centreX, m_camera.a360.centreY, m_camera.a360.radius, 180.0 };
    }
    // Everything the table depends on is passed with each frame, which is why the setters merely
    // store their values.
    if (!m_cache.Update(m_camera.width, m_camera.height, m_outW, m_outH, lens, MountNow(), Panes()))
        return -1;
    // Must precede the gather, which writes straight into this memory. At the largest size, 8192 x
    // 8192, the byte count is 201326592 and still fits the callback's int.
    m_out.resize(size_t(m_outW) * size_t(m_outH) * 3);
    dewarp::Gather(m_cache.Table(), image, m_out.data());
    // Called on the sender's thread before this returns. The pixels belong to the display and are
    // overwritten by the next frame, so a callback that needs them longer must copy them.
    if (m_callback)
        m_callback(this, m_slot, nullptr, m_out.data(), m_outW, m_outH, int(m_out.size()));
    return 0;
}

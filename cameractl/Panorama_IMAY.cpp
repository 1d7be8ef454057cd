/*
 * Turns setup data and raw frames into a flattened picture through the kit's display object. Init
 * fills a record, creates the display and enters it in a map shared by the engines; Render hands
 * the current input pointer to the display, whose callback finds the engine through that map and
 * fills the buffer that GetOutput lends out. Mount position and view type become a lens code and a
 * show code, and this pair decides panes, default angles and the direction of movements. Drags and
 * steps end in Store, which keeps the display and the remembered positions in line. Until Init has
 * succeeded, calls that need the display do nothing or return false.
 */
#include "cameractl/Panorama_IMAY.h"

#include "platform/core/Trace.h"
#include "sdk/dewarp/Pano360API.h"
#include "sdk/dewarp/PanoAlignmentWindow.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>
#include <mutex>

namespace {

// Which engine a display belongs to: the kit's callback names only the display and the slot.
std::mutex g_displaysMutex;
// Neither pointer is owned here. Init adds the entry before it installs the callback, and
// ReleaseDisplay erases it before the display is destroyed.
std::map<const PanoramicDisplay*, CPanorama_IMAY*> g_displays;

// A show code has a meaning only together with its lens code: 1 is the four-pane layout for lens 2
// but view type 3 for lens 8. A view type other than 1 or 3 falls back to the multi-pane layout,
// and an unknown lens keeps the current code.
int ShowCodeFor(int lensCode, int viewType, int current)
{
    if (lensCode == 2)
        return viewType == 1 ? 7 : viewType == 3 ? 6 : 1;
    if (lensCode == 8)
        return viewType == 1 ? 4 : viewType == 3 ? 1 : 0;
    return current;
}

} // namespace

// Starts with lens 2 and show code 1, a matching pair (the four-pane layout), so the getters that
// translate codes back give a valid answer before Init.
CPanorama_IMAY::CPanorama_IMAY(vyra::CommandTarget* window)
    : m_window(window)
{
    PanoAlignmentWindow::Register();
    m_nSDKType = 2;
    m_nLensType = 0;
    m_nKitCamera = 2;
    m_nKitView = 1;
    m_timer->SetOwner(this);
}

CPanorama_IMAY::~CPanorama_IMAY()
{
    // The camera is saved through the display, so this has to come before the release.
    if (m_display)
        m_display->SaveCamera();
    ReleaseDisplay();
}

void CPanorama_IMAY::ReleaseDisplay()
{
    if (!m_display)
        return;
    // The lock is held across both steps, so a lookup sees the entry either before the release
    // starts or not at all. The erase comes first because the display's address is the key, and a
    // later display may be given the same address.
    std::lock_guard<std::mutex> lock(g_displaysMutex);
    g_displays.erase(m_display.get());
    m_display.reset();
}

const std::string& CPanorama_IMAY::Mac() const
{
    // Gives the returned reference something lasting to point at while there is no record.
    static const std::string none;
    return m_record ? m_record->kit.mac : none;
}

// Runs when the kit has drawn a picture. The engine is found by the display alone, and a display
// that is not in the map is ignored. The size the kit reports becomes the output size. A picture
// of 640 by 480 must come with a size of 921600 bytes; the product is taken in long long so that
// large dimensions do not overflow an int.
void CPanorama_IMAY::OnImage(
    PanoramicDisplay* display, int, void*, const uint8_t* image, int width, int height, int size)
{
    CPanorama_IMAY* engine = nullptr;
    {
        std::lock_guard<std::mutex> lock(g_displaysMutex);
        auto it = g_displays.find(display);
        if (it != g_displays.end())
            engine = it->second;
    }
    if (!engine)
        return;
    engine->m_outW = width;
    engine->m_outH = height;
    // Only a whole picture that fits the engine's buffer is copied.
    if (image && width > 0 && height > 0 && (long long)size == (long long)width * height * 3
        && size_t(size) <= engine->m_output.size())
        std::copy(image, image + size, engine->m_output.begin());
}

// Returns a pointer into the record, growing the lists when they are too short: view type 2 gets
// at least four positions, the others at least one. So Slot(2, 3) is found, while Slot(1, 1) is
// null unless the caller's list brought a second position. The pointer holds only until the lists
// are replaced or resized.
PANORAMA_POSITION* CPanorama_IMAY::Slot(int viewType, int index)
{
    if (!m_record || viewType < 1 || viewType > 3)
        return nullptr;
    PanoramaDisplayTypes& list = m_record->displayTypes;
    EnsureDefaultDisplayTypes(list);
    if (list.size() < 3)
        list.resize(3);
    std::vector<PANORAMA_POSITION>& positions = list[size_t(viewType - 1)].Positions;
    const size_t need = viewType == 2 ? 4 : 1;
    if (positions.size() < need)
        positions.resize(need);
    return index >= 0 && size_t(index) < positions.size() ? &positions[size_t(index)] : nullptr;
}

// Makes sure the kit knows a camera for this MAC text and picture size. A zero from FindCamera
// leads to creation, and a new camera is saved at once. The block is just working space here;
// callers that need the configuration look it up again. Needs a record.
void CPanorama_IMAY::FindOrCreateCamera(int code, int width, int height)
{
    auto block = std::make_unique<PanoCameraConfig>();
    const std::string& mac = m_record->kit.mac;
    if (gPanoramicSystem.FindCamera(mac.c_str(), width, height, block.get()) == 0) {
        std::string upper = mac;
        // The cast matters: toupper is undefined for negative char values other than EOF.
        for (char& ch : upper)
            ch = char(std::toupper(static_cast<unsigned char>(ch)));
        if (gPanoramicSystem.CreateCamera(
                code, width, height, 0.0, upper.c_str(), "FishEye360", block.get())
            != 0)
            gPanoramicSystem.SaveCameraConfigure(block.get());
    }
}

// A slot outside 0 to kMaxSlot is refused before anything is touched, so an engine that was
// already running keeps its display and record. Past that check the old state is dropped and
// rebuilt from the setup, remembered positions included.
bool CPanorama_IMAY::Init(const PANORAMA_SETUP& setup)
{
    if (setup.imay.slot < 0 || setup.imay.slot > kMaxSlot)
        return false;
    ReleaseDisplay();
    m_output.clear();
    m_bReady = false;
    m_record = std::make_unique<Record>();
    Record& r = *m_record;
    r.viewType = setup.viewType;
    r.cameraPosition = setup.cameraPosition;
    r.model = setup.model;
    r.displayTypes = setup.displayTypes;
    r.kit = setup.imay;
    m_timer->SetTarget(m_window, r.kit.slot);
    EnsureDefaultDisplayTypes(r.displayTypes);
    m_nLensType = 0;
    // Reported once per engine: a message box here would re-enter the image pump.
    if ((r.kit.inWidth < 1 || r.kit.inHeight < 1 || r.kit.outWidth < 1 || r.kit.outHeight < 1)
        && m_sizeTraces == 0 && ++m_sizeTraces)
        vyra::Trace(
            QStringLiteral("Panorama kit 2: %1 size error (slot %2)\n")
                .arg(QLatin1String(r.kit.inWidth < 1 || r.kit.inHeight < 1 ? "Input" : "Output"))
                .arg(r.kit.slot));
    // Rounds down to a multiple of four: 641 becomes 640, and 3 or a negative size becomes 0. The
    // record keeps the size as requested, because OutputSizeDiffers compares against that;
    // comparing with the rounded size would report a change on each call for a width such as 641.
    m_outW = std::max(r.kit.outWidth, 0) / 4 * 4;
    m_outH = std::max(r.kit.outHeight, 0) / 4 * 4;
    // A camera configuration in the setup is used directly. Without one the camera is identified
    // by MAC text and input size, and must exist in the kit before the display is built.
    if (r.kit.camera) {
        m_display = std::make_unique<PanoramicDisplay>(r.kit.camera, m_outW, m_outH, r.kit.slot);
    } else {
        // The replacement goes into the record, so Mac() and later lookups in SetInput use the
        // default text too.
        if (r.kit.mac.size() < 12)
            r.kit.mac = kDefaultMac;
        FindOrCreateCamera(r.cameraPosition, r.kit.inWidth, r.kit.inHeight);
        m_display = std::make_unique<PanoramicDisplay>(
            r.kit.mac.c_str(), r.kit.inWidth, r.kit.inHeight, m_outW, m_outH, r.kit.slot);
    }
    m_output.assign(size_t(m_outW) * size_t(m_outH) * 3, 0);
    {
        std::lock_guard<std::mutex> lock(g_displaysMutex);
        g_displays[m_display.get()] = this;
    }
    // Must be set before the calls below, since SetMountPosition returns at once when the engine
    // is not ready. The display is already in the map at this point, so the first callback can
    // find its engine.
    m_bReady = true;
    m_display->SetDisplayCallback(&CPanorama_IMAY::OnImage);
    // The mount comes before the view type because it chooses the lens code from which the show
    // code is derived.
    SetMountPosition(r.cameraPosition);
    SetViewType(r.viewType);
    ApplyPositions();
    return true;
}

bool CPanorama_IMAY::GetOutput(void** data, int* width, int* height)
{
    if (!m_bReady || !data || !width || !height || m_output.empty())
        return false;
    *data = m_output.data();
    *width = m_outW;
    *height = m_outH;
    return true;
}

bool CPanorama_IMAY::OutputSizeDiffers(int width, int height)
{
    return m_record && (width != m_record->kit.outWidth || height != m_record->kit.outHeight);
}

// The buffer grows but does not shrink; a smaller picture uses its beginning. It is enlarged
// before MoveWindow, because OnImage drops a picture that does not fit. Growing may move the
// memory, so a pointer from an earlier GetOutput must be fetched again.
void CPanorama_IMAY::SetOutputSize(int width, int height)
{
    if (!m_bReady || m_output.empty())
        return;
    m_record->kit.outWidth = width;
    m_record->kit.outHeight = height;
    const int w = std::max(width, 0) / 4 * 4, h = std::max(height, 0) / 4 * 4;
    const size_t need = size_t(w) * size_t(h) * 3;
    if (m_output.size() < need)
        m_output.assign(need, 0);
    m_outW = w;
    m_outH = h;
    m_display->MoveWindow(w, h);
}

// True means the kit accepted the frame; the picture itself arrives through OnImage. Returns false
// while there is no input pointer, which is also the state after SetInput failed to change the
// size.
bool CPanorama_IMAY::Render()
{
    return m_bReady && m_record->kit.inData
        && m_display->SendBufferBGR24(m_record->kit.inData) == 0;
}

bool CPanorama_IMAY::InputDiffers(int width, int height, const void* data)
{
    if (!m_record)
        return false;
    const PANORAMA_SETUP::Imay& k = m_record->kit;
    return width != k.inWidth || height != k.inHeight || data != k.inData;
}

// Keeps the caller's pointer without copying, so the frame must stay valid until Render has used
// it. With an unchanged size only the pointer is exchanged. A new size needs a camera of that size
// in the kit, found or created first, before the display can switch to it.
void CPanorama_IMAY::SetInput(int width, int height, const void* data)
{
    if (!m_bReady || width <= 0 || height <= 0)
        return;
    PANORAMA_SETUP::Imay& k = m_record->kit;
    auto* image = static_cast<uint8_t*>(const_cast<void*>(data));
    if (width == k.inWidth && height == k.inHeight) {
        k.inData = image;
        return;
    }
    FindOrCreateCamera(m_nKitCamera, width, height);
    PanoCameraConfig block;
    gPanoramicSystem.FindCamera(k.mac.c_str(), width, height, &block);
    // Here a non-zero result is success, unlike SendBufferBGR24, where zero is. The recorded size
    // changes only on success, so it keeps matching what the display expects.
    if (m_display->ChangeCamera(&block) != 0) {
        k.inWidth = width;
        k.inHeight = height;
        m_display->SetAutoPanSpeed(0);
        k.inData = image;
    } else {
        // The kit keeps the old size, but the old image is gone with the caller's buffer: no
        // picture until a frame of a size the kit takes comes (the next frame tries again).
        k.inData = nullptr;
    }
}

void CPanorama_IMAY::GetEngineCameraData(const void** data)
{
    if (data)
        *data = m_bReady ? m_record->kit.inData : nullptr;
}

bool CPanorama_IMAY::GetPosition(float* pan, float* tilt, float* zoom)
{
    if (!m_bReady)
        return false;
    double p = 0, t = 0, z = 0;
    m_display->GetPTZ(m_nSelectedPane, &p, &t, &z);
    if (pan)
        *pan = float(p);
    if (tilt)
        *tilt = float(t);
    if (zoom)
        *zoom = float(z);
    return true;
}

// Before the engine is ready this only records the type and its show code. Afterwards the display
// gets the layout first, then a pane is selected and the positions are sent, as pane numbers
// depend on the layout.
void CPanorama_IMAY::SetViewType(int viewType)
{
    if (m_record)
        m_record->viewType = viewType;
    m_nKitView = ShowCodeFor(m_nKitCamera, viewType, m_nKitView);
    if (!m_bReady)
        return;
    m_display->SetShowType(m_nKitView);
    m_display->SetAutoPanSpeed(0);
    // Acts like a click in the upper left corner, so that later moves address a pane of the new
    // layout.
    HitTest(0, 0, 10, 10);
    ApplyPositions();
}

// Reverses ShowCodeFor, giving 0 for a code that does not belong to the lens: show code 1 reads as
// view type 2 with lens 2, but as 3 with lens 8.
void CPanorama_IMAY::GetViewType(int* viewType)
{
    if (!viewType)
        return;
    const int s = m_nKitView;
    if (m_nKitCamera == 8)
        *viewType = s == 4 ? 1 : s == 0 ? 2 : s == 1 ? 3 : 0;
    else
        *viewType = s == 7 ? 1 : s == 1 ? 2 : s == 6 ? 3 : 0;
}

// Positions 1 and 2 share lens 2 and differ in the flip; position 3 takes lens 8 unflipped. Any
// other value selects lens 2, keeps the current flip and leaves the kit's alignment unwritten.
void CPanorama_IMAY::SetMountPosition(int position)
{
    if (!m_bReady)
        return;
    m_record->cameraPosition = position;
    if (position == 1 || position == 2) {
        m_nKitCamera = 2;
        m_bFlip = position == 2;
    } else if (position == 3) {
        m_nKitCamera = 8;
        m_bFlip = false;
    } else {
        m_nKitCamera = 2;
    }
    if (position >= 1 && position <= 3) {
        const int flip = m_bFlip ? 1 : 0;
        if (m_nKitCamera == 2) {
            // Reads the alignment first and writes it back with just the flips changed, so the
            // centre and other values survive.
            Pano360Alignment a;
            m_display->Get360Alignment(&a);
            a.flipH = a.flipV = flip;
            m_display->Set360Alignment(&a);
        } else {
            Pano180Alignment a;
            m_display->Get180Alignment(&a);
            a.flipH = a.flipV = flip;
            m_display->Set180Alignment(&a);
        }
        m_display->SaveCamera();
    }
    m_display->SetLensType(m_nKitCamera);
    // The show code has to be worked out again, since the same view type has another code under
    // the new lens.
    SetViewType(m_record->viewType);
}

// Derived from lens and flip, not from the recorded number, so an unknown position reads back as 1
// or 2.
void CPanorama_IMAY::GetMountPosition(int* position)
{
    if (position)
        *position = m_nKitCamera == 8 ? 3 : m_bFlip ? 2 : 1;
}

void CPanorama_IMAY::SetViewPositions(const PanoramaDisplayTypes& list)
{
    if (!m_record)
        return;
    m_record->displayTypes = list;
    ApplyPositions();
}

// The copy includes positions changed by moves and the defaults that ApplyPositions filled in.
void CPanorama_IMAY::GetViewPositions(PanoramaDisplayTypes* out)
{
    if (m_record && out)
        *out = m_record->displayTypes;
}

bool CPanorama_IMAY::IsQuad() const
{
    return (m_nKitCamera == 2 && m_nKitView == 1) || (m_nKitCamera == 8 && m_nKitView == 0);
}

bool CPanorama_IMAY::IsPerimeter() const
{
    return (m_nKitCamera == 2 && m_nKitView == 6) || (m_nKitCamera == 8 && m_nKitView == 1);
}

void CPanorama_IMAY::ApplyPositions()
{
    if (!m_display)
        return;
    // An unset position takes the default in the record itself, not just in the display, so it is
    // remembered from then on. A missing slot is skipped.
    auto send = [&](PANORAMA_POSITION* p, PANORAMA_POSITION def, int pane) {
        if (!p)
            return;
        if (!IsPositionSet(*p))
            *p = def;
        m_display->SetPTZ(pane, p->Pan, p->Tilt, p->Zoom);
    };
    const int lens = m_nKitCamera, show = m_nKitView;
    if (lens == 2 && show == 7) {
        send(Slot(1, 0), { -89, -45, 90 }, 3);
    } else if (lens == 2 && show == 1) {
        const PANORAMA_POSITION defs[4]
            = { { -89, -45, 90 }, { 0, -45, 90 }, { 89, -45, 90 }, { 180, -45, 90 } };
        // Slot order is not pane order with lens 2: slots 0 to 3 go to panes 3, 0, 1 and 2. Store
        // applies the reverse and must be changed along with this table.
        const int panes[4] = { 3, 0, 1, 2 };
        for (int i = 0; i < 4; ++i)
            send(Slot(2, i), defs[i], panes[i]);
    } else if (lens == 2 && show == 6) {
        send(Slot(3, 0), { 0, -45, 90 }, 4);
    } else if (lens == 8 && show == 4) {
        send(Slot(1, 0), { 0, 0, 90 }, 3);
    } else if (lens == 8 && show == 0) {
        const PANORAMA_POSITION defs[3] = { { 45, 0, 90 }, { 0, 0, 90 }, { -45, 0, 90 } };
        for (int i = 0; i < 3; ++i)
            send(Slot(2, i), defs[i], i);
    } else if (lens == 8 && show == 1) {
        send(Slot(3, 0), { 0, 0, 90 }, 3);
    }
}

// Returns the quadrant, 1 to 4 row by row, while the pane number goes to m_nSelectedPane. In a 10
// by 10 area, a click at (7, 2) selects pane 0 and returns 2. The lens 8 layout has three panes,
// so its upper left quadrant returns -1 and leaves the selection alone.
int CPanorama_IMAY::HitTest(int x, int y, int width, int height)
{
    if (width < 2 || height < 2)
        return -1;
    if (!IsQuad()) {
        // One pane per layout, the same one positions are applied to.
        m_nSelectedPane = m_nKitCamera == 2 && m_nKitView == 6 ? 4 : 3;
        return 1;
    }
    const bool right = x >= width / 2, lower = y >= height / 2;
    if (!right && !lower) {
        if (m_nKitCamera == 8)
            return -1;
        m_nSelectedPane = 3;
        return 1;
    }
    if (right && !lower) {
        m_nSelectedPane = 0;
        return 2;
    }
    if (!right) {
        m_nSelectedPane = 1;
        return 3;
    }
    m_nSelectedPane = 2;
    return 4;
}

// Brings a pan into -180 to 180, both ends kept. fmod keeps the sign of its argument, hence the
// two branches: 270 becomes -90, and -200 becomes 160.
float CPanorama_IMAY::Fold(float pan)
{
    const float m = std::fmod(pan, 360.0f);
    if (pan > 0)
        return m > 180 ? m - 360 : m;
    if (pan < 0)
        return m < -180 ? m + 360 : m;
    return pan;
}

// Sends the angles to the pane and writes them to the matching slot, so ApplyPositions restores
// them later. With lens 2, pane 3 is slot 0 and pane 1 is slot 2. Callers must have checked that
// the engine is ready.
void CPanorama_IMAY::Store(int pane, float pan, float tilt, float zoom)
{
    m_display->SetPTZ(pane, pan, tilt, zoom);
    int viewType = 0;
    GetViewType(&viewType);
    PANORAMA_POSITION* slot = nullptr;
    if (viewType == 1 || viewType == 3)
        slot = Slot(viewType, 0);
    else if (viewType == 2 && m_nKitCamera == 8)
        slot = Slot(2, pane);
    else if (viewType == 2)
        slot = Slot(2, pane == 3 ? 0 : pane + 1);
    if (slot)
        *slot = { pan, tilt, zoom };
}

// In mode 1 the values are a drag relative to the current position; in other modes they are the
// new pan, tilt and zoom.
bool CPanorama_IMAY::Move(float dx, float dy, float dz, int mode, int width, int height)
{
    if (!m_bReady)
        return false;
    float pan = dx, tilt = dy, zoom = dz;
    const int pane = m_nSelectedPane;
    if (mode == 1 && width != 0 && height != 0) {
        GetPosition(&pan, &tilt, &zoom);
        const double s = m_dStep, sign = m_bFlip ? -1 : 1;
        // This layout moves in pan alone. A fixed 180 stands in for the zoom as the scale, because
        // the zoom is held at 0 and would cancel the movement.
        if (IsPerimeter()) {
            pan = float(pan + sign * 180 * s * (dx * 5.0 / width));
            tilt = 0;
            zoom = 0;
        } else {
            // The movement scales with the zoom, so a narrow view turns more slowly. With zoom 90,
            // a step of 0.1 and a drag of 100 in a width of 500, the pan changes by 9 degrees. A
            // dz of 120 narrows the zoom by 6.
            pan = float(pan + sign * zoom * s * (dx * 5.0 / width));
            const double dt = zoom * s * (dy * 5.0 / height);
            if (m_nKitCamera == 8)
                tilt = float(tilt + dt);
            else
                tilt = float(tilt - sign * dt);
            zoom = std::clamp(float(zoom - dz * 0.05), kZoomMin, kZoomMax);
        }
        pan = Fold(pan);
    }
    // Keeps pane 3 at -89 and pane 1 at 89 near the right angle, the values their defaults use:
    // -89.5 becomes -89.
    if (pane == 3 && pan >= -90 && pan < -89)
        pan = -89;
    if (pane == 1 && pan > 89 && pan <= 90)
        pan = 89;
    Store(pane, pan, tilt, zoom);
    return true;
}

// One step is a share of the current zoom. The flip reverses left and right, and with lens 2 also
// up and down. An unknown command changes no angle itself, but the position still passes the
// limits below and is stored.
void CPanorama_IMAY::PtzStep(const std::string& command)
{
    float pan = 0, tilt = 0, zoom = 0;
    if (!GetPosition(&pan, &tilt, &zoom))
        return;
    const int pane = m_nSelectedPane;
    const float d = float(zoom * m_dStep);
    const float left = m_bFlip ? d : -d;
    const float up = m_nKitCamera == 8 ? -d : m_bFlip ? -d : d;
    if (command == "UP&LEFT")
        pan += left, tilt += up;
    else if (command == "UP")
        tilt += up;
    else if (command == "UP&RIGHT")
        pan -= left, tilt += up;
    else if (command == "DOWN&LEFT")
        pan += left, tilt -= up;
    else if (command == "DOWN")
        tilt -= up;
    else if (command == "DOWN&RIGHT")
        pan -= left, tilt -= up;
    else if (command == "LEFT" || command == "RIGHT") {
        pan += command == "LEFT" ? left : -left;
        if (m_nKitCamera == 2 && m_nKitView == 6)
            tilt = 0, zoom = 0;
    } else if (command == "ZOOM_IN")
        zoom = float(zoom - zoom * m_dStep);
    else if (command == "ZOOM_OUT")
        zoom = float(zoom + zoom * m_dStep);
    else if (command == "HOME") {
        if (m_nKitCamera == 2) {
            // Indexed by pane. Without the flip these are the layout's defaults once 90 and -90
            // have become 89 and -89 below; the flip swaps panes 0 and 2.
            const float pans[4] = { m_bFlip ? 180.0f : 0.0f, 90, m_bFlip ? 0.0f : 180.0f, -90 };
            if (pane >= 0 && pane <= 3)
                pan = pans[pane];
            tilt = -45;
        } else {
            if (pane == 0)
                pan = -45;
            else if (pane == 1 || pane == 4)
                pan = 0;
            else if (pane == 2)
                pan = 45;
            tilt = 0;
        }
        zoom = 90;
    }
    // Lens 2 can turn all the way round, so its pan wraps; the other lens stops at 90 degrees to
    // either side.
    pan = m_nKitCamera == 2 ? Fold(pan) : std::clamp(pan, -90.0f, 90.0f);
    if (pane == 3 && pan == -90)
        pan = -89;
    if (pane == 1 && pan == 90)
        pan = 89;
    zoom = std::clamp(zoom, kZoomMin, kZoomMax);
    Store(pane, pan, tilt, zoom);
}

// The watch finds the window by its title, and starts only when the kit reports a non-zero result.
void CPanorama_IMAY::StartAlignment()
{
    if (m_bReady && m_display && m_display->Alignment() != 0)
        m_timer->WatchAlignment(QString::fromLatin1(PanoAlignmentWindow::kTitle));
}

// Each output may be null. With a 360-degree lens *fieldOfView is left as it was, so the caller
// should set it beforehand.
bool CPanorama_IMAY::GetAlignment(double* centreX, double* fieldOfView, int* flip) const
{
    if (!m_bReady || !m_display)
        return false;
    if (m_nKitCamera == 8) {
        Pano180Alignment a;
        m_display->Get180Alignment(&a);
        if (centreX)
            *centreX = a.centreX;
        if (fieldOfView)
            *fieldOfView = a.fieldOfView;
        if (flip)
            *flip = a.flipH;
    } else {
        Pano360Alignment a;
        m_display->Get360Alignment(&a);
        if (centreX)
            *centreX = a.centreX;
        if (flip)
            *flip = a.flipH;
    }
    return true;
}

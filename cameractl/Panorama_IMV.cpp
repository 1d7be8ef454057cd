/*
 * Drives the panomorph kit for one view. Init describes the caller's frame and the engine's own
 * buffer to the kit, Render has the kit update, and GetOutput lends that buffer out, with no
 * callback in between. View types and mount positions are translated to the kit's numbers, which
 * select the panes and default angles. ApplyPositions pushes remembered angles after a change of
 * layout or mount, and SetPane handles the user's moves; both keep the record up to date. The kit
 * is called for these only once m_bReady is set, so earlier settings change codes and record
 * alone.
 */
#include "cameractl/Panorama_IMV.h"

#include <algorithm>
#include <cmath>

namespace {

// View types 1 to 3 become 0 to 2; any other value keeps the current layout.
int KitView(int viewType, int current)
{
    return viewType >= 1 && viewType <= 3 ? viewType - 1 : current;
}

// Position 3 becomes 0 and 2 stays 2. Everything else becomes 1, so an unknown position reads back
// from GetMountPosition as 1.
int KitCamera(int position)
{
    return position == 2 ? 2 : position == 3 ? 0 : 1;
}

} // namespace

CPanorama_IMV::CPanorama_IMV()
{
    m_nSDKType = 1;
    m_nLensType = 1;
}

CPanorama_IMV::~CPanorama_IMV() = default;

// Reads the kit's static lens table, so no engine or Init is needed, and keeps the table's order.
std::vector<QString> CPanorama_IMV::LensNames()
{
    std::vector<QString> names;
    const IMV_LensDescription* lenses = IMV_CameraInterface::StaticGetLensDescription();
    for (unsigned i = 0; i < IMV_CameraInterface::StaticGetLensDescriptionCount(); ++i)
        names.push_back(QStringLiteral("Panomorph ") + QString::fromLatin1(lenses[i].name));
    return names;
}

// Gives a pointer into the record after growing short lists, with at least four positions for view
// type 2 and one for the others. An index past the end gives null. Do not keep the pointer across
// a change of the lists.
PANORAMA_POSITION* CPanorama_IMV::Slot(int viewType, int index)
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

// May be called again: record, kit object and buffer are reused. On failure the engine is left not
// ready, but the record and the codes already hold the new settings.
bool CPanorama_IMV::Init(const PANORAMA_SETUP& setup)
{
    if (!m_record)
        m_record = std::make_unique<Record>();
    Record& r = *m_record;
    r.viewType = setup.viewType;
    r.cameraPosition = setup.cameraPosition;
    r.model = setup.model;
    r.displayTypes = setup.displayTypes;
    r.input = IMV_Buffer {};
    r.input.width = r.input.frameWidth = setup.imv.inWidth;
    r.input.height = r.input.frameHeight = setup.imv.inHeight;
    r.input.data = setup.imv.inData;
    r.requestedWidth = setup.imv.outWidth;
    r.requestedHeight = setup.imv.outHeight;
    if (!m_kit)
        m_kit = std::make_unique<IMV_CameraInterface>();
    EnsureDefaultDisplayTypes(r.displayTypes);
    m_nLensType = r.model == "A8TRT" ? 2 : 1;
    r.output = IMV_Buffer {};
    // Clearing the two lowest bits rounds down to a multiple of four, so 643 becomes 640; a
    // negative size becomes 0. The requested size is kept apart for OutputSizeDiffers, which would
    // otherwise keep reporting a change.
    r.output.width = r.output.frameWidth = (unsigned long)(std::max(setup.imv.outWidth, 0) & ~3);
    r.output.height = r.output.frameHeight = (unsigned long)(std::max(setup.imv.outHeight, 0) & ~3);
    // Cleared first so that the two calls below only work out the codes. The kit must not get a
    // view or mount before SetVideoParams, which receives both codes itself.
    m_bReady = false;
    SetViewType(r.viewType);
    SetMountPosition(r.cameraPosition);
    // The buffer of an earlier Init is reused.
    m_output.resize(size_t(r.output.frameWidth) * r.output.frameHeight * 3);
    // Taken after the resize, which may move the memory.
    r.output.data = m_output.data();
    if (m_kit->SetVideoParams(&r.input, &r.output, IMV_CameraInterface::kPixelFormatBGR24,
            unsigned(m_nKitView), unsigned(m_nKitCamera))
        != 0) {
        m_output.clear();
        m_output.shrink_to_fit();
        r.output.data = nullptr;
        return false;
    }
    // ApplyPositions and GetPosition depend on this flag, so it is set before the positions are
    // sent.
    m_bReady = true;
    m_kit->SetFiltering(2);
    m_kit->SetLens(r.model.c_str());
    m_kit->SetZoomLimits(kZoomMin, kZoomMax);
    ApplyPositions();
    // Moves act on the first pane until a click picks another.
    HitTest(0, 0, 10, 10);
    return true;
}

bool CPanorama_IMV::GetOutput(void** data, int* width, int* height)
{
    if (!m_bReady || !data || !width || !height)
        return false;
    *data = m_output.data();
    *width = int(m_record->output.frameWidth);
    *height = int(m_record->output.frameHeight);
    return true;
}

bool CPanorama_IMV::OutputSizeDiffers(int width, int height)
{
    return m_bReady && (width != m_record->requestedWidth || height != m_record->requestedHeight);
}

// The buffer is blanked and may move, so the kit gets the new address at once and callers must
// fetch theirs again through GetOutput.
void CPanorama_IMV::SetOutputSize(int width, int height)
{
    if (!m_bReady)
        return;
    Record& r = *m_record;
    r.requestedWidth = width;
    r.requestedHeight = height;
    r.output.width = r.output.frameWidth = (unsigned long)(std::max(width, 0) & ~3);
    r.output.height = r.output.frameHeight = (unsigned long)(std::max(height, 0) & ~3);
    m_output.assign(size_t(r.output.frameWidth) * r.output.frameHeight * 3, 0);
    r.output.data = m_output.data();
    m_kit->SetOutputVideoParams(&r.output);
}

bool CPanorama_IMV::Render()
{
    return m_bReady && m_kit->Update() == 0;
}

// A different pointer counts as a change even when the size is the same. The casts match the kit's
// unsigned fields.
bool CPanorama_IMV::InputDiffers(int width, int height, const void* data)
{
    if (!m_bReady)
        return false;
    const IMV_Buffer& in = m_record->input;
    return (unsigned long)width != in.frameWidth || (unsigned long)height != in.frameHeight
        || data != in.data;
}

// The frame is not copied: the kit is given the caller's pointer, which must stay valid for the
// Render calls that follow.
void CPanorama_IMV::SetInput(int width, int height, const void* data)
{
    if (!m_bReady || width < 0 || height < 0)
        return;
    IMV_Buffer& in = m_record->input;
    in.width = in.frameWidth = (unsigned long)width;
    in.height = in.frameHeight = (unsigned long)height;
    in.data = static_cast<uint8_t*>(const_cast<void*>(data));
    m_kit->SetInputVideoParams(&in);
}

bool CPanorama_IMV::GetPosition(float* pan, float* tilt, float* zoom)
{
    if (!m_bReady)
        return false;
    return m_kit->GetPosition(pan, tilt, zoom, unsigned(m_nSelectedPane)) == 0;
}

// An unknown type is recorded but leaves the layout code alone. The kit gets its layout before the
// positions, since pane numbers depend on it; the simulated click then selects pane 3 in the
// four-pane layout and pane 1 otherwise.
void CPanorama_IMV::SetViewType(int viewType)
{
    m_nKitView = KitView(viewType, m_nKitView);
    if (m_record)
        m_record->viewType = viewType;
    if (m_kit && m_bReady) {
        m_kit->SetViewType(unsigned(m_nKitView));
        ApplyPositions();
        HitTest(0, 0, 10, 10);
    }
}

void CPanorama_IMV::GetViewType(int* viewType)
{
    if (viewType)
        *viewType = m_nKitView + 1;
}

// Sending the positions again is needed because the sign of the stored tilts depends on the mount.
void CPanorama_IMV::SetMountPosition(int position)
{
    m_nKitCamera = KitCamera(position);
    if (m_record)
        m_record->cameraPosition = position;
    if (m_kit && m_bReady) {
        m_kit->SetCameraPosition(unsigned(m_nKitCamera));
        ApplyPositions();
    }
}

void CPanorama_IMV::GetMountPosition(int* position)
{
    if (position)
        *position = m_nKitCamera == 2 ? 2 : m_nKitCamera == 0 ? 3 : 1;
}

void CPanorama_IMV::SetViewPositions(const PanoramaDisplayTypes& list)
{
    if (!m_record)
        return;
    m_record->displayTypes = list;
    ApplyPositions();
}

void CPanorama_IMV::GetViewPositions(PanoramaDisplayTypes* out)
{
    if (m_record && out)
        *out = m_record->displayTypes;
}

void CPanorama_IMV::ApplyPositions()
{
    if (!m_bReady)
        return;
    const int c = m_nKitCamera;
    // The default tilt follows the mount: 45 for code 1, -45 for code 2, level for code 0.
    const float t = c == 1 ? 45.0f : c == 2 ? -45.0f : 0.0f;
    auto send = [&](PANORAMA_POSITION* p, PANORAMA_POSITION def, int pane) {
        if (!p)
            return;
        if (!IsPositionSet(*p))
            *p = def;
        // Turns a tilt that has the wrong sign for the mount, in the record as well: a stored -30
        // becomes 30 under code 1, and 30 becomes -30 under code 2.
        if (c == 1 && p->Tilt < 0)
            p->Tilt = -p->Tilt;
        if (c == 2 && p->Tilt > 0)
            p->Tilt = -p->Tilt;
        // SetPosition takes pointers, so it gets copies and cannot alter the record.
        float pan = p->Pan, tilt = p->Tilt, zoom = p->Zoom;
        m_kit->SetPosition(&pan, &tilt, &zoom, 0, unsigned(pane));
    };
    if (m_nKitView == 1) {
        // Maps slots to panes: slots 0 to 3 go to panes 3, 4, 1 and 2. HitTest uses the same order
        // for the quadrants and SetPane the reverse, so the three must stay in step.
        static const int panes[4] = { 3, 4, 1, 2 };
        const PANORAMA_POSITION defs[2][4] = {
            { { 0, t, 90 }, { 90, t, 90 }, { 179, t, 90 }, { 270, t, 90 } },
            { { 0, 0, 180 }, { -45, 0, 90 }, { 0, 0, 90 }, { 45, 0, 90 } },
        };
        for (int i = 0; i < 4; ++i)
            send(Slot(2, i), defs[c == 0 ? 1 : 0][i], panes[i]);
    } else {
        const int viewType = m_nKitView == 2 ? 3 : 1;
        send(Slot(viewType, 0),
            c == 0 ? PANORAMA_POSITION { 0, 0, 120 } : PANORAMA_POSITION { 0, t, 90 }, 1);
    }
}

// Returns the quadrant, 1 to 4, and selects the pane behind it: in a 100 by 100 area, (70, 20)
// selects pane 4 and returns 2. Sizes below 2 are refused because their half is 0 and would be
// divided by.
int CPanorama_IMV::HitTest(int x, int y, int width, int height)
{
    if (width < 2 || height < 2)
        return -1;
    if (m_nKitView != 1) {
        m_nSelectedPane = 1;
        return 1;
    }
    const bool right = x / (width / 2) != 0;
    const bool lower = y / (height / 2) != 0;
    static const int panes[4] = { 3, 4, 1, 2 };
    const int quadrant = (lower ? 2 : 0) + (right ? 1 : 0);
    m_nSelectedPane = panes[quadrant];
    return quadrant + 1;
}

bool CPanorama_IMV::SetPane(float pan, float tilt, float zoom, bool)
{
    const int pane = m_nSelectedPane;
    if (pane == 3 && pan == 180.0f)
        pan = 179.0f;
    // Limits the edge of the picture, not its centre: tilt plus half the zoom may reach 95. Tilt
    // 60 with zoom 90 would reach 105, so the tilt becomes 50. Downwards the limit is -97, which
    // turns -60 into -52.
    if (tilt > 0 && tilt + zoom / 2 > 95)
        tilt = 95 - zoom / 2;
    if (tilt < 0 && tilt - zoom / 2 < -97)
        tilt = zoom / 2 - 97;
    // Called before the slot is written, so the values remembered are those left in the variables
    // after the call.
    m_kit->SetPosition(&pan, &tilt, &zoom, 0, unsigned(pane));
    int viewType = 0;
    GetViewType(&viewType);
    PANORAMA_POSITION* slot = nullptr;
    if (viewType == 1 || viewType == 3)
        slot = Slot(viewType, 0);
    else if (viewType == 2)
        slot = Slot(2, pane == 3 ? 0 : pane == 4 ? 1 : pane + 1);
    if (slot)
        *slot = { pan, tilt, zoom };
    return true;
}

// Mode 1 adds a drag to the current position; other modes pass the values on as absolute angles.
// If the kit cannot give the position, nothing moves.
bool CPanorama_IMV::Move(float dx, float dy, float dz, int mode, int width, int height)
{
    if (!m_bReady)
        return false;
    float pan = dx, tilt = dy, zoom = dz;
    if (mode == 1 && width != 0 && height != 0) {
        if (!GetPosition(&pan, &tilt, &zoom))
            return false;
        const double s = m_dStep;
        // Scaled by the zoom, so close views move finely: zoom 90, step 0.1 and a drag of 100 in a
        // width of 500 add 9 degrees.
        pan = float(pan + zoom * s * (dx * 5.0 / width));
        tilt = float(tilt - zoom * s * (dy * 5.0 / height));
        zoom = std::clamp(float(zoom - dz * 0.05), kZoomMin, kZoomMax);
    }
    return SetPane(pan, tilt, zoom, true);
}

// Reads the selected pane's position, changes it and sends it back through SetPane, so the tilt
// limits hold here too. A step is a share of the zoom; zooming changes it by 5 percent, from 90 to
// 85.5, and stops at the limits.
void CPanorama_IMV::PtzStep(const std::string& command)
{
    float pan = 0, tilt = 0, zoom = 0;
    if (!GetPosition(&pan, &tilt, &zoom))
        return;
    const float d = float(zoom * m_dStep);
    if (command == "UP&LEFT")
        pan -= d, tilt += d;
    else if (command == "UP")
        tilt += d;
    else if (command == "UP&RIGHT")
        pan += d, tilt += d;
    else if (command == "LEFT")
        pan -= d;
    else if (command == "RIGHT")
        pan += d;
    else if (command == "DOWN&LEFT")
        pan -= d, tilt -= d;
    else if (command == "DOWN")
        tilt -= d;
    else if (command == "DOWN&RIGHT")
        pan += d, tilt -= d;
    else if (command == "ZOOM_IN")
        zoom = std::max(zoom - zoom * 0.05f, kZoomMin);
    else if (command == "ZOOM_OUT")
        zoom = std::min(zoom + zoom * 0.05f, kZoomMax);
    else if (command == "HOME") {
        const int pane = m_nSelectedPane;
        if (m_nKitCamera == 1 || m_nKitCamera == 2) {
            // Indexed by pane number; panes count from 1, so entry 0 is a filler. The values are
            // the four-pane defaults in ApplyPositions.
            static const float pans[5] = { 0, 179, 270, 0, 90 };
            if (pane >= 1 && pane <= 4)
                pan = pans[pane];
            tilt = m_nKitCamera == 1 ? 45.0f : -45.0f;
            zoom = 90;
        } else {
            // Mount code 0 returns to its own four-pane defaults, where pane 3 is the wide one
            // with zoom 180.
            tilt = 0;
            if (pane == 1)
                pan = 0, zoom = 90;
            else if (pane == 2)
                pan = 45, zoom = 90;
            else if (pane == 3)
                pan = 0, zoom = 180;
            else if (pane == 4)
                pan = -45, zoom = 90;
        }
    }
    SetPane(pan, tilt, zoom, true);
}

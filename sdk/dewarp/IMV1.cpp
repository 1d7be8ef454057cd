/*
 * Translates the kit's numbered calls into settings of one DewarpView. The setters check their
 * arguments, store them, and where the geometry is affected push the whole state to the view
 * through ApplyLayout. Positions are kept by kit view number, so they outlast a change of layout.
 * SetVideoParams must succeed once before Update renders; Update then reads and writes the pixel
 * memory named by the stored buffers, which has to be valid at that time.
 */
#include "sdk/dewarp/IMV1.h"

#include <algorithm>
#include <cstring>

namespace {

// Our lens profiles: the name the kit lists and its full field of view.
const IMV_LensDescription kLenses[] = { { "A0**V", 180.0f }, { "A8TRT", 190.0f } };

// Each frame side must be 2..8192, which also keeps the later casts to int exact. The pixel
// pointer may still be null here; Update tests it.
bool BufferOk(const IMV_Buffer* b)
{
    return b && b->frameWidth >= 2 && b->frameHeight >= 2
        && b->frameWidth <= IMV_CameraInterface::kMaxSide
        && b->frameHeight <= IMV_CameraInterface::kMaxSide;
}

} // namespace

unsigned IMV_CameraInterface::StaticGetLensDescriptionCount()
{
    return unsigned(std::size(kLenses));
}

// Points at the static table, so the caller does not free it; the matching count comes from
// StaticGetLensDescriptionCount.
const IMV_LensDescription* IMV_CameraInterface::StaticGetLensDescription()
{
    return kLenses;
}

unsigned IMV_CameraInterface::SetVideoParams(IMV_Buffer* input, IMV_Buffer* output,
    unsigned pixelFormat, unsigned viewType, unsigned cameraPosition)
{
    // Everything is checked before anything is stored, so a refused call leaves the earlier setup
    // in force.
    if (pixelFormat != kPixelFormatBGR24 || !BufferOk(input) || !BufferOk(output) || viewType > 2
        || cameraPosition > 2)
        return kBadArgument;
    // Copies the descriptor, not the pixels: a later change to the caller's struct has no effect
    // until it is passed in again.
    m_in = *input;
    m_out = *output;
    m_viewType = viewType;
    m_cameraPosition = cameraPosition;
    m_configured = true;
    ApplyLayout();
    return kOk;
}

unsigned IMV_CameraInterface::SetFiltering(unsigned)
{
    return kOk; // one filter: bilinear
}

unsigned IMV_CameraInterface::SetLens(const char* lensName)
{
    if (!lensName)
        return kBadArgument;
    // The name must match exactly, case included. An unknown name leaves the current lens as it
    // was.
    for (const IMV_LensDescription& l : kLenses)
        if (std::strcmp(l.name, lensName) == 0) {
            m_view.SetLens(l.fieldOfView);
            return kOk;
        }
    return kBadArgument;
}

unsigned IMV_CameraInterface::SetZoomLimits(float minimum, float maximum)
{
    // Written as a negation so that NaN is refused too. It also guarantees minimum <= maximum,
    // which std::clamp in SetPosition requires.
    if (!(minimum > 0 && maximum >= minimum))
        return kBadArgument;
    m_zoomMin = minimum;
    m_zoomMax = maximum;
    return kOk;
}

unsigned IMV_CameraInterface::SetInputVideoParams(IMV_Buffer* input)
{
    if (!BufferOk(input))
        return kBadArgument;
    m_in = *input;
    ApplyLayout();
    return kOk;
}

unsigned IMV_CameraInterface::SetOutputVideoParams(IMV_Buffer* output)
{
    if (!BufferOk(output))
        return kBadArgument;
    m_out = *output;
    ApplyLayout();
    return kOk;
}

unsigned IMV_CameraInterface::SetViewType(unsigned viewType)
{
    if (viewType > 2)
        return kBadArgument;
    m_viewType = viewType;
    ApplyLayout();
    return kOk;
}

unsigned IMV_CameraInterface::SetCameraPosition(unsigned cameraPosition)
{
    if (cameraPosition > 2)
        return kBadArgument;
    m_cameraPosition = cameraPosition;
    ApplyLayout();
    return kOk;
}

// Gives the core pane that shows a kit view, or -1 when the layout does not show it. The kit
// counts the lower row first and the core the upper, so in four views view 3 is pane 0 and view 1
// is pane 2.
int IMV_CameraInterface::PaneOf(unsigned view) const
{
    if (m_viewType != 1)
        return view == 1 ? 0 : -1;
    switch (view) {
    case 3:
        return 0;
    case 4:
        return 1;
    case 1:
        return 2;
    case 2:
        return 3;
    default:
        return -1;
    }
}

unsigned IMV_CameraInterface::SetPosition(
    float* pan, float* tilt, float* zoom, unsigned, unsigned view)
{
    if (!pan || !tilt || !zoom || view < 1 || view > 4)
        return kBadArgument;
    *zoom = std::clamp(*zoom, m_zoomMin, m_zoomMax);
    // Stored even when the view is not on show, so that ApplyLayout can use it later. The caller
    // gets the clamped zoom back: with the default limits 200 becomes 180.
    m_pos[view] = { *pan, *tilt, *zoom };
    const int pane = PaneOf(view);
    if (pane >= 0)
        m_view.SetPosition(pane, *pan, *tilt, *zoom);
    return kOk;
}

unsigned IMV_CameraInterface::GetPosition(float* pan, float* tilt, float* zoom, unsigned view)
{
    if (!pan || !tilt || !zoom || view < 1 || view > 4)
        return kBadArgument;
    *pan = m_pos[view].pan;
    *tilt = m_pos[view].tilt;
    *zoom = m_pos[view].zoom;
    return kOk;
}

// Sends the full state each time, so the setters need not know what depends on what.
void IMV_CameraInterface::ApplyLayout()
{
    using dewarp::Layout;
    using dewarp::Mount;
    m_view.SetLayout(m_viewType == 1 ? Layout::Quad
            : m_viewType == 2        ? Layout::Strip
                                     : Layout::Single);
    m_view.SetMount(m_cameraPosition == 1 ? Mount::Ceiling
            : m_cameraPosition == 2       ? Mount::Ground
                                          : Mount::Wall);
    m_view.SetInputSize(int(m_in.frameWidth), int(m_in.frameHeight));
    m_view.SetOutputSize(int(m_out.frameWidth), int(m_out.frameHeight));
    // A pane's view changes with the layout (pane 0 is view 1 alone, but view 3 in four views), so
    // the positions must be sent again.
    for (unsigned v = 1; v <= 4; ++v) {
        const int pane = PaneOf(v);
        if (pane >= 0)
            m_view.SetPosition(pane, m_pos[v].pan, m_pos[v].tilt, m_pos[v].zoom);
    }
}

unsigned IMV_CameraInterface::Update()
{
    // The pixel pointers are tested here because the setters accept buffers without pixels.
    if (!m_configured || !m_in.data || !m_out.data)
        return kNotReady;
    return m_view.Render(m_in.data, m_out.data) ? kOk : kNotReady;
}

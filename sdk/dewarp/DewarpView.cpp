/*
 * Holds the settings of a fisheye view and rebuilds its remap table only after one of them
 * changes. Setters compare the new value with the old and mark the table dirty; Render calls
 * Prepare, which builds the panes of the layout into the table, and then gathers the frame through
 * it. Rendering fails while either size is out of range. No method locks, so calls on one view
 * from several threads must be serialised by the caller.
 */
#include "sdk/dewarp/DewarpView.h"

namespace dewarp {

namespace {

constexpr int kMaxSide = 8192;

bool SizeOk(int w, int h)
{
    return w >= 2 && h >= 2 && w <= kMaxSide && h <= kMaxSide;
}

} // namespace

void DewarpView::SetLens(double fovDeg, bool)
{
    if (fovDeg != m_fov) {
        m_fov = fovDeg;
        m_dirty = true;
    }
}

// Follows the input size: 1920 x 1080 gives centre (960, 540) and radius 540, so a new input size
// also moves the lens.
Lens DewarpView::GetLens() const
{
    return CentredLens(m_inW, m_inH, m_fov);
}

void DewarpView::SetMount(Mount mount)
{
    if (mount != m_mount) {
        m_mount = mount;
        m_dirty = true;
    }
}

// A refused size leaves the previous one, and its table, in use.
bool DewarpView::SetInputSize(int width, int height)
{
    if (!SizeOk(width, height))
        return false;
    if (width != m_inW || height != m_inH) {
        m_inW = width;
        m_inH = height;
        m_dirty = true;
    }
    return true;
}

bool DewarpView::SetOutputSize(int width, int height)
{
    if (!SizeOk(width, height))
        return false;
    if (width != m_outW || height != m_outH) {
        m_outW = width;
        m_outH = height;
        m_dirty = true;
    }
    return true;
}

void DewarpView::SetLayout(Layout layout)
{
    if (layout != m_layout) {
        m_layout = layout;
        m_dirty = true;
    }
}

void DewarpView::SetPosition(int pane, double pan, double tilt, double fovDeg)
{
    if (pane < 0 || pane > 3)
        return;
    Pos& p = m_pos[pane];
    if (p.pan != pan || p.tilt != tilt || p.fov != fovDeg) {
        p = { pan, tilt, fovDeg };
        m_dirty = true;
    }
}

// A bad index reads pane 0, whereas SetPosition ignores it.
void DewarpView::GetPosition(int pane, double& pan, double& tilt, double& fovDeg) const
{
    const Pos& p = m_pos[pane < 0 || pane > 3 ? 0 : pane];
    pan = p.pan;
    tilt = p.tilt;
    fovDeg = p.fov;
}

std::vector<Pane> DewarpView::Panes() const
{
    std::vector<Pane> panes;
    auto perspective = [&](int i, int x, int y, int w, int h) {
        Pane p;
        p.kind = PaneKind::Perspective;
        p.pan = m_pos[i].pan;
        p.tilt = m_pos[i].tilt;
        p.fovDeg = m_pos[i].fov;
        p.x = x;
        p.y = y;
        p.width = w;
        p.height = h;
        panes.push_back(p);
    };
    switch (m_layout) {
    case Layout::Single:
        perspective(0, 0, 0, m_outW, m_outH);
        break;
    case Layout::Quad: {
        // Right and bottom panes take the remainder, so odd sizes leave no gap: width 1921 splits
        // into 960 and 961.
        const int hw = m_outW / 2, hh = m_outH / 2;
        perspective(0, 0, 0, hw, hh);
        perspective(1, hw, 0, m_outW - hw, hh);
        perspective(2, 0, hh, hw, m_outH - hh);
        perspective(3, hw, hh, m_outW - hw, m_outH - hh);
        break;
    }
    case Layout::Strip: {
        Pane p;
        p.kind = m_mount == Mount::Wall ? PaneKind::Strip180 : PaneKind::Strip360;
        p.pan = m_pos[0].pan;
        p.tilt = m_mount == Mount::Wall ? m_pos[0].tilt : 0;
        p.width = m_outW;
        p.height = m_outH;
        panes.push_back(p);
        break;
    }
    }
    return panes;
}

bool DewarpView::Prepare()
{
    if (!SizeOk(m_inW, m_inH) || !SizeOk(m_outW, m_outH))
        return false;
    if (!m_dirty)
        return true;
    if (!ResetTable(m_table, m_inW, m_inH, m_outW, m_outH))
        return false;
    const Lens lens = GetLens();
    for (const Pane& p : Panes())
        BuildPane(m_table, lens, m_mount, p);
    // Cleared only after the build, so a failed reset is tried again on the next call.
    m_dirty = false;
    ++m_builds;
    return true;
}

bool DewarpView::Render(const uint8_t* in, uint8_t* out)
{
    if (!in || !out || !Prepare())
        return false;
    Gather(m_table, in, out);
    return true;
}

} // namespace dewarp

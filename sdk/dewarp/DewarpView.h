#pragma once
// One dewarped view of a fisheye picture: a lens, a mount, panes laid out in the output, and
// the remap table built from them. The table is rebuilt on the next Render after any change
// of lens, mount, panes, input size or output size, and only then; a frame is a gather.
// One thread at a time (the owner's).

#include "sdk/dewarp/DewarpCore.h"

#include <vector>

namespace dewarp {

enum class Layout { Single, Quad, Strip };

class DewarpView {
public:
    void SetLens(double fovDeg, bool centredOnHeight = true);
    void SetMount(Mount mount);
    Mount GetMount() const { return m_mount; }
    bool SetInputSize(int width, int height);
    bool SetOutputSize(int width, int height);
    int InputWidth() const { return m_inW; }
    int InputHeight() const { return m_inH; }
    int OutputWidth() const { return m_outW; }
    int OutputHeight() const { return m_outH; }

    // The layout's panes: Single one perspective pane, Quad four (upper left, upper right,
    // lower left, lower right), Strip one strip (360 degrees on a ceiling or the ground, 180
    // on a wall). Positions are (pan, tilt, field of view) per pane.
    void SetLayout(Layout layout);
    Layout GetLayout() const { return m_layout; }
    int PaneCount() const { return m_layout == Layout::Quad ? 4 : 1; }
    void SetPosition(int pane, double pan, double tilt, double fovDeg);
    void GetPosition(int pane, double& pan, double& tilt, double& fovDeg) const;
    // The pane rectangles for the current layout and output size.
    std::vector<Pane> Panes() const;

    // Dewarps in (input size) into out (output size); false before both sizes are set.
    bool Render(const uint8_t* in, uint8_t* out);
    // Builds the table now when anything changed since the last build.
    bool Prepare();
    const RemapTable& Table() const { return m_table; }
    long long TableBuilds() const { return m_builds; }
    Lens GetLens() const;

private:
    struct Pos {
        double pan = 0, tilt = 0, fov = 90;
    };
    double m_fov = 180;
    Mount m_mount = Mount::Ceiling;
    Layout m_layout = Layout::Single;
    Pos m_pos[4];
    int m_inW = 0, m_inH = 0, m_outW = 0, m_outH = 0;
    bool m_dirty = true;
    RemapTable m_table;
    long long m_builds = 0;
};

} // namespace dewarp

#pragma once
// Our fisheye geometry: an equidistant fisheye lens (the distance from the image centre grows
// with the angle from the optical axis), mounted on a ceiling (looking down), on the ground
// (looking up) or on a wall (looking ahead), and the views cut from it: perspective panes,
// a 360-degree strip, a 180-degree strip and an overview of the whole circle.
//
// A view becomes a remap table (for every output pixel the source position as a byte offset
// and 8-bit fixed-point fractions), built once per change of view, mount, position or size;
// each frame is then a bilinear gather without any trigonometry. Images are 24-bit BGR with
// rows bottom-up (width x 3 bytes a row), in and out. Pixels outside the lens circle are black.
//
// Angles are degrees. Directions are in the camera frame: x to the image's right, y to the
// image's bottom, z along the optical axis. Thread-agnostic: tables and gathers share nothing.

#include <cstdint>
#include <vector>

namespace dewarp {

enum class Mount { Ceiling, Ground, Wall };

// The lens circle in the input picture (top-down pixel coordinates) and its full field of view.
struct Lens {
    double cx = 0;
    double cy = 0;
    double radius = 0;
    double fovDeg = 180;
    bool operator==(const Lens&) const = default;
};

// A lens for an input of w x h: centre of the picture, radius h / 2.
Lens CentredLens(int width, int height, double fovDeg);

struct Vec3 {
    double x = 0, y = 0, z = 0;
};

// The camera-frame direction of a view aimed at (pan, tilt) for a mount. Ceiling: tilt is the
// angle below the horizon (90 looks along the axis); ground: the angle above the horizon
// counted negative (-90 looks along the axis), and pan turns the other way in the picture so
// that a growing pan always turns right; wall: pan turns right, tilt up.
Vec3 ViewDirection(Mount mount, double panDeg, double tiltDeg);
// Where a camera-frame direction lands in the picture; false outside the lens's field.
bool Project(const Lens& lens, const Vec3& dir, double& x, double& y);

enum class PaneKind { Perspective, Strip360, Strip180, Overview };

struct Pane {
    PaneKind kind = PaneKind::Perspective;
    double pan = 0;
    double tilt = 0;
    double fovDeg = 90; // perspective: horizontal field of view
    int x = 0, y = 0, width = 0, height = 0; // rectangle in the output, top-down
    bool operator==(const Pane&) const = default;
};

// Perspective panes up to this field of view are rectilinear; wider ones stereographic, so
// that a 180-degree pane stays finite.
inline constexpr double kRectilinearLimitDeg = 120;

// One output pixel's source: the byte offset of the upper-left sample of its 2 x 2 block in
// the bottom-up input (the lower row of the block lies one input row below, i.e. one stride
// earlier in memory), and the fractions towards the right and lower samples in 1/256. An
// offset of -1 means outside the lens: black.
struct Tap {
    int32_t offset = -1;
    uint16_t fx = 0;
    uint16_t fy = 0;
};

struct RemapTable {
    int inWidth = 0, inHeight = 0;
    int outWidth = 0, outHeight = 0;
    std::vector<Tap> taps; // outWidth x outHeight, rows top-down
};

// Makes the table empty (all black) for the sizes; false when a size is below 2 or the
// output above 8192 a side or the input above 8192 a side.
bool ResetTable(RemapTable& table, int inWidth, int inHeight, int outWidth, int outHeight);
// Fills the pane's rectangle (clipped to the output) from the lens.
void BuildPane(RemapTable& table, const Lens& lens, Mount mount, const Pane& pane);
// The source point (top-down pixel coordinates) of one output pixel of a pane; false when it
// falls outside the lens. Exposed for tests and tools.
bool SourcePoint(
    const Lens& lens, Mount mount, const Pane& pane, int px, int py, double& sx, double& sy);
// out = the table applied to in. in holds inWidth x inHeight, out outWidth x outHeight pixels.
void Gather(const RemapTable& table, const uint8_t* in, uint8_t* out);

// A table kept for a list of panes: rebuilt by Update only when the sizes, lens, mount or panes
// differ from the last build.
class TableCache {
public:
    // False when the sizes are refused (the table is then empty).
    bool Update(int inWidth, int inHeight, int outWidth, int outHeight, const Lens& lens,
        Mount mount, const std::vector<Pane>& panes);
    const RemapTable& Table() const { return m_table; }
    long long Builds() const { return m_builds; }

private:
    RemapTable m_table;
    Lens m_lens;
    Mount m_mount = Mount::Ceiling;
    std::vector<Pane> m_panes;
    bool m_valid = false;
    long long m_builds = 0;
};

} // namespace dewarp

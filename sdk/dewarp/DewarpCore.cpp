#include "sdk/dewarp/DewarpCore.h"

#include <algorithm>
#include <cmath>
#include <thread>

namespace dewarp {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kMaxSide = 8192;
// Panes of at least this many pixels are built on several threads, at most this many.
constexpr long long kParallelPixels = 65536;
constexpr unsigned kMaxBuildThreads = 4;

double Rad(double deg)
{
    return deg * kPi / 180.0;
}

Vec3 Cross(const Vec3& a, const Vec3& b)
{
    return { a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x };
}

Vec3 Normal(const Vec3& v)
{
    const double n = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return n > 0 ? Vec3 { v.x / n, v.y / n, v.z / n } : Vec3 { 0, 0, 1 };
}

Vec3 Up(Mount mount)
{
    switch (mount) {
    case Mount::Ceiling:
        return { 0, 0, -1 };
    case Mount::Ground:
        return { 0, 0, 1 };
    case Mount::Wall:
        break;
    }
    return { 0, -1, 0 };
}

// The right and down axes of a view looking along f, with the world's up for the mount.
void ViewAxes(Mount mount, double panDeg, const Vec3& f, Vec3& right, Vec3& down)
{
    Vec3 r = Cross(f, Up(mount));
    const double n = std::sqrt(r.x * r.x + r.y * r.y + r.z * r.z);
    if (n < 1e-9) {
        // Looking along the axis: the pan alone turns the view (the ground's picture mirrored).
        const double p = Rad(panDeg);
        r = mount == Mount::Ground ? Vec3 { -std::sin(p), -std::cos(p), 0 }
                                   : Vec3 { -std::sin(p), std::cos(p), 0 };
    }
    right = Normal(r);
    down = Cross(f, right);
}

} // namespace

Lens CentredLens(int width, int height, double fovDeg)
{
    return { width / 2.0, height / 2.0, height / 2.0, fovDeg };
}

Vec3 ViewDirection(Mount mount, double panDeg, double tiltDeg)
{
    if (mount == Mount::Wall) {
        const double p = Rad(panDeg), t = Rad(tiltDeg);
        return { std::cos(t) * std::sin(p), -std::sin(t), std::cos(t) * std::cos(p) };
    }
    const double theta = Rad(mount == Mount::Ceiling ? 90.0 - tiltDeg : 90.0 + tiltDeg);
    const double phi = Rad(mount == Mount::Ground ? -panDeg : panDeg);
    return { std::sin(theta) * std::cos(phi), std::sin(theta) * std::sin(phi), std::cos(theta) };
}

bool Project(const Lens& lens, const Vec3& dir, double& x, double& y)
{
    const Vec3 d = Normal(dir);
    const double theta = std::acos(std::clamp(d.z, -1.0, 1.0));
    const double maxTheta = Rad(lens.fovDeg) / 2;
    if (maxTheta <= 0 || theta > maxTheta)
        return false;
    const double r = lens.radius * theta / maxTheta;
    const double s = std::hypot(d.x, d.y);
    x = lens.cx + (s > 1e-12 ? r * d.x / s : 0);
    y = lens.cy + (s > 1e-12 ? r * d.y / s : 0);
    return true;
}

namespace {

// atan2(side, ahead) for side >= 0, by a minimax polynomial of atan on [0, 1] (error below
// 1e-5 rad: 0.003 pixels at a radius of 480), about a fifth of the library call's cost.
inline double AngleFromAxis(double side, double ahead)
{
    constexpr double kHalfPi = kPi / 2;
    const double a = std::fabs(ahead);
    if (side == 0 && a == 0)
        return 0;
    const bool steep = side > a;
    const double t = steep ? a / side : side / a;
    const double t2 = t * t;
    double r = t
        * (0.99997726
            + t2
                * (-0.33262347
                    + t2
                        * (0.19354346
                            + t2 * (-0.11643287 + t2 * (0.05265332 + t2 * -0.01172120)))));
    if (steep)
        r = kHalfPi - r;
    return ahead < 0 ? kPi - r : r;
}

// What a pane's pixels share, worked out once per pane: the view's axes and focal length, the
// strips' spans. Map() then costs one square root, one arc cosine and a few products a pixel.
class PaneMapper {
public:
    PaneMapper(const Lens& lens, Mount mount, const Pane& pane)
        : m_lens(lens)
        , m_mount(mount)
        , m_pane(pane)
    {
        m_w = pane.width;
        m_h = pane.height;
        m_maxTheta = Rad(lens.fovDeg) / 2;
        m_scale = m_maxTheta > 0 ? lens.radius / m_maxTheta : 0;
        if (pane.kind == PaneKind::Perspective) {
            m_f = ViewDirection(mount, pane.pan, pane.tilt);
            ViewAxes(mount, pane.pan, m_f, m_right, m_down);
            m_fov = std::clamp(pane.fovDeg, 1.0, 359.0);
            m_rectilinear = m_fov <= kRectilinearLimitDeg;
            m_focal = m_rectilinear ? (m_w / 2) / std::tan(Rad(m_fov) / 2)
                                    : (m_w / 2) / (2 * std::tan(Rad(m_fov) / 4));
        }
    }

    bool Map(int px, int py, double& sx, double& sy) const
    {
        const double u = px + 0.5, v = py + 0.5;
        Vec3 dir;
        switch (m_pane.kind) {
        case PaneKind::Perspective: {
            const double x = u - m_w / 2, y = v - m_h / 2;
            if (m_rectilinear) {
                dir = { m_f.x * m_focal + m_right.x * x + m_down.x * y,
                    m_f.y * m_focal + m_right.y * x + m_down.y * y,
                    m_f.z * m_focal + m_right.z * x + m_down.z * y };
            } else {
                // Stereographic: the angle from the centre grows as 2 atan(rho / 2f).
                const double rho = std::hypot(x, y);
                const double a = 2 * std::atan(rho / (2 * m_focal));
                const double c = std::cos(a), s = rho > 1e-12 ? std::sin(a) / rho : 0;
                dir = { c * m_f.x + s * (x * m_right.x + y * m_down.x),
                    c * m_f.y + s * (x * m_right.y + y * m_down.y),
                    c * m_f.z + s * (x * m_right.z + y * m_down.z) };
            }
            break;
        }
        case PaneKind::Strip360: {
            if (m_mount == Mount::Wall)
                return false;
            const double hi = std::min(m_lens.fovDeg / 2, 90.0), lo = hi * 0.15;
            // Ceiling: the horizon on top; ground: the sky on top.
            const double t = v / m_h;
            const double theta
                = m_mount == Mount::Ceiling ? hi - (hi - lo) * t : lo + (hi - lo) * t;
            const double pan = m_pane.pan + 360.0 * u / m_w;
            const double tilt = m_mount == Mount::Ceiling ? 90.0 - theta : theta - 90.0;
            dir = ViewDirection(m_mount, pan, tilt);
            break;
        }
        case PaneKind::Strip180: {
            // Cylindrical: columns are yaw from -90 to 90 around the pan, rows the same scale.
            const double yaw = m_pane.pan - 90.0 + 180.0 * u / m_w;
            const double focal = m_w / kPi;
            const double tilt = std::atan((m_h / 2 - v) / focal) * 180.0 / kPi + m_pane.tilt;
            dir = ViewDirection(Mount::Wall, yaw, tilt);
            break;
        }
        case PaneKind::Overview: {
            // The lens circle, scaled to fit the pane and centred.
            const double scale = 2 * m_lens.radius / std::min(m_w, m_h);
            sx = m_lens.cx + (u - m_w / 2) * scale;
            sy = m_lens.cy + (v - m_h / 2) * scale;
            return std::hypot(sx - m_lens.cx, sy - m_lens.cy) <= m_lens.radius;
        }
        }
        return Lands(dir, sx, sy);
    }

    // Where a ray lands in the picture. The angle from the axis comes straight from the ray,
    // no normalising: atan2(side, ahead).
    bool Lands(const Vec3& dir, double& sx, double& sy) const
    {
        const double s = std::sqrt(dir.x * dir.x + dir.y * dir.y);
        const double theta = AngleFromAxis(s, dir.z);
        if (!(m_maxTheta > 0) || !(theta <= m_maxTheta))
            return false;
        const double k = s > 0 ? m_scale * theta / s : 0;
        sx = m_lens.cx + k * dir.x;
        sy = m_lens.cy + k * dir.y;
        return true;
    }

    // Maps count pixels of row py from column px0 on, calling out(i, inside, sx, sy) for each.
    // Rectilinear panes step the ray by the right axis instead of rebuilding it per pixel.
    template <typename Out> void MapRow(int py, int px0, int count, Out&& out) const
    {
        if (m_pane.kind != PaneKind::Perspective || !m_rectilinear) {
            for (int i = 0; i < count; ++i) {
                double sx = 0, sy = 0;
                const bool ok = Map(px0 + i, py, sx, sy);
                out(i, ok, sx, sy);
            }
            return;
        }
        const double x = px0 + 0.5 - m_w / 2, y = py + 0.5 - m_h / 2;
        Vec3 dir = { m_f.x * m_focal + m_right.x * x + m_down.x * y,
            m_f.y * m_focal + m_right.y * x + m_down.y * y,
            m_f.z * m_focal + m_right.z * x + m_down.z * y };
        for (int i = 0; i < count; ++i) {
            double sx = 0, sy = 0;
            const bool ok = Lands(dir, sx, sy);
            out(i, ok, sx, sy);
            dir.x += m_right.x;
            dir.y += m_right.y;
            dir.z += m_right.z;
        }
    }

private:
    const Lens& m_lens;
    Mount m_mount;
    const Pane& m_pane;
    double m_w = 0, m_h = 0, m_maxTheta = 0, m_scale = 0;
    Vec3 m_f, m_right, m_down;
    double m_fov = 90, m_focal = 1;
    bool m_rectilinear = true;
};

} // namespace

bool SourcePoint(
    const Lens& lens, Mount mount, const Pane& pane, int px, int py, double& sx, double& sy)
{
    return PaneMapper(lens, mount, pane).Map(px, py, sx, sy);
}

bool ResetTable(RemapTable& table, int inWidth, int inHeight, int outWidth, int outHeight)
{
    if (inWidth < 2 || inHeight < 2 || outWidth < 2 || outHeight < 2 || inWidth > kMaxSide
        || inHeight > kMaxSide || outWidth > kMaxSide || outHeight > kMaxSide) {
        table = RemapTable {};
        return false;
    }
    table.inWidth = inWidth;
    table.inHeight = inHeight;
    table.outWidth = outWidth;
    table.outHeight = outHeight;
    table.taps.assign(size_t(outWidth) * size_t(outHeight), Tap {});
    return true;
}

namespace {

void FillTap(const RemapTable& table, double sx, double sy, Tap& tap)
{
    // Sample centres sit at integer + 0.5.
    sx -= 0.5;
    sy -= 0.5;
    if (!(sx >= 0 && sy >= 0 && sx <= table.inWidth - 1 && sy <= table.inHeight - 1))
        return;
    int ix = int(sx), iy = int(sy);
    int fx = int((sx - ix) * 256 + 0.5), fy = int((sy - iy) * 256 + 0.5);
    if (ix >= table.inWidth - 1) {
        ix = table.inWidth - 2;
        fx = 256;
    }
    if (iy >= table.inHeight - 1) {
        iy = table.inHeight - 2;
        fy = 256;
    }
    // Row iy (top-down) is row inHeight - 1 - iy in memory.
    tap.offset = int32_t((table.inHeight - 1 - iy) * table.inWidth * 3 + ix * 3);
    tap.fx = uint16_t(fx);
    tap.fy = uint16_t(fy);
}

void BuildRows(
    RemapTable& table, const PaneMapper& mapper, const Pane& pane, int x0, int x1, int y0, int y1)
{
    for (int y = y0; y < y1; ++y) {
        Tap* row = &table.taps[size_t(y) * size_t(table.outWidth)];
        mapper.MapRow(y - pane.y, x0 - pane.x, x1 - x0, [&](int i, bool ok, double sx, double sy) {
            Tap& tap = row[x0 + i];
            tap = Tap {};
            if (ok)
                FillTap(table, sx, sy, tap);
        });
    }
}

} // namespace

void BuildPane(RemapTable& table, const Lens& lens, Mount mount, const Pane& pane)
{
    if (table.taps.empty() || pane.width <= 0 || pane.height <= 0)
        return;
    const int x0 = std::max(pane.x, 0), y0 = std::max(pane.y, 0);
    const int x1 = std::min(pane.x + pane.width, table.outWidth);
    const int y1 = std::min(pane.y + pane.height, table.outHeight);
    if (x1 <= x0 || y1 <= y0)
        return;
    const PaneMapper mapper(lens, mount, pane);
    // Large panes are split into bands of rows built side by side: every tap depends only on
    // its own pixel, so the bands share nothing but the read-only mapper.
    const long long pixels = (long long)(x1 - x0) * (y1 - y0);
    unsigned bands = 1;
    if (pixels >= kParallelPixels)
        bands = std::clamp(std::thread::hardware_concurrency(), 1u, kMaxBuildThreads);
    bands = std::min<unsigned>(bands, unsigned(y1 - y0));
    if (bands <= 1) {
        BuildRows(table, mapper, pane, x0, x1, y0, y1);
        return;
    }
    std::vector<std::thread> threads;
    threads.reserve(bands - 1);
    const int rows = y1 - y0;
    for (unsigned b = 1; b < bands; ++b) {
        const int from = y0 + int(rows * (long long)b / bands);
        const int to = y0 + int(rows * (long long)(b + 1) / bands);
        threads.emplace_back([&, from, to] { BuildRows(table, mapper, pane, x0, x1, from, to); });
    }
    BuildRows(table, mapper, pane, x0, x1, y0, y0 + int(rows / (long long)bands));
    for (std::thread& t : threads)
        t.join();
}

void Gather(const RemapTable& table, const uint8_t* in, uint8_t* out)
{
    const int stride = table.inWidth * 3;
    const int outStride = table.outWidth * 3;
    for (int y = 0; y < table.outHeight; ++y) {
        const Tap* taps = &table.taps[size_t(y) * size_t(table.outWidth)];
        uint8_t* dst = out + size_t(table.outHeight - 1 - y) * size_t(outStride);
        for (int x = 0; x < table.outWidth; ++x, dst += 3) {
            const Tap t = taps[x];
            if (t.offset < 0) {
                dst[0] = dst[1] = dst[2] = 0;
                continue;
            }
            const uint8_t* a = in + t.offset; // upper left
            const uint8_t* c = a - stride; // lower left
            const uint32_t fx = t.fx, fy = t.fy;
            const uint32_t w00 = (256 - fx) * (256 - fy), w01 = fx * (256 - fy);
            const uint32_t w10 = (256 - fx) * fy, w11 = fx * fy;
            for (int k = 0; k < 3; ++k)
                dst[k] = uint8_t(
                    (a[k] * w00 + a[k + 3] * w01 + c[k] * w10 + c[k + 3] * w11 + 32768) >> 16);
        }
    }
}

bool TableCache::Update(int inWidth, int inHeight, int outWidth, int outHeight, const Lens& lens,
    Mount mount, const std::vector<Pane>& panes)
{
    if (m_valid && m_table.inWidth == inWidth && m_table.inHeight == inHeight
        && m_table.outWidth == outWidth && m_table.outHeight == outHeight && m_lens == lens
        && m_mount == mount && m_panes == panes)
        return true;
    m_valid = false;
    if (!ResetTable(m_table, inWidth, inHeight, outWidth, outHeight))
        return false;
    for (const Pane& p : panes)
        BuildPane(m_table, lens, mount, p);
    m_lens = lens;
    m_mount = mount;
    m_panes = panes;
    m_valid = true;
    ++m_builds;
    return true;
}

} // namespace dewarp

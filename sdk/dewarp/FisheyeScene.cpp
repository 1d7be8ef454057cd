/*
 * Casts one ray per pixel through an equidistant lens into a box-shaped room. RenderRoom picks the
 * camera's place and axes from the mount, turns each pixel within the lens circle into a world
 * direction and hands it to Shade. Shade tests the walls, the floor and the ceiling and keeps the
 * nearest hit, asking Letter whether a wall point lies on a glyph. The colour then goes into a
 * tightly packed image that starts out black.
 */
#include "sdk/dewarp/FisheyeScene.h"

#include <algorithm>
#include <cmath>

namespace dewarp {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kHalf = 5.0; // room half width (m)
constexpr double kHeight = 3.0;

struct Rgb {
    uint8_t r, g, b;
};

// A 5 x 7 bitmap letter, row by row from the top, bit 4 the left column.
const uint8_t kLetters[4][7] = {
    { 0x11, 0x19, 0x15, 0x13, 0x11, 0x11, 0x11 }, // N
    { 0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x1F }, // E
    { 0x0F, 0x10, 0x10, 0x0E, 0x01, 0x01, 0x1E }, // S
    { 0x11, 0x11, 0x11, 0x15, 0x15, 0x1B, 0x11 }, // W
};

// The range check must come before the casts, as it keeps col in 0..4 and row in 0..6. For example
// u = 0.5, v = 0.5 gives column 2 and row 3, tested with a shift of 2.
bool Letter(int which, double u, double v)
{
    // u, v in 0..1 over the letter's box.
    if (u < 0 || v < 0 || u >= 1 || v >= 1)
        return false;
    const int col = int(u * 5), row = int(v * 7);
    return (kLetters[which][row] >> (4 - col)) & 1;
}

// World: x east, y north, z up; the floor at z = 0.
Rgb Shade(double ox, double oy, double oz, double dx, double dy, double dz)
{
    // Starts beyond every surface of the room; a ray that hits nothing keeps the black colour.
    double best = 1e30;
    Rgb colour { 0, 0, 0 };
    auto consider = [&](double t, Rgb c) {
        // The small lower bound drops surfaces behind the ray or at its origin. On equal distances
        // the surface considered first stays.
        if (t > 1e-9 && t < best) {
            best = t;
            colour = c;
        }
    };
    // Walls: north (y = +5), east (x = +5), south (y = -5), west (x = -5).
    const Rgb walls[4] = { { 200, 60, 60 }, { 60, 170, 70 }, { 60, 90, 210 }, { 220, 190, 50 } };
    // t is the distance along the ray to the wall's plane. -1 marks a ray that runs parallel to
    // the wall or away from it, which also avoids a division by zero.
    struct Wall {
        int which;
        double t;
    } hits[4] = { { 0, dy > 0 ? (kHalf - oy) / dy : -1 }, { 1, dx > 0 ? (kHalf - ox) / dx : -1 },
        { 2, dy < 0 ? (-kHalf - oy) / dy : -1 }, { 3, dx < 0 ? (-kHalf - ox) / dx : -1 } };
    for (const Wall& w : hits) {
        if (w.t <= 0)
            continue;
        const double x = ox + dx * w.t, y = oy + dy * w.t, z = oz + dz * w.t;
        // The planes are endless, so the hit must lie within the wall itself. The 1e-9 margin
        // keeps hits in the corners that rounding puts just past 5 m.
        if (z < 0 || z > kHeight || std::abs(x) > kHalf + 1e-9 || std::abs(y) > kHalf + 1e-9)
            continue;
        // Along the wall from its left end as seen from inside the room.
        const double along = w.which == 0 ? x : w.which == 1 ? -y : w.which == 2 ? -x : y;
        // The letter's box is 2.4 m wide around the middle of the wall and runs from z = 2.6 down
        // to 0.4. A hit at along = 0, z = 1.5 gives u = v = 0.5.
        const bool letter = Letter(w.which, (along + 1.2) / 2.4, (2.6 - z) / 2.2);
        const Rgb c = walls[w.which];
        consider(w.t, letter ? Rgb { 245, 245, 245 } : c);
    }
    if (dz < 0) {
        // Solves oz + dz * t = 0. The room's width needs no check here, because a ray that would
        // reach the floor outside meets a wall at a smaller t.
        const double t = -oz / dz;
        const double x = ox + dx * t, y = oy + dy * t;
        // Lines are 8 cm wide around whole metres: x = 2.97 is on one, x = 2.95 is not.
        const bool line = std::abs(x - std::round(x)) < 0.04 || std::abs(y - std::round(y)) < 0.04;
        consider(t, line ? Rgb { 30, 30, 30 } : Rgb { 150, 140, 125 });
    }
    if (dz > 0)
        consider((kHeight - oz) / dz, Rgb { 235, 235, 225 });
    return colour;
}

} // namespace

std::vector<uint8_t> RenderRoom(Mount mount, int width, int height, double fovDeg)
{
    // Negative sizes are clamped before the cast, which would otherwise turn them into huge
    // counts.
    std::vector<uint8_t> img(size_t(std::max(width, 0)) * size_t(std::max(height, 0)) * 3, 0);
    const double cx = width / 2.0, cy = height / 2.0, radius = height / 2.0;
    // Half the field, in radians: 180 degrees gives pi / 2 at the rim.
    const double maxTheta = fovDeg * kPi / 360.0;
    // The camera: its optical axis and its picture's right and down axes in the world.
    double ox = 0, oy = 0, oz = 0;
    // In each mount right x down equals the optical axis; flipping one vector alone would mirror
    // the picture and its letters.
    double ax[3], rx[3], dw[3];
    if (mount == Mount::Ceiling) {
        // 1 cm below the ceiling, so that with a field above 180 degrees the upward rays still
        // meet it at a positive distance.
        oz = kHeight - 0.01;
        const double a[3] = { 0, 0, -1 }, r[3] = { 1, 0, 0 }, d[3] = { 0, -1, 0 };
        std::copy(a, a + 3, ax), std::copy(r, r + 3, rx), std::copy(d, d + 3, dw);
    } else if (mount == Mount::Ground) {
        oz = 0.01;
        const double a[3] = { 0, 0, 1 }, r[3] = { 1, 0, 0 }, d[3] = { 0, 1, 0 };
        std::copy(a, a + 3, ax), std::copy(r, r + 3, rx), std::copy(d, d + 3, dw);
    } else {
        oy = -kHalf + 0.01;
        oz = 1.5;
        const double a[3] = { 0, 1, 0 }, r[3] = { 1, 0, 0 }, d[3] = { 0, 0, -1 };
        std::copy(a, a + 3, ax), std::copy(r, r + 3, rx), std::copy(d, d + 3, dw);
    }
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const double px = x + 0.5 - cx, py = y + 0.5 - cy;
            const double r = std::hypot(px, py);
            if (r > radius)
                continue;
            // The angle grows linearly with the radius: for height 100 and 180 degrees, r = 25
            // gives 45 degrees.
            const double theta = r / radius * maxTheta;
            // Dividing by r here makes (px, py) * s as long as sin(theta), so d has unit length.
            // The centre is handled apart to avoid 0 / 0.
            const double s = r > 1e-12 ? std::sin(theta) / r : 0;
            const double c = std::cos(theta);
            double d[3];
            for (int k = 0; k < 3; ++k)
                d[k] = c * ax[k] + s * (px * rx[k] + py * dw[k]);
            const Rgb col = Shade(ox, oy, oz, d[0], d[1], d[2]);
            // y counts from the top while rows are stored from the bottom: with height 100, y = 0
            // goes to row 99.
            uint8_t* p = &img[(size_t(height - 1 - y) * size_t(width) + size_t(x)) * 3];
            p[0] = col.b;
            p[1] = col.g;
            p[2] = col.r;
        }
    return img;
}

} // namespace dewarp

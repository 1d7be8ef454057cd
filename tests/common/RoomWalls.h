#pragma once
// Reading the synthetic fisheye room back: which of its coloured walls a picture shows.

#include <QImage>
#include <QRect>

namespace vyra::test {

// Which wall colour dominates a region: 'N' red, 'E' green, 'S' blue, 'W' yellow.
inline char WallAt(const QImage& img, const QRect& r)
{
    long long red = 0, green = 0, blue = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            const QRgb c = img.pixel(x, y);
            red += qRed(c), green += qGreen(c), blue += qBlue(c);
        }
    if (red > blue * 2 && green > blue * 2)
        return 'W';
    if (red > green && red > blue)
        return 'N';
    if (green > red && green > blue)
        return 'E';
    return 'S';
}

} // namespace vyra::test

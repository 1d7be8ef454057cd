#pragma once
// How well text of one colour reads on another: the ratio of their relative luminances as the
// accessibility guidelines define it (1 for equal colours, 21 for black on white; body text
// wants at least 4.5).

#include <QColor>

#include <algorithm>
#include <cmath>

namespace vyra::test {

inline double ContrastRatio(const QColor& a, const QColor& b)
{
    const auto luminance = [](const QColor& c) {
        const auto channel = [](double v) {
            v /= 255.0;
            return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(c.red()) + 0.7152 * channel(c.green()) + 0.0722 * channel(c.blue());
    };
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

} // namespace vyra::test

/*
 * Turns a command id into a square icon painted at the requested size. RibbonIcon prepares a
 * transparent pixmap, an antialiased painter and an ink pen, then a switch on the id picks the
 * drawing. Grid, Device and Badge are the shared building blocks; they draw with the painter they
 * are given and leave their brush set, and Badge its pen too, so a badge comes last. Positions are
 * mostly fractions of the drawing area, which lets one drawing serve both small and large buttons.
 */
#include "mainframe/RibbonIcons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {

const QColor kInk(0x2b, 0x4a, 0x6f);
const QColor kAccent(0x3c, 0x8d, 0xd9);
const QColor kGood(0x3a, 0xa5, 0x5d);
const QColor kBad(0xd0, 0x45, 0x3c);

void Grid(QPainter& p, const QRectF& r, int n)
{
    p.setBrush(QColor(0xdd, 0xe8, 0xf4));
    p.drawRect(r);
    // Draws the inner lines only, n - 1 each way; the rectangle's own outline closes the grid.
    // With n = 1 no line is drawn.
    for (int i = 1; i < n; ++i) {
        const qreal x = r.left() + r.width() * i / n;
        const qreal y = r.top() + r.height() * i / n;
        p.drawLine(QPointF(x, r.top()), QPointF(x, r.bottom()));
        p.drawLine(QPointF(r.left(), y), QPointF(r.right(), y));
    }
}

void Device(QPainter& p, const QRectF& r)
{
    p.setBrush(QColor(0xe6, 0xec, 0xf2));
    // The body keeps 80% of the width and half of the height: in a 24 pixel area it is 19.2 by 12.
    p.drawRoundedRect(
        r.adjusted(r.width() * 0.1, r.height() * 0.3, -r.width() * 0.1, -r.height() * 0.2), 2, 2);
    p.setBrush(kInk);
    // The body is inset more at the top than at the bottom, so its middle lies 5% below the area's
    // centre; the shift puts the lens there.
    p.drawEllipse(r.center() + QPointF(0, r.height() * 0.05), r.width() * 0.12, r.width() * 0.12);
}

void Badge(QPainter& p, const QRectF& r, const QColor& color, const QString& glyph)
{
    // The badge fills the lower right 45% of the area, 10.8 of 24 pixels, and covers what was
    // drawn there.
    const QRectF b(r.right() - r.width() * 0.45, r.bottom() - r.height() * 0.45, r.width() * 0.45,
        r.height() * 0.45);
    p.setBrush(color);
    p.setPen(Qt::NoPen);
    p.drawEllipse(b);
    // A fourteenth of 24 pixels gives a stroke of about 1.7; for a 12 pixel area it would be under
    // 0.9, so the minimum of 1.5 applies.
    p.setPen(QPen(Qt::white, std::max<qreal>(1.5, r.width() / 14)));
    const QPointF c = b.center();
    const qreal h = b.width() * 0.25;
    if (glyph == QLatin1String("+")) {
        p.drawLine(c - QPointF(h, 0), c + QPointF(h, 0));
        p.drawLine(c - QPointF(0, h), c + QPointF(0, h));
    } else if (glyph == QLatin1String("x")) {
        p.drawLine(c - QPointF(h, h), c + QPointF(h, h));
        p.drawLine(c - QPointF(h, -h), c + QPointF(h, -h));
    } else if (glyph == QLatin1String("e")) {
        // One stroke from lower left to upper right, since y grows downwards.
        p.drawLine(c - QPointF(h, -h), c + QPointF(h, -h));
    } else if (glyph == QLatin1String("q")) {
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(c, h, h);
    }
}

} // namespace

QIcon RibbonIcon(int id, int size)
{
    QPixmap pm(size, size);
    // A new pixmap has undefined content, so it must be cleared before anything is painted.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // An eighth of the edge stays free on each side: size 32 gives a margin of 4 and an area of
    // 24, size 16 gives 2 and 12.
    const qreal m = size / 8.0;
    const QRectF r(m, m, size - 2 * m, size - 2 * m);
    p.setPen(QPen(kInk, std::max<qreal>(1.0, size / 24.0)));
    switch (id) {
    case 130:
    case 131:
    case 132:
    case 133:
    case 134:
    case 135:
        // The id gives the grid size: 130 is 1x1 and 135 is 6x6. The ids for 7x7 to 9x9 are not
        // adjacent, so they have their own offset below, where 160 - 153 = 7.
        Grid(p, r, id - 129);
        break;
    case 160:
    case 161:
    case 162:
        Grid(p, r, id - 153);
        break;
    case 151: { // full screen: a frame with its corners pulled out
        p.setBrush(QColor(0xdd, 0xe8, 0xf4));
        p.drawRect(r.adjusted(m, m, -m, -m));
        p.setPen(QPen(kAccent, size / 12.0));
        const qreal k = r.width() / 4;
        for (const QPointF& c : { r.topLeft(), r.topRight(), r.bottomLeft(), r.bottomRight() }) {
            // The signs turn each corner's two strokes inwards: +1 on the left and top, -1 on the
            // right and bottom.
            const qreal sx = c.x() < r.center().x() ? 1 : -1;
            const qreal sy = c.y() < r.center().y() ? 1 : -1;
            p.drawLine(c, c + QPointF(sx * k, 0));
            p.drawLine(c, c + QPointF(0, sy * k));
        }
        break;
    }
    case 163: { // user-defined: one large cell and small ones
        Grid(p, r, 3);
        p.setBrush(kAccent);
        // Two thirds each way covers four of the nine cells, lines included, and leaves five small
        // ones.
        p.drawRect(QRectF(r.topLeft(), QSizeF(r.width() * 2 / 3, r.height() * 2 / 3)));
        break;
    }
    case 61502:
    case 116:
    case 124:
        Device(p, r);
        Badge(p, r, kGood, QStringLiteral("+"));
        break;
    case 117:
        Device(p, r);
        Badge(p, r, kBad, QStringLiteral("x"));
        break;
    case 309:
        Device(p, r);
        Badge(p, r, kAccent, QStringLiteral("e"));
        break;
    case 311:
        Device(p, r);
        Badge(p, r, kAccent, QStringLiteral("q"));
        break;
    case 129: { // settings: a toothed wheel
        p.setBrush(QColor(0x8a, 0x9b, 0xae));
        const QPointF c = r.center();
        for (int i = 0; i < 8; ++i) {
            // Saved and restored for each tooth, or the shifts and turns would add up. Eight steps
            // of 45 degrees close the circle.
            p.save();
            p.translate(c);
            p.rotate(i * 45);
            p.drawRect(QRectF(-r.width() / 14, -r.height() / 2, r.width() / 7, r.height() / 4));
            p.restore();
        }
        // Drawn after the teeth to hide their inner ends: in a 24 pixel area these lie 6 from the
        // centre and the wheel's radius is 7.9.
        p.drawEllipse(c, r.width() * 0.33, r.width() * 0.33);
        p.setBrush(Qt::white);
        p.drawEllipse(c, r.width() * 0.13, r.width() * 0.13);
        break;
    }
    case 609: { // delete all: a bin
        p.setBrush(QColor(0xe8, 0xe8, 0xe8));
        p.drawRect(r.adjusted(r.width() * 0.2, r.height() * 0.2, -r.width() * 0.2, 0));
        p.drawLine(r.topLeft() + QPointF(0, r.height() * 0.15),
            r.topRight() + QPointF(0, r.height() * 0.15));
        for (int i = 1; i < 4; ++i) {
            // The three ribs stand at 35%, 50% and 65% of the width, evenly about the middle of
            // the bin.
            const qreal x = r.left() + r.width() * (0.2 + 0.15 * i);
            p.drawLine(QPointF(x, r.top() + r.height() * 0.35), QPointF(x, r.bottom() - m));
        }
        break;
    }
    case 137: { // playback: a film frame with a play triangle
        p.setBrush(QColor(0x33, 0x33, 0x33));
        p.drawRoundedRect(r, 3, 3);
        QPainterPath tri;
        tri.moveTo(r.center() + QPointF(-r.width() * 0.18, -r.height() * 0.22));
        tri.lineTo(r.center() + QPointF(r.width() * 0.25, 0));
        tri.lineTo(r.center() + QPointF(-r.width() * 0.18, r.height() * 0.22));
        tri.closeSubpath();
        p.setBrush(kGood);
        // Without this the ink pen would outline the triangle.
        p.setPen(Qt::NoPen);
        p.drawPath(tri);
        break;
    }
    case 146:
    case 304:
    case 295:
    case 432: { // video-wall server: a screen wall with a state mark
        // The wall gives up the lowest fifth, while the badge is placed in the full area and so
        // sticks out below it.
        Grid(p, r.adjusted(0, 0, 0, -r.height() * 0.2), 2);
        // 295 and 432 share the accent mark; only 146 and 304 have their own.
        const QColor mark = id == 146 ? kGood : id == 304 ? kBad : kAccent;
        Badge(p, r, mark,
            id == 146       ? QStringLiteral("+")
                : id == 304 ? QStringLiteral("x")
                            : QStringLiteral("e"));
        break;
    }
    case 121: { // globe
        p.setBrush(QColor(0xcf, 0xe6, 0xfa));
        p.drawEllipse(r);
        p.drawEllipse(
            QRectF(r.center().x() - r.width() / 5, r.top(), r.width() * 2 / 5, r.height()));
        p.drawLine(QPointF(r.left(), r.center().y()), QPointF(r.right(), r.center().y()));
        break;
    }
    case 102:
    case 136:
    case 156: { // folded map
        QPolygonF fold;
        // The points run clockwise from the top left so that the outline does not cross itself.
        // Every second one is moved inwards by an eighth of the height, which makes the zigzag of
        // the folds.
        fold << r.topLeft() << QPointF(r.left() + r.width() / 3, r.top() + r.height() / 8)
             << QPointF(r.left() + r.width() * 2 / 3, r.top())
             << QPointF(r.right(), r.top() + r.height() / 8) << r.bottomRight()
             << QPointF(r.left() + r.width() * 2 / 3, r.bottom() - r.height() / 8)
             << QPointF(r.left() + r.width() / 3, r.bottom())
             << QPointF(r.left(), r.bottom() - r.height() / 8);
        p.setBrush(QColor(0xf3, 0xe9, 0xc6));
        p.drawPolygon(fold);
        if (id == 136)
            Badge(p, r, kGood, QStringLiteral("+"));
        if (id == 156)
            Badge(p, r, kBad, QStringLiteral("x"));
        break;
    }
    case 62510: // switch user: a person
    case 32871: { // account manage: the person with a key badge
        p.setBrush(kAccent);
        p.drawEllipse(
            QPointF(r.center().x(), r.top() + r.height() * 0.3), r.width() * 0.2, r.width() * 0.2);
        // Qt counts angles in sixteenths of a degree, so 180 * 16 is the upper half of the
        // ellipse. Its box reaches below the area, to 135%, but the shoulders end at its middle,
        // at 95%.
        p.drawChord(QRectF(r.left() + r.width() * 0.15, r.top() + r.height() * 0.55,
                        r.width() * 0.7, r.height() * 0.8),
            0, 180 * 16);
        if (id == 32871)
            Badge(p, r, kGood, QStringLiteral("*"));
        break;
    }
    case 57664: { // about: an "i" in a circle
        p.setBrush(kAccent);
        p.setPen(Qt::NoPen);
        p.drawEllipse(r);
        // The round cap makes the single point below a round dot as wide as the stem, 4 pixels at
        // size 32.
        p.setPen(QPen(Qt::white, size / 8.0, Qt::SolidLine, Qt::RoundCap));
        p.drawPoint(QPointF(r.center().x(), r.top() + r.height() * 0.28));
        p.drawLine(QPointF(r.center().x(), r.top() + r.height() * 0.48),
            QPointF(r.center().x(), r.bottom() - r.height() * 0.22));
        break;
    }
    case 541:
    case 542:
    case 543: { // apply an on-screen text to every tile: text lines over a small grid
        Grid(p, r, 2);
        // The three ids differ only in the colour of the line, which stays inside the upper left
        // cell.
        p.setPen(QPen(id == 541 ? kAccent : id == 542 ? kGood : kBad, size / 10.0));
        p.drawLine(r.topLeft() + QPointF(m, m), QPointF(r.center().x() - m, r.top() + m));
        break;
    }
    default:
        return {};
    }
    // The painter has to let go of the pixmap before the icon takes its copy.
    p.end();
    return QIcon(pm);
}

/*
 * Keeps a progress bar's position and settings and works out its geometry without drawing.
 * DeltaPos, StepIt and MarqueeTick compute a target in 64 bits and hand it to SetPos, which limits
 * it to the lower bound and UpperLimit. Fraction turns the position into a share of the range,
 * from which Text makes a percentage and Split the rectangles of the bar and the empty parts.
 */
#include "controls/TextProgressModel.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>

namespace {

int ClampToInt(int64_t v)
{
    return int(
        std::clamp<int64_t>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// A rectangle from edges, right and bottom exclusive; empty when inverted.
QRect Edges(int left, int top, int right, int bottom)
{
    if (right <= left || bottom <= top)
        return QRect();
    return QRect(left, top, right - left, bottom - top);
}

} // namespace

int CTextProgressModel::UpperLimit() const
{
    if (!m_marquee)
        return m_upper;
    // In marquee mode the position may run past the upper bound by the block's width, letting the
    // block slide out completely. With upper 100 and width 20 the limit is 12000.5 / 100, cut to
    // 120.
    const double limit = ((double(m_marqueeWidth) + 100.0) * m_upper + 0.5) / 100.0;
    return ClampToInt(int64_t(std::trunc(std::clamp(
        limit, double(std::numeric_limits<int>::min()), double(std::numeric_limits<int>::max())))));
}

int CTextProgressModel::SetPos(int pos)
{
    const int old = m_pos;
    int v = std::max(pos, m_lower);
    // Applied after the lower bound, so the upper limit wins if the two cross.
    v = std::min(v, UpperLimit());
    m_pos = v;
    return old;
}

int CTextProgressModel::DeltaPos(int increment)
{
    return SetPos(ClampToInt(int64_t(m_pos) + increment));
}

int CTextProgressModel::SetStep(int step)
{
    const int old = m_step;
    m_step = step;
    return old;
}

// Wraps round instead of stopping, carrying the excess over. In range 0 to 100, 95 plus 10 gives
// 105 and lands on 5; 3 minus 10 gives -7 and lands on 93. Hitting a bound exactly does not wrap.
int CTextProgressModel::StepIt()
{
    int64_t next = int64_t(m_pos) + m_step;
    if (next < m_lower)
        next = int64_t(m_upper) - std::llabs(int64_t(m_lower) - next);
    else if (next > m_upper)
        next = std::llabs(next - m_upper) + m_lower;
    return SetPos(ClampToInt(next));
}

int CTextProgressModel::SetRange32(int lower, int upper)
{
    // The old range is returned packed as 16-bit halves, upper in the high word: 0 to 100 gives
    // 0x00640000. Larger bounds lose their high bits in this result only, not in the stored range.
    const int old = int((uint32_t(uint16_t(m_upper)) << 16) | uint16_t(m_lower));
    m_lower = lower;
    m_upper = upper;
    return old;
}

int CTextProgressModel::SetRange16(unsigned packed)
{
    return SetRange32(int(packed & 0xFFFF), int((packed >> 16) & 0xFFFF));
}

bool CTextProgressModel::SetMarquee(bool on)
{
    m_showPercent = 0;
    m_marquee = on;
    return on;
}

int CTextProgressModel::SetMarqueeWidth(int percent)
{
    m_marqueeWidth = percent;
    return m_marqueeWidth;
}

void CTextProgressModel::MarqueeTick()
{
    // The direction flips before the move, so a tick that begins at the limit already steps back,
    // for example from 120 to 119.
    if (m_direction == 1 && m_pos >= UpperLimit())
        m_direction = -1;
    else if (m_direction == -1 && m_pos <= m_lower)
        m_direction = 1;
    SetPos(ClampToInt(int64_t(m_pos) + m_direction));
}

int CTextProgressModel::ShowPercent(int flag)
{
    const int old = m_showPercent;
    m_showPercent = flag;
    return old;
}

int CTextProgressModel::SetTextAlign(int align)
{
    const int old = m_align;
    m_align = align;
    return old;
}

double CTextProgressModel::Fraction() const
{
    // An empty range would divide by zero; it counts as no progress. In marquee mode the result
    // can exceed 1, such as 1.2 at position 120 of 100.
    if (m_upper == m_lower)
        return 0.0;
    return (double(m_pos) - m_lower) / (double(m_upper) - m_lower);
}

QString CTextProgressModel::Text(const QString& windowText) const
{
    if (!m_showPercent)
        return windowText;
    // Rounds to the nearest whole percent: 2 of 3 gives 66.67 + 0.5, cut to 67.
    const double percent = std::trunc(Fraction() * 100.0 + 0.5);
    return QStringLiteral("%1%").arg(qint64(percent));
}

CTextProgressModel::Parts CTextProgressModel::Split(const QRect& inner, bool vertical) const
{
    Parts p;
    const double f = Fraction();
    const int left = inner.left(), top = inner.top();
    // Exclusive edges, built from the size because QRect::right() and bottom() are one less.
    const int right = inner.left() + inner.width(), bottom = inner.top() + inner.height();
    const int width = inner.width(), height = inner.height();
    const auto along = [f](int length) { return ClampToInt(int64_t(std::trunc(length * f))); };
    if (!m_marquee) {
        if (!vertical) {
            // At 25 percent of a width of 200 the bar takes the first 50 pixels and trailing the
            // other 150; leading stays empty outside marquee mode.
            const int edge = left + along(width);
            p.bar = Edges(left, top, edge, bottom);
            p.trailing = Edges(edge, top, right, bottom);
        } else {
            // Vertical bars fill from the bottom, and y grows downward, so the length is
            // subtracted.
            const int edge = bottom - along(height);
            p.bar = Edges(left, edge, right, bottom);
            p.trailing = Edges(left, top, right, edge);
        }
        return p;
    }
    if (!vertical) {
        int end = left + along(width);
        // The position marks the block's front edge and the start lies a block width behind it.
        // With width 200 and 20 percent the block is 40 long; at fraction 0.1 it runs from -20 to
        // 20 and is cut to 0 to 20.
        int start = ClampToInt(end - (int64_t(width) * m_marqueeWidth + 50) / 100);
        if (start > left)
            p.leading = Edges(left, top, start, bottom);
        else
            start = left;
        if (end < right)
            p.trailing = Edges(end, top, right, bottom);
        else
            end = right;
        p.bar = Edges(start, top, end, bottom);
    } else {
        int blockTop = bottom - along(height);
        // The same layout turned upright: the front edge is the block's top, so leading is the
        // part below it and trailing the part above.
        int blockBottom = ClampToInt(blockTop + (int64_t(height) * m_marqueeWidth + 50) / 100);
        if (blockBottom < bottom)
            p.leading = Edges(left, blockBottom, right, bottom);
        else
            blockBottom = bottom;
        if (top < blockTop)
            p.trailing = Edges(left, top, right, blockTop);
        else
            blockTop = top;
        p.bar = Edges(left, blockTop, right, blockBottom);
    }
    return p;
}

QPoint CTextProgressModel::TextOrigin(const QRect& inner, int cx, int cy, bool vertical, int align)
{
    const int left = inner.left(), top = inner.top();
    const int right = inner.left() + inner.width(), bottom = inner.top() + inner.height();
    if (!vertical) {
        const int y = top + (inner.height() - cy) / 2;
        // Alignment 0 is left and 2 is right; other values centre. In a width of 200, a text 40
        // wide starts at 2, 157 or 80 from the left.
        const int x = align == 0 ? left + 2
            : align == 2         ? right - cx - 3
                                 : left + (inner.width() - cx) / 2;
        return QPoint(x, y);
    }
    // The turned text is cy wide and cx tall, so the two sizes swap roles.
    const int x = left + (inner.width() - cy) / 2;
    // y is the lower end of the text, which runs upward from it. Centred in a height of 200, a
    // text 40 long gets top + 120 and covers 80 to 120.
    const int y = align == 0 ? bottom - 3
        : align == 2         ? top + cx + 2
                             : top + cx + (inner.height() - cx) / 2;
    return QPoint(x, y);
}

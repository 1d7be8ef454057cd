#include "controls/MacProgressCtrl.h"

#include <QPainter>

#include <algorithm>

CMacProgressCtrl::CMacProgressCtrl(QWidget* parent)
    : QWidget(parent)
{
    SetColor(palette().color(QPalette::Highlight));
}

QColor CMacProgressCtrl::Lighter(const QColor& c)
{
    const auto up = [](int v) { return v + 51 > 255 ? v : v + 51; };
    return QColor(up(c.red()), up(c.green()), up(c.blue()));
}

QColor CMacProgressCtrl::Darker(const QColor& c)
{
    const auto down = [](int v) { return v < 51 ? v : v - 51; };
    return QColor(down(c.red()), down(c.green()), down(c.blue()));
}

void CMacProgressCtrl::SetRange(int lower, int upper)
{
    m_lower = lower;
    m_upper = upper;
    update();
}

void CMacProgressCtrl::SetPos(int pos)
{
    m_pos = std::clamp(pos, std::min(m_lower, m_upper), std::max(m_lower, m_upper));
    update();
}

void CMacProgressCtrl::SetVertical(bool vertical)
{
    m_vertical = vertical;
    update();
}

void CMacProgressCtrl::SetColor(const QColor& colour)
{
    m_colour = colour;
    m_shades[0] = Lighter(colour);
    m_shades[1] = Lighter(m_shades[0]);
    m_shades[2] = Lighter(m_shades[1]);
    m_shades[3] = Darker(colour);
    m_shades[4] = Darker(m_shades[3]);
    repaint();
}

void CMacProgressCtrl::SetIndeterminate(bool on)
{
    m_indeterminate = on;
    if (on)
        SetTimer(kStripeTimer, kStripeMs);
    else
        KillTimer(kStripeTimer);
    repaint();
}

void CMacProgressCtrl::OnTimer(int id)
{
    if (id != kStripeTimer)
        return;
    m_offset = (m_offset + 1) % 20;
    repaint();
}

void CMacProgressCtrl::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QRect r = rect();
    p.fillRect(r, palette().color(QPalette::Button));
    p.setPen(palette().color(QPalette::Dark));
    p.drawRect(r.adjusted(0, 0, -1, -1));
    const QRect inner = r.adjusted(1, 1, -1, -1);
    QRect bar = inner;
    if (!m_indeterminate) {
        const double f = m_upper == m_lower
            ? 0.0
            : std::clamp((double(m_pos) - m_lower) / (double(m_upper) - m_lower), 0.0, 1.0);
        if (m_vertical)
            bar.setTop(inner.bottom() + 1 - int(inner.height() * f));
        else
            bar.setWidth(int(inner.width() * f));
    }
    if (bar.width() <= 0 || bar.height() <= 0)
        return;
    const int thickness = m_vertical ? bar.width() : bar.height();
    if (thickness < 4) {
        p.fillRect(bar, m_colour);
        return;
    }
    p.fillRect(bar, m_colour);
    // Bevel: light edges at the top (or left), dark at the bottom (or right).
    const QColor lines[] = { m_shades[2], m_shades[1], m_shades[0] };
    for (int i = 0; i < 3; ++i) {
        p.setPen(lines[i]);
        if (m_vertical)
            p.drawLine(bar.left() + i, bar.top(), bar.left() + i, bar.bottom());
        else
            p.drawLine(bar.left(), bar.top() + i, bar.right(), bar.top() + i);
    }
    for (int i = 0; i < 2; ++i) {
        p.setPen(m_shades[size_t(4 - i)]);
        if (m_vertical)
            p.drawLine(bar.right() - i, bar.top(), bar.right() - i, bar.bottom());
        else
            p.drawLine(bar.left(), bar.bottom() - i, bar.right(), bar.bottom() - i);
    }
    if (m_indeterminate) {
        p.setClipRect(bar);
        p.setPen(QPen(m_shades[0], 4));
        const int span = bar.width() + bar.height();
        for (int x = bar.left() - bar.height() - 20 + m_offset; x < bar.left() + span; x += 20)
            p.drawLine(x, bar.bottom(), x + bar.height(), bar.top());
    }
}

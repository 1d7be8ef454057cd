/*
 * Paints a progress bar from the state in m_model and repaints when that state changes. The model
 * supplies the rectangles, the text and its origin at paint time, while colours, window text and
 * orientation are kept in the widget. In marquee mode each timer tick runs MarqueeStep, which
 * moves the model by one and asks for a repaint.
 */
#include "controls/TextProgressCtrl.h"

#include <QPaintEvent>
#include <QPainter>
#include <QPalette>

namespace {
constexpr int kMarqueeTimer = 1;

QColor Resolve(const QColor& colour, const QWidget* w, QPalette::ColorRole role)
{
    // Looked up at each read rather than stored, so an unset colour follows later palette changes.
    return colour.isValid() ? colour : w->palette().color(role);
}
} // namespace

CTextProgressCtrl::CTextProgressCtrl(QWidget* parent)
    : QWidget(parent)
{
    // Tells Qt not to clear the background first, so paintEvent has to cover the whole rectangle
    // itself, which its first fill does.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

int CTextProgressCtrl::GetRange(bool low, int* lower, int* upper) const
{
    // Either pointer may be null; the return value does not depend on them.
    if (lower)
        *lower = m_model.Lower();
    if (upper)
        *upper = m_model.Upper();
    return low ? m_model.Lower() : m_model.Upper();
}

bool CTextProgressCtrl::SetMarquee(bool on, int ms)
{
    // The model also drops its percent flag here, whether on or off, so the window text is shown
    // until ShowPercent is called again.
    m_model.SetMarquee(on);
    if (on)
        SetTimer(kMarqueeTimer, ms);
    else
        KillTimer(kMarqueeTimer);
    Refresh();
    return on;
}

// The setter returns the stored colour as it was, possibly invalid, while the getter returns the
// resolved one. Passing the setter's result back therefore restores an unset colour, whereas
// passing the getter's result would fix the current palette colour in place.
#define VYRA_COLOUR_PAIR(Set, Get, member, role)                                                   \
    QColor CTextProgressCtrl::Set(const QColor& colour)                                            \
    {                                                                                              \
        const QColor old = member;                                                                 \
        member = colour;                                                                           \
        Refresh();                                                                                 \
        return old;                                                                                \
    }                                                                                              \
    QColor CTextProgressCtrl::Get() const                                                          \
    {                                                                                              \
        return Resolve(member, this, role);                                                        \
    }

VYRA_COLOUR_PAIR(SetBarColor, GetBarColor, m_bar, QPalette::Highlight)
VYRA_COLOUR_PAIR(SetBkColor, GetBkColor, m_bk, QPalette::Button)
VYRA_COLOUR_PAIR(SetTextColor, GetTextColor, m_text, QPalette::WindowText)
VYRA_COLOUR_PAIR(SetBarTextColor, GetBarTextColor, m_barText, QPalette::Base)
#undef VYRA_COLOUR_PAIR

void CTextProgressCtrl::SetWindowText(const QString& text)
{
    m_windowText = text;
    Refresh();
}

void CTextProgressCtrl::SetVertical(bool vertical)
{
    m_vertical = vertical;
    Refresh();
}

void CTextProgressCtrl::Refresh()
{
    update();
}

void CTextProgressCtrl::MarqueeStep()
{
    m_model.MarqueeTick();
    Refresh();
}

void CTextProgressCtrl::OnTimer(int id)
{
    if (id == kMarqueeTimer)
        MarqueeStep();
}

void CTextProgressCtrl::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // The parent's face shows wherever the bar paints nothing.
    p.fillRect(rect(), palette().color(QPalette::Button));
    // In this case only the face is visible: no border, no bar and no text.
    if (!m_model.Paints())
        return;
    const QColor bar = GetBarColor(), bk = GetBkColor();
    const QColor text = GetTextColor(), barText = GetBarTextColor();

    // Sunken flat border: one dark line round the edge.
    p.setPen(palette().color(QPalette::Shadow));
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    // Lies inside the one pixel border, so the fills below cannot overwrite it.
    const QRect inner = rect().adjusted(1, 1, -1, -1);
    const CTextProgressModel::Parts parts = m_model.Split(inner, m_vertical);
    p.fillRect(parts.leading, bk);
    p.fillRect(parts.trailing, bk);
    p.fillRect(parts.bar, bar);

    const QString shown = m_model.Text(m_windowText);
    if (shown.isEmpty())
        return;
    const QFontMetrics fm(font());
    const int cx = fm.horizontalAdvance(shown), cy = fm.height();
    const QPoint origin
        = CTextProgressModel::TextOrigin(inner, cx, cy, m_vertical, m_model.TextAlign());
    // Draws the complete text at the same origin for each part but clips it to that part. A letter
    // that straddles the bar's edge thus appears in two colours, split exactly at the edge.
    const auto drawIn = [&](const QRect& part, const QColor& colour) {
        if (part.isEmpty())
            return;
        // Clip, translation and rotation would otherwise carry over into the next call and shift
        // its text.
        p.save();
        p.setClipRect(part.intersected(inner));
        p.setPen(colour);
        if (m_vertical) {
            p.translate(origin);
            // After the turn, local x runs up the widget and local y runs right, so the origin is
            // the lower left corner of the turned text, as TextOrigin computes it.
            p.rotate(-90);
            p.drawText(QRect(0, 0, cx, cy), Qt::AlignLeft | Qt::AlignTop, shown);
        } else {
            p.drawText(QRect(origin, QSize(cx, cy)), Qt::AlignLeft | Qt::AlignTop, shown);
        }
        p.restore();
    };
    drawIn(parts.leading, text);
    drawIn(parts.bar, barText);
    drawIn(parts.trailing, text);
}

/*
 * Paints a button from state pictures and keeps its own tick, separate from the checked state of
 * QPushButton. The skin setters normalise the options and derive the shape region from the mask;
 * hit testing and painting then both use that region. A left press marks the button as held, and a
 * release inside the shape while held changes the tick through SetCheck; Space changes it on the
 * key press. Ticking a radio button queues OnUncheck on the others of its group, so they lose
 * their tick only once control is back in the event loop.
 */
#include "controls/xSkinButton.h"

#include "platform/ui/DialogGroup.h"
#include "platform/ui/Resources.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QTimer>

#include <cstdint>

CxSkinButton::CxSkinButton(QWidget* parent, Kind kind)
    : QPushButton(parent)
    , m_kind(kind)
    , m_textColour(palette().color(QPalette::ButtonText))
{
    setAttribute(Qt::WA_Hover);
    // Without tracking, Qt sends move events only while a mouse button is down, and mouseMoveEvent
    // could not start the hover state.
    setMouseTracking(true);
}

int CxSkinButton::DrawModeOf(int value)
{
    // Only the low 16 bits count, read as signed: 65535 becomes -1 and gives mode 0, and 5 gives
    // mode 2.
    const int16_t v = int16_t(value);
    return v < 0 ? 0 : v > 1 ? 2 : v;
}

void CxSkinButton::SetSkin(int normal, int down, int over, int disabled, int focus, int mask,
    int drawMode, int border, int margin)
{
    const auto load = [](int id) { return id ? vyra::Resources::Image(id) : QImage(); };
    Images images;
    images.normal = load(normal);
    images.down = load(down);
    images.over = load(over);
    images.disabled = load(disabled ? disabled : normal);
    images.focus = load(focus);
    images.mask = load(mask);
    SetSkinImages(images, drawMode, border, margin);
}

void CxSkinButton::SetSkinImages(const Images& images, int drawMode, int border, int margin)
{
    m_images = images;
    if (m_images.disabled.isNull())
        m_images.disabled = m_images.normal;
    m_drawMode = DrawModeOf(drawMode);
    m_border = int16_t(border) != 0;
    // Bit 15 marks a negative 16-bit margin, which is stored as 0; otherwise the low word is kept,
    // so 0x10005 gives 5.
    m_margin = (margin & 0x8000) ? 0 : int16_t(margin);
    // The old shape is dropped first, so a new skin without a mask, or with one that has no shape
    // pixels, leaves a plain rectangular button.
    m_region = QRegion();
    clearMask();
    if (!m_images.mask.isNull()) {
        m_region = MakeRegion(m_images.mask);
        // Mode 0 draws pictures unscaled, so the button takes the size of the mask; in the other
        // modes it keeps its size and the mask is not scaled to it.
        if (m_drawMode == 0)
            resize(m_images.mask.size());
        if (!m_region.isEmpty())
            setMask(m_region);
    }
    update();
}

// Alpha is ignored by forcing it to 0xFF on both sides of the comparison. Each run becomes a
// rectangle one pixel high: with W for the transparent colour, a row W B B W B W adds x 1 to 2 and
// x 4.
QRegion CxSkinButton::MakeRegion(const QImage& maskImage, QRgb transparent)
{
    QRegion region;
    // The 32-bit format is what allows each scan line to be read as an array of QRgb.
    const QImage mask = maskImage.convertToFormat(QImage::Format_RGB32);
    for (int y = mask.height() - 1; y >= 0; --y) {
        const auto* line = reinterpret_cast<const QRgb*>(mask.constScanLine(y));
        int x = 0;
        while (x < mask.width()) {
            while (x < mask.width() && (line[x] | 0xFF000000u) == (transparent | 0xFF000000u))
                ++x;
            const int start = x;
            while (x < mask.width() && (line[x] | 0xFF000000u) != (transparent | 0xFF000000u))
                ++x;
            // A row that ends in transparent pixels leaves start at the width, with no run to add.
            if (x > start)
                region += QRect(start, y, x - start, 1);
        }
    }
    return region;
}

bool CxSkinButton::hitButton(const QPoint& pos) const
{
    if (!m_region.isEmpty() && !m_region.contains(pos))
        return false;
    return rect().contains(pos);
}

void CxSkinButton::SetCheck(bool ticked)
{
    // A plain push button never holds a tick, whatever is passed.
    m_ticked = m_kind != PushButton && ticked;
    if (m_kind == RadioButton && m_ticked) {
        for (QWidget* w : vyra::OtherDialogGroupItems(this)) {
            if (auto* other = qobject_cast<CxSkinButton*>(w)) {
                QPointer<CxSkinButton> guard(other);
                // The timer has the other button as its context, so Qt drops the call if that
                // button is destroyed before it runs.
                QTimer::singleShot(0, other, [guard] {
                    if (guard)
                        guard->OnUncheck();
                });
            }
        }
    }
    update();
}

// The signal comes from the button that loses its tick, and only on a real change; a button
// already unticked stays silent.
void CxSkinButton::OnUncheck()
{
    if (m_ticked) {
        m_ticked = false;
        update();
        emit Unchecked();
    }
}

void CxSkinButton::mousePressEvent(QMouseEvent* event)
{
    // A left press outside the shape is ignored, so Qt may offer it to the parent widget.
    if (event->button() == Qt::LeftButton && !hitButton(event->position().toPoint()))
        return event->ignore();
    m_hover = false;
    QPushButton::mousePressEvent(event);
    if (event->button() == Qt::LeftButton)
        m_held = true;
}

void CxSkinButton::mouseMoveEvent(QMouseEvent* event)
{
    // The base shows the button pressed only while the mouse is over it.
    QPushButton::mouseMoveEvent(event);
    if (!m_held && !m_hover && hitButton(event->position().toPoint())) {
        m_hover = true;
        update();
    }
}

void CxSkinButton::mouseReleaseEvent(QMouseEvent* event)
{
    // The tick changes before the base call because that call emits clicked(), so a connected slot
    // already reads the new state. A release outside the shape, or after focus loss has cleared
    // m_held, leaves the tick alone.
    if (event->button() == Qt::LeftButton && m_held && hitButton(event->position().toPoint())) {
        if (m_kind == CheckBox)
            SetCheck(!m_ticked);
        else if (m_kind == RadioButton)
            SetCheck(true);
    }
    m_held = false;
    QPushButton::mouseReleaseEvent(event);
}

// Qt sends press, release, double click, release. Setting m_held again here lets the second
// release count, so a double click flips a check box twice and leaves it as it was.
void CxSkinButton::mouseDoubleClickEvent(QMouseEvent* event)
{
    // A double click acts as a second press.
    mousePressEvent(event);
}

void CxSkinButton::keyPressEvent(QKeyEvent* event)
{
    // Auto-repeat is skipped so that holding Space does not keep flipping a check box. The base
    // emits clicked() on key release, after the tick has changed.
    if (event->key() == Qt::Key_Space && !event->isAutoRepeat()) {
        if (m_kind == CheckBox)
            SetCheck(!m_ticked);
        else if (m_kind == RadioButton)
            SetCheck(true);
    }
    QPushButton::keyPressEvent(event);
}

void CxSkinButton::enterEvent(QEnterEvent* event)
{
    QPushButton::enterEvent(event);
}

void CxSkinButton::leaveEvent(QEvent* event)
{
    m_hover = false;
    update();
    QPushButton::leaveEvent(event);
}

void CxSkinButton::focusOutEvent(QFocusEvent* event)
{
    m_held = false;
    QPushButton::focusOutEvent(event);
}

void CxSkinButton::DrawPicture(QPainter& p, const QImage& picture, const QRect& r)
{
    if (picture.isNull()) {
        p.fillRect(r, palette().color(QPalette::Button));
        return;
    }
    // Tiles are cropped at the right and bottom edges: a picture 20 wide in a rectangle 50 wide is
    // drawn at 0, 20 and 40, the last one 10 wide.
    if (m_drawMode == 2) {
        for (int y = r.top(); y <= r.bottom(); y += picture.height())
            for (int x = r.left(); x <= r.right(); x += picture.width())
                p.drawImage(QPoint(x, y), picture,
                    QRect(0, 0, std::min(picture.width(), r.right() + 1 - x),
                        std::min(picture.height(), r.bottom() + 1 - y)));
    } else if (m_drawMode == 1) {
        p.drawImage(r, picture);
    } else {
        p.drawImage(r.topLeft(), picture);
    }
}

void CxSkinButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QRect r = rect();
    QRect textRect = r.adjusted(m_margin + 2, 0, -(m_margin + 2), 0);
    // With a mask the picture shows only inside the shape; the corners keep the background.
    if (!m_region.isEmpty())
        p.setClipRegion(m_region);
    const auto edge = [&](bool sunken) {
        if (!m_border)
            return;
        p.setPen(palette().color(sunken ? QPalette::Dark : QPalette::Light));
        p.drawLine(r.topLeft(), r.topRight());
        p.drawLine(r.topLeft(), r.bottomLeft());
        p.setPen(palette().color(sunken ? QPalette::Light : QPalette::Dark));
        p.drawLine(r.bottomLeft(), r.bottomRight());
        p.drawLine(r.topRight(), r.bottomRight());
    };
    if (!isEnabled()) {
        DrawPicture(p, m_images.disabled, r);
        edge(false);
        if (m_ticked)
            textRect.translate(1, 1);
        // The light copy goes down first and the disabled colour is drawn one pixel up and left of
        // it, which gives the text an engraved look.
        p.setPen(palette().color(QPalette::Light));
        p.drawText(textRect, Qt::AlignCenter | Qt::TextSingleLine, text());
        p.setPen(palette().color(QPalette::Disabled, QPalette::WindowText));
        p.drawText(textRect.translated(-1, -1), Qt::AlignCenter | Qt::TextSingleLine, text());
        return;
    }
    if (isDown() || m_ticked) {
        // Without a down picture this falls back to the plain button colour, not to the normal
        // picture.
        DrawPicture(p, m_images.down, r);
        textRect.translate(1, 1);
        edge(true);
    } else {
        // Hover wins over focus, and either falls through to the next choice when its picture is
        // absent. Without a normal picture the others are not used and the plain fill is drawn.
        const QImage& picture = m_images.normal.isNull() ? m_images.normal
            : (m_hover && !m_images.over.isNull())       ? m_images.over
            : (hasFocus() && !m_images.focus.isNull())   ? m_images.focus
                                                         : m_images.normal;
        DrawPicture(p, picture, r);
        edge(false);
    }
    if (hasFocus() && m_margin > 0) {
        p.setPen(QPen(palette().color(QPalette::WindowText), 1, Qt::DotLine));
        // A one-pixel outline reaches one pixel past the rectangle's width and height, hence the
        // extra -1: with margin 4 on a width of 100 it runs from x 4 to 95, leaving 4 pixels on
        // both sides.
        p.drawRect(r.adjusted(m_margin, m_margin, -m_margin - 1, -m_margin - 1));
    }
    p.setPen(m_textColour);
    p.drawText(textRect, Qt::AlignCenter | Qt::TextSingleLine, text());
}

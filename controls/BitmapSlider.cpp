/*
 * Draws a slider from pictures and turns mouse and key input into positions. The model holds
 * range, position, margins and drag state; the widget tells it the track width and thumb size,
 * passes input to it and asks it for the thumb's pixel when painting. When the model accepts a
 * press or move a track signal is queued, while a release or an accepted key queues a final one.
 * SetPos repaints without a signal, so a position set from code is not reported back.
 */
#include "controls/BitmapSlider.h"

#include "platform/ui/Resources.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QStyleOptionFocusRect>
#include <QTimer>

namespace {

// Turns Qt keys into the Windows virtual-key codes that are passed to the model. 0 marks a key the
// slider does not handle.
int VkOf(int qtKey)
{
    switch (qtKey) {
    case Qt::Key_PageUp:
        return 0x21;
    case Qt::Key_PageDown:
        return 0x22;
    case Qt::Key_End:
        return 0x23;
    case Qt::Key_Home:
        return 0x24;
    case Qt::Key_Left:
        return 0x25;
    case Qt::Key_Up:
        return 0x26;
    case Qt::Key_Right:
        return 0x27;
    case Qt::Key_Down:
        return 0x28;
    default:
        return 0;
    }
}

} // namespace

CBitmapSlider::CBitmapSlider(QWidget* parent)
    : QWidget(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    m_model.SetWidth(width());
}

QImage CBitmapSlider::Masked(const QImage& image, const QColor& colour, int x, int y)
{
    QImage out = image.convertToFormat(QImage::Format_ARGB32);
    if (out.isNull())
        return out;
    // A valid colour wins; otherwise the pixel at (x, y) is taken, or the top left one when that
    // point lies outside the picture.
    QRgb key = colour.isValid() ? colour.rgb()
        : out.valid(x, y)       ? out.pixel(x, y)
                                : out.pixel(0, 0);
    // Alpha is forced to opaque in the key and in each compared pixel, so only red, green and blue
    // count: with key 0xFFFF00FF, a pixel 0x80FF00FF matches too.
    key |= 0xFF000000u;
    for (int row = 0; row < out.height(); ++row) {
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(row));
        for (int col = 0; col < out.width(); ++col)
            if ((line[col] | 0xFF000000u) == key)
                line[col] = 0;
    }
    return out;
}

bool CBitmapSlider::SetBitmapChannel(
    int id, int activeId, bool transparent, const QColor& colour, int x, int y)
{
    // Id 0 clears the pictures on request and counts as success, unlike a picture that fails to
    // load.
    if (id == 0)
        return SetChannelImages(QImage(), QImage(), transparent, colour, x, y);
    const QImage image = vyra::Resources::Image(id);
    const QImage active = activeId ? vyra::Resources::Image(activeId) : QImage();
    // One missing picture fails the pair, and both are cleared so that the previous pictures do
    // not stay on screen. An activeId of 0 is no failure; there is simply no active picture.
    if (image.isNull() || (activeId && active.isNull())) {
        SetChannelImages(QImage(), QImage(), false);
        return false;
    }
    return SetChannelImages(image, active, transparent, colour, x, y);
}

bool CBitmapSlider::SetBitmapThumb(
    int id, int activeId, bool transparent, const QColor& colour, int x, int y)
{
    if (id == 0)
        return SetThumbImages(QImage(), QImage(), transparent, colour, x, y);
    const QImage image = vyra::Resources::Image(id);
    const QImage active = activeId ? vyra::Resources::Image(activeId) : QImage();
    if (image.isNull() || (activeId && active.isNull())) {
        SetThumbImages(QImage(), QImage(), false);
        return false;
    }
    return SetThumbImages(image, active, transparent, colour, x, y);
}

bool CBitmapSlider::SetChannelImages(const QImage& channel, const QImage& active, bool transparent,
    const QColor& colour, int x, int y)
{
    const auto prepare = [&](const QImage& i) {
        // RGB32 has no alpha, so without a key colour the picture is drawn fully opaque.
        return transparent ? Masked(i, colour, x, y) : i.convertToFormat(QImage::Format_RGB32);
    };
    m_channel = channel.isNull() ? QImage() : prepare(channel);
    // The active picture is only drawn along with the normal one, so it is dropped when that is
    // null.
    m_channelActive = (channel.isNull() || active.isNull()) ? QImage() : prepare(active);
    if (!m_channel.isNull()) {
        resize(m_channel.size());
        // The model must be told here, because resizeEvent leaves its width alone while a channel
        // picture is set.
        m_model.SetWidth(m_channel.width());
    }
    update();
    return true;
}

bool CBitmapSlider::SetThumbImages(
    const QImage& thumb, const QImage& active, bool transparent, const QColor& colour, int x, int y)
{
    const auto prepare = [&](const QImage& i) {
        return transparent ? Masked(i, colour, x, y) : i.convertToFormat(QImage::Format_RGB32);
    };
    m_thumb = thumb.isNull() ? QImage() : prepare(thumb);
    m_thumbActive = (thumb.isNull() || active.isNull()) ? QImage() : prepare(active);
    // A null thumb reports 0 by 0, which resets the size in the model as well.
    m_model.SetThumbSize(m_thumb.width(), m_thumb.height());
    if (m_channel.isNull())
        m_model.SetWidth(width());
    update();
    return true;
}

void CBitmapSlider::SetRange(int minimum, int maximum, bool redraw)
{
    m_model.SetRange(minimum, maximum);
    if (redraw)
        update();
}

void CBitmapSlider::SetPos(int pos)
{
    m_model.SetPos(pos);
    update();
}

void CBitmapSlider::SetMargin(int left, int top, int right, int bottom)
{
    // No repaint is requested, so new margins show at the next one.
    m_model.SetMargin(left, top, right, bottom);
}

void CBitmapSlider::SetDrawFocusRect(bool draw, bool redraw)
{
    m_drawFocus = draw;
    if (redraw)
        update();
}

void CBitmapSlider::resizeEvent(QResizeEvent*)
{
    if (m_channel.isNull())
        m_model.SetWidth(width());
}

void CBitmapSlider::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const int centre = m_model.PosToPixel(m_model.Pos());
    if (!m_channel.isNull()) {
        if (m_channelActive.isNull()) {
            p.drawImage(0, 0, m_channel);
        } else {
            // With a channel 200 wide and the thumb centre at 80, the active picture covers pixels
            // 0 to 79 and the normal one the remaining 120. Clamping keeps both source rectangles
            // inside the pictures.
            const int split = std::clamp(centre, 0, m_channel.width());
            p.drawImage(
                QPoint(0, 0), m_channelActive, QRect(0, 0, split, m_channelActive.height()));
            p.drawImage(QPoint(split, 0), m_channel,
                QRect(split, 0, m_channel.width() - split, m_channel.height()));
        }
    }
    if (!m_thumb.isNull()) {
        const QImage& thumb
            = (m_model.Dragging() && !m_thumbActive.isNull()) ? m_thumbActive : m_thumb;
        // Position maps to the thumb's centre: a thumb 20 wide centred on 80 is drawn from 70.
        p.drawImage(centre - m_thumb.width() / 2, m_model.TopMargin(), thumb);
    }
    if (m_drawFocus && hasFocus()) {
        p.setPen(QPen(palette().color(QPalette::WindowText), 1, Qt::DotLine));
        // drawRect with a one-pixel pen reaches one pixel past the rectangle's width and height,
        // so it is shrunk to keep the right and bottom lines visible.
        p.drawRect(rect().adjusted(0, 0, -1, -1));
    }
}

void CBitmapSlider::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    setFocus(Qt::MouseFocusReason);
    if (m_model.Press(event->position().toPoint().x()))
        PostTrack();
    // Repaints whatever Press answered, since the picture also depends on the drag state and the
    // focus.
    update();
}

void CBitmapSlider::mouseMoveEvent(QMouseEvent* event)
{
    if (m_model.Move(event->position().toPoint().x())) {
        update();
        PostTrack();
    }
}

void CBitmapSlider::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !m_model.Dragging())
        return QWidget::mouseReleaseEvent(event);
    // The drag ends before the repaint, so the thumb goes back to its normal picture.
    m_model.Release();
    update();
    PostFinal();
}

void CBitmapSlider::keyPressEvent(QKeyEvent* event)
{
    const int vk = VkOf(event->key());
    // Keys that are unknown or that the model turns down go to the base class, which lets the
    // parent widget have them.
    if (!vk || !m_model.Key(vk))
        return QWidget::keyPressEvent(event);
    update();
    PostFinal();
}

bool CBitmapSlider::focusNextPrevChild(bool next)
{
    // Tab still moves the focus; the arrows stay with the slider.
    return QWidget::focusNextPrevChild(next);
}

void CBitmapSlider::PostTrack()
{
    // Id and position are captured now, so the signal carries the position at the time of posting
    // even if the thumb moves on before delivery. With this as context, a destroyed slider emits
    // nothing.
    QTimer::singleShot(
        0, this, [this, id = Id(), pos = m_model.Pos()] { emit SliderPosTrack(id, pos); });
}

void CBitmapSlider::PostFinal()
{
    QTimer::singleShot(
        0, this, [this, id = Id(), pos = m_model.Pos()] { emit SliderPosFinal(id, pos); });
}

#include "cameractl/fkPicture.h"

#include "cameractl/PtzCalls.h"
#include "platform/core/Trace.h"
#include "platform/ui/Resources.h"

#include <QBitmap>
#include <QEnterEvent>
#include <QMouseEvent>
#include <QPainter>

CfkPicture::CfkPicture(QWidget* parent)
    : QAbstractButton(parent)
{
    setMouseTracking(true);
    setFocusPolicy(Qt::NoFocus);
}

void CfkPicture::Setup(const PICTURE_PARAM& param)
{
    setText(QString());
    m_param = param;
    const int ids[4] = { param.normalId, param.hoverId, param.disabledId, param.pressedId };
    for (int i = 0; i < 4; ++i) {
        QPixmap pic = ids[i] ? vyra::Resources::Bitmap(ids[i]) : QPixmap();
        if (!pic.isNull() && param.transparent) {
            const QImage img = pic.toImage();
            pic.setMask(
                QBitmap::fromImage(img.createMaskFromColor(img.pixel(0, 0), Qt::MaskInColor)));
        }
        m_pictures[size_t(i)] = pic;
    }
    QRect r(param.x, param.y, param.width, param.height);
    if (!param.x && !param.y && !param.width && !param.height)
        r = QRect(pos(), m_pictures[Normal].size());
    if (param.cursorId) {
        const QPixmap cursor = vyra::Resources::Bitmap(param.cursorId);
        if (!cursor.isNull())
            setCursor(QCursor(cursor, 2, 2));
    }
    if ((param.style & (1 << 20)) && !param.tooltip.isEmpty())
        setToolTip(param.tooltip);
    SetState(Normal);
    setGeometry(r);
}

QSize CfkPicture::sizeHint() const
{
    return m_pictures[Normal].isNull() ? QSize(24, 24) : m_pictures[Normal].size();
}

void CfkPicture::SetState(int state)
{
    if (state < Normal || state > Pressed)
        return;
    m_nState = state;
    repaint();
}

void CfkPicture::EnableButton(bool enable)
{
    setEnabled(enable);
    // Under a disabled panel (a user without the PTZ right) the button stays disabled, and
    // must look it: a camera's capabilities do not grant the right.
    SetState(isEnabled() ? Normal : Disabled);
}

void CfkPicture::SetSite(int channel, int connectionId)
{
    m_nChannel = channel;
    m_nConnectionID = connectionId;
}

void CfkPicture::SendCommand(const std::string& command)
{
    SendTo(m_nConnectionID, m_nChannel, command);
}

void CfkPicture::SendTo(int connectionId, int channel, const std::string& command)
{
    if (connectionId < 0)
        return;
    ptz::DomeControl(connectionId, command, unsigned(channel));
}

void CfkPicture::StopLater(int connectionId, int channel)
{
    // A release followed at once by a leave after the pad turned: both cameras get their STOP.
    if (IsTimerSet(2) && (connectionId != m_nStopConnectionID || channel != m_nStopChannel))
        SendTo(m_nStopConnectionID, m_nStopChannel, "STOP");
    m_nStopConnectionID = connectionId;
    m_nStopChannel = channel;
    SetTimer(2, kStopMs);
}

void CfkPicture::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QPixmap& pic
        = m_pictures[size_t(m_nState)].isNull() ? m_pictures[Normal] : m_pictures[size_t(m_nState)];
    if (!pic.isNull())
        p.drawPixmap(rect(), pic);
}

void CfkPicture::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return QAbstractButton::mousePressEvent(event);
    m_bLButtonDown = true;
    m_bInside = true;
    if (m_param.pressedId || !m_pictures[Pressed].isNull())
        SetState(Pressed);
    QAbstractButton::mousePressEvent(event);
    if (!m_MouseInside) {
        // The pad may turn to another camera while this is held (a map alarm, a pick in the
        // tree): the move and its stop stay with this one.
        m_nHeldConnectionID = m_nConnectionID;
        m_nHeldChannel = m_nChannel;
        m_bPressedSinceEnter = true;
        SetTimer(1, kRepeatMs);
    }
    m_MouseInside = true;
    vyra::Trace(QStringLiteral("OnLButtonDown(). m_MouseInside: %1 .\n").arg(m_MouseInside));
}

void CfkPicture::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return QAbstractButton::mouseReleaseEvent(event);
    m_bLButtonDown = false;
    m_bInside = false;
    KillTimer(1);
    if (m_bPressedSinceEnter)
        StopLater(m_nHeldConnectionID, m_nHeldChannel);
    else
        StopLater(m_nConnectionID, m_nChannel);
    m_MouseInside = false;
    vyra::Trace(QStringLiteral("OnLButtonUp(). Time: %1 .\n").arg(0));
    QAbstractButton::mouseReleaseEvent(event);
}

void CfkPicture::mouseMoveEvent(QMouseEvent* event)
{
    const bool inside = rect().contains(event->position().toPoint());
    if (inside && !m_bInside) {
        m_bInside = true;
        SetState(m_bLButtonDown && m_param.pressedId ? Pressed : Hover);
    } else if (!inside && m_bInside) {
        m_bInside = false;
        SetState(Normal);
    }
    QAbstractButton::mouseMoveEvent(event);
}

void CfkPicture::enterEvent(QEnterEvent* event)
{
    if (!m_bInside && isEnabled()) {
        m_bInside = true;
        SetState(m_bLButtonDown && m_param.pressedId ? Pressed : Hover);
    }
    QAbstractButton::enterEvent(event);
}

void CfkPicture::leaveEvent(QEvent* event)
{
    // A disabled button gets no mouse: the pointer passing over it sends nothing.
    if (isEnabled())
        OnMouseLeave();
    QAbstractButton::leaveEvent(event);
}

void CfkPicture::changeEvent(QEvent* event)
{
    // Disabled while held (the panel lost its right, the frame went busy): the release will
    // not come, so the repeat ends here and the camera is stopped once.
    if (event->type() == QEvent::EnabledChange && !isEnabled() && m_MouseInside) {
        KillTimer(1);
        m_MouseInside = false;
        m_bLButtonDown = false;
        m_bInside = false;
        SendTo(m_nHeldConnectionID, m_nHeldChannel, "STOP");
    }
    // The pad shows its disabled pictures also when only its panel was disabled.
    if (event->type() == QEvent::EnabledChange)
        SetState(isEnabled() ? Normal : Disabled);
    QAbstractButton::changeEvent(event);
}

void CfkPicture::OnMouseLeave()
{
    SetState(isEnabled() ? Normal : Disabled);
    KillTimer(1);
    if (m_bPressedSinceEnter)
        StopLater(m_nHeldConnectionID, m_nHeldChannel);
    else
        StopLater(m_nConnectionID, m_nChannel);
    m_bPressedSinceEnter = false;
    m_MouseInside = false;
    m_bInside = false;
    vyra::Trace(QStringLiteral("OnMouseLeave(). Time: %1 .\n").arg(0));
}

void CfkPicture::OnTimer(int id)
{
    if (id == 1) {
        KillTimer(1);
        SendTo(m_nHeldConnectionID, m_nHeldChannel, m_command);
        if (m_command != "HOME")
            SetTimer(1, kRepeatMs);
    } else if (id == 2) {
        KillTimer(2);
        SendTo(m_nStopConnectionID, m_nStopChannel, "STOP");
    }
}

#include "controls/PTZButton.h"

#include "sdk/vyrasite/VyraSite_Client.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QTimer>

CPTZButton::CPTZButton(QWidget* parent)
    : QPushButton(parent)
{
}

void CPTZButton::SetSite(int channel, int siteId)
{
    m_channel = channel;
    m_siteId = siteId;
}

std::string CPTZButton::StopWordOf(const std::string& command)
{
    if (command == "HOME")
        return {};
    if (command == "ZOOM_IN" || command == "ZOOM_OUT")
        return "ZOOM_STOP";
    return "STOP";
}

void CPTZButton::Send(int siteId, const std::string& command, int channel)
{
    VyraSite_Client site;
    site.Object(siteId);
    site.DOME_CONTROL(command.c_str(), unsigned(channel), 100, 50, 0, 0, 0);
}

void CPTZButton::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return event->ignore();
    Send(m_siteId, m_command, m_channel);
    // The owner may turn to another camera while this is held: the stop belongs to this one.
    m_heldSiteId = m_siteId;
    m_heldChannel = m_channel;
    // Shown pushed while held; the mouse stays with the button until release.
    m_pressed = true;
    setDown(true);
    if (!m_window) {
        m_window = window();
        m_window->installEventFilter(this);
    }
    event->accept();
}

void CPTZButton::mouseMoveEvent(QMouseEvent* event)
{
    event->accept();
}

void CPTZButton::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !m_pressed)
        return event->ignore();
    event->accept();
    LoseHold();
}

void CPTZButton::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::EnabledChange && !isEnabled())
        LoseHold();
    QPushButton::changeEvent(event);
}

void CPTZButton::focusOutEvent(QFocusEvent* event)
{
    LoseHold();
    QPushButton::focusOutEvent(event);
}

void CPTZButton::hideEvent(QHideEvent* event)
{
    LoseHold();
    QPushButton::hideEvent(event);
}

bool CPTZButton::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_window && event->type() == QEvent::WindowBlocked)
        LoseHold();
    return QPushButton::eventFilter(watched, event);
}

void CPTZButton::LoseHold()
{
    if (m_window) {
        m_window->removeEventFilter(this);
        m_window = nullptr;
    }
    if (!m_pressed)
        return;
    m_pressed = false;
    setDown(false);
    SendStopLater();
}

void CPTZButton::SendStopLater()
{
    const std::string stop = StopWordOf(m_command);
    if (stop.empty())
        return;
    // Everything the stop needs is copied now: the panel may close within the delay.
    QTimer::singleShot(kStopDelayMs, QCoreApplication::instance(),
        [siteId = m_heldSiteId, stop, channel = m_heldChannel] { Send(siteId, stop, channel); });
}

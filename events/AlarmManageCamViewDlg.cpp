/*
 * Shows one camera in a window of its own. OpenCamera builds a playback device with a copy of the
 * camera and starts the frame timer, but its ticks do nothing until CreateVideoPane has attached
 * the player under the key OpenCamera made, so call them in that order. Each tick then asks the
 * player for a frame and requests a repaint, and paintEvent draws the pane's surface. Closing
 * stops the frame timer and hides the window without deleting it.
 */
#include "events/AlarmManageCamViewDlg.h"

#include "devices/KestNVRPB.h"
#include "devices/MollNVRPB.h"
#include "devices/NVSInfo.h"
#include "devices/SiteInfo.h"
#include "playback/OnePanePlayer.h"

#include <QCloseEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QWindow>

namespace vyra {

CAlarmManageCamViewDlg::CAlarmManageCamViewDlg(QWidget* parent)
    : QWidget(parent, Qt::Window)
    , m_player(std::make_unique<COnePanePlayer>())
{
    // The clock runs from construction, so time spent before StartCloseTimer counts towards the
    // pop-up duration too.
    m_opened.start();
    m_frameTimer = new QTimer(this);
    connect(m_frameTimer, &QTimer::timeout, this, &CAlarmManageCamViewDlg::OnFrameTimer);
    m_closeTimer = new QTimer(this);
    connect(m_closeTimer, &QTimer::timeout, this, &CAlarmManageCamViewDlg::OnCloseTimer);
    resize(352, 288 + kBarHeight);
}

CAlarmManageCamViewDlg::~CAlarmManageCamViewDlg()
{
    m_frameTimer->stop();
    m_closeTimer->stop();
}

bool CAlarmManageCamViewDlg::OpenCamera(CSiteInfo* camera)
{
    // A null camera, or one whose parent is not an NVR, is turned away before any member changes.
    auto* nvr = camera ? dynamic_cast<CNVSInfo*>(camera->GetParent()) : nullptr;
    if (!nvr)
        return false;
    const int nvrConnection = nvr->GetConnectionID();
    // Any family other than 4 gets the family 2 driver. OnFrameTimer compares the plugin names set
    // here, so change them in both places.
    if (nvr->GetNVRFamily() == 4) {
        m_device = std::make_shared<CKestNVRPB>(nullptr);
        m_device->SetNVRFamily(4);
        m_device->SetPluginName(QStringLiteral("KestNVRPB"));
    } else {
        m_device = std::make_shared<CMollNVRPB>(nullptr);
        m_device->SetNVRFamily(2);
        m_device->SetPluginName(QStringLiteral("MollNVRPB"));
    }
    const QString deviceId = m_device->GetID();
    // Device id "7" and camera id "3" give the key "7/3"; without a device id it is just "3".
    m_key = deviceId.isEmpty() ? camera->GetID()
                               : QStringLiteral("%1/%2").arg(deviceId, camera->GetID());
    m_device->SetIP(nvr->GetIP());
    m_device->SetPort(nvr->GetPort(0), 0);
    m_device->SetUsername(nvr->GetUsername());
    m_device->SetPassword(nvr->GetPassword());
    m_device->SetName(nvr->GetName());
    m_device->SetMAC(nvr->GetMAC());
    m_device->AddChannelCopy(camera);
    if (const auto channels = m_device->Channels())
        for (const auto& copy : *channels) {
            // The copy carries the connection number of the camera's own NVR, because the playback
            // device is not connected here. OnFrameTimer reads it back from the channel.
            copy->SetConnectionID(nvrConnection);
            copy->SetCopyFlag(true);
        }
    const QString nvrName = nvr->GetName();
    m_osdName = nvrName.isEmpty() ? camera->GetName()
                                  : QStringLiteral("%1/%2").arg(nvrName, camera->GetName());
    m_frameTimer->start(20);
    return true;
}

void CAlarmManageCamViewDlg::CreateVideoPane()
{
    // At least one pixel of height is left: a window 40 high gives 1, not -10.
    m_player->Attach(this, m_key, width(), std::max(1, height() - kBarHeight));
    m_player->Pane().SetOSDName(QString());
    m_player->Pane().SetConnecting(true);
    m_paneCreated = true;
}

bool CAlarmManageCamViewDlg::GetPlaybackDevice(CNVSInfo*& out) const
{
    if (!m_device)
        return false;
    // A borrowed pointer: the window keeps ownership. When there is no device, the caller's
    // pointer is left unchanged.
    out = m_device.get();
    return true;
}

// Takes no ownership, so the caller must keep the device alive until this returns.
int CAlarmManageCamViewDlg::DisconnectThreadProc(CNVSInfo* device)
{
    if (!device)
        return -1;
    device->Stop();
    device->Disconnect(true);
    return 1;
}

void CAlarmManageCamViewDlg::StartCloseTimer(int seconds)
{
    m_closeAfter = seconds;
    m_closeTimer->start(1000);
}

qint64 CAlarmManageCamViewDlg::ElapsedSeconds() const
{
    // A monotonic duration: an hour counts as 3600 s, never wraps.
    return m_clock ? m_clock() : m_opened.elapsed() / 1000;
}

void CAlarmManageCamViewDlg::OnCloseTimer()
{
    // Whole seconds and a strict comparison: with a duration of 10, a tick at 10.9 s counts as 10
    // and the window stays; it closes at the first tick from 11 s on.
    if (ElapsedSeconds() > m_closeAfter) {
        m_closeTimer->stop();
        CloseWindow();
    }
}

void CAlarmManageCamViewDlg::OnFrameTimer()
{
    // The timer starts in OpenCamera, so ticks can come before the pane exists.
    if (!m_paneCreated || m_closed || !m_device)
        return;
    const auto channels = m_device->Channels();
    if (channels && !channels->empty()) {
        CSiteInfo* channel = channels->front().get();
        const QString plugin = m_device->GetPluginName();
        const bool playbackDriver
            = plugin == QLatin1String("MollNVRPB") || plugin == QLatin1String("KestNVRPB");
        // For the two playback drivers the number is the one OpenCamera put on the channel copy;
        // any other plugin would use the device's own.
        const int connection
            = playbackDriver ? channel->GetConnectionID() : m_device->GetConnectionID();
        m_player->FetchFrame(channel, connection, m_device->GetNVRFamily(), m_osdName);
    }
    const CViewerInfo& pane = m_player->Pane();
    if (pane.IsConnecting() || pane.WasConnected())
        m_player->DrawConnecting();
    update();
}

void CAlarmManageCamViewDlg::CloseWindow()
{
    // May run twice: after the user closes the window the close timer ticks on until its time is
    // up, and the second pass changes nothing.
    m_frameTimer->stop();
    m_closed = true;
    hide();
}

void CAlarmManageCamViewDlg::closeEvent(QCloseEvent* event)
{
    CloseWindow();
    event->accept();
}

void CAlarmManageCamViewDlg::mousePressEvent(QMouseEvent* event)
{
    // The body moves the window.
    if (event->button() == Qt::LeftButton && windowHandle()) {
        windowHandle()->startSystemMove();
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void CAlarmManageCamViewDlg::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    CViewerInfo& pane = m_player->Pane();
    // Black until the player has a surface to show.
    if (m_paneCreated && pane.HasSurface())
        p.drawImage(0, 0, pane.Surface());
    else
        p.fillRect(rect(), Qt::black);
}

void CAlarmManageCamViewDlg::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // A resize before the pane exists needs no action, because CreateVideoPane reads the size when
    // it attaches the player.
    if (m_paneCreated)
        m_player->Resize(this, width(), std::max(1, height() - kBarHeight));
}

void CAlarmManageCamViewDlg::OnReleasePanorama(int engineId)
{
    m_player->ReleasePanorama(engineId);
}

} // namespace vyra

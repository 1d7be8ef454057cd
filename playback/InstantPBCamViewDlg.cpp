#include "playback/InstantPBCamViewDlg.h"

#include "devices/KestNVRPB.h"
#include "devices/MollNVRPB.h"
#include "devices/NVSInfo.h"
#include "devices/SiteInfo.h"
#include "platform/core/Trace.h"
#include "platform/ui/DialogUnits.h"
#include "platform/ui/MessageBox.h"
#include "playback/InstantPBThread.h"
#include "playback/InstantPlaybackController.h"
#include "playback/OnePanePlayer.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QTimer>
#include <QWindow>

CInstantPBCamViewDlg::CInstantPBCamViewDlg(vyra::CommandTarget* frame)
    : QWidget(nullptr, Qt::Window)
    , m_frame(frame)
    , m_created(QDateTime::currentDateTime())
    , m_player(std::make_unique<COnePanePlayer>())
{
    setObjectName(QStringLiteral("659"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    resize(vyra::DialogUnits::Size(320, 201));
    m_timer = new QTimer(this);
    connect(m_timer, &QTimer::timeout, this, &CInstantPBCamViewDlg::OnTimer);
}

CInstantPBCamViewDlg::~CInstantPBCamViewDlg()
{
    DetachCommands();
    m_timer->stop();
    // The worker ends with its close run; one that was never asked to close runs it now, so
    // the device is stopped and disconnected before it is freed.
    if (m_thread) {
        m_thread->RequestClose();
        uint32_t code = 0;
        m_thread->Stop(code, -1);
        m_thread.reset();
    }
    if (m_device)
        m_device->DeleteAllChannels();
    m_device.reset();
}

bool CInstantPBCamViewDlg::OpenInstantPlayback(
    CSiteInfo* camera, const InstantPlaybackRequest& request)
{
    auto* nvr = camera ? dynamic_cast<CNVSInfo*>(camera->GetParent()) : nullptr;
    if (!nvr)
        return false;
    const int nvrConnection = nvr->GetConnectionID();
    // The bar's pause and speed steps change this playback only: the Playback tab reads the
    // process-wide play state for its own playback.
    if (nvr->GetNVRFamily() == 4) {
        auto device = std::make_shared<CKestNVRPB>(nullptr);
        device->PlayStateRecord().KeepOwn();
        m_device = std::move(device);
        m_device->SetNVRFamily(4);
    } else {
        auto device = std::make_shared<CMollNVRPB>(nullptr);
        device->PlayStateRecord().KeepOwn();
        m_device = std::move(device);
        m_device->SetNVRFamily(2);
    }
    const QString deviceId = m_device->GetID();
    m_key = deviceId.isEmpty() ? camera->GetID()
                               : QStringLiteral("%1/%2").arg(deviceId, camera->GetID());
    m_cameraKey = camera->GetFullID();
    m_request = request;
    m_device->SetIP(nvr->GetIP());
    m_device->SetPort(nvr->GetPort(0), 0);
    m_device->SetUsername(nvr->GetUsername());
    m_device->SetPassword(nvr->GetPassword());
    m_device->SetName(nvr->GetName());
    m_device->SetMAC(nvr->GetMAC());
    m_device->AddChannelCopy(camera);
    if (const auto channels = m_device->Channels())
        for (const auto& copy : *channels) {
            copy->SetConnectionID(nvrConnection);
            copy->SetCopyFlag(true);
            copy->SetNVRChannelNumber(0); // never played itself; the open adds the played one
        }
    const QString nvrName = nvr->GetName();
    m_osdName = nvrName.isEmpty() ? camera->GetName()
                                  : QStringLiteral("%1/%2").arg(nvrName, camera->GetName());
    m_player->SetTimeShift(request.shift);

    m_thread = std::make_unique<CInstantPBThread>();
    m_thread->SetDevice(m_device.get());
    m_thread->SetRequest(request);
    m_thread->SetTargets(m_frame, this, m_key);
    m_thread->StartOpen();
    m_timer->start(kTimerMs);
    return true;
}

void CInstantPBCamViewDlg::CreateVideoPane(CSiteInfo*, QString& viewerId)
{
    m_player->Attach(this, m_key, width(), std::max(1, height() - kBarHeight));
    viewerId = m_player->Pane().GetViewerID();
    m_player->Pane().SetOSDName(QString());
    m_player->Pane().SetConnecting(true);
    m_paneCreated = true;
    m_player->DrawConnecting();
}

bool CInstantPBCamViewDlg::GetPlaybackDevice(CNVSInfo*& out) const
{
    if (!m_device)
        return false;
    out = m_device.get();
    return true;
}

bool CInstantPBCamViewDlg::CloseRunEnded() const
{
    return !m_thread || m_thread->CloseDone();
}

CSiteInfo* CInstantPBCamViewDlg::PlayedChannel() const
{
    const auto channels = m_device ? m_device->Channels() : nullptr;
    if (!channels)
        return nullptr;
    // The channel the open added (slot 0); the camera copy only carries the request.
    for (const auto& c : *channels)
        if (c->GetNVRChannelNumber() == -1)
            return c.get();
    return nullptr;
}

void CInstantPBCamViewDlg::OnTimer()
{
    if (!m_paneCreated || m_closed)
        return;
    CSiteInfo* channel = PlayedChannel();
    if (channel)
        m_player->FetchFrame(
            channel, m_device->GetConnectionID(), m_device->GetNVRFamily(), m_osdName);
    const CViewerInfo& pane = m_player->Pane();
    if (pane.IsConnecting() || pane.WasConnected())
        m_player->DrawConnecting();
}

void CInstantPBCamViewDlg::OnClose()
{
    m_timer->stop();
    if (m_bar)
        m_bar->StopTimer();
    hide();
    if (m_thread && !m_closed) {
        m_closed = true;
        m_thread->RequestClose();
        vyra::Trace(QStringLiteral("==========Instant PB Device Disconnect done!!==========\n"));
    }
    m_closed = true;
}

bool CInstantPBCamViewDlg::OnCommand(int id, const QVariant& arg)
{
    if (id == kReleasePanoramaCommand) {
        m_player->ReleasePanorama(arg.toInt());
        return true;
    }
    if (id != CInstantPBThread::kNotReadyCommand)
        return false;
    vyra::MessageBox::ShowId(this, 196);
    return true;
}

void CInstantPBCamViewDlg::closeEvent(QCloseEvent* event)
{
    // Only hidden: the frame frees the window when the worker reports the close.
    event->ignore();
    OnClose();
}

void CInstantPBCamViewDlg::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        event->accept(); // Escape does not close a pop-up
        return;
    }
    QWidget::keyPressEvent(event);
}

void CInstantPBCamViewDlg::mousePressEvent(QMouseEvent* event)
{
    // The video area moves the window.
    if (event->button() == Qt::LeftButton && windowHandle()) {
        windowHandle()->startSystemMove();
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void CInstantPBCamViewDlg::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    CViewerInfo& pane = m_player->Pane();
    if (m_paneCreated && pane.HasSurface())
        p.drawImage(0, 0, pane.Surface());
    else
        p.fillRect(QRect(0, 0, width(), std::max(0, height() - kBarHeight)), Qt::black);
}

void CInstantPBCamViewDlg::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (m_paneCreated)
        m_player->Resize(this, width(), std::max(1, height() - kBarHeight));
    if (!m_bar) {
        // The bar acts once the recording is open (its played channel is there): a step taken
        // while it says "Connecting" reached no playback yet was counted all the same, and its
        // calls met the worker's open on the same connection.
        m_bar = new CInstantPlaybackController(
            [this]() -> CNVSInfo* { return PlayedChannel() ? m_device.get() : nullptr; }, this);
        m_bar->show();
    }
    m_bar->setGeometry(0, height() - kBarHeight, width(), kBarHeight);
}

// Lost links of the video-wall servers: the operator is told once per loss (an account that
// may use the video wall), and the link is tried again in the background (a connect without a
// wait) until it is back, the operator disconnects or deletes the server, or the window closes.
// Without a network only a server on this computer is tried: one elsewhere cannot answer, and a
// link that came back some other way would only be dropped by the next network check. The
// delete of a lost server holds its tries while the operator is asked.
#include "mainframe/wall/WallController.h"

#include "mainframe/FrameServices.h"
#include "platform/core/NetState.h"
#include "platform/core/Trace.h"
#include "platform/ui/MessageBox.h"
#include "videowall/MatrixDeviceDlg.h"
#include "videowall/MatrixDeviceList.h"
#include "videowall/MatrixItemInfo.h"
#include "videowall/MatrixPanel.h"

#include <QTimer>

#include <algorithm>

namespace vyra {

void WallController::SetWallRetryInterval(int ms)
{
    m_wallRetryMs = std::max(ms, 1);
    if (m_retryTimer)
        m_retryTimer->setInterval(m_wallRetryMs);
}

void WallController::OnWallLinkLost(const QString& serverId)
{
    CMatrixDeviceList* servers = WallServers();
    CMatrixInfo* server = nullptr;
    if (m_frame.IsClosing() || !servers || !servers->FindServerByID(serverId, server))
        return;
    if (!m_retryIds.contains(serverId))
        m_retryIds << serverId;
    if (!m_retryTimer) {
        m_retryTimer = std::make_unique<QTimer>();
        QObject::connect(m_retryTimer.get(), &QTimer::timeout, [this] { RetryLostWallLinks(); });
    }
    m_retryTimer->setInterval(m_wallRetryMs);
    if (!m_retryTimer->isActive())
        m_retryTimer->start();
    // Told once per loss; the tries meanwhile are silent, also those whose link connects and
    // drops again before the server answered. The box waits: the tries go on. A loss while
    // the box is still up is not told again (no box inside the box).
    if (m_lossBoxUp || m_lossTold.contains(serverId))
        return;
    m_lossTold << serverId;
    // The server's name and address are no business of an account without the video-wall
    // right, nor of a logged-out workstation: the loss stays silent for them.
    if (!MayUseWall())
        return;
    const QString text = QStringLiteral(
        "The link to the video wall server \"%1\" (%2:%3) was lost. It is tried again in the "
        "background.")
                             .arg(server->GetName(), server->GetIP(), server->GetPort());
    const std::shared_ptr<bool> alive = m_alive;
    m_lossBoxUp = true;
    MessageBox::Show(m_frame.Window(), text, MB_OK | MB_ICONWARNING);
    if (*alive)
        m_lossBoxUp = false;
}

void WallController::StopRetrying(const QString& serverId)
{
    m_retryIds.removeAll(serverId);
    if (m_retryIds.isEmpty() && m_retryTimer)
        m_retryTimer->stop();
}

void WallController::ForgetLoss(const QString& serverId)
{
    StopRetrying(serverId);
    m_lossTold.removeAll(serverId);
}

void WallController::RetryLostWallLinks()
{
    CMatrixDeviceList* servers = WallServers();
    if (m_frame.IsClosing() || !servers) {
        m_retryIds.clear();
        m_retryTimer->stop();
        return;
    }
    const bool network = IsInternetConnected();
    for (const QString& id : QStringList(m_retryIds)) {
        CMatrixInfo* server = nullptr;
        if (!servers->FindServerByID(id, server) || server->IsDeleting() || server->IsConnected()) {
            StopRetrying(id); // gone, or connected by the operator meanwhile
            continue;
        }
        if (server->IsConnecting() || m_retryHeld.contains(id))
            continue; // a try still runs, or the server may be deleted
        if (!network && !IsLoopbackHost(server->GetIP().toStdString()))
            continue; // the try waits for the network
        const std::shared_ptr<bool> alive = m_alive;
        server->ConnectInBackground([this, alive, id](bool connected) {
            CMatrixDeviceList* list = *alive ? WallServers() : nullptr;
            CMatrixInfo* again = nullptr;
            if (!list || !list->FindServerByID(id, again))
                return;
            if (!m_retryIds.contains(id) || m_frame.IsClosing()) {
                // The operator disconnected or the window closes: the link is not wanted.
                if (connected)
                    again->Disconnect();
                return;
            }
            if (!connected)
                return; // the next tick tries again
            StopRetrying(id);
            Trace(QStringLiteral("Video wall %1: link back").arg(again->GetName()));
            SendLogin(again);
            if (m_wallPane)
                m_wallPane->OnConfigurationChanged();
        });
    }
}

void WallController::DeleteSelectedWallServer()
{
    if (!m_wallPane || m_wallPane->Tree()->selectedItems().size() > 1)
        return;
    const CMatrixItemInfo* item = SelectedWallItem();
    const QString id = item ? item->serverId : QString();
    // No retry starts under the question (it would keep the server from going); a Cancel
    // leaves the lost link to its retries.
    if (!id.isEmpty())
        m_retryHeld << id;
    const std::shared_ptr<bool> alive = m_alive;
    m_wallPane->DeleteSelectedServer();
    if (!*alive || id.isEmpty())
        return;
    m_retryHeld.removeOne(id);
    CMatrixDeviceList* servers = WallServers();
    CMatrixInfo* server = nullptr;
    // Removed, or refused because a try was connecting: the operator wants it gone, so no new
    // try keeps it busy. Only a Cancel leaves the retries on.
    if (!servers || !servers->FindServerByID(id, server) || server->IsConnecting())
        ForgetLoss(id);
}

} // namespace vyra

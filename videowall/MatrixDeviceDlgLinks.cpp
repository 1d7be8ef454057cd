// The pane's commands on a server's link: connect and log in, disconnect, a lost link and a
// failed login, with the wall controls they turn off.
#include "videowall/MatrixDeviceDlg.h"

#include "platform/core/Trace.h"
#include "platform/core/Waits.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/StringTable.h"
#include "videowall/MatrixDeviceList.h"
#include "videowall/MatrixInfo.h"
#include "videowall/MatrixItemInfo.h"
#include "videowall/MatrixPanel.h"
#include "videowall/WallHost.h"

#include <QPointer>
#include <QScopeGuard>

using vyra::StringTable;

namespace {

constexpr int kConnectCaption = 303; // "Connect Video Wall"
constexpr int kInvalidLogin = 435;

} // namespace

void CMatrixDeviceDlg::ResetWallLiveView(bool clearWallDevices)
{
    m_host->ClearWallViews();
    if (clearWallDevices)
        m_host->ClearWallDevices();
    update();
}

bool CMatrixDeviceDlg::DisableWallControls()
{
    // The 1 x 1 grid waits pumping, and the pane may go in it; the host outlives the pane.
    IWallHost& h = *m_host;
    if (!h.IsWallTabActive())
        return false;
    h.ShowWallLayout1x1();
    if (!h.IsWallTabActive())
        return false;
    h.EnableMonitorCombo(false, true);
    h.EnableDisconnectButton(false);
    h.EnableResetButton(false);
    h.EnableDevicePane(false);
    h.EnableWallDisplayModeGroup(false);
    h.EnableDirectConnectionCheck(false);
    h.EnableIdentifyButton(false);
    h.EnableModeButtons(false);
    return true;
}

// After a disconnect or a lost link: the wall controls and the sequence controls, emptied.
void CMatrixDeviceDlg::DisableWallAndSequenceControls()
{
    IWallHost& h = *m_host;
    if (!DisableWallControls())
        return;
    h.ClearSequenceControls();
    h.EnableSequenceCombo(false);
    h.EnableLayoutCombo(false);
    h.EnableIntervalEdit(false);
    h.EnableSequenceCheck(false);
}

void CMatrixDeviceDlg::ShowConnectDialog()
{
    const QString caption = StringTable::Load(kConnectCaption);
    m_connectDlg->setWindowTitle(
        caption.isEmpty() ? QStringLiteral("Connect Video Wall") : caption);
    m_connectDlg->show();
    if (QWidget* top = window())
        m_connectDlg->move(top->geometry().center() - m_connectDlg->rect().center());
    m_connectDlg->raise();
}

int CMatrixDeviceDlg::OnConnect()
{
    const CMatrixItemInfo* info = SelectedInfo();
    if (!info) {
        ShowConnectDialog();
        return 1;
    }
    const QString id = info->serverId;
    CMatrixInfo* server = FindServer(id);
    if (server && server->IsConnecting())
        return 1; // its connect runs further up: the server is busy
    ForgetPlaceBeforeLoss(); // the operator's own connect chooses the place now
    // Connect waits pumping. The server is busy meanwhile (neither deleted nor connected again,
    // Connect is off), and the pane and the server are looked up again after each wait; the
    // exit may have taken both.
    const QPointer<CMatrixDeviceDlg> self(this);
    const Place place = SelectedPlace();
    if (server)
        m_host->EnableConnectButton(false);
    bool connected = server && server->Connect(-1);
    if (!self)
        return 1;
    if (server)
        m_host->EnableConnectButton(true);
    server = FindServer(id);
    if (connected && server && !m_host->MayUseWall()) {
        // A switch of user or a logout in the wait: the new account may not use the wall. The
        // link goes without a login, and nothing of the wall is offered.
        vyra::Trace(QStringLiteral("Video wall %1: connect ended, the video-wall right is gone")
                        .arg(server->GetName()));
        server->Disconnect(); // may wait
        if (!self)
            return 1;
        connected = false;
    } else if (!connected && server && !server->IsConnected() && !server->IsConnecting()
        && m_host->MayUseWall()) {
        // Told why, as the connect dialog tells it; Connect stays on for another try. An
        // account that came in the wait without the wall right is not told of the server.
        QString reason = server->LastConnectError();
        if (reason.isEmpty())
            reason = QStringLiteral("no answer or connection refused");
        const QString text = QStringLiteral("Cannot connect to %1:%2: %3.")
                                 .arg(server->GetIP(), server->GetPort(), reason);
        vyra::MessageBox::Show(this, text, vyra::MB_OK | vyra::MB_ICONWARNING);
        if (!self)
            return 1;
    }
    // An item the operator selected in the waits set the wall's controls for itself: it stays
    // selected, and this server's controls are not set over it (the login goes all the same).
    const auto chosenMeanwhile = [this, &place] { return !(SelectedPlace() == place); };
    if (connected && (server = FindServer(id)) != nullptr) {
        IWallHost& h = *m_host;
        h.SendLogin(server);
        vyra::PumpMessages(100);
        if (!self)
            return 1;
        // The wall's controls and grid only while its tab is in front, for a user who may use
        // it: the waits may have brought another tab or another user.
        if ((server = FindServer(id)) != nullptr && h.IsWallTabActive() && h.MayUseWall()
            && !chosenMeanwhile()) {
            h.EnableDisconnectButton(true);
            h.EnableResetButton(true);
            h.EnableMonitorCombo(true, true);
            h.EnableModeButtons(true);
            h.ShowModeGroup(true);
            h.EnableWallDisplayModeGroup(true);
            h.EnableDevicePane(true);
            // The frame's view switch waits pumping: a close meanwhile takes the pane down.
            h.FillWallMonitors(server);
            if (!self)
                return 1;
        }
    }
    const Place now = SelectedPlace();
    RebuildTree();
    // The server stays selected, its controls as set above, unless the operator chose another
    // item meanwhile; off the tab the tree rests on its root, as leaving the tab left it.
    RestorePlace(now);
    return 1;
}

bool CMatrixDeviceDlg::OnDisconnect()
{
    const CMatrixItemInfo* info = SelectedInfo();
    CMatrixInfo* server = info ? FindServer(info->serverId) : nullptr;
    if (!server)
        return false;
    // The 1 x 1 grid of the controls' reset waits pumping: the server is looked up again.
    const QString id = info->serverId;
    ForgetPlaceBeforeLoss();
    const QPointer<CMatrixDeviceDlg> self(this);
    ResetWallLiveView(true);
    if (server->IsConnected()) {
        IWallHost& h = *m_host;
        h.SetWallSend(false);
        // Set again on every way out: the pane may go in the 1 x 1 grid's wait.
        const auto sendAgain = qScopeGuard([&h] { h.SetWallSend(true); });
        DisableWallAndSequenceControls();
        if (!self)
            return true;
        if ((server = FindServer(id)) != nullptr)
            server->Disconnect();
    }
    RebuildTree();
    // The server stays selected, as a closed server: Connect is offered again and the
    // monitors' controls go. Off the tab (the 1 x 1 grid waited) the tree rests on its root.
    if (!m_host->IsWallTabActive())
        RestorePlace({});
    else if (QTreeWidgetItem* item = FindPlace({ true, id, CMatrixItemInfo::Server, {}, {} }))
        m_tree->setCurrentItem(item);
    return true;
}

bool CMatrixDeviceDlg::OnConnectionLost(const QString& serverId)
{
    CMatrixInfo* server = FindServer(serverId);
    if (!server)
        return false;
    // The controls' reset and the root's handling wait pumping: the server is looked up again
    // after them.
    const QPointer<CMatrixDeviceDlg> self(this);
    IWallHost& h = *m_host;
    const bool wallTab = h.IsWallTabActive();
    // The root is selected below; the operator's item comes back with the link.
    if (wallTab && server->IsConnected()) {
        if (const Place place = SelectedPlace(); place.set) {
            m_placeBeforeLoss = place;
            m_lostServerId = serverId;
        }
    }
    if (wallTab)
        ResetWallLiveView(true);
    if (server->IsConnected()) {
        if (wallTab) {
            h.SetWallSend(false);
            DisableWallAndSequenceControls();
            h.SetWallSend(true);
            if (!self)
                return true;
        }
        if ((server = FindServer(serverId)) != nullptr)
            server->Disconnect();
        // The root's handling sets the wall tab's controls, which other tabs share.
        if (wallTab) {
            SelectRoot();
            if (!self)
                return true;
        } else {
            m_tree->SelectQuietly(m_tree->Root());
            m_host->SetWallLayoutItem(nullptr); // as the root's handling would
        }
    }
    // A server deleted while its link was open goes now.
    if ((server = FindServer(serverId)) != nullptr && server->IsDeleting())
        h.WallServers()->Remove(serverId);
    RebuildTree();
    return true;
}

bool CMatrixDeviceDlg::OnLoginFailed(const QString& serverId)
{
    if (!FindServer(serverId))
        return false;
    vyra::MessageBox::Show(this, StringTable::Load(kInvalidLogin), vyra::MB_OK);
    return true;
}

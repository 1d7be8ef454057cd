// The frame's side of the video-wall servers: the sender of wall documents, the handling of the
// servers' link events (command 37428), the "Connect Video Wall" dialog (Connect, 146), the
// network-loss hook of timer 8 and the disconnect of every server at shutdown.
#include "mainframe/MainFrame.h"

#include "app/VyraClientDoc.h"
#include "mainframe/CommandIds.h"
#include "platform/core/Trace.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/StringTable.h"
#include "videowall/AddMatrixDlg.h"
#include "videowall/MatrixConfig.h"
#include "videowall/MatrixDeviceList.h"
#include "videowall/WallProtocol.h"

#include <QVariantList>

namespace vyra {

namespace {

constexpr int kInvalidLogin = 435; // "Invalid Username and Password!"

bool IsWallCommand(int id)
{
    using namespace WallProtocol;
    switch (id) {
    case CmdMonitors:
    case CmdDevices:
    case CmdRemoveDevices:
    case CmdLogin:
    case CmdMedia:
    case CmdServerQuery:
    case CmdSequence:
    case CmdRemoveAllLiveview:
    case CmdShowMonitor:
    case CmdMonitorName:
    case CmdIdentifyMonitors:
        return true;
    default:
        return false;
    }
}

} // namespace

void CMainFrame::RegisterWallCommands()
{
    RegisterCommand(cmd::kWallConnect, [this](int, const QVariant&) {
        if (CAddMatrixDlg* dialog = WallConnectDialog()) {
            dialog->show();
            dialog->raise();
            dialog->activateWindow();
        }
    });
    RegisterCommand(
        cmd::kWallLinkEvent, [this](int, const QVariant& arg) { OnWallLinkEvent(arg); });
    m_timerHooks.dropWallLinks = [this] {
        if (CVyraClientDoc* doc = Document())
            doc->GetMatrixList().DropAllOnNetworkLoss();
    };
    AddShutdownStep(kShutdownWallServers, QStringLiteral("video-wall servers"), [this] {
        if (CVyraClientDoc* doc = Document())
            doc->GetMatrixList().DisconnectAll();
    });
}

CAddMatrixDlg* CMainFrame::WallConnectDialog()
{
    if (!m_wallConnectDlg) {
        AddMatrixHooks hooks;
        hooks.servers = [this]() -> CMatrixDeviceList* {
            CVyraClientDoc* doc = Document();
            return doc ? &doc->GetMatrixList() : nullptr;
        };
        hooks.sendLogin = [this](CMatrixInfo* server) {
            SendLogin(server, server->GetUsername(), server->GetPassword());
        };
        hooks.fillMonitors = [this](CMatrixInfo* server) { FillWallMonitors(server); };
        hooks.save = [this] {
            CVyraClientDoc* doc = Document();
            return doc && doc->SaveMatrixSettings();
        };
        m_wallConnectDlg = new CAddMatrixDlg(std::move(hooks), this);
        m_wallConnectDlg->setWindowFlag(Qt::Dialog);
    }
    return m_wallConnectDlg;
}

bool CMainFrame::SendMatrixCommand(int id, const QString& text, CMatrixInfo* server)
{
    if (IsWallCommand(id) && server && server->GetKind() == CMatrixDevice::kKindServer)
        server->SendFramed(text);
    return true;
}

void CMainFrame::SendLogin(CMatrixInfo* server, const QString& account, const QString& password)
{
    SendMatrixCommand(WallProtocol::CmdLogin, WallProtocol::Login(account, password), server);
}

void CMainFrame::FillWallMonitors(CMatrixInfo* server)
{
    // The monitors come with the server's configuration reply; the controls that show them
    // are filled from the wall configuration when that reply arrives.
    (void)server;
}

void CMainFrame::OnWallLinkEvent(const QVariant& arg)
{
    const QVariantList fields = arg.toList();
    CVyraClientDoc* doc = Document();
    if (fields.size() != 3 || !doc)
        return;
    CMatrixInfo* server = nullptr;
    if (!doc->GetMatrixList().FindServerByID(fields[0].toString(), server))
        return; // the server was removed meanwhile
    const unsigned event = fields[1].toUInt();
    if (event == CSocketComm::EventAbandoned) {
        if (server->Disconnect())
            Trace(QStringLiteral("Video wall %1: connection lost").arg(server->GetName()));
        if (server->IsDeleting())
            doc->GetMatrixList().Remove(server->GetID());
        return;
    }
    if (event != CSocketComm::EventData)
        return;
    const WallProtocol::Reply reply = WallProtocol::ClassifyWallReply(fields[2].toString());
    switch (reply.kind) {
    case WallProtocol::ReplyKind::Ignored:
        break;
    case WallProtocol::ReplyKind::ServerState:
        if (reply.Ready())
            server->SetReplyReceived(true);
        break;
    case WallProtocol::ReplyKind::ConnectMode:
        if (reply.ModeOk())
            server->SetStopSending(true);
        break;
    case WallProtocol::ReplyKind::LoginFailed:
        MessageBox::Show(this, StringTable::Load(kInvalidLogin), MB_OK);
        break;
    case WallProtocol::ReplyKind::Configuration:
        server->GetConfig().ParseReply(fields[2].toString());
        break;
    }
}

} // namespace vyra

#pragma once

// The video wall: the servers' link events, the pane 322 with its server tree, the commands and
// ribbon state of the Video Wall tab, its grid of the monitor's cells and the senders of wall
// documents. It is the host of the pane and its tree (IWallHost) and the wall as the other
// concerns see it (IWall).
//
// UI thread only.

#include "mainframe/wall/IWall.h"
#include "platform/core/CriticalSection.h"
#include "videowall/WallHost.h"
#include "videowall/WallProtocol.h"

#include <QMetaObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <optional>
#include <vector>

class QTimer;

class CAddMatrixDlg;
class CFrameRights;
class CMatrixDeviceDlg;
class CMatrixInfo;
class CSiteInfo;
class CViewerInfo;
struct CMatrixItemInfo;

namespace vyra {

class ControllerLinks;
class IFrameServices;

class WallController : public IWall, public IWallHost {
public:
    WallController(IFrameServices& frame, ControllerLinks& links);
    ~WallController() override;
    WallController(const WallController&) = delete;
    WallController& operator=(const WallController&) = delete;

    // The commands of the Video Wall tab, the pane's and tree's commands, 37428 and the layout
    // selection's wall hooks.
    void RegisterCommands();

    // Sends a wall document framed to the server (ids of the wall commands only). True.
    bool SendMatrixCommand(int id, const QString& text, CMatrixInfo* server);
    void SendLogin(CMatrixInfo* server, const QString& account, const QString& password);
    // Command 37428: (server ID, event, payload) of a server's link.
    void OnWallLinkEvent(const QVariant& arg);
    // The "Connect Video Wall" dialog of the pane.
    CAddMatrixDlg* WallConnectDialog();
    // Pane 322's page, made the first time the Video Wall tab is chosen; null before.
    CMatrixDeviceDlg* WallPane() const override;
    CMatrixDeviceDlg* ShowWallPane() override;
    void ResetWallSelection() override;
    void EnterWallSelection() override;
    // The selected tree item's record and server; false for none, the root or a server gone.
    CSiteInfo* SelectedWallCamera(const QString& key) const override;
    bool GetSelectedWallDevice(CMatrixInfo*& server) const;
    CMatrixItemInfo* SelectedWallItem() const;
    // The sequence layout worked on: the current wall layout item (a layout just added is it
    // while its group stays selected), else the selected item.
    const CMatrixItemInfo* WorkedWallItem() const;
    bool IsWallDeviceSelected() const override;
    void PlaceOnWall(int cell, CDevice* camera) override;
    // The monitor chosen in combo 293: outputs not found keep their values.
    void GetCurrentMonitorInfo(
        QString& name, QString& id, QString& guid, int& mode, int& shown) const;
    // Handshake of 324: waits at most this long for READY (tests shorten it).
    void SetWallReadyTimeout(int ms) { m_wallReadyTimeoutMs = ms; }
    // A lost link is tried again this often until it is back, the operator disconnects or
    // deletes the server (tests shorten it).
    void SetWallRetryInterval(int ms);
    bool IsRetryingWallLink(const QString& serverId) const { return m_retryIds.contains(serverId); }
    void OnDirectConnection();
    void OnIdentifyMonitors();
    void OnWallMode(int id);
    void OnMonitorCheck(int id);
    void OnResetMatrix() override;
    void DropAllOnNetworkLoss() override;
    void WallAddLayout() override;
    void WallDeleteLayouts() override;
    void WallRenameSelected() override;
    void WallSequenceChosen(int index) override;
    void WallLayoutChosen(int index) override;
    void WallIntervalChanged(int seconds) override;
    void OnVideoWallDisconnect();
    void DeleteSelectedWallServer();
    void SetSelectedMediaSource(bool direct);
    void ApplyLayoutToWallMonitor(const CLayoutCells& cells) override;
    // A grid or user-defined layout chosen while a sequence layout is selected: its cells are
    // stored in that layout and the monitor's sequences go to the server.
    void UpdateWallSequenceLayout(const CLayoutCells& cells);
    void DropOnWallCell(const QString& key, int cell, int oldCell, int tab);
    // A monitor chosen (the Monitor combo, the wall tree, a server's first monitor): its grid
    // and its cameras, with the streams applied again when `reapply`. The latest choice wins;
    // one made while the shown streams stop waits for their end.
    void ShowMonitorChoice(const QString& monitor, bool reapply);
    // False when a monitor or view chosen in its waits took over the grid.
    bool ChangeMatrixLayout(const QString& monitor);
    void ShowWallMonitorDevices(const QString& monitor);
    void AssignCameraToWallCell(CSiteInfo* camera, int cell, int action);
    // The current user has the video-wall right and may use the camera.
    static bool MaySendToWall(const QString& cameraKey);
    // Senders of the wall documents for the selected server and current monitor.
    // With wait: true when READY came (the wait ends after m_wallReadyTimeoutMs, or when the
    // link or the server goes).
    bool SendServerQuery(CMatrixInfo* server, const QString& text, bool wait);
    void SendMediaSource(CMatrixInfo* server, bool direct);
    void SendSequenceMode(CMatrixInfo* server, const QString& guid, int mode);
    void SendIdentifyMonitors(CMatrixInfo* server, const QString& guidOrAll);
    void SendRemoveAllLiveview(CMatrixInfo* server, const QString& guid, const QString& seqGuid);
    void SendShowMonitor(CMatrixInfo* server, const QString& guid, bool show);
    void SendMonitorLayout(CMatrixInfo* server, const CLayoutCells& cells);
    // The named monitor's grid, sent to the wall and kept in its cells (the cells past it lose
    // their cameras).
    void SetMonitorGrid(CMatrixInfo* server, const QString& name, const CLayoutCells& cells);
    // option 1 assign, 2 remove, 3 switch stream; camera null: the target cell's.
    void SendWallDevices(CMatrixInfo* server, int option, int stream, CSiteInfo* camera, int cell);
    // The camera of the cell the cell commands act on (the current viewer id): the client's,
    // else (when asked) the wall's own entry.
    CSiteInfo* WallCameraOfTargetCell(bool lookAmongWall);
    // Whether a Video Wall control asked on may be enabled with these rights (the sequence
    // controls need the sequence right).
    static bool WallControlAllowed(int id, bool asked, const CFrameRights& rights);
    // The sequence controls of the Video Wall tab
    void OnWallComboNotify(int groupIndex, int layoutIndex, int seconds);
    void ShowWallInterval(
        CMatrixInfo* server, const QString& groupGuid, const QString& layoutGuid, int seconds);
    void OnWallEnableSequence(bool on) override;
    bool WallSequenceSelected() const override;
    // Cell operations of the Video Wall tab. They act on the tile of the current viewer id and
    // the selected wall server: SelectedTileAndWallServer finds both, or returns nullptr.
    CViewerInfo* SelectedTileAndWallServer(CMatrixInfo*& server);
    void PushLiveviewToWall(int stream) override;
    uint64_t MonitorChoice() const override { return m_monitorChoice; }
    bool MonitorSwitchRunning() const override;
    void PushCellToWall(bool send) override;
    void PushLayoutToWall(bool send) override;
    // A camera dropped onto a wall cell (the tile of the current viewer id shows it).
    void SendCameraToWallCell(int cell) override;
    void AssignCameraToWallCell(int cell) override;
    void MoveWallCell(const QString& key, int cell, int fromCell) override;
    void ShowMonitorLayout(int cellCount, bool sequence);
    bool RenameWallLayoutItem(QTreeWidgetItem* item, const QString& name);

    // ---- IWallHost
    void EnableConnectButton(bool on) override;
    void EnableDisconnectButton(bool on) override;
    void EnableResetButton(bool on) override;
    void EnableIdentifyButton(bool on) override;
    void EnableDirectConnectionCheck(bool on) override;
    void EnableMonitorCombo(bool enable, bool clear) override;
    void EnableModeButtons(bool on) override;
    void ShowModeGroup(bool on) override;
    void ShowMonitorsGroup(bool on) override;
    void EnableWallDisplayModeGroup(bool on) override;
    void EnableDevicePane(bool on) override;
    // Pane 322 "Video Wall Device" and its page.
    void EnableWallDevicePane(bool on) override;
    void EnableSequenceCombo(bool on) override;
    void EnableLayoutCombo(bool on) override;
    void EnableIntervalEdit(bool on) override;
    void EnableSequenceCheck(bool on) override;
    void SetIdentifyText(const QString& text) override;
    void SetIdentifyCaption(const QString& monitor) override;
    void SetDirectConnectionCheck(bool on) override;
    void SetSequenceCheck(bool on) override;
    bool GetSequenceCheck() const override;
    void ClearSequenceControls() override;
    void FillWallMonitors(CMatrixInfo* server) override;
    void RebuildMonitorsGroup(CMatrixInfo* server) override;
    void FillMonitorCombo(CMatrixInfo* server) override;
    void SelectMonitorInCombo(CMatrixInfo* server, const QString& name) override;
    QString GetSelectedMonitorName() const override;
    void ClearWallViews() override;
    void ClearWallDevices() override;
    void ShowWallLayout1x1() override;
    void EnableAllViews(bool on) override;
    void ShowSelectedWallLayout() override;
    void ShowWallMonitor(const QString& monitor) override;
    void FillWallSequenceCombo(CMatrixInfo* server) override;
    void FillWallLayoutCombo(CMatrixInfo* server, const QString& groupGuid) override;
    void WallSequenceCounts(int& groups, int& layouts) const override;
    void SelectWallLayout(int layout) override;
    void SetWallSend(bool on) override;
    bool IsWallTabActive() const override;
    bool MayUseWall() const override;
    bool IsSequenceEnabled() const override;
    void OnEnableSequence() override;
    void SendLogin(CMatrixInfo* server) override;
    void SendMonitorSequenceFlag(CMatrixInfo* server, int flag) override;
    void SendMonitorName(CMatrixInfo* server, const QString& guid, const QString& name) override;
    void SendMonitorSequences(CMatrixInfo* server, const WALL_MONITOR_INFO& monitor,
        const QString& layoutGuid, int option) override;
    CMatrixDeviceList* WallServers() override;
    bool SaveMatrixSettings() override;
    QTreeWidgetItem* WallLayoutItem() const override;
    void SetWallLayoutItem(QTreeWidgetItem* item) override;
    void RunWallRename(QTreeWidgetItem* item) override;

private:
    void RegisterWallCellHooks();
    // The wall tab's tiles go, their streams left as they are (the caller stopped them, or
    // shows them again).
    void DropWallTiles();
    void RegisterUserRightsStep();
    // A link lost while it was open: the operator is told once and it is tried again.
    void OnWallLinkLost(const QString& serverId);
    void RetryLostWallLinks();
    void StopRetrying(const QString& serverId);
    // The operator ended the server's link: no retry, and a later loss is told again.
    void ForgetLoss(const QString& serverId);
    void SetWallControl(int id, bool on);

    IFrameServices& m_frame;
    ControllerLinks& m_links;
    QPointer<CMatrixDeviceDlg> m_wallPane;
    QMetaObject::Connection m_treeMenu; // the tree's menu commands, gone with this controller
    int m_wallReadyTimeoutMs = 10000;
    vyra::CriticalSection m_dropLock; // guards the recording of wall cell bindings
    QString m_strWallGroupGuid; // the current wall sequence group and layout
    QString m_strWallLayoutGuid;
    bool m_wallHandshake = false; // 324's handshake runs
    QString m_handshakeServer; // whose
    // Cameras sent to that server while its handshake waits: held until the wait has settled
    // the source the server uses, then sent with it; the other commands sent meanwhile are held
    // among them in order (commandId and text).
    struct HeldWallDevices {
        int commandId = 0;
        QString text;
        QString cameraKey;
        bool channelKey = false;
        std::optional<WallProtocol::NvrRow> nvr;
        WallProtocol::SiteRow site;
        WallProtocol::Position position;
    };
    std::vector<HeldWallDevices> m_heldWallDevices;
    void SendHeldWallDevices(const QString& serverId);
    uint64_t m_monitorChoice = 0; // counts the monitors chosen; the latest owns the wall grid
    int m_monitorSwitches = 0; // monitor switches under way (one may run inside another's wait)
    // The servers whose lost link is tried again, by ID, and the timer that tries them.
    QStringList m_retryIds;
    std::unique_ptr<QTimer> m_retryTimer;
    QStringList m_retryHeld; // not tried while the operator is asked to delete them
    int m_wallRetryMs = 5000;
    bool m_lossBoxUp = false; // the lost link's box is shown
    // Servers whose loss the operator was told of: not told again until a link has brought
    // the wall's configuration (a link that connects and drops before it is the same loss), or
    // the operator disconnects or deletes the server.
    QStringList m_lossTold;
    // False once this controller is gone: a connect finishing later learns it here.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace vyra

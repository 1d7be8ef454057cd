#pragma once

// The program's one main window: the ribbon, the docking panes with their pane windows, the
// client area, and the state that the command handlers of the frame share (current tab,
// per-tab layouts, pane flags, on-screen text switches, pop-up options). Other subsystems reach
// it through MainWindow()/MainCommandTarget() and the operations below.
//
// UI thread only, unless an operation says otherwise.

#include "cameractl/TileDewarper.h"
#include "devicemgmt/VyraClientControl.h"
#include "liveview/LayoutSelection.h"
#include "liveview/LiveviewHost.h"
#include "mainframe/CommandIds.h"
#include "mainframe/ControllerLinks.h"
#include "mainframe/FrameRights.h"
#include "mainframe/FrameServices.h"
#include "mainframe/IDialog.h"
#include "mainframe/IIDialog.h"
#include "mainframe/cameracontrol/ICameraControl.h"
#include "mainframe/devicemsg/IDeviceWorkers.h"
#include "mainframe/devicetab/IDeviceTab.h"
#include "mainframe/eventpanes/IEvents.h"
#include "mainframe/hotkeys/IHotKeys.h"
#include "mainframe/instantplayback/IInstantPlayback.h"
#include "mainframe/layouts/ISequences.h"
#include "mainframe/live/ILiveCells.h"
#include "mainframe/live/ILiveGrid.h"
#include "mainframe/maps/IMaps.h"
#include "mainframe/placement/ISelection.h"
#include "mainframe/playbacktab/IPlaybackTab.h"
#include "mainframe/settingsheet/ISettingsSheet.h"
#include "mainframe/users/IUsers.h"
#include "mainframe/wall/IWall.h"
#include "platform/core/CriticalSection.h"
#include "platform/ui/Command.h"
#include "platform/ui/CommandHandlers.h"
#include "platform/ui/WindowTimers.h"
#include "videowall/WallHost.h"

#include <QMainWindow>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <vector>

class CAccount;
class CDevice;
class CDeviceDlg;
class CSiteInfo;
class CCellGrid;
class CDevice;
class CHotKeySettingControl;
class IJoystickBackend;
class CJoystickControl;
class CLayoutMenu;
class CSeqLayoutInfo;
class CSequenceTour;
class CSiteInfo;
class CViewLayoutDlg;
class CPanoramaManager;
class QDialog;
class CTasklPanelDlg;
class CTimeSearchDlg;
class CPBTimeLineDlg;
class CSwitchUserDlg;
class CUACSettingDlg;
class CInstantPlaybackPopups;
struct InstantPlaybackRequest;
class QByteArray;
class QTreeWidgetItem;
class CLivePump;
class CLiveviewView;
class QShortcut;
class QStatusBar;

class CAddMatrixDlg;
class CMatrixDeviceDlg;
class CMatrixInfo;
class CViewerInfo;
struct CViewerDisplaySettings;
struct CMatrixItemInfo;

namespace vyra {

class CBasicSettingControl;
class CMapRecordEndpoint;
class CSettingsFiles;
class IEnXMLDOMElement;
class CVyraClientDoc;
class CEMapView;
class CEmapTreeDlg;
class IEMapUiHost;
class PropertyPage;
class DockingPaneManager;
class RibbonBar;
class FrameControllers;

// Name of the stored docking arrangement.
inline constexpr const char* kDockingLayoutName = "VyraLayout_201410";

class CMainFrame : public QMainWindow,
                   public CommandTarget,
                   public WindowTimers,
                   public IDialog,
                   public ILiveviewHost,
                   public IWallHost,
                   public IFrameServices,
                   // -- live cells and grids, placement and selection, hot keys --
                   public ILiveGrid,
                   public IHotKeys,
                   // -- layouts and sequence tours, users, settings sheet --
                   public ISequences,
                   public IUsers,
                   public ISettingsSheet,
                   // -- device tab, device messages and workers, Playback tab --
                   public IDeviceTab,
                   public IDeviceWorkers,
                   public IPlaybackTab,
                   // -- events, maps, camera control, instant playback --
                   public IEvents,
                   public IMaps,
                   public ICameraControl,
                   public IInstantPlayback,
                   // -- video wall --
                   public IWall {
    Q_OBJECT
public:
    CMainFrame();
    ~CMainFrame() override;
    CMainFrame(const CMainFrame&) = delete;
    CMainFrame& operator=(const CMainFrame&) = delete;

    // The start-up's frame creation: makes the window (Create), then the document and its
    // new-document step (settings, devices connected). False when either fails.
    bool LoadFrame();
    // Makes the window: title and size, command bars, ribbon, docking panes, client area,
    // engine connection mode, pump frames, timer 2. False when the ribbon cannot be made
    // (start-up then fails). Call once, before the document loads its settings.
    bool Create();
    // The document the frame made in LoadFrame; null before.
    CVyraClientDoc* Document() const override;

    // ---- ribbon and panes
    bool CreateRibbonBar();
    void CreateDockingPanes();
    // Pane notifications (1: a pane needs its window, 3: a pane closes, 4: kit option).
    int OnDockingPaneNotify(int code, int paneId);
    vyra::RibbonBar* GetRibbonBar() const { return m_ribbon; }
    vyra::DockingPaneManager* GetPaneManager() const { return m_paneManager; }
    // The window a pane shows; the frame owns it. Later subsystems hand in their pane dialogs
    // here; a pane without one stays empty.
    void SetPaneDialog(int paneId, QWidget* dialog) override;
    QWidget* GetPaneDialog(int paneId) const override;
    // Ribbon check of the pane toggles 313 to 318: checked while the pane is open, enabled by
    // the show/hide right (314 not on the Playback tab, 315 only there).
    void UpdatePaneToggles() override;
    // Enables the display-mode commands (group 120) by the current user's rights, or
    // disables them all.
    void EnableDisplayModeGroup(bool on) override;
    // Enables every control of a ribbon group that a right governs (its row's right) by the
    // current user's rights, or disables them all; controls without a right stay as they are.
    void EnableRibbonRows(int group, bool on);
    // Writes the current user's name into the tab-row label 62521.
    void UpdateCurrentUserLabel() override;
    // The rights the ribbon was last built or refreshed with.
    const CFrameRights& Rights() const override { return m_rights; }

    // ---- frame services to the controllers (MainFrameServices.cpp); the others are
    // declared with their concern below
    QWidget* Window() override;
    CommandTarget* Target() override;
    // Where each concern finds the others; every link points at this frame for now.
    ControllerLinks& Links() { return m_links; }
    // The controllers themselves (tests and the frame's own files; concerns use Links()).
    FrameControllers& Controllers() { return *m_controllers; }
    bool IsFrameActive() const override;
    RibbonBar* Ribbon() const override { return m_ribbon; }
    void RefreshRights() override;
    bool PaneToggleState(int id, bool& enabled, bool& checked) const override;
    DockingPaneManager* Panes() const override { return m_paneManager; }
    void EnablePane(int paneId, int on) override;
    bool PaneFlag(int index) const override;
    void SetPaneFlag(int index, bool shown) override;
    bool ExecuteCommand(int id, const QVariant& arg) override;
    void PostFrameCommand(int id, const QVariant& arg) override;
    int ShowMessage(const QString& text, int type) override;
    int ShowMessageId(int stringId, int type) override;
    CVyraClientControl& ClientControl() override { return m_clientControl; }

    // ---- IDialog
    // The language change: every caption of the ribbon and the panes (ReloadCaptions).
    void ReloadString() override;

    // ---- users (MainFrameAccounts.cpp)
    // Re-dresses the frame for the current user after a switch, a logout or an account edit:
    // tabs and ribbon controls by the rights, the user label, the tiles' live-allowed flags, a
    // running tour stopped, and the steps the panes added. Nothing without a document.
    void ApplyUserRights() override;
    // Liveview in front after a switch: the selected group layout when the user may see it
    // (else the tree's root is selected), or the operator's tiles again under the new rights.
    void ShowLiveviewForUser(const CAccount& account);
    // Reloads the captions and tooltips of the ribbon and the panes from the string table and
    // re-applies the remembered visibility of panes 159, 402 and 429 (unless reapplyPanes is
    // false: the restore of the stored arrangement). False without a ribbon (the pane captions
    // are still reloaded).
    bool ReloadCaptions(bool reapplyPanes = true);
    // Command 62510: shows the switch-user dialog.
    void OnSwitchUser();
    // Command 32871: shows the account dialog.
    void ShowAccountManager() override;
    CSwitchUserDlg* SwitchUserDialog() const;
    CUACSettingDlg* AccountDialog() const;
    // A pane's own rights refresh, run at the end of ApplyUserRights.
    void AddUserRightsStep(std::function<void()> step) override;

    // ---- instant-playback pop-ups (MainFrameInstantPlayback.cpp)
    // Opens a hidden, disabled pop-up for the request's camera at the cursor; key gets its key.
    bool OpenInstantPlaybackPopup(const InstantPlaybackRequest& request, QString& key);
    void ShowInstantPlaybackPopup(const QString& key);
    void ForgetInstantPlaybackPopup(const QString& key);
    // Closes every pop-up and returns when all their close runs have ended (events run
    // meanwhile); the pop-ups are freed as their 32895 arrive.
    bool CloseAllInstantPlaybackPopups() override;
    // Null without a document.
    CInstantPlaybackPopups* InstantPlaybackPopups() override;
    // The panorama settings a live tile (or its stored copy) gives the camera with that key;
    // false when none dewarps it.
    bool PanoramaSettingsOfCamera(const QString& key, CViewerDisplaySettings& out) const;
    // What kits 2 and 3 need of a camera (MAC, address, login); false for an unknown device.
    bool DewarpCameraAccess(
        const QString& deviceId, CTileDewarper::CameraAccess& out) const override;

    // ---- commands (ribbon, panes, device workers)
    // Runs the handler registered for id (ribbon controls, posted and sent commands). False
    // when the id has none.
    bool OnCommand(int id, const QVariant& arg) override;
    // Writes playback_info.ini into the data folder and starts QXM-Playback with it unless a
    // copy runs (MainFramePlayback.cpp).
    void LaunchPlaybackProgram();
    // What a command does and, for controls the idle update keeps, its state. Each concern
    // registers its own ids once (usually in its Register...Commands function, called from
    // RegisterCommandHandlers); an id has one owner, a second registration is refused.
    bool RegisterCommand(int id, CommandHandlers::Handler handler,
        CommandHandlers::UpdateHandler update = {}) override;
    // Ids made at run time (one button per NVR or monitor).
    bool RegisterCommandRange(int first, int last, CommandHandlers::Handler handler,
        CommandHandlers::UpdateHandler update = {}) override;
    const CommandHandlers& Commands() const { return m_commands; }

    // ---- video wall (MainFrameWall*.cpp)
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
    // The selected tree item's record and server; false for none, the root or a server gone.
    bool GetSelectedWallDevice(CMatrixInfo*& server) const;
    CMatrixItemInfo* SelectedWallItem() const;
    bool IsWallDeviceSelected() const override;
    void PlaceOnWall(int cell, CDevice* camera) override;
    // The monitor chosen in combo 293: outputs not found keep their values.
    void GetCurrentMonitorInfo(
        QString& name, QString& id, QString& guid, int& mode, int& shown) const;
    // Handshake of 324: waits at most this long for READY (tests shorten it).
    void SetWallReadyTimeout(int ms) { m_wallReadyTimeoutMs = ms; }
    void OnDirectConnection();
    void OnIdentifyMonitors();
    void OnWallMode(int id);
    void OnMonitorCheck(int id);
    void OnResetMatrix() override;
    void DropAllOnNetworkLoss() override;
    void WallAddLayout() override;
    void WallDeleteSelectedLayouts() override;
    void WallRenameSelected() override;
    void WallSequenceChosen(int index) override;
    void WallLayoutChosen(int index) override;
    void WallIntervalChanged(int seconds) override;
    void OnVideoWallDisconnect();
    void DeleteSelectedWallServer();
    void SetSelectedMediaSource(bool direct);
    void ApplyLayoutToWallMonitor(const CLayoutCells& cells) override;
    void DropOnWallCell(const QString& key, int cell, int oldCell, int tab);
    void ChangeMatrixLayout(const QString& monitor);
    void ShowWallMonitorDevices(const QString& monitor);
    void AssignCameraToWallCell(CSiteInfo* camera, int cell, int action);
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
    // option 1 assign, 2 remove, 3 switch stream; camera null: the target cell's.
    void SendWallDevices(CMatrixInfo* server, int option, int stream, CSiteInfo* camera, int cell);
    // The camera of the cell named by m_strCurrentViewerID: the client's, else (when asked) the
    // wall's own entry.
    CSiteInfo* WallCameraOfTargetCell(bool lookAmongWall);
    // Whether a Video Wall control asked on may be enabled with these rights (the sequence
    // controls need the sequence right).
    static bool WallControlAllowed(int id, bool asked, const CFrameRights& rights);
    // The sequence controls of the Video Wall tab
    void OnWallComboNotify(int groupIndex, int layoutIndex, int seconds);
    void ShowWallInterval(
        CMatrixInfo* server, const QString& groupGuid, const QString& layoutGuid, int seconds);
    void OnWallEnableSequence(bool on) override;
    // Cell operations of the Video Wall tab. They act on the tile of m_strCurrentViewerID and
    // the selected wall server: SelectedTileAndWallServer finds both, or returns nullptr.
    CViewerInfo* SelectedTileAndWallServer(CMatrixInfo*& server);
    void PushLiveviewToWall(int stream) override;
    void PushCellToWall(bool send) override;
    void PushLayoutToWall(bool send) override;
    // A camera dropped onto a wall cell (the tile of m_strCurrentViewerID shows it).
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
    void EnableWallDisplayModeGroup(bool on) override { EnableDisplayModeGroup(on); }
    void EnableDevicePane(bool on) override { EnableDevicePane(on ? 1 : 0); }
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
    bool GetSequenceCheck() const override { return IsSequenceChecked(); }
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
    void SelectWallLayout(int layout) override { SelectLayout(kRibbonTabVideoWall, layout); }
    void SetWallSend(bool on) override { m_layouts.m_bNotifyWall = on; }
    bool IsWallTabActive() const override { return m_nCurrentTab == kRibbonTabVideoWall; }
    bool IsSequenceEnabled() const override { return IsSequenceChecked(); }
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

    // ---- timers
    // Arms frame timer id every ms milliseconds, but only once work is registered for it: a
    // request for a timer without work is remembered and armed when the work arrives.
    void SetTimer(int id, int ms) override;
    // Stops the timer and forgets a pending request.
    void KillTimer(int id) override;
    // The work of timer id (replacing earlier work); arms the timer when it was requested.
    void RegisterTimerWork(int id, std::function<void()> work) override;
    // Registers the work and arms the timer at once.
    void SetTimerWork(int id, int ms, std::function<void()> work);
    bool HasTimerWork(int id) const { return m_timerWork.count(id) != 0; }
    bool IsTimerSet(int id) const override { return WindowTimers::IsTimerSet(id); }

    // ---- live view host
    int CurrentTab() const override { return m_nCurrentTab; }
    int GetTabLayout(int tab) const override { return m_layouts.GetTabLayout(tab); }
    // Rebuilds the client area for a view kind (1 live view). Only the live view's grid is
    // built so far; other kinds leave the client area as it is.
    void OnChooseView(int view) override;
    // Makes a layout current for a tab (layout numbers, cells, split tree, page state).
    void SelectLayout(int tab, int layout) override { m_layouts.SelectLayout(tab, layout); }
    CLayoutSelection& LayoutSelection() { return m_layouts; }

    // ---- live view (MainFrameLive.cpp)
    int CurrentCellCount() const override { return m_layouts.m_nCellCount; }
    bool IsFullScreen() const override { return m_bFullScreen; }
    // The cells' selection; the selection's link does it.
    void SetSelectedDeviceKey(const QString& viewerId) override;
    CViewerManager* Viewers() override;
    CDeviceManager* Devices() override;
    CViewPageInfo* Pages() override;
    int SingleCellIndex() const override { return m_nSingleCellIndex; }
    void SetSingleCellIndex(int cell) override { m_nSingleCellIndex = cell; }
    bool SequenceBusy() const override { return m_bSequenceRunning; }
    // The image pump of timer 0; made with the document.
    CLivePump* LivePump() override;
    // Views of the kinds other parts own (2 picture map, 3 map page); without one the client
    // area stays as it is.
    using ViewFactory = std::function<QWidget*(QWidget* parent)>;
    void RegisterViewFactory(int kind, ViewFactory factory) override;
    // The view in the client area; null before the first OnChooseView.
    QWidget* CurrentView() const override;
    // Leaves the live view for the picture map: the pump stops, the tiles go, the map view
    // comes, the maps select the active map (or the root), the pump runs again.
    void SwitchToEmapView() override;

    // ---- device connection workers (MainFrameWorkers.cpp); each returns when its threads
    // have ended, false without a document
    // Stops the stream of every device a tile shows; with keep, the devices for which
    // keepShown answers true go on.
    bool DisableAllLiveview(
        bool keep = false, const std::function<bool(const QString& key)>& keepShown = {}) override;
    // Stops the streams of the tiles the next view will not show (m_nSingleCellIndex and the
    // layout's cell count decide).
    bool StopHiddenLiveviews() override;
    // Pauses or resumes the streams of every device (empty key), or applies the receive list of
    // the NVR of a channel key.
    void PauseResumeDevices(const QString& key, bool pause) override;
    int GetDeviceCount() const override;

    int LiveviewLayout() const override { return m_layouts.GetLiveviewLayout(); }
    // The live-view tour runs (set by the tour).
    bool m_bSequenceRunning = false;

    // ---- grid layout commands (MainFrameLive.cpp): 130..135, 160..162 (1x1..9x9), 151
    void OnLayoutGrid(int n) override;
    // Full screen (MainFrameWindow.cpp): the picture alone on the whole monitor; Esc comes back
    // to the window and the panes as they were.
    void OnFullScreen();
    void LeaveFullScreen();
    // The rectangle of a window that wants `wanted` (offset from the screen's corner) on a
    // screen whose free area is `available`: as large as wanted, its frame inside the area.
    static QRect FitToScreen(const QRect& wanted, const QRect& available);
    // Picks the grid for a number of channels (1..4: 2x2, 5..9: 3x3, 10..16: 4x4).
    void SelectLayoutForChannels(int count) override;
    // The idle state of a Display Mode button guarded by `right`.
    void UpdateDisplayModeButton(RibbonCommandUpdate& update, FrameRight right) const;

    // The cells' and the pump's selection feedback; the selection's link does it.
    void ShowDeviceInfo(CDevice* nvr) override;
    void ShowCameraInfo(CDevice* device) override;
    // Every device and sequence of the document into the account (the logged-out guest).
    void GrantAllToAccount(CAccount* account);
    void SetFindStartKey(const QString& key) override;
    int GetTreeMode() const override;
    bool IsSelectionInDeviceTree() const override;
    bool AddSequenceGroup() override;
    bool DeleteSelectedTreeGroup() override;
    void RenameSelectedGroupItem() override;
    void AddSequenceLayout() override;
    void DeleteSelectedGroupLayouts() override;
    void SelectGroupRoot(bool tourRunning) override;
    bool SelectedGroupLayout(QString& groupGuid, QString& layoutGuid) const override;
    QString SelectedDeviceKey() const override;
    void UpdateNvrItemIcons(const QString& key) override;
    void RefreshNvrItem(const QString& key) override;
    void RemoveDeviceItems(const QString& key) override;
    void OnTreeDeviceMessage(int id, const QString& key) override;
    QString GetLayoutDbPath() const;

    // ---- what the live-view cells ask of the frame
    bool IsDevicePaneVisible() const override { return m_paneVisible[0]; }
    // The camera of the tile named by m_strCurrentViewerID (or the one given) into (1) or out
    // of (2) the edited group layout's cell.
    void DropCameraOnViewer(int cell, int action, CSiteInfo* camera) override;
    // A modified device: the tiles of its channels go (also from the stored layouts), the
    // cells redraw and the live-view profile is saved.
    void OnDeviceChanged(CDevice* device);
    // The cells' own questions; the live cells' link answers them.
    const QImage* CellBackground() const override;
    bool SequenceLayoutSelected() const override;
    bool WallSequenceSelected() const override;
    void SetCurrentViewerID(const QString& viewerId) override;
    void PostCellCommand(int id) override;
    void ClearOsdButtons() override;
    void SaveLiveProfile() override;
    QString SnapshotFolder() const override;
    void SnapshotFormats(bool& bmp, bool& jpg, bool& png) const override;
    void OpenSnapshotFolder(const QString& folder) override;
    QImage DewarpSnapshot(const QString& viewerId, const QImage& picture) override;
    void DefaultOsdFlags(bool& name, bool& time, bool& record) const override;
    void UpdateOsdChecks(bool name, bool time, bool record) override;
    // ---- the frame's own messages, each with its concern (cells, sequences, device tab,
    // camera control, maps)
    // A tile dragged onto another while a group layout is edited: the layout's cells follow.
    void SwapGroupLayoutCells(
        const QString& keyA, const QString& keyB, int cellA, int cellB, int tab);
    void MoveSequenceCell(
        const QString& key, const QString& oldKey, int fromCell, int cell) override;
    // A click on a cell selects its device in the device tree.
    void SelectDeviceOfCell(const QString& key) override;
    void SelectDeviceTreeItem(const QString& key) override { SelectDeviceOfCell(key); }
    // 2023: the dewarping engine with that number leaves the engine list (when it is listed).
    void OnReleasePanorama(int engineId);
    void ReleasePanorama(CPanorama* engine) override;
    // Where the map records of other local programs arrive (null when it could not listen).
    CMapRecordEndpoint* MapRecordEndpoint() const { return m_mapRecordEndpoint; }
    // ---- device messages (MainFrameDeviceMessages.cpp); arguments are device keys
    void OnDeviceMessage(int id, const QVariant& arg);
    // (MainFrameHotKeys.cpp) A device arrival (1) or removal (-1) of a HID interface, else 0:
    // the joystick's hot-plug watcher reports with the event code, the device type and the
    // interface name.
    static int HidChangeOf(int event, int deviceType, const QString& interfaceName);
    void OnDeviceChange(int event, int deviceType, const QString& interfaceName);
    // 32814: a direct camera whose stream changed connects again.
    void ApplyCameraStreamChange(const QString& key);
    // 32814 for one of the maker's cameras: its new stream's codecs and size, asked of it.
    void RefreshStreamInfo(const QString& key);
    // The ribbon's tab change (MainFrameTabs.cpp): leaves the old mode, enters the new one.
    void OnRibbonTabChanged(int tab);
    // The sequence interval of an edit text: 5..600, anything else 5; rewritten tells whether
    // the edit must show the result.
    static int ClampSequenceInterval(const QString& text, bool* rewritten);
    // ---- user-defined layouts (MainFrameLayouts.cpp)
    // "Layout.db" of the data folder.
    static QString LayoutDatabasePath();
    // Start-up: g_CustomLayouts from the file (made when missing); the ribbon's layout
    // drop-down is attached.
    void LoadLayoutDatabase();
    // 163: the layout editor, modal; OK writes the file and refreshes the live view.
    void OnUserDefinedLayout();
    // 1224: shows the user-defined layout with that key on the Liveview or Video Wall tab.
    void OnCustomLayoutChosen(const QString& key);
    // The editor, made on first use; the frame owns it.
    CViewLayoutDlg* LayoutEditor();

    // ---- sequence groups and the tour (MainFrameSequence.cpp)
    CSequenceTour& Tour() override;
    bool IsSequenceChecked() const override;
    // A user switch ends the Liveview tour (running or waiting on another tab).
    void StopTourForUserSwitch() override;
    // Timer 0's check: steps the running tour when the current layout's dwell has passed.
    void CheckSequenceTour() override;
    void StepSequence();
    void DisplayEachLayout(const QString& bindingKey, CSeqLayoutInfo* layout) override;
    void ShowCellGrid(const CCellGrid& grid) override;
    void ShowLayoutDevices(
        const QString& layoutGuid, const std::vector<std::shared_ptr<CDevice>>& devices);
    void ShowLiveviewProfile() override;
    void ShowSelectedGroupLayout() override;
    bool IsKeyOutsideSequenceLayout(const QString& key, CSeqLayoutInfo* layout) const;
    // action 1 records the camera in the cell of the selected group layout, 2 removes the
    // cell's binding, 3 clears the layout's devices.
    void UpdateGroupLayoutCell(int cell, int action, CSiteInfo* camera) override;
    // A grid chosen while a group layout is shown becomes that layout's grid.
    void UpdateGroupLayout(const CLayoutCells& cells) override;
    void FillSequenceCombos() override;
    void FillLayoutCombo();
    void FillSequenceLayoutCombo(int groupIndex);
    void UpdateSequenceLayoutCombo() override;
    void ShowSequenceInterval(int groupIndex, int layoutIndex, int seconds);
    void OnAddSequenceGroup();
    void OnAddLayout();
    void OnDelLayout();
    void DeleteSelectedGroup();
    void RenameSelectedItem() override;
    void DeleteSelectedLayouts();

    // ---- state read by other subsystems
    int m_nCurrentTab = -1;
    int m_nSingleCellIndex = -1;
    bool m_bFullScreen = false;
    bool m_bHotKeysRegistered = false;
    // Pane shown flags: 1 device, 2 tool, 3 event, 4 time line, 5 event tools, 6 alarm
    // management, 7 map ("DockPanelSetting" stores all but the time line).
    std::array<bool, 7> m_paneVisible { true, true, true, false, false, false, true };
    bool GetAutoPopEventWnd() const override { return m_bAutoPopEventWnd; }
    void SetAutoPopEventWnd(bool on) override { m_bAutoPopEventWnd = on; }
    bool GetAutoPopDIWnd() const override { return m_bAutoPopDIWnd; }
    void SetAutoPopDIWnd(bool on) override { m_bAutoPopDIWnd = on; }
    bool GetAutoPopNVRDIWnd() const override { return m_bAutoPopNVRDIWnd; }
    void SetAutoPopNVRDIWnd(bool on) override { m_bAutoPopNVRDIWnd = on; }
    bool GetAutoRelieveAlarm() const override { return m_bAutoRelieveAlarm; }
    void SetAutoRelieveAlarm(bool on) override { m_bAutoRelieveAlarm = on; }

    // The dialog registry of the program (language changes).
    CIIDialog& DialogRegistry() override { return m_dialogRegistry; }
    // The client control: made with the frame, gone with it.
    CVyraClientControl& GetClientControl() { return m_clientControl; }
    // The named mutex every codec open and close of the process takes.
    vyra::CriticalSection& CodecMutex() { return m_codecMutex; }
    // The engine's monitor id for this process, from its connection mode query.
    int MonitorID() const { return m_nMonitorID; }

    // ---- device workers
    // Connects every device of the document's device manager, one worker thread per device,
    // and returns when all have ended (the UI keeps running sends from the workers meanwhile).
    // False without a document.
    bool ConnectAllDevices() override;

    // ---- panes and saves (MainFramePanes.cpp; the tab states, MainFrameViews.cpp)
    void EnableUserInterface(bool on) override;
    // Only exactly 1 enables (the pane and its window); any other value disables.
    void EnableDevicePane(int on);
    void EnableEmapTreePane(int on);
    void EnableEventPanel(int on);
    void EnableTaskPanel(int on);
    void EnableAdvEventPanel(int on);
    void EnableEventToolsPane(int on);
    void SaveLastProfile(bool fromStore) override;
    void SaveLastProfileOnLiveview();
    void SaveSettings() override;
    // Stores the current tiles under the layout key "Liveview".
    void RefreshLiveviewLayouts() override;
    // Every tile's device refreshed in the tree as no longer shown, then every tile deleted.
    void RefreshDeviceTreeFromList() override;
    // Every tile's device refreshed in the tree as no longer shown; the tiles stay.
    void ShowTileDevicesAsUnshown() override;
    // Every tile's device gets its device-tree state refreshed with the flag.
    void RefreshTileDeviceStates(bool flag);
    void SetTabState(int tab, int value) override;
    int GetTabState(int tab) const override;

    // ---- events engine (MainFrameEvents.cpp)
    // Builds the frame's event set-up from the device copies, replacing the one it built
    // before; the caller then reloads the dispatch thread.
    void SetupCameraEventDispatch() override;
    // ReloadConfig of the dispatch thread; a failed start is traced (thread left idle).
    bool ReloadEventDispatch() override;
    // The advanced event pane's device tree and row settings, when that pane exists.
    void RefreshAdvEventDeviceTree() override;
    void ApplyAdvEventSetting(int rowLimit, int eventTypes, bool skip) override;
    // Sounds the alarm file named by the registry value "AlarmSoundFile" (none by default:
    // silent) until now + seconds, making the master and wave output audible.
    void SoundAlarm(int seconds);

    // ---- event panes (MainFrameEventPanes.cpp); the pane toggles (MainFrameRibbon.cpp)
    // Makes the event panel (pane 402) and the advanced event pane (pane 429).
    void CreateEventPanes();
    // Commands 313 to 319: show or close a pane and remember it (319 does nothing).
    void OnTogglePane(int id);
    // Boxes 401, 647 and 648, and 643.
    void OnAutoPopCheck(int id);
    void OnAutoRelieveAlarm();
    // The people-counting window from the advanced event pane.
    void OpenPeopleCounting();
    void UpdateAdvEventIcons(const QString& key) override;
    void OnAdvEventDeviceMessage(int id, const QString& key) override;

    // ---- device tab (MainFrameDeviceTab.cpp)
    // Pane 127's page; null before Create and after the shutdown.
    CDeviceDlg* DeviceTab() const override;
    // Re-sets the tree icons of a device (an NVR: and of its channels) by connection, rights and
    // tiles; ignoreTiles when the tiles are about to go or just went.
    void UpdateDeviceTreeState(CDevice* device, bool ignoreTiles) override;
    void RebuildDeviceTree() override;
    // ---- camera control (MainFrameCameraCtl.cpp)
    // The task pane (pane 159) with the PTZ panel and the device information; made with the
    // window.
    void CreateCameraControl();
    CTasklPanelDlg* TaskPane() const override;
    void ClearTaskPaneInfo() override;
    void ShowTaskPaneNvrInfo(CDevice* device) override;
    void ShowTaskPaneCameraInfo(CSiteInfo* camera) override;
    // The dewarping engines of all live-view tiles (emptied when the frame goes) and the
    // pump's dewarping step over them.
    CPanoramaManager* PanoramaManager() const override;
    void InstallDewarpHook(CLivePump& pump) override;
    // Opens the panorama settings of the cell's tile (application-modal, no nested loop); the
    // open dialog, or null.
    void OpenPanoramaSettings(int cellIndex) override;
    QDialog* PanoramaSettingsDialog() const;

    // ---- client area
    // The widget in the client area; the live view replaces it with its grids.
    QWidget* ClientArea() const override { return centralWidget(); }

    // ---- maps (MainFrameEMap.cpp)
    // The map commands: 121 shows the geographic map; the device tab's workers send the
    // device changes the maps follow.
    void RegisterEMapCommands();
    // Puts the geographic map view (view kind 3) in the client area.
    // The geographic page as the client-area view of kind 3.
    QWidget* ShowGoogleMapView(QWidget* parent);
    // The record of the map page (or of another local program): false when it is not 788
    // bytes (not ours); a record the decoder refuses is dropped.
    bool OnCopyData(const QByteArray& record);
    // A camera dragged from the device tree while the geographic view is shown: the page's
    // next click places it (or the page moves to it when it is placed already).
    void OnDeviceTreeDrag(const QString& key) override;
    // Shows the geographic view and the camera on it.
    void ShowSiteOnGoogleMap(const QString& siteKey);
    // What the map store reports when maps go.
    void RemoveEmapCamera(const QString& siteID) override;
    void SetDeviceOnMapState(const QString& siteKey, bool placed) override;
    void DeleteEmapPicture(const QString& picturePath) override;
    void RefreshEmapTree() override;
    // ---- map tree pane and picture-map canvas (MainFrameEMapUi.cpp)
    void RegisterEMapUi();
    IEMapUiHost* EMapUiHost() override;
    // Pane 61449's page (made and filled the first time the pane is shown); null before.
    CEmapTreeDlg* EmapTreeDlg() const override;
    CEmapTreeDlg* ShowEmapTreePane();
    // The canvas in the client area (view kind 2); null while another view is shown.
    CEMapView* EMapCanvas() const override;
    void SelectActiveMapInTree(CEmapTreeDlg& tree);
    // The tree's timers run while the E-map tab is shown.
    void OnEmapTabChanged(bool entered) override;
    // Ribbon check 643 into the tree and the canvas.
    void SetAutoClearAlarm(bool on) override;
    // Timer 0 of the map canvas (3000 ms): it looks for cameras to pop up.
    void SetPopupTimers(bool on) override;
    void SelectActiveMapAfterSwitch() override;
    void UpdateMapCameraIcons(const QString& nvr) override;
    void OnMapDeviceMessage(int id, const QString& key) override;
    void LocateEmapCamera(const QString& siteID, bool secondFamily);
    void NotifyEmapCameraChange(const QString& change, const QString& mapID, const QString& key);
    void MoveEmapTreeSelection(int how);
    void ForgetEmapCameraItem(const QString& key);
    void UnmapEmapCamera(const QString& key);
    // A camera item of the tree double-clicked: its pop-up on the canvas.
    void PopupCameraView(const QString& key);
    // The device tab's double click on a placed camera: its tree item (and so its map and
    // icon), its pop-up while motion pop-ups are off; a camera only on a geographic map is
    // shown on the page.
    void LocateCameraOnMap(const QString& siteID) override;
    // The E-map tab's combos 701 (pop-up windows at once, "1".."10") and 702 (seconds a pop-up
    // stays): filled when the tab is entered, their choice sets g_emapPopupLimit and
    // g_emapPopupDuration.
    void FillPopoutLimitCombo() override;
    void FillPopoutDurationCombo() override;
    void OnPopoutWindowLimit();
    void OnPopoutWindowDuration();

    // ---- time search (MainFrameTimeSearch.cpp)
    // The Playback tab's drop-down 62503: one entry (61503…) per top-level NVR.
    void FillTimeSearchMenu() override;
    // Prepares the one time-search dialog for the NVR and shows it (message 357 on failure).
    void PopupTimeSearchDialog(int id, const QString& nvrId);
    CTimeSearchDlg* TimeSearchDialog() const override;
    // ---- Playback tab (MainFramePlayback.cpp)
    // Entering: the playback grid (view kind 4 unless first), "File" on pane 127, the tiles and
    // page reset, pane 157 shown without focus, the time line's timer 0. Leaving: the timer
    // stopped, pane 157 closed, the playback tiles gone and the time search's drivers removed.
    void EnterPlaybackTab(bool first) override;
    void LeavePlaybackTab() override;
    // Stops, disconnects and removes every playback driver ("MollNVRPB", "KestNVRPB") of the
    // device list; the number removed.
    int RemovePlaybackDrivers();
    // Pane 157's window (made on first use, then kept); null before.
    CPBTimeLineDlg* TimeLineDlg() const override;
    CPBTimeLineDlg* MakeTimeLineDlg();
    void ShowTimeLinePane();
    void CloseTimeLinePane();
    // Opens a device's web page (http or https, see CheckedWebPageUrl) in the browser; false and
    // nothing opened for anything else.
    bool OpenNvrWebPage(const QString& url) override;

    // ---- settings sheet, about box, close (MainFrameSettings.cpp)
    // A page of the Settings sheet: pages are shown by order; make builds a fresh page each
    // time the sheet opens (the sheet owns it). Title and icon are string and picture ids.
    void AddSettingsPage(
        int order, int titleId, int iconId, std::function<PropertyPage*()> make) override;
    // Ribbon 129: the modal Settings sheet; OK saves the settings files.
    void OnSettings();
    // Ribbon 57664: the modal about box.
    void ShowAbout() override;
    // The exit question and what a Yes keeps (live-view tiles, pane closes). False: No.
    bool OnClose() override;
    // The basic settings (snapshot formats and folder, saved login, language).
    CBasicSettingControl& BasicSettings() override { return *m_basicSettings; }
    // Registers the sections of setting.xml whose values the frame holds ("BasicSettings",
    // and through RegisterPaneAndEventSections the pane flags and the event lists).
    void RegisterSettingsSections(CSettingsFiles& files) override;
    void RegisterPaneAndEventSections(CSettingsFiles& files);
    // The hot-key table ("HotKeySettings", the built-in rows until the file says otherwise)
    // and the joystick's stored settings ("JoystickSettings").
    CHotKeySettingControl& HotKeys();
    CJoystickControl& Joystick();
    // ---- hot keys and joystick (MainFrameHotKeys.cpp)
    // Registers every row of the hot-key table (Result 0 or -1), or unregisters every id.
    void RegisterHotKeys(bool on);
    // A hot key pressed: runs its function; false when the frame was not in front or the id
    // is not a hot-key function.
    bool OnHotKey(int id);
    // After the settings are read: the hot keys registered, the joystick opened.
    void StartHotKeysAndJoystick() override;
    // Replaces the joystick backend (the evdev one by default) and opens the configured stick.
    void SetJoystickBackend(std::unique_ptr<IJoystickBackend> backend);
    // The joystick step of the image pump's pass for the selected camera.
    void DriveJoystick(CSiteInfo* camera) override;
    // Hot-key watch state, cleared while the Settings sheet is open.
    bool m_bFrameInFront = false;
    bool m_bHotKeysUnregistered = false;
    // Set once the shutdown has begun.
    bool IsClosing() const override { return m_bClosing; }

    // Stores the pane arrangement under its name.
    void SaveDockingLayout();
    // The part of the shutdown that undoes what the frame started, as one ordered list of
    // steps (each traced as "Shutdown: <name>"). Runs once; closing the window runs it.
    void OnDestroy();
    // Places of the steps in the shutdown order. Gaps are for steps of concerns that add
    // their own: hot keys, the time search, video-wall servers, the layout database.
    enum ShutdownOrder {
        kShutdownClosingFlag = 10,
        kShutdownTimers = 20, // every frame timer off
        kShutdownHotKeys = 25,
        kShutdownTimeSearch = 30,
        kShutdownPanes = 40, // time line, wall, event panes closed; device pane retitled
        kShutdownDockingLayout = 50, // the pane arrangement saved
        kShutdownDevices = 60, // every device disconnected
        kShutdownTiles = 70, // every tile removed
        kShutdownWallServers = 80,
        kShutdownPaneDialogs = 90, // pane windows destroyed
        kShutdownLayoutDatabase = 100,
        kShutdownSplitTree = 110,
    };
    // Adds a step; steps of the same order run in the order they were added.
    void AddShutdownStep(int order, const QString& name, std::function<void()> step) override;
    // Closing the window: the document saves its settings (when loaded), then OnDestroy.
    // Runs once; closing the window or destroying the frame runs it.
    void CloseDocumentAndFrame();

    // ---- tour parking, sequence copies, Playback button, diagnosis (MainFrameTabs.cpp,
    // MainFrameSequence.cpp, MainFrameDeviceMessages.cpp, MainFramePlayback.cpp)
    // A tour that ran when Liveview was left; it goes on when Liveview comes back.
    bool IsSequenceParked() const override { return m_bSequenceParked; }
    // Liveview entered with the tour running: the controls it locks are locked again and the
    // tour starts over from its group's first layout.
    void ResumeSequenceTour() override;
    // Locks the controls a running tour locks and starts it with the group of combo 354.
    void StartSequenceTour();
    // The document's sequence layouts take the live NVRs' connection state.
    void RefreshSequenceDeviceStates();
    // Timer 9: the Playback button follows the user's right and the playback program.
    void RefreshPlaybackButton();
    // 62520: the NVR of the key finished its diagnosis; its results go to the trace.
    void OnNvrDiagnosisDone(const QString& key);

protected:
    void OnTimer(int id) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void PointLinksAtFrame();
    // One call per concern that owns frame commands (MainFrameCommands.cpp).
    void RegisterCommandHandlers();
    void RegisterSettingsCommands();
    void RegisterHotKeyConcern();
    void OnInputNodesChanged();
    void ReopenJoystick();
    void ReleaseJoystick();
    void RegisterDeviceTabCommands();
    void CreateDeviceTab();
    void RegisterDeviceMessages();
    CDevice* DeviceOfMessage(const QVariant& arg);
    void RegisterPlaybackCommands();
    void RegisterTimeSearchCommands();
    void RegisterAccountCommands();
    void RegisterWallCommands();
    void RegisterWallCellHooks();
    void RegisterInstantPlaybackCommands();
    struct InstantPopupsDeleter {
        void operator()(CInstantPlaybackPopups* popups) const;
    };
    std::unique_ptr<CInstantPlaybackPopups, InstantPopupsDeleter> m_instantPopups;
    void AddFrameShutdownSteps();
    void RegisterPaneToggleUpdates();
    void ConnectRibbonSignals();
    // Tells the device code which tab is in front.
    void PublishCurrentTab();
    void OnRibbonCommand(int id);
    void RestoreDockingLayout();

    vyra::CriticalSection& m_codecMutex;
    std::unique_ptr<CVyraClientDoc> m_document;
    vyra::RibbonBar* m_ribbon = nullptr; // child of the frame
    vyra::DockingPaneManager* m_paneManager = nullptr;
    QStatusBar* m_statusBar = nullptr;
    std::map<int, QPointer<QWidget>> m_paneDialogs;
    struct CameraControlState;
    std::shared_ptr<CameraControlState> m_cameraControl; // MainFrameCameraCtl.cpp
    CIIDialog m_dialogRegistry;
    CVyraClientControl m_clientControl;
    CFrameRights m_rights;
    QPointer<CMatrixDeviceDlg> m_wallPane;
    int m_wallReadyTimeoutMs = 10000;
    vyra::CriticalSection m_dropLock; // guards the recording of wall cell bindings
    QString m_strWallGroupGuid; // the current wall sequence group and layout
    QString m_strWallLayoutGuid;
    void SetWallControl(int id, bool on);
    bool m_wallHandshake = false; // 324's handshake runs
    CommandHandlers m_commands;
    std::map<int, std::function<void()>> m_timerWork;
    std::map<int, int> m_timerRequests; // id -> period of timers asked for before their work
    std::map<int, int> m_tabStates;
    CLayoutSelection m_layouts;
    bool m_bAutoPopEventWnd = false;
    bool m_bAutoPopDIWnd = false;
    bool m_bAutoPopNVRDIWnd = false;
    bool m_bAutoRelieveAlarm = false;
    bool m_destroyed = false;
    bool m_dockingRestored = false;
    bool m_bClosing = false;
    bool m_closeConfirmed = false;
    std::unique_ptr<CBasicSettingControl> m_basicSettings;
    struct SettingsPageEntry {
        int order;
        int titleId;
        int iconId;
        std::function<PropertyPage*()> make;
    };
    std::vector<SettingsPageEntry> m_settingsPages;
    struct ShutdownStep {
        int order;
        QString name;
        std::function<void()> run;
    };
    std::vector<ShutdownStep> m_shutdownSteps;
    std::unique_ptr<CHotKeySettingControl> m_hotKeys;
    std::unique_ptr<CJoystickControl> m_joystick;
    struct KeysState; // MainFrameHotKeys.cpp
    std::shared_ptr<KeysState> m_keys;
    bool m_documentClosed = false;
    int m_nMonitorID = -1;

    struct Pump; // FFmpeg frames of the image pump
    std::unique_ptr<Pump> m_pump;
    QString m_pendingGoogleMapSite; // shown once the page has loaded
    class TimeSearchHost;
    std::shared_ptr<TimeSearchHost> m_timeSearchHost;
    QPointer<CTimeSearchDlg> m_timeSearch;
    QPointer<CPBTimeLineDlg> m_timeLine;

    // The events engine: store, dispatch thread, the frame's set-up (MainFrameEvents.cpp).
    void CreateEventEngine();
    void DestroyEventEngine();
    // The work of timers 6 and 7.
    void RegisterEventTimers();
    struct EventEngine;
    struct EventEngineDeleter {
        void operator()(EventEngine* engine) const;
    };
    std::unique_ptr<EventEngine, EventEngineDeleter> m_events;

    // The event panes (MainFrameEventPanes.cpp).
    void RegisterEventPaneCommands();
    struct EventPanes;
    struct EventPanesDeleter {
        void operator()(EventPanes* panes) const;
    };
    std::unique_ptr<EventPanes, EventPanesDeleter> m_eventPanes;

    // The device tab and the frame's side of its host (MainFrameDeviceTab.cpp).
    struct DeviceTabHost;
    struct DeviceTabHostDeleter {
        void operator()(DeviceTabHost* host) const;
    };
    std::unique_ptr<DeviceTabHost, DeviceTabHostDeleter> m_deviceTabHost;
    QPointer<CDeviceDlg> m_deviceTab; // the pane's window; the frame's shutdown deletes it
    // ---- layouts and sequences (MainFrameLayouts.cpp, MainFrameSequence.cpp)
    void RegisterLayoutCommands();
    void RegisterSequenceCommands();
    QPointer<CViewLayoutDlg> m_layoutEditor;
    CLayoutMenu* m_layoutMenu = nullptr;
    std::unique_ptr<CSequenceTour> m_tour;
    bool m_bSequenceParked = false; // the tour ran when Liveview was left
    // The switch-user and account dialogs with their language hooks (MainFrameAccounts.cpp).
    struct AccountDialogs;
    struct AccountDialogsDeleter {
        void operator()(AccountDialogs* dialogs) const;
    };
    std::unique_ptr<AccountDialogs, AccountDialogsDeleter> m_accountDialogs;
    std::vector<std::function<void()>> m_userRightsSteps;

    // ---- live view (MainFrameLive.cpp)
    void RegisterLiveCommands();
    CLiveviewView* MakeCell(QWidget* parent);
    QWidget* MakeLiveGrid(int tab, bool single);
    std::map<int, ViewFactory> m_viewFactories;
    // ---- the window (MainFrameWindow.cpp)
    // The first rectangle on the screen, or the stored placement of the last run.
    void PlaceWindow();
    // The left column's width and its split between the device and tool panes.
    void ApplyDefaultPaneSizes();
    // Shares the left column's height between its open panes: the device tree the most, the
    // tool pane and the map tree enough for several rows each.
    void SplitLeftColumn();
    // The status bar's line about a snapshot: the files saved, or why none was (`folder`: the
    // folder of the snapshots; without files and folder, the configured one cannot be made).
    void ShowSnapshotStatus(const QStringList& files, const QString& folder) const override;
    // The event panes' remembered flags follow what is open now (in full screen: what was
    // open before), so that the settings bring back the panes the operator had.
    void NoteEventPaneFlags();
    QRect m_savedGeometry;
    bool m_savedMaximized = false;
    // The panes full screen closed, and whether each was the one in front of its tabs.
    std::vector<std::pair<int, bool>> m_fullScreenPanes;
    QPointer<QShortcut> m_escShortcut;
    std::unique_ptr<CLivePump> m_livePump;
    CVyraClientDoc* m_pumpDocument = nullptr;
    CMapRecordEndpoint* m_mapRecordEndpoint = nullptr; // child of the frame
    ControllerLinks m_links;
    // Made last, gone first (see FrameControllers.h).
    std::unique_ptr<FrameControllers> m_controllers;
};

// The main frame while it exists (UI thread); null otherwise.
CMainFrame* GetMainFrame();

} // namespace vyra

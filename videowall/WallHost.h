#pragma once

// What the video-wall pane and its tree ask of the main window: the Video Wall tab's controls
// (the window applies the current user's rights), its views, the senders of wall documents
// and the document's server list. The frame implements every operation; tests use the
// recording host of tests/common. UI thread only.

#include <QString>

class CMatrixDeviceList;
class CMatrixInfo;
class QTreeWidgetItem;
struct WALL_MONITOR_INFO;

class IWallHost {
public:
    virtual ~IWallHost() = default;

    // ---- ribbon controls of the Video Wall tab
    virtual void EnableConnectButton(bool) = 0;
    virtual void EnableDisconnectButton(bool) = 0;
    virtual void EnableResetButton(bool) = 0;
    virtual void EnableIdentifyButton(bool) = 0;
    virtual void EnableDirectConnectionCheck(bool) = 0;
    virtual void EnableMonitorCombo(bool /*enable*/, bool /*clear*/) = 0;
    virtual void EnableModeButtons(bool) = 0;
    virtual void ShowModeGroup(bool) = 0; // 336 "Monitor Settings"
    virtual void ShowMonitorsGroup(bool) = 0; // 431 "Available Monitors"
    virtual void EnableWallDisplayModeGroup(bool) = 0;
    virtual void EnableDevicePane(bool) = 0; // 127, the device tab's pane
    // Pane 322 (this pane) and its page: off while a command on the tree waits pumping, so no
    // second command starts from the tree meanwhile.
    virtual void EnableWallDevicePane(bool) = 0;
    virtual void EnableSequenceCombo(bool) = 0;
    virtual void EnableLayoutCombo(bool) = 0;
    virtual void EnableIntervalEdit(bool) = 0;
    virtual void EnableSequenceCheck(bool) = 0;
    virtual void SetIdentifyText(const QString&) = 0;
    virtual void SetIdentifyCaption(const QString& /*monitor name*/) = 0;
    virtual void SetDirectConnectionCheck(bool) = 0;
    virtual void SetSequenceCheck(bool) = 0;
    virtual bool GetSequenceCheck() const = 0;
    virtual void ClearSequenceControls() = 0;

    // ---- monitors and views
    virtual void FillWallMonitors(CMatrixInfo*) = 0;
    virtual void RebuildMonitorsGroup(CMatrixInfo*) = 0;
    virtual void FillMonitorCombo(CMatrixInfo*) = 0;
    virtual void SelectMonitorInCombo(CMatrixInfo*, const QString&) = 0;
    virtual QString GetSelectedMonitorName() const = 0;
    virtual void ClearWallViews() = 0; // every tile of the wall tab goes
    virtual void ClearWallDevices() = 0; // the device manager's wall device list
    virtual void ShowWallLayout1x1() = 0;
    virtual void EnableAllViews(bool) = 0;
    // The sequence layout worked on (one just added while its group stays selected, too).
    virtual void ShowSelectedWallLayout() = 0;
    virtual void ShowWallMonitor(const QString& /*monitor name*/) = 0;
    virtual void FillWallSequenceCombo(CMatrixInfo*) = 0;
    virtual void FillWallLayoutCombo(CMatrixInfo*, const QString& /*group GUID*/) = 0;
    // Entries of the Sequence and Layout combos as the fills left them.
    virtual void WallSequenceCounts(int& groups, int& layouts) const = 0;
    virtual void SelectWallLayout(int /*layout*/) = 0;
    // Cleared around refreshes of the controls, so they send nothing to the server.
    virtual void SetWallSend(bool) = 0;
    virtual bool IsWallTabActive() const = 0;
    // A user is logged in and holds the video-wall right: asked again after a wait, in which
    // the user may have changed.
    virtual bool MayUseWall() const = 0;
    virtual bool IsSequenceEnabled() const = 0;
    virtual void OnEnableSequence() = 0;

    // ---- documents to the servers
    virtual void SendLogin(CMatrixInfo*) = 0;
    virtual void SendMonitorSequenceFlag(CMatrixInfo*, int /*flag*/) = 0;
    virtual void SendMonitorName(CMatrixInfo*, const QString& /*guid*/, const QString& /*name*/)
        = 0;
    virtual void SendMonitorSequences(CMatrixInfo*, const WALL_MONITOR_INFO& /*monitor*/,
        const QString& /*layout GUID*/, int /*option*/)
        = 0;

    // ---- document
    virtual CMatrixDeviceList* WallServers() = 0;
    virtual bool SaveMatrixSettings() = 0;
    // The tree item of the sequence layout being edited, null when none.
    virtual QTreeWidgetItem* WallLayoutItem() const = 0;
    virtual void SetWallLayoutItem(QTreeWidgetItem*) = 0;
    // The rename dialog for a layout item (mode 4), modal.
    virtual void RunWallRename(QTreeWidgetItem*) = 0;
};

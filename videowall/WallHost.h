#pragma once

// What the video-wall pane and its tree ask of the main window: the Video Wall tab's controls
// (the window applies the current user's rights), its views, the senders of wall documents
// and the document's server list. Every operation has a do-nothing default so a test host
// overrides only what it watches. UI thread only.

#include <QString>

class CMatrixDeviceList;
class CMatrixInfo;
class QTreeWidgetItem;
struct WALL_MONITOR_INFO;

class IWallHost {
public:
    virtual ~IWallHost() = default;

    // ---- ribbon controls of the Video Wall tab
    virtual void EnableConnectButton(bool) { }
    virtual void EnableDisconnectButton(bool) { }
    virtual void EnableResetButton(bool) { }
    virtual void EnableIdentifyButton(bool) { }
    virtual void EnableDirectConnectionCheck(bool) { }
    virtual void EnableMonitorCombo(bool /*enable*/, bool /*clear*/) { }
    virtual void EnableModeButtons(bool) { }
    virtual void ShowModeGroup(bool) { } // 336 "Monitor Settings"
    virtual void ShowMonitorsGroup(bool) { } // 431 "Available Monitors"
    virtual void EnableWallDisplayModeGroup(bool) { }
    virtual void EnableDevicePane(bool) { } // 127, the device tab's pane
    // Pane 322 (this pane) and its page: off while a command on the tree waits pumping, so no
    // second command starts from the tree meanwhile.
    virtual void EnableWallDevicePane(bool) { }
    virtual void EnableSequenceCombo(bool) { }
    virtual void EnableLayoutCombo(bool) { }
    virtual void EnableIntervalEdit(bool) { }
    virtual void EnableSequenceCheck(bool) { }
    virtual void SetIdentifyText(const QString&) { }
    virtual void SetIdentifyCaption(const QString& /*monitor name*/) { }
    virtual void SetDirectConnectionCheck(bool) { }
    virtual void SetSequenceCheck(bool) { }
    virtual bool GetSequenceCheck() const { return false; }
    virtual void ClearSequenceControls() { }

    // ---- monitors and views
    virtual void FillWallMonitors(CMatrixInfo*) { }
    virtual void RebuildMonitorsGroup(CMatrixInfo*) { }
    virtual void FillMonitorCombo(CMatrixInfo*) { }
    virtual void SelectMonitorInCombo(CMatrixInfo*, const QString&) { }
    virtual QString GetSelectedMonitorName() const { return {}; }
    virtual void ClearWallViews() { } // every tile of the wall tab goes
    virtual void ClearWallDevices() { } // the device manager's wall device list
    virtual void ShowWallLayout1x1() { }
    virtual void EnableAllViews(bool) { }
    virtual void ShowSelectedWallLayout() { }
    virtual void ShowWallMonitor(const QString& /*monitor name*/) { }
    virtual void FillWallSequenceCombo(CMatrixInfo*) { }
    virtual void FillWallLayoutCombo(CMatrixInfo*, const QString& /*group GUID*/) { }
    // Entries of the Sequence and Layout combos as the fills left them.
    virtual void WallSequenceCounts(int& groups, int& layouts) const { groups = layouts = 0; }
    virtual void SelectWallLayout(int /*layout*/) { }
    // Cleared around refreshes of the controls, so they send nothing to the server.
    virtual void SetWallSend(bool) { }
    virtual bool IsWallTabActive() const { return false; }
    virtual bool IsSequenceEnabled() const { return false; }
    virtual void OnEnableSequence() { }

    // ---- documents to the servers
    virtual void SendLogin(CMatrixInfo*) { }
    virtual void SendMonitorSequenceFlag(CMatrixInfo*, int /*flag*/) { }
    virtual void SendMonitorName(CMatrixInfo*, const QString& /*guid*/, const QString& /*name*/) { }
    virtual void SendMonitorSequences(CMatrixInfo*, const WALL_MONITOR_INFO& /*monitor*/,
        const QString& /*layout GUID*/, int /*option*/)
    {
    }

    // ---- document
    virtual CMatrixDeviceList* WallServers() { return nullptr; }
    virtual bool SaveMatrixSettings() { return false; }
    // The tree item of the sequence layout being edited, null when none.
    virtual QTreeWidgetItem* WallLayoutItem() const { return nullptr; }
    virtual void SetWallLayoutItem(QTreeWidgetItem*) { }
    // The rename dialog for a layout item (mode 4), modal.
    virtual void RunWallRename(QTreeWidgetItem*) { }
};

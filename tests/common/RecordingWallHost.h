/*
 * Plays the window and the network side for the video-wall code: changes to buttons, combos and
 * sequence controls, and messages to servers, end as log entries, and nothing is shown or sent.
 * Plain questions are answered from the public fields without an entry; SaveMatrixSettings is both
 * logged and answered. Three commands feed back into later answers: those that set the sequence
 * check, flip the sequence switch and store the current layout item.
 */
#pragma once
// The video wall's host of the tests: it owns a server list, answers from its fields and
// records every call (a server by its name, a tree item by its text).

#include "tests/common/CallLog.h"
#include "videowall/MatrixDeviceList.h"
#include "videowall/MatrixInfo.h"
#include "videowall/WallHost.h"

#include <QTreeWidgetItem>

namespace vyra::test {

class RecordingWallHost : public IWallHost, public CallLog {
public:
    // Handed out by address through WallServers(), so changes made by the code under test land
    // here and the test can read them back.
    CMatrixDeviceList servers;
    // Not owned. WallLayoutItem() returns it as it is, so it has to be replaced or set to null
    // before the tree deletes the item.
    QTreeWidgetItem* layoutItem = nullptr;
    // Independent of sequenceCheck: OnEnableSequence flips this one, SetSequenceCheck sets the
    // other, and neither follows the other.
    bool sequenceOn = false;
    bool sequenceCheck = false;
    bool wallTabActive = false;
    bool mayUseWall = true;
    // Set it to false to take the caller through a failed save; the attempt is logged either way.
    bool saveSucceeds = true;
    QString selectedMonitor;
    int sequenceGroups = 0, sequenceLayouts = 0;

    void EnableConnectButton(bool on) override { Record("EnableConnectButton", on); }
    void EnableDisconnectButton(bool on) override { Record("EnableDisconnectButton", on); }
    void EnableResetButton(bool on) override { Record("EnableResetButton", on); }
    void EnableIdentifyButton(bool on) override { Record("EnableIdentifyButton", on); }
    void EnableDirectConnectionCheck(bool on) override
    {
        Record("EnableDirectConnectionCheck", on);
    }
    void EnableMonitorCombo(bool enable, bool clear) override
    {
        Record("EnableMonitorCombo", enable, clear);
    }
    void EnableModeButtons(bool on) override { Record("EnableModeButtons", on); }
    void ShowModeGroup(bool on) override { Record("ShowModeGroup", on); }
    void ShowMonitorsGroup(bool on) override { Record("ShowMonitorsGroup", on); }
    void EnableWallDisplayModeGroup(bool on) override { Record("EnableWallDisplayModeGroup", on); }
    void EnableDevicePane(bool on) override { Record("EnableDevicePane", on); }
    void EnableWallDevicePane(bool on) override { Record("EnableWallDevicePane", on); }
    void EnableSequenceCombo(bool on) override { Record("EnableSequenceCombo", on); }
    void EnableLayoutCombo(bool on) override { Record("EnableLayoutCombo", on); }
    void EnableIntervalEdit(bool on) override { Record("EnableIntervalEdit", on); }
    void EnableSequenceCheck(bool on) override { Record("EnableSequenceCheck", on); }
    void SetIdentifyText(const QString& text) override { Record("SetIdentifyText", text); }
    void SetIdentifyCaption(const QString& text) override { Record("SetIdentifyCaption", text); }
    void SetDirectConnectionCheck(bool on) override { Record("SetDirectConnectionCheck", on); }
    void SetSequenceCheck(bool on) override
    {
        // Kept so that GetSequenceCheck answers with the value set last, as a real check box
        // would.
        sequenceCheck = on;
        Record("SetSequenceCheck", on);
    }
    bool GetSequenceCheck() const override { return sequenceCheck; }
    void ClearSequenceControls() override { Record("ClearSequenceControls"); }
    void FillWallMonitors(CMatrixInfo* server) override
    {
        // The name is taken at the time of the call, so renaming the server later does not alter
        // what was passed to the log.
        Record("FillWallMonitors", ServerName(server));
    }
    void RebuildMonitorsGroup(CMatrixInfo* server) override
    {
        Record("RebuildMonitorsGroup", ServerName(server));
    }
    void FillMonitorCombo(CMatrixInfo* server) override
    {
        Record("FillMonitorCombo", ServerName(server));
    }
    void SelectMonitorInCombo(CMatrixInfo* server, const QString& name) override
    {
        Record("SelectMonitorInCombo", ServerName(server), name);
    }
    QString GetSelectedMonitorName() const override { return selectedMonitor; }
    void ClearWallViews() override { Record("ClearWallViews"); }
    void ClearWallDevices() override { Record("ClearWallDevices"); }
    void ShowWallLayout1x1() override { Record("ShowWallLayout1x1"); }
    void EnableAllViews(bool on) override { Record("EnableAllViews", on); }
    void ShowSelectedWallLayout() override { Record("ShowSelectedWallLayout"); }
    void ShowWallMonitor(const QString& text) override { Record("ShowWallMonitor", text); }
    void FillWallSequenceCombo(CMatrixInfo* server) override
    {
        Record("FillWallSequenceCombo", ServerName(server));
    }
    void FillWallLayoutCombo(CMatrixInfo* server, const QString& groupGuid) override
    {
        Record("FillWallLayoutCombo", ServerName(server), groupGuid);
    }
    void WallSequenceCounts(int& groups, int& layouts) const override
    {
        // Both outputs are written on every call, so values the caller had in them do not survive;
        // with the initial fields both become 0.
        groups = sequenceGroups;
        layouts = sequenceLayouts;
    }
    void SelectWallLayout(int layout) override { Record("SelectWallLayout", layout); }
    void SetWallSend(bool on) override { Record("SetWallSend", on); }
    bool IsWallTabActive() const override { return wallTabActive; }
    bool MayUseWall() const override { return mayUseWall; }
    bool IsSequenceEnabled() const override { return sequenceOn; }
    void OnEnableSequence() override
    {
        // A toggle, not a switch to on: from the initial false, the first call gives true and the
        // second false again.
        sequenceOn = !sequenceOn;
        Record("OnEnableSequence");
    }
    void SendLogin(CMatrixInfo* server) override { Record("SendLogin", ServerName(server)); }
    void SendMonitorSequenceFlag(CMatrixInfo* server, int flag) override
    {
        Record("SendMonitorSequenceFlag", ServerName(server), flag);
    }
    void SendMonitorName(CMatrixInfo* server, const QString& guid, const QString& name) override
    {
        Record("SendMonitorName", ServerName(server), guid, name);
    }
    void SendMonitorSequences(CMatrixInfo* server, const WALL_MONITOR_INFO&,
        const QString& layoutGuid, int option) override
    {
        // The monitor info is not logged, so a test can check only the server, the layout guid and
        // the option.
        Record("SendMonitorSequences", ServerName(server), layoutGuid, option);
    }
    CMatrixDeviceList* WallServers() override { return &servers; }
    bool SaveMatrixSettings() override
    {
        Record("SaveMatrixSettings");
        return saveSucceeds;
    }
    QTreeWidgetItem* WallLayoutItem() const override { return layoutItem; }
    void SetWallLayoutItem(QTreeWidgetItem* item) override
    {
        // Null is accepted: it clears the current item and is logged as the text null.
        layoutItem = item;
        Record("SetWallLayoutItem", ItemText(item));
    }
    // Nothing is renamed here, so the item keeps its text and the entry shows the name it had at
    // the call.
    void RunWallRename(QTreeWidgetItem* item) override { Record("RunWallRename", ItemText(item)); }

private:
    static QString ServerName(const CMatrixInfo* server)
    {
        // A call without a server can thus still be logged and checked. A server whose name is the
        // word null would look the same.
        return server ? server->GetName() : QStringLiteral("null");
    }
    static QString ItemText(const QTreeWidgetItem* item)
    {
        // Only column 0 is read; items that differ just in other columns give the same entry.
        return item ? item->text(0) : QStringLiteral("null");
    }
};

} // namespace vyra::test

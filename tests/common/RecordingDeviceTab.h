/*
 * Stands between the code under test and an optional real device tab. Calls that report a change
 * to a device or NVR item are written to the call log and then forwarded. The other commands and
 * questions are forwarded without a log line, so a test cannot look for them here. The selected
 * group layout is the one answer a test can replace through a field. Without a real tab, commands
 * stop here and questions get a fixed default.
 */
#pragma once
// The device tab of the tests: answers the selected group layout from its fields once they
// are set, records what the device messages tell the tree, and passes every call on to the
// device tab it stands in front of (none: empty answers).

#include "mainframe/devicetab/IDeviceTab.h"
#include "tests/common/CallLog.h"

#include <optional>
#include <utility>

namespace vyra::test {

class RecordingDeviceTab : public IDeviceTab, public CallLog {
public:
    explicit RecordingDeviceTab(IDeviceTab* real = nullptr)
        : m_real(real)
    {
    }

    // (group GUID, layout GUID) of the selected group layout; unset: the real tab's answer.
    std::optional<std::pair<QString, QString>> groupLayout;

    bool SelectedGroupLayout(QString& groupGuid, QString& layoutGuid) const override
    {
        // An unset field and no real tab give false, and both out strings keep whatever the caller
        // had in them. Once the field is set, the real tab is not asked at all, even if the stored
        // GUIDs are empty strings.
        if (!groupLayout)
            return m_real && m_real->SelectedGroupLayout(groupGuid, layoutGuid);
        groupGuid = groupLayout->first;
        layoutGuid = groupLayout->second;
        return true;
    }

    CDeviceDlg* DeviceTab() const override { return m_real ? m_real->DeviceTab() : nullptr; }
    bool IsSelectionInDeviceTree() const override
    {
        // With no real tab the answer is true, unlike the other yes/no questions here, which fall
        // back to false.
        return !m_real || m_real->IsSelectionInDeviceTree();
    }
    void UpdateDeviceTreeState(CDevice* device, bool ignoreTiles) override
    {
        // The line is recorded before the call goes on, so it precedes anything the real tab does
        // in response and is there even when no real tab exists.
        Record("UpdateDeviceTreeState", device, ignoreTiles);
        if (m_real)
            m_real->UpdateDeviceTreeState(device, ignoreTiles);
    }
    void RebuildDeviceTree() override
    {
        if (m_real)
            m_real->RebuildDeviceTree();
    }
    void SelectDeviceOfCell(const QString& key) override
    {
        if (m_real)
            m_real->SelectDeviceOfCell(key);
    }
    int GetTreeMode() const override { return m_real ? m_real->GetTreeMode() : 0; }
    void FollowTab(int tab) override
    {
        if (m_real)
            m_real->FollowTab(tab);
    }
    void SetFindStartKey(const QString& key) override
    {
        if (m_real)
            m_real->SetFindStartKey(key);
    }
    bool AddSequenceGroup() override { return m_real && m_real->AddSequenceGroup(); }
    bool DeleteSelectedTreeGroup() override { return m_real && m_real->DeleteSelectedTreeGroup(); }
    void RenameSelectedGroupItem() override
    {
        if (m_real)
            m_real->RenameSelectedGroupItem();
    }
    void AddSequenceLayout() override
    {
        if (m_real)
            m_real->AddSequenceLayout();
    }
    void DeleteSelectedGroupLayouts() override
    {
        if (m_real)
            m_real->DeleteSelectedGroupLayouts();
    }
    void SelectGroupRoot(bool tourRunning) override
    {
        if (m_real)
            m_real->SelectGroupRoot(tourRunning);
    }
    QString SelectedDeviceKey() const override
    {
        return m_real ? m_real->SelectedDeviceKey() : QString();
    }

    void UpdateNvrItemIcons(const QString& key) override
    {
        Record("UpdateNvrItemIcons", key);
        if (m_real)
            m_real->UpdateNvrItemIcons(key);
    }
    void RefreshNvrItem(const QString& key) override
    {
        Record("RefreshNvrItem", key);
        if (m_real)
            m_real->RefreshNvrItem(key);
    }
    void RemoveDeviceItems(const QString& key) override
    {
        Record("RemoveDeviceItems", key);
        if (m_real)
            m_real->RemoveDeviceItems(key);
    }
    void OnTreeDeviceMessage(int id, const QString& key) override
    {
        Record("OnTreeDeviceMessage", id, key);
        if (m_real)
            m_real->OnTreeDeviceMessage(id, key);
    }

private:
    // Not owned: nothing here deletes it, so a real tab must outlive this object.
    IDeviceTab* m_real;
};

} // namespace vyra::test

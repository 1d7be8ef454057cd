#pragma once

// The device tab (pane 127): its page and the language hooks of its dialogs, the ribbon's
// device commands and the LAN search, the tree mode of each ribbon page, and the device-tree
// icons that many places refresh. It is the page's host: what the page asks of the rest of the
// program goes through the window's services and the other concerns' links.
//
// UI thread only.

#include "devicemgmt/DeviceTabHost.h"
#include "mainframe/devicetab/IDeviceTab.h"

#include <QPointer>

#include <memory>

namespace vyra {

class ControllerLinks;
class IFrameServices;
struct DeviceTabTexts;

class DeviceTabController final : public IDeviceTab, public IDeviceTabHost {
public:
    DeviceTabController(IFrameServices& frame, ControllerLinks& links);
    ~DeviceTabController() override;
    DeviceTabController(const DeviceTabController&) = delete;
    DeviceTabController& operator=(const DeviceTabController&) = delete;

    // 61502, 309, 117, 32862 and the LAN search's 311 (with its settings page).
    void RegisterCommands();
    // Pane 127's page; after the ribbon and the panes exist.
    void CreateWindows();

    // ---- IDeviceTab
    // Pane 127's page; null before CreateWindows and after the shutdown.
    CDeviceDlg* DeviceTab() const override;
    bool IsSelectionInDeviceTree() const override;
    // Re-sets the tree icons of a device (an NVR: and of its channels) by connection, rights and
    // tiles; ignoreTiles when the tiles are about to go or just went.
    void UpdateDeviceTreeState(CDevice* device, bool ignoreTiles) override;
    void RebuildDeviceTree() override;
    void SelectDeviceOfCell(const QString& key) override;
    int GetTreeMode() const override;
    void FollowTab(int tab) override;
    void SetFindStartKey(const QString& key) override;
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

    // ---- IDeviceTabHost
    CDeviceManager* Devices() override;
    CViewerManager* Viewers() override;
    int CurrentTab() const override;
    QWidget* FrameWindow() override;
    bool IsClosing() const override;
    bool IsSiteOnEMap(const QString& key) override;
    bool HasActiveMap() override;
    void RemoveMapSitesOfDevice(const QString& id) override;
    void ReconnectMapCameras() override;
    void LocateCameraOnMap(const QString& key) override;
    void OnDeviceTreeDrag(const QString& key) override;
    void SaveSettings() override;
    void SaveLastProfile(bool fromStore) override;
    // The live profile saved while Liveview shows the operator's tiles (no group layout).
    void SaveLastProfileOnLiveview() override;
    void SetupCameraEventDispatch() override;
    void ReloadEventDispatch() override;
    void RefreshAdvEventDeviceTree() override;
    void EnableUserInterface(bool on) override;
    void StopCameraEventTimer() override;
    void StartCameraEventTimer() override;
    void SetViewerFlagForDevice(const QString& key, bool on) override;
    // A modified device: the tiles of its channels go (also from the stored layouts), the
    // cells repaint and the live profile is saved.
    void OnDeviceChanged(CDevice* device) override;
    void RedrawLiveViews() override;
    void ShowDeviceInLiveview(CDevice* device, bool restore) override;
    int PlacementCell() override;
    void SetLastShownKey(const QString& key) override;
    bool TakeCellJustAssigned() override;
    bool IsWallDeviceSelected() override;
    void ShowNoDeviceInfo() override;
    void ShowDeviceInfo(CDevice* nvr) override;
    void ShowCameraInfo(CDevice* device) override;
    void EnableModifyNVRButton(bool on) override;
    void ShowAccountManager() override;
    void ShowAbout() override;
    void OpenWebPage(const QString& url) override;
    vyra::CVyraClientControl* ClientControl() override;
    CSeqManager* Sequences() override;
    void UpdateSequenceLayoutCombo() override;
    void SetSelectedGroupLayout(QTreeWidgetItem* item) override;
    void RefreshLiveviewLayouts() override;
    void ShowLiveviewProfile() override;
    void EnableDisplayModeGroup(bool on) override;
    void EnableAllViews(bool on) override;
    void FillSequenceCombos() override;
    void DisableAllLiveview() override;

private:
    void CreateDeviceTab();
    void RegisterDeviceTabCommands();
    // DeviceTabLanSearch.cpp
    void RegisterLanSearch();

    IFrameServices& m_frame;
    ControllerLinks& m_links;
    QPointer<CDeviceDlg> m_deviceTab; // the pane's window; the frame's shutdown deletes it
    std::unique_ptr<DeviceTabTexts> m_texts;
};

} // namespace vyra

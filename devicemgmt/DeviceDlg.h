#pragma once

// The device tab: the content of the main window's device pane. It holds the device tree,
// keeps it in step with the document's devices and the ribbon page in front (tree mode), and
// owns the dialogs that act on devices (add, modify, find). The device operations (reconnect,
// modify, delete) run one worker thread per device under the busy box; the workers report to
// the main window with the device key (32897 reconnected, 32898 deleted, 32899 modified),
// which posts the same command on to this page.
//
// UI thread only. The frame reaches it through IDeviceTabHost's counterpart operations below.

#include "devicemgmt/DeviceKeySet.h"
#include "devicemgmt/DeviceListStamp.h"
#include "devicemgmt/DeviceTreeBuilder.h"
#include "platform/core/CriticalSection.h"
#include "platform/ui/Command.h"
#include "platform/ui/WindowTimers.h"

#include <QHash>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <vector>

class CAccount;
class CAddNVRDlg;
class CDevice;
class CDevicePanel;
class CDeviceTreeItem;
class CFindControl;
class CModifyNVRDlg;
class CProgressBarDlg;
class CSearchDevicesDlg;
class IDeviceTabHost;
class QTreeWidgetItem;
namespace vyra {
class CAlarmBlinkItem;
class WallClock;
}

// The values the modify dialog hands over (by the device key: the device may go meanwhile).
struct MODIFY_DEVICE_PARAM {
    QString key;
    QString name;
    QString address;
    QString port;
    QString username;
    QString password;
};

class CDeviceDlg : public QWidget, public vyra::CommandTarget, public vyra::WindowTimers {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 320;
    // Commands the workers report with (argument: the device key).
    static constexpr int kDeviceReconnected = 32897;
    static constexpr int kDeviceDeleted = 32898;
    static constexpr int kDeviceModified = 32899;

    CDeviceDlg(IDeviceTabHost* host, QWidget* parent);
    ~CDeviceDlg() override;

    IDeviceTabHost* Host() const { return m_host; }
    CDevicePanel* Tree() const { return m_tree; }
    CAddNVRDlg* AddDialog() const { return m_addDlg; }
    CModifyNVRDlg* ModifyDialog() const { return m_modifyDlg; }
    CFindControl* FindBox() const { return m_findBox; }
    CProgressBarDlg* BusyBox() const { return m_busyBox; }

    // ---- tree (DeviceDlg.cpp)
    void SetTreeMode(int mode) { m_nTreeMode = mode; }
    int GetTreeMode() const { return m_nTreeMode; }
    // The next rebuild counts only the document's main list.
    void SetMainListOnly(bool on) { m_bMainListOnly = on; }
    void BuildDeviceTree();
    // After a change of user: the tree's colours by the new rights (the whole tree again when
    // it no longer matches the device lists), and the ribbon's device buttons from the
    // selection (the root when nothing is selected).
    void RefreshForUser();
    void UpdateNVRItemIcons(const QString& nvrId);
    // The icons of a device (an NVR: and of its channels) by connection, rights and tiles.
    void UpdateDeviceTreeState(CDevice* device, bool ignoreTiles);
    void SetCameraItemOnMap(const QString& key, bool mark);
    QTreeWidgetItem* FindDeviceItem(const QString& key) const;
    void SelectDeviceItem(const QString& key);
    bool FindDeviceByKey(const QString& key, CDevice*& out) const;
    bool RefreshNVRItem(CDevice* nvr);
    void RefreshDeviceChannels(const QString& id);
    bool RemoveDeviceItems(CDevice* device);
    bool IsSelectionInDeviceTree() const;
    QTreeWidgetItem* FindGroupRootItem() const;
    // The group item of that ID, or its layout item of layoutId when that is given; null when
    // the tree has none.
    QTreeWidgetItem* FindGroupTreeItem(const QString& groupId, const QString& layoutId) const;
    void ApplyUserRights();
    void ReloadString();
    // The device item list: the device root, devices, child NVRs and channels.
    const QList<QTreeWidgetItem*>& DeviceItems() const { return m_deviceItems; }
    const QList<QTreeWidgetItem*>& GroupItems() const { return m_groupItems; }
    // The device an item's key names; null when none.
    CDevice* DeviceOf(QTreeWidgetItem* item) const;
    CDevice* FindDevice(const QString& key) const;
    static void CurrentAccount(CAccount& out);

    // ---- rights, asked when an operation is used (DeviceDlgOperations.cpp): a logged-in user
    // with the operation's right; for a device, one the account may use.
    static bool MayAdd();
    static bool MaySearch();
    static bool MayFind();
    static bool MayUseDevice(const QString& deviceKey);
    static bool MayReconnect(const QString& deviceKey);

    // ---- device operations (DeviceDlgOperations.cpp)
    bool ShowAddNVRDialog();
    bool ShowAddCameraDialog();
    bool ShowModifyDialog();
    bool ShowFindDialog();
    bool ShowAboutDialog();
    // The LAN search dialog (made on first use).
    bool ShowSearchDevicesDialog();
    CSearchDevicesDlg* SearchDialog() const { return m_searchDlg; }
    // A device of that address was added (released false) or deleted (released true): the
    // search dialog's rows follow.
    void SyncSearchList(const QString& address, CDevice* device, bool released);
    // 0, or -1 when the device is unknown.
    int AddDeviceItem(const QString& id);
    bool ReconnectSelectedDevice();
    // The Reconnect of the device of that key (the selected item's, for the tree's menu):
    // disconnected and connected again on a worker while the busy box is up. Refused while
    // another operation runs.
    bool ReconnectDevice(const QString& key);
    void ModifyDevice(const MODIFY_DEVICE_PARAM& param);
    // The modify dialog was cancelled: the device's reconnect runs again.
    void CancelModify(const QString& key);
    // Every route (the ribbon, the tree's menu, the Delete key) ends here: what the ribbon and
    // the menu would not offer is refused, silently, as a greyed command does nothing.
    bool DeleteSelectedDevice();
    bool DeleteSelectedDevices();
    // 32897, 32898, 32899 with the device key (DeviceDlgCommands.cpp).
    bool OnCommand(int id, const QVariant& arg) override;
    // True while a device operation runs (a second one is refused).
    bool IsBusy() const { return m_bBusy; }
    // The worker's wait for the background reconnect to go idle ends after this long.
    static int ReconnectIdleTimeoutMs();
    static void SetReconnectIdleTimeoutMs(int ms);

    // ---- group management (DeviceDlgGroups.cpp)
    bool AddSequenceGroup();
    bool AddSequenceLayout();
    bool DeleteSelectedGroup();
    bool DeleteSelectedGroupLayouts();
    bool RenameSelectedGroupItem();
    // The layout item whose layout the live view shows for editing; null when none.
    QTreeWidgetItem* SelectedLayoutItem() const { return m_selectedLayoutItem; }
    // The group and layout GUIDs of that item.
    bool SelectedGroupLayout(QString& groupGuid, QString& layoutGuid) const;

    // ---- tree gestures (from CDevicePanel)
    void OnTreeSelectionChanged(QTreeWidgetItem* item, bool byMouse);
    void OnTreeDoubleClick();
    // The commands of the tree's menus (DeviceDlgCommands.cpp).
    void OnPanelCommand(int id);
    // The find box's starting point (selection changes).
    void SetFindStartKey(const QString& key);
    void SetFindStartItem(QTreeWidgetItem* item);

    // ---- alarm blinking (DeviceDlgBlink.cpp)
    // Timer 1 takes the alarmed sites of the trees' list and starts their blinking, timer 2
    // steps it; both every kBlinkTimerMs, from the page's creation on.
    static constexpr int kBlinkTimerMs = 500;
    void OnTimer(int id) override;
    // On the e-map page: the channel's event mark is cleared and its item blinks for ten
    // seconds (elsewhere the alarm is dropped).
    void OnCameraAlarm(const QString& key);
    void AddBlinkItem(QTreeWidgetItem* item, const QString& key);
    // One blink step: the alarm frame on even seconds, the item's own icon on odd ones, the
    // own icon for good once the ten seconds are over.
    void StepBlink();
    size_t BlinkCount() const;
    // The clock whose seconds the blinking follows (null: the system's).
    void SetWallClock(vyra::WallClock* clock);

signals:
    // After every rebuild (tests, screenshots).
    void TreeRebuilt();

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void LoadTexts();
    // Deleting needs the current account's "Delete device" right, every device of the keys
    // allowed to it, and the Liveview page's tree (the other pages' menus offer no Delete; the
    // Playback page's devices are the time search's own).
    bool MayDelete(const QStringList& deviceKeys) const;
    bool MayModify(const QString& deviceKey) const;
    // colourBy: the account whose rights colour the new device items (null: not coloured).
    QTreeWidgetItem* AddNode(
        const DeviceTreeNode& node, QTreeWidgetItem* parent, const CAccount* colourBy = nullptr);
    CDeviceTreeItem* MakeBranch(const DeviceTreeNode& node, const CAccount* colourBy);
    // What the tree builder needs of the page's host for the current mode.
    CDeviceTreeBuilder::Inputs MakeTreeInputs(bool mainListOnly) const;
    // ---- rights colouring (DeviceDlgRights.cpp)
    void ColourDeviceItems(const CAccount& account);
    void ColourGroupItems(const CAccount& account);
    // Whether a rebuild now would give the tree as it stands (the same lists, mode and groups).
    bool TreeMatchesLists(bool mainListOnly) const;
    bool GroupItemsMatch() const;
    // Appends to the device item list and its key index.
    void ListDeviceItem(QTreeWidgetItem* item);
    void AddNVRChildren(CDevice* device, QTreeWidgetItem* parent);
    void AddGroupItems();
    // The document's sequence groups, each followed by its layouts, in the tree's order; stops
    // (false) when visit returns false.
    using GroupLayoutVisitor
        = std::function<bool(const QString& guid, const QString& name, int kind)>;
    bool ForEachGroupLayout(const GroupLayoutVisitor& visit) const;
    void SetSelectedLayoutItem(QTreeWidgetItem* item);
    void OnGroupItemSelected(QTreeWidgetItem* item);
    void ForgetItem(QTreeWidgetItem* item);
    // After an NVR's items were made anew: the device-part items of `keys` selected again.
    void ReselectAfterRebuild(const QStringList& keys, bool rootSelected);
    void ForgetDeviceItems(const QString& id, bool includeNvr);
    // Disconnects the devices in parallel, one thread each, and waits for all (pumping).
    static void BatchDisconnect(const std::map<QString, std::shared_ptr<CDevice>>& devices);
    void DeleteItemWithChildren(QTreeWidgetItem* item);
    // After devices were deleted: the device root is selected and the task pane cleared.
    void ShowRootAfterDelete();
    void ShowConnectionLimitMessage();
    bool BeginOperation();
    void EndOperation();
    void StartBlinkTimers();
    // Drops the blink entries of an item that goes (null: of every item).
    void ForgetBlinks(QTreeWidgetItem* item);

    IDeviceTabHost* m_host;
    CDevicePanel* m_tree = nullptr;
    CAddNVRDlg* m_addDlg = nullptr;
    CModifyNVRDlg* m_modifyDlg = nullptr;
    CFindControl* m_findBox = nullptr;
    CProgressBarDlg* m_busyBox = nullptr;
    CSearchDevicesDlg* m_searchDlg = nullptr;
    int m_nTreeMode = 0;
    bool m_bMainListOnly = false;
    // The lists, mode and page of the last rebuild; any other change of the tree's items
    // drops it (the next change of user rebuilds).
    CDeviceListStamp m_treeStamp;
    bool m_treeStampValid = false;
    int m_stampMode = 0;
    bool m_stampGroups = false;
    bool m_bBuilding = false;
    bool m_bFirstShow = false;
    bool m_bBusy = false;
    QList<QTreeWidgetItem*> m_groupItems;
    QTreeWidgetItem* m_selectedLayoutItem = nullptr;
    // Set until a group item is selected; then the operator's live view is stored first and
    // restored when the device root is selected again.
    bool m_bLiveviewReturn = true;
    QList<QTreeWidgetItem*> m_deviceItems;
    // Which keys of m_deviceItems the device key set held at the last colouring.
    CDeviceKeyMemo m_keyMemo;
    // The first item of m_deviceItems per key; rebuilt on the next lookup after an item left.
    mutable QHash<QString, QTreeWidgetItem*> m_itemByKey;
    mutable bool m_itemIndexStale = false;
    std::map<QString, QTreeWidgetItem*> m_keyMap;
    mutable vyra::CriticalSection m_blinkLock; // held while the blink list is walked or changed
    std::vector<std::unique_ptr<vyra::CAlarmBlinkItem>> m_blinks;
    vyra::WallClock* m_wall;
};

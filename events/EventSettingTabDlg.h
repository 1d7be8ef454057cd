#pragma once
// The filter page of the advanced event pane: the device tree with tick boxes (which devices'
// events the event panel shows), the event-type tick boxes and the row limit of the current
// event list. The values live in CVyraClientControl; a device's tick is its "AdvEventCheck"
// flag. UI thread only.

#include "devicemgmt/DeviceKeySet.h"
#include "platform/core/CriticalSection.h"
#include "platform/ui/WindowTimers.h"

#include <QPixmap>
#include <QWidget>

#include <functional>
#include <vector>

class CAccount;
class CDeviceManager;
class CDevice;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QTreeWidgetItem;

namespace vyra {

class CAdvEventDevicePanel;
class CVyraClientControl;

class CEventSettingTabDlg : public QWidget, public WindowTimers {
    Q_OBJECT
public:
    enum Control {
        kSettingsBox = 1176,
        kTree = 1143,
        kRowsLabel = 1177,
        kRowsEdit = 1178,
        kRowsRange = 1187,
        kTypeBox = 1179,
        kAll = 1180,
        kMotion = 1181,
        kNvrDI = 1182,
        kCameraDI = 1186,
        kIVA = 1183,
        kEdgeRecording = 1184,
        kSystem = 1185,
    };
    // Tree images (indices into bitmap 311).
    enum Image {
        kImageNvr = 0,
        kImageCamera = 1,
        kImageRoot = 2,
        kImageLost = 3,
        kImageNvr2 = 4,
        kImageCamera2 = 6
    };

    explicit CEventSettingTabDlg(QWidget* parent = nullptr);
    ~CEventSettingTabDlg() override;

    // Called before use: the owner and the document's devices (null without a document).
    void SetOwner(CVyraClientControl* owner);
    void SetDevices(std::function<CDeviceManager*()> devices);

    void FillDeviceTree();
    void SetRowsLimit(int limit, int mask);
    void UpdateTypeChecks(int mask);
    void UpdateDeviceIcons(const QString& deviceId);
    void ApplyAccountRights();
    // Commands 32897, 32898, 32899 with the device key (empty: no device); true when handled.
    bool OnCommand(int id, const QString& deviceKey);
    void OnLanguageChanged();

    // The row-limit box lost the focus (or Return).
    void OnRowsLimitEdited();
    // The current user may change the event filter (the advanced event right, logged in).
    static bool MayFilter();
    // A type box was clicked (its new state already set).
    void OnTypeClicked(int control);

    CAdvEventDevicePanel* Tree() const { return m_tree; }
    QCheckBox* TypeBox(int control) const;
    QLineEdit* RowsEdit() const { return m_rowsEdit; }
    // The image index an item shows (-1 none).
    static int ItemImage(const QTreeWidgetItem* item);
    // The number of tree rebuilds so far (tests).
    int FillCount() const { return m_fillCount; }

    void OnTimer(int id) override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // The current user's account for one fill or refresh (null: none, nothing allowed).
    struct ItemRights {
        const CAccount* account = nullptr;
        bool Allows(const QString& key) const;
    };
    void AddChildItems(CDevice* device, QTreeWidgetItem* parent, const ItemRights& rights);
    void SetItemImage(QTreeWidgetItem* item, int image);
    // An item of a device whose event-check flag is `flag`.
    QTreeWidgetItem* AddDeviceItem(QTreeWidgetItem* parent, const QString& text, const QString& key,
        int image, bool flag, const ItemRights& rights);
    // Colour and tick of an item: ticked when the account may use it and its flag is set.
    void ShowItem(QTreeWidgetItem* item, bool allowed, bool flag);
    CDeviceManager* Devices() const;

    CriticalSection m_lock;
    int m_lastDeviceCount = 0;
    int m_fillCount = 0;
    CAdvEventDevicePanel* m_tree = nullptr;
    std::vector<QTreeWidgetItem*> m_items;
    // Which keys of m_items the device key set held at the last rights refresh.
    CDeviceKeyMemo m_keyMemo;
    QGroupBox* m_settingsBox = nullptr;
    QGroupBox* m_typeBox = nullptr;
    QLabel* m_rowsLabel = nullptr;
    QLabel* m_rowsRange = nullptr;
    QLineEdit* m_rowsEdit = nullptr;
    std::vector<std::pair<int, QCheckBox*>> m_typeBoxes;
    CVyraClientControl* m_owner = nullptr;
    std::function<CDeviceManager*()> m_devices;
};

} // namespace vyra

#pragma once
// The e-map tree pane (pane 61449): the tree control with the picture maps and their cameras,
// the lists the frame walks to find a camera's item, and the alarm blinking of camera items.
// Timer 1 takes the keys of alarmed cameras from the event engine's trees list (500 ms, then
// every 250 ms); timer 2 runs one blink pass (500 ms). The frame starts both when its E-map
// tab is chosen and stops them when another tab is. UI thread only.

#include "emap/AlarmBlinkItem.h"
#include "platform/core/CriticalSection.h"
#include "platform/ui/WindowTimers.h"

#include <QWidget>

#include <map>
#include <memory>
#include <vector>

class QTreeWidgetItem;

namespace vyra {

class CEMapInfo;
class CEMapPanel;
class IEMapUiHost;
class WallClock;

class CEmapTreeDlg : public QWidget, public WindowTimers {
    Q_OBJECT
public:
    explicit CEmapTreeDlg(IEMapUiHost* host, QWidget* parent = nullptr);
    ~CEmapTreeDlg() override;

    void SetWallClock(WallClock* clock);
    CEMapPanel* Tree() const { return m_tree; }

    // Rebuilds the tree from the document's maps; without a document, says so in a box.
    void FillTree();
    // Refills the tree under the device lock, taken while events run; without a document the
    // box is shown after the lock is let go. Both are waits: false when the pane was deleted
    // meanwhile.
    bool RefreshTree();
    // The camera items of the NVR's channels (an NVR's key), or of one camera or channel (its
    // key), show the connection their device tells now; an alarm not yet cleared stays shown.
    void UpdateCameraIcons(const QString& key);
    void AddCameraItem(const QString& mapID, const QString& siteID);
    void RemoveCameraItem(const QString& mapID, const QString& siteID);
    void LocateCamera(const QString& siteID, bool secondFamily);
    void RefreshAllCameraIcons();
    void ForgetCameraItem(QTreeWidgetItem* item);
    void RemoveCamera(const QString& siteID);
    void UnmapCameraItem(const QString& siteID);
    void SelectFirstChild();
    void SelectParent();
    void SelectMapItem(const QString& mapID);
    void SelectRoot();
    // 32789/32792 act on the selection; 32897/32899 refresh; 62517..62519 keep the map list.
    bool OnCommand(int id, QTreeWidgetItem* item = nullptr);

    void SetAutoClear(bool on) { m_bAutoClear = on; }
    bool AutoClear() const { return m_bAutoClear; }
    const std::vector<QTreeWidgetItem*>& CameraItems() const { return m_cameraItems; }
    const std::vector<QTreeWidgetItem*>& MapItems() const { return m_mapItems; }
    QTreeWidgetItem* SiteItem(const QString& siteID) const;
    size_t BlinkCount() const;

    void OnTimer(int id) override;
    void StartCameraAlarm(const QString& key);
    void BlinkAlarms();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void ShowNoDocument();
    // The rebuild itself; a document exists.
    void Rebuild();
    void FillMapItems(const CEMapInfo& map, QTreeWidgetItem* parent);
    QTreeWidgetItem* FindMapItem(QTreeWidgetItem* from, const QString& mapID) const;
    void ForgetSubtree(QTreeWidgetItem* item);
    int CameraImage(const QString& siteID) const;

    IEMapUiHost* m_host;
    WallClock* m_wall;
    mutable CriticalSection m_lock; // the blink list
    CEMapPanel* m_tree;
    bool m_bAutoClear = false;
    std::vector<QTreeWidgetItem*> m_cameraItems;
    std::vector<QTreeWidgetItem*> m_mapItems;
    std::map<QString, QTreeWidgetItem*> m_siteItems;
    std::vector<std::unique_ptr<CAlarmBlinkItem>> m_blinks;
};

} // namespace vyra

#pragma once
// The "PTZ Sequence" page: four sequence tabs over one patrol list (it shows under whichever
// tab is current), a preset list, a period slider of 1 to 5 seconds and a camera tree, filled
// again each time the page is shown. Nothing in the program opens it yet, and its "Set" button
// and preset list are not connected to anything. UI thread only.

#include <QWidget>

class CDeviceManager;
class QComboBox;
class QSlider;
class CTabCtrlEx;
class QTableWidget;
class QTreeWidget;

class CPTZSettingSheet : public QWidget {
    Q_OBJECT
public:
    explicit CPTZSettingSheet(CDeviceManager* devices, QWidget* parent = nullptr);
    // Selects the preset entry matching one of the stored names and sets the period.
    void ShowSequence(const QString& preset, const QString& period);
    CTabCtrlEx* Tabs() const { return m_tabs; }
    QSlider* Period() const { return m_period; }
    QTableWidget* PatrolList() const { return m_list; }
    QTreeWidget* CameraTree() const { return m_tree; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void ShowListOnTab(int index);

    CDeviceManager* m_devices;
    CTabCtrlEx* m_tabs;
    QTableWidget* m_list;
    QComboBox* m_presets;
    QSlider* m_period;
    QTreeWidget* m_tree;
    QString m_names[3];
};

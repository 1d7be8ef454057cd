#pragma once
// The tree of the people-counting page: NVRs and cameras of the people-counting database with
// tick boxes, and under each camera an "In" and an "Out" item with a colour swatch. A double
// click on a swatch item asks for a colour; the page stores it. The tree owns every item's
// CDeviceItemInfo (m_trailer: image index, colour, kind 0 none / 1 In / 2 Out). UI thread.

#include "devicemgmt/DeviceItemInfo.h"

#include <QColor>
#include <QTreeWidget>

#include <functional>
#include <map>
#include <memory>

class CDeviceManager;

namespace vyra {

class CPeopleCountDevicePanel : public QTreeWidget {
    Q_OBJECT
public:
    explicit CPeopleCountDevicePanel(QWidget* parent = nullptr);
    ~CPeopleCountDevicePanel() override;

    // The colour chooser (a colour dialog starting at black); tests answer in its place.
    // Returns an invalid colour on Cancel.
    void SetColorChooser(std::function<QColor()> choose) { m_choose = std::move(choose); }
    // The document's devices, for the tick rules.
    void SetDevices(std::function<CDeviceManager*()> devices) { m_devices = std::move(devices); }

    QTreeWidgetItem* InsertItem(QTreeWidgetItem* parent, const QString& text, bool checkable);
    void SetItemInfo(QTreeWidgetItem* item, std::unique_ptr<CDeviceItemInfo> info);
    CDeviceItemInfo* ItemInfo(const QTreeWidgetItem* item) const;
    void DeleteAllItems();

    // A square icon filled with the colour.
    static QIcon CreateColorIcon(const QColor& color);
    // The double click on item: a swatch item takes the chosen colour and ColorChanged is
    // emitted. False when nothing changed.
    bool OnDblClk(QTreeWidgetItem* item);
    void OnCheckChanged(QTreeWidgetItem* item);
    void CheckChildren(QTreeWidgetItem* item, bool checked);
    QString GetItemPath(const QTreeWidgetItem* item) const;

signals:
    // Command 62522 to the page: store the item's colour.
    void ColorChanged(QTreeWidgetItem* item);

private:
    void SetCheck(QTreeWidgetItem* item, bool checked);

    std::map<const QTreeWidgetItem*, std::unique_ptr<CDeviceItemInfo>> m_infos;
    std::function<QColor()> m_choose;
    std::function<CDeviceManager*()> m_devices;
    bool m_applying = false;
};

} // namespace vyra

// The picture-map canvas: mouse, wheel, icon menu, Delete key, drops and the parent-map button.
#include "emap/EMapView.h"

#include "devices/DeviceManager.h"
#include "devices/SiteInfo.h"
#include "emap/EMapInfo.h"
#include "emap/EMapManager.h"
#include "emap/EMapUiHost.h"
#include "platform/ui/DragFormats.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Resources.h"
#include "platform/ui/StringTable.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPointer>
#include <QPropertyAnimation>
#include <QToolButton>
#include <QWheelEvent>

namespace vyra {

namespace {

// The icon menu's style items in their order: command, style value.
constexpr std::pair<int, int> kStyleCommands[]
    = { { 32874, 1 }, { 32882, 5 }, { 32875, 2 }, { 32876, 3 }, { 32878, 4 }, { 32884, 6 } };
// The rotate items in their order: command, rotation code, caption string, bitmap.
struct RotateItem {
    int command;
    int rotate;
    int caption;
    int bitmap;
};
constexpr RotateItem kRotateItems[] = { { 32842, 6, 385, 113 }, { 32851, 7, 386, 342 },
    { 32844, 0, 387, 340 }, { 32852, 1, 388, 341 }, { 32845, 2, 389, 336 }, { 32853, 3, 390, 338 },
    { 32848, 4, 391, 337 }, { 32854, 5, 392, 339 } };

// A camera of its own with the camera's address stands on the map or a map below it. Sites of
// NVR channels ("NVRID/SiteID") do not count: an NVR's cameras have addresses of the NVR's own
// network, which another camera's address may equal. Nor does a known camera on another port
// of that address: cameras behind one address are told apart by their ports.
bool DirectCameraAddressInTree(
    const CEMapInfo& map, const CSiteInfo& camera, const CDeviceManager& devices)
{
    for (int i = 0; i < map.GetSiteCount(); ++i) {
        QString id, siteIP, mac;
        int index = 0;
        if (!map.GetSiteID(i, id) || id.contains(QLatin1Char('/'))
            || !map.GetSiteCamera(id, siteIP, mac, index) || siteIP != camera.GetIP())
            continue;
        CSiteInfo* placed = nullptr;
        if (devices.FindChannel(id, placed) && placed && placed->GetPort() != camera.GetPort())
            continue;
        return true;
    }
    for (int i = 0; i < map.GetChildMapCount(); ++i) {
        if (const CEMapInfo* child = map.ChildAt(i);
            child && DirectCameraAddressInTree(*child, camera, devices))
            return true;
    }
    return false;
}

bool SecondFamily(CSiteInfo* camera)
{
    CDevice* nvr = camera ? camera->GetParent() : nullptr;
    return nvr && nvr->GetNVRFamily() == 4;
}

} // namespace

void CEMapView::LeftDown(QPoint at)
{
    m_nMouseMode = 0;
    m_selectedSiteID.clear();
    if (!m_geometry.OnPicture(at.x(), at.y()))
        return;
    const QPoint p = m_geometry.ToZoomed(at.x(), at.y());
    bool hit = false;
    for (CEMapItem& item : m_items) {
        int hw = 0;
        int hh = 0;
        GetIconHalfSize(item.IPCamStyle, hw, hh);
        if (!CEMapGeometry::Hit(p, item.X, item.Y, hw, hh) || m_nMouseMode != 0) {
            item.Selected = false;
            continue;
        }
        // A camera the account may not use is neither selected (for Delete or the menu) nor
        // dragged, the press pans nothing, and its alarm stays.
        if (!m_host || !m_host->IsDeviceAllowed(item.ID))
            return;
        item.Selected = true;
        hit = true;
        m_selectedSiteID = item.ID;
        CSiteInfo* camera = nullptr;
        CDeviceManager* devices = m_host->Devices();
        // An unknown camera is selected but neither dragged nor panned.
        if (!devices || !devices->FindChannel(item.ID, camera) || !camera)
            return;
        camera->SetIconBlink(true); // acknowledges its alarm
        m_host->LocateEmapCamera(item.ID, SecondFamily(camera));
        m_nMouseMode = 2;
    }
    if (!hit)
        m_nMouseMode = 1;
    m_lastPoint = at;
}

void CEMapView::LeftUp()
{
    m_nMouseMode = 0;
    for (CEMapItem& item : m_items)
        item.Selected = false;
}

void CEMapView::MoveTo(QPoint at)
{
    if (m_geometry.OnPicture(at.x(), at.y())) {
        if (m_nMouseMode == 1) {
            if (m_geometry.Pan(at.x() - m_lastPoint.x(), at.y() - m_lastPoint.y()))
                update();
        } else if (m_nMouseMode == 2) {
            const QPoint delta = at - m_lastPoint;
            CEMapInfo* map = nullptr;
            const bool hasMap = ActiveMap(map);
            const double s = m_geometry.Scale();
            for (CEMapItem& item : m_items) {
                if (!item.Selected)
                    continue;
                item.X += delta.x();
                item.Y += delta.y();
                // Written back to the map; saved with the settings later.
                if (hasMap && s > 0)
                    map->SetSitePosition(
                        item.ID, int(item.X / s), int(item.Y / s), item.Rotate, item.IPCamStyle);
            }
            update();
        } else {
            const QPoint p = m_geometry.ToZoomed(at.x(), at.y());
            bool changed = false;
            CDeviceManager* devices = m_host ? m_host->Devices() : nullptr;
            for (CEMapItem& item : m_items) {
                int hw = 0;
                int hh = 0;
                GetIconHalfSize(item.IPCamStyle, hw, hh);
                const bool over = CEMapGeometry::Hit(p, item.X, item.Y, hw, hh);
                if (over && !item.MouseOver) {
                    item.MouseOver = true;
                    changed = true;
                    CSiteInfo* camera = nullptr;
                    if (devices && devices->FindChannel(item.ID, camera) && camera
                        && m_host->IsDeviceAllowed(item.ID))
                        m_host->ShowDeviceInfo(item.ID);
                } else if (!over && item.MouseOver) {
                    item.MouseOver = false;
                    changed = true;
                }
            }
            if (changed)
                update();
        }
        m_lastPoint = at;
    }
    SlideParentButton(at.x() > 1 && at.x() < 100);
}

void CEMapView::SlideParentButton(bool in)
{
    // Animated only when the button's state changes.
    if (in == m_bParentButtonIn)
        return;
    m_bParentButtonIn = in;
    m_parentSlide->stop();
    m_parentSlide->setStartValue(m_parentButton->pos());
    m_parentSlide->setEndValue(in ? QPoint(1, 0) : QPoint(-51, 0));
    if (in) {
        m_parentButton->show();
        m_parentButton->raise();
    }
    m_parentSlide->start();
}

void CEMapView::RightDown(QPoint at, QPoint global)
{
    if (!m_geometry.OnPicture(at.x(), at.y()))
        return;
    const QPoint p = m_geometry.ToZoomed(at.x(), at.y());
    // A copy: a command of one menu may remove icons.
    const std::vector<CEMapItem> items = m_items;
    for (const CEMapItem& item : items) {
        int hw = 0;
        int hh = 0;
        GetIconHalfSize(item.IPCamStyle, hw, hh);
        if (m_nMouseMode != 0 || !CEMapGeometry::Hit(p, item.X, item.Y, hw, hh) || !m_host
            || !m_host->IsDeviceAllowed(item.ID))
            continue;
        m_selectedSiteID = item.ID;
        // The menu's loop may delete this view (and the menu, its child, with it).
        const QPointer<CEMapView> self(this);
        QPointer<QMenu> menu = MakeItemMenu(item.IPCamStyle, this);
        QAction* chosen = menu->exec(global);
        if (!self)
            return;
        const int command = chosen ? chosen->data().toInt() : 0;
        delete menu.data();
        if (command)
            OnCommand(command);
        if (!self)
            return;
    }
}

QMenu* CEMapView::MakeItemMenu(int style, QWidget* parent)
{
    auto* menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("403"));
    QMenu* styles = menu->addMenu(StringTable::Load(286));
    int n = 0;
    for (auto [command, value] : kStyleCommands) {
        QAction* a = styles->addAction(QString::number(++n));
        a->setData(command);
        a->setCheckable(true);
        a->setChecked(value == style);
    }
    QAction* remove = menu->addAction(QIcon(Resources::Bitmap(394)), StringTable::Load(218));
    remove->setData(32791);
    menu->addSeparator();
    QMenu* rotate = menu->addMenu(StringTable::Load(393));
    for (const RotateItem& r : kRotateItems) {
        QAction* a
            = rotate->addAction(QIcon(Resources::Bitmap(r.bitmap)), StringTable::Load(r.caption));
        a->setData(r.command);
    }
    rotate->menuAction()->setEnabled(EMapStyleRotates(style));
    return menu;
}

void CEMapView::OnCommand(int id)
{
    // The placement of a camera the account may not use is kept as it is; asked when the
    // command runs, since the user may have changed since the icon was picked.
    if ((id != 404 && id != 405) && (!m_host || !m_host->IsDeviceAllowed(m_selectedSiteID)))
        return;
    CEMapInfo* map = nullptr;
    const bool hasMap = ActiveMap(map);
    for (auto [command, value] : kStyleCommands) {
        if (command != id)
            continue;
        if (hasMap) {
            map->SetSiteStyle(m_selectedSiteID, value);
            SetItemStyle(m_selectedSiteID, value);
        }
        update();
        return;
    }
    for (const RotateItem& r : kRotateItems) {
        if (r.command != id)
            continue;
        if (hasMap) {
            map->SetSiteRotate(m_selectedSiteID, r.rotate);
            SetItemRotate(m_selectedSiteID, r.rotate);
        }
        update();
        return;
    }
    switch (id) {
    case 32791: {
        const QString key = m_selectedSiteID;
        if (key.isEmpty() || !m_host)
            return;
        if (hasMap)
            m_host->NotifyEmapCameraChange(QStringLiteral("DEL"), map->GetID(), key);
        if (CEMapManager* store = m_host->MapStore())
            store->RemoveSiteFromActiveMap(key);
        m_host->SetDeviceOnMapState(key, false);
        RemoveItem(key);
        update();
        return;
    }
    case 404:
    case 405:
        if (m_host)
            m_host->MoveEmapTreeSelection(id == 404 ? 1 : 2);
        return;
    default:
        return;
    }
}

void CEMapView::DeleteKey()
{
    if (m_selectedSiteID.isEmpty() || !m_host || !m_host->IsDeviceAllowed(m_selectedSiteID))
        return;
    const QString key = m_selectedSiteID;
    CEMapInfo* map = nullptr;
    const bool hasMap = ActiveMap(map);
    const QString mapID = hasMap ? map->GetID() : QString();
    if (CEMapManager* store = m_host->MapStore())
        store->RemoveSiteFromActiveMap(key);
    if (hasMap) {
        m_host->NotifyEmapCameraChange(QStringLiteral("DEL"), mapID, key);
        m_host->SetDeviceOnMapState(key, false);
    }
    RemoveItem(key);
    m_selectedSiteID.clear();
    update();
}

bool CEMapView::DropKey(const QString& key, QPoint at)
{
    // A camera the account may not use is not placed, whatever carried its key here.
    if (!m_geometry.OnPicture(at.x(), at.y()) || key.isEmpty() || !m_host
        || !m_host->IsDeviceAllowed(key))
        return false;
    CDeviceManager* devices = m_host->Devices();
    CEMapManager* store = m_host->MapStore();
    CSiteInfo* camera = nullptr;
    if (devices && store && devices->FindChannel(key, camera) && camera) {
        const bool channel = camera->GetParent() != nullptr;
        for (int i = 0; i < store->GetMapCount(); ++i) {
            CEMapInfo* top = store->MapAt(i);
            if (!top)
                continue;
            const bool placed = store->IsSiteInTree(top, key)
                || (!channel && DirectCameraAddressInTree(*top, *camera, *devices));
            if (placed) {
                MessageBox::Show(this, StringTable::Load(62507).arg(camera->GetIP()));
                return false;
            }
        }
    }
    // Only a camera the map took is announced and marked, on the map it was dropped on. The
    // event set-up's reload pumps messages and the canvas may be gone afterwards: the frame's
    // host lives on, the canvas is not touched again.
    CEMapInfo* map = nullptr;
    const QString mapID = ActiveMap(map) ? map->GetID() : QString();
    IEMapUiHost* host = m_host;
    if (!AddSiteAt(key, at.x(), at.y()))
        return false;
    // The map may have been deleted in that wait, or the camera taken off it again: only a
    // site its map still holds is announced.
    const qsizetype sep = key.indexOf(QLatin1Char('@'));
    const QString siteID = sep >= 0 ? key.mid(sep + 1) : key;
    CEMapManager* after = host->MapStore();
    CEMapInfo* dropped = nullptr;
    if (!mapID.isEmpty() && after && after->FindMap(mapID, dropped) && dropped
        && dropped->HasSite(siteID)) {
        host->NotifyEmapCameraChange(QStringLiteral("ADD"), mapID, key);
        host->SetDeviceOnMapState(key, true);
    }
    return true;
}

bool CEMapView::AddSiteAt(const QString& key, int x, int y)
{
    if (!m_host || m_picture.isNull())
        return false;
    const QPoint pt = m_geometry.PicturePoint(x, y);
    const qsizetype at = key.indexOf(QLatin1Char('@'));
    const QString siteID = at >= 0 ? key.mid(at + 1) : key;
    if (!m_host->AddCameraToEMap(key, pt.x(), pt.y(), 0, 1))
        return false;
    CEMapItem item;
    item.ID = siteID;
    item.X = m_geometry.ToZoomedCoord(pt.x());
    item.Y = m_geometry.ToZoomedCoord(pt.y());
    m_items.push_back(item);
    update();
    // The reload waits for the dispatch thread, pumping messages: the canvas may be switched
    // away and deleted meanwhile. The site is in the document already and is saved anyway.
    IEMapUiHost* host = m_host;
    const QPointer<CEMapView> self(this);
    RegisterSiteAlarm(siteID, true);
    if (self)
        RegisterMapDispatch();
    host->SaveSettings();
    return true;
}

// ---------------------------------------------------------------------------------------------
// Events

void CEMapView::wheelEvent(QWheelEvent* event)
{
    Wheel(event->angleDelta().y());
    event->accept();
}

void CEMapView::mousePressEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    if (event->button() == Qt::LeftButton)
        LeftDown(at);
    else if (event->button() == Qt::RightButton)
        RightDown(at, event->globalPosition().toPoint());
    update();
}

void CEMapView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        LeftUp();
        update();
    }
}

void CEMapView::mouseMoveEvent(QMouseEvent* event)
{
    MoveTo(event->position().toPoint());
}

void CEMapView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        DoubleClick(event->position().toPoint());
}

void CEMapView::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Delete)
        DeleteKey();
    QWidget::keyPressEvent(event);
}

void CEMapView::dragEnterEvent(QDragEnterEvent* event)
{
    // Device keys from this process only; a live cell cannot be dropped on the picture.
    if (DragFormats::IsFromThisProcess(event) && DragFormats::HasDeviceKey(event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void CEMapView::dragMoveEvent(QDragMoveEvent* event)
{
    const QPoint at = event->position().toPoint();
    if (DragFormats::IsFromThisProcess(event) && DragFormats::HasDeviceKey(event->mimeData())
        && m_geometry.OnPicture(at.x(), at.y()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void CEMapView::dropEvent(QDropEvent* event)
{
    if (!DragFormats::IsFromThisProcess(event) || !DragFormats::HasDeviceKey(event->mimeData())) {
        event->ignore();
        return;
    }
    const auto key = DragFormats::DecodeDeviceKey(
        event->mimeData()->data(QString::fromLatin1(DragFormats::kDeviceKeyMime)));
    if (key && DropKey(*key, event->position().toPoint()))
        event->acceptProposedAction();
    else
        event->ignore();
}

} // namespace vyra

#include "emap/EMapPanel.h"

#include <QPointer>
#include <QTreeWidgetItemIterator>

#include "controls/LabelEditDelegate.h"
#include "devices/DeviceManager.h"
#include "devices/SiteInfo.h"
#include "emap/EMapManager.h"
#include "emap/EMapUiHost.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Resources.h"
#include "platform/ui/StringTable.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QMouseEvent>
#include <QStandardPaths>

#include <utility>

namespace vyra {

namespace {

constexpr int kImageRole = Qt::UserRole + 1;

class CEMapTreeItem : public QTreeWidgetItem {
public:
    std::unique_ptr<EMAP_TREE_ITEM> data;
};

QIcon StripIcon(int image)
{
    static const QPixmap strip = Resources::Bitmap(400);
    if (strip.isNull() || image < 0 || (image + 1) * 32 > strip.width())
        return QIcon();
    return QIcon(strip.copy(image * 32, 0, 32, 32));
}

} // namespace

CEMapPanel::CEMapPanel(IEMapUiHost* host, QWidget* parent)
    : QTreeWidget(parent)
    , m_host(host)
{
    setObjectName(QStringLiteral("1039"));
    setRootIsDecorated(true);
    // Renames go through the panel's rule, never straight into the item.
    CLabelEditDelegate::SetUpTree(this, kMaxLabel,
        [this](QTreeWidgetItem* item, const QString& text) { OnEndLabelEdit(item, text); });
    connect(this, &QTreeWidget::currentItemChanged, this,
        [this](QTreeWidgetItem* current, QTreeWidgetItem*) {
            if (!m_bFilling)
                OnSelChanged(current);
        });
}

EMAP_TREE_ITEM* CEMapPanel::Data(QTreeWidgetItem* item)
{
    auto* own = dynamic_cast<CEMapTreeItem*>(item);
    return own ? own->data.get() : nullptr;
}

void CEMapPanel::SetData(QTreeWidgetItem* item, std::unique_ptr<EMAP_TREE_ITEM> data)
{
    if (auto* own = dynamic_cast<CEMapTreeItem*>(item)) {
        own->data = std::move(data);
        // Only maps take a new name.
        Qt::ItemFlags flags = item->flags() & ~Qt::ItemIsEditable;
        if (own->data && own->data->type == 1)
            flags |= Qt::ItemIsEditable;
        item->setFlags(flags);
    }
}

int CEMapPanel::Image(QTreeWidgetItem* item)
{
    return item ? item->data(0, kImageRole).toInt() : -1;
}

void CEMapPanel::SetImage(QTreeWidgetItem* item, int image)
{
    if (!item || Image(item) == image)
        return;
    item->setData(0, kImageRole, image);
    item->setIcon(0, StripIcon(image));
}

QString CEMapPanel::SitePart(const QString& id)
{
    const qsizetype at = id.indexOf(QLatin1Char('@'));
    return at >= 0 ? id.mid(at + 1) : id;
}

QTreeWidgetItem* CEMapPanel::InsertItem(const QString& text, int image, QTreeWidgetItem* parent)
{
    auto* item = new CEMapTreeItem;
    item->setText(0, text);
    item->setData(0, kImageRole, -1);
    SetImage(item, image);
    item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    if (parent)
        parent->addChild(item);
    else
        addTopLevelItem(item);
    return item;
}

// ---------------------------------------------------------------------------------------------
// Selection

void CEMapPanel::OnSelChanged(QTreeWidgetItem* item)
{
    EMAP_TREE_ITEM* data = Data(item);
    if (!m_host || !m_host->HasDocument() || !data)
        return;
    const qsizetype at = data->ID.indexOf(QLatin1Char('@'));
    QString mapPart = at >= 0 ? data->ID.left(at) : QString();
    QString sitePart = at >= 0 ? data->ID.mid(at + 1) : data->ID;
    CDeviceManager* devices = m_host->Devices();
    if (data->type == 2) {
        CSiteInfo* camera = nullptr;
        // A camera the account may not use counts as unknown: nothing of it is shown.
        const bool known = devices && devices->FindChannel(sitePart, camera) && camera
            && m_host->IsDeviceAllowed(sitePart);
        if (known) {
            camera->SetIconBlink(true); // the alarm picture gives way to the normal one
            CDevice* nvr = camera->GetParent();
            SetImage(item, nvr && nvr->GetNVRFamily() == 4 ? kImageSecondFamily : kImageCamera);
        }
        if (mapPart != m_strCurrentMapID) {
            m_strCurrentMapID = mapPart;
            SelectMapPart(mapPart, sitePart);
            return;
        }
        m_host->SelectSiteOnEMap(mapPart, sitePart);
        if (known)
            m_host->ShowDeviceInfo(sitePart);
        else
            m_host->ShowNoDeviceInfo();
        return;
    }
    if (data->type != 3 && data->type != 1)
        return;
    mapPart = data->ID;
    if (mapPart == m_strCurrentMapID)
        return;
    m_strCurrentMapID = mapPart;
    SelectMapPart(mapPart, sitePart);
}

void CEMapPanel::SelectMapPart(const QString& mapPart, const QString& sitePart)
{
    if (!m_host->SelectMap(mapPart))
        return;
    if (m_host->GetCurrentMapKind() == 1) {
        m_host->ShowMapView();
        return;
    }
    m_host->SelectSiteOnEMap(mapPart, sitePart);
    CDeviceManager* devices = m_host->Devices();
    CSiteInfo* camera = nullptr;
    if (devices && devices->FindChannel(sitePart, camera) && camera
        && m_host->IsDeviceAllowed(sitePart))
        m_host->ShowDeviceInfo(sitePart);
    m_bFirstSelection = false;
    ReloadEventsLater();
}

void CEMapPanel::ReloadEventsLater()
{
    // The reload waits for the dispatch thread. A selection is handled inside the tree's own
    // mouse and selection code (or a button's click), which a close in that wait would free
    // under them: the reload runs once they have returned, one for any number of selections.
    if (std::exchange(m_bReloadQueued, true))
        return;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [self = QPointer<CEMapPanel>(this)] {
            if (!self)
                return;
            self->m_bReloadQueued = false;
            if (IEMapUiHost* host = self->m_host)
                host->ReloadEventDispatch();
        },
        Qt::QueuedConnection);
}

// ---------------------------------------------------------------------------------------------
// Menus and commands

QTreeWidgetItem* CEMapPanel::FindItem(int type, const QString& id) const
{
    for (QTreeWidgetItemIterator it(const_cast<CEMapPanel*>(this)); *it; ++it) {
        const EMAP_TREE_ITEM* data = Data(*it);
        if (data && data->type == type && data->ID == id)
            return *it;
    }
    return nullptr;
}

QMenu* CEMapPanel::MakeMenu(QTreeWidgetItem* target, QWidget* parent)
{
    const int image = Image(target);
    auto add = [](QMenu* menu, int command, int caption, int bitmap) {
        QAction* a = menu->addAction(QIcon(Resources::Bitmap(bitmap)), StringTable::Load(caption));
        a->setData(command);
    };
    QMenu* menu = nullptr;
    if (image == kImageRoot || image == kImageMap) {
        menu = new QMenu(parent);
        menu->setObjectName(QStringLiteral("399"));
        add(menu, 32789, 136, 404);
        if (image == kImageRoot)
            add(menu, 32900, 694, 394);
        else
            add(menu, 32792, 156, 394);
    } else if (image == kImageCamera || image == kImageSecondFamily || image == kImageUnavailable) {
        menu = new QMenu(parent);
        menu->setObjectName(QStringLiteral("403"));
        add(menu, 32791, 117, 394);
    }
    return menu;
}

void CEMapPanel::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::RightButton) {
        QTreeWidget::mousePressEvent(event);
        return;
    }
    QTreeWidgetItem* item = itemAt(event->position().toPoint());
    if (!item)
        return;
    const EMAP_TREE_ITEM* data = Data(item);
    if (!data)
        return;
    const int type = data->type;
    const QString id = data->ID;
    m_target = item;
    const QPointer<CEMapPanel> self(this);
    QPointer<QMenu> menu = MakeMenu(item, this);
    if (!menu)
        return;
    QAction* chosen = menu->exec(event->globalPosition().toPoint());
    if (!self)
        return;
    const int command = chosen ? chosen->data().toInt() : 0;
    delete menu.data();
    // The tree may have been rebuilt while the menu was open: the item is found again.
    m_target = FindItem(type, id);
    if (command && m_target)
        OnCommand(command);
}

void CEMapPanel::mouseDoubleClickEvent(QMouseEvent* event)
{
    QTreeWidgetItem* item = itemAt(event->position().toPoint());
    EMAP_TREE_ITEM* data = Data(item);
    if (event->button() == Qt::LeftButton && data && data->type == 2) {
        emit CameraDoubleClicked(SitePart(data->ID));
        return;
    }
    QTreeWidget::mouseDoubleClickEvent(event);
}

bool CEMapPanel::OnCommand(int id)
{
    if (!m_host || !m_host->HasDocument())
        return false;
    if (m_bUseSelection) {
        m_target = currentItem();
        m_bUseSelection = false;
    }
    if (!m_target)
        return true;
    const int image = Image(m_target);
    switch (id) {
    case 32789:
        if (image == kImageRoot || image == kImageMap)
            AddMap();
        break;
    case 32792:
        if (image == kImageMap)
            DeleteMap();
        break;
    case 32900:
        if (image == kImageRoot)
            DeleteAllMaps();
        break;
    case 32791:
        if (image == kImageCamera || image == kImageSecondFamily || image == kImageUnavailable)
            DeleteCamera();
        break;
    default: {
        static const std::pair<int, int> rotations[] = { { 32844, 0 }, { 32852, 1 }, { 32845, 2 },
            { 32853, 3 }, { 32848, 4 }, { 32854, 5 }, { 32842, 6 }, { 32851, 7 } };
        static const std::pair<int, int> styles[]
            = { { 32874, 1 }, { 32875, 2 }, { 32876, 3 }, { 32878, 4 } };
        if (image != kImageCamera && image != kImageSecondFamily)
            break;
        for (auto [command, value] : rotations)
            if (command == id)
                SetCameraValue(true, value);
        for (auto [command, value] : styles)
            if (command == id)
                SetCameraValue(false, value);
        break;
    }
    }
    return true;
}

void CEMapPanel::AddMap()
{
    const EMAP_TREE_ITEM* data = Data(m_target);
    if (!data)
        return;
    // The dialog and the boxes below are waits: the tree may be rebuilt or this pane deleted
    // meanwhile, so the parent item is known by its kind and ID and looked up again after.
    const int parentType = data->type;
    const QString parentID = data->ID;
    const QPointer<CEMapPanel> self(this);
    // Map pictures are the operator's own: the dialog starts in the pictures folder (the home
    // folder where there is none), not in the program's working folder.
    QString start = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    if (start.isEmpty() || !QFileInfo(start).isDir())
        start = QDir::homePath();
    const QString chosen = m_chooser ? m_chooser()
                                     : QFileDialog::getOpenFileName(this, QString(), start,
                                         QStringLiteral("Image File (*.jpg *.bmp *.gif *.png)"));
    if (!self)
        return;
    m_target = FindItem(parentType, parentID);
    if (!m_target || !m_host || !m_host->HasDocument())
        return;
    if (!chosen.isEmpty()) {
        // Only the chosen file's own name is used inside the maps folder.
        const QString fileName = QFileInfo(chosen).fileName();
        const QString destination = m_host->GetEMapFilePath(fileName);
        if (QFileInfo::exists(destination)) {
            MessageBox::ShowId(this, 695);
        } else if (fileName.isEmpty() || !QFile::copy(chosen, destination)) {
            MessageBox::ShowId(this, 9401);
        } else {
            const qsizetype dot = fileName.indexOf(QLatin1Char('.'));
            const QString name = dot >= 0 ? fileName.left(dot) : fileName;
            QString newID;
            m_host->AddEMap(name, destination, parentID, newID);
            if (newID.isEmpty()) {
                QFile::remove(destination);
                MessageBox::ShowId(this, 9401);
            } else {
                QTreeWidgetItem* item = InsertItem(name, kImageMap, m_target);
                emit PaneCommand(62517, item);
                m_host->SelectMap(newID);
                auto itemData = std::make_unique<EMAP_TREE_ITEM>();
                itemData->ID = newID;
                itemData->type = 1;
                SetData(item, std::move(itemData));
                // The canvas shows the new map already: the item is marked without loading it
                // again, and the event set-up follows it.
                m_bFilling = true;
                setCurrentItem(item);
                m_bFilling = false;
                m_strCurrentMapID = newID;
                ReloadEventsLater();
                m_host->SaveSettings();
            }
        }
    }
    if (!self)
        return;
    if (QTreeWidgetItem* parent = FindItem(parentType, parentID))
        parent->setExpanded(true);
}

void CEMapPanel::DeleteMap()
{
    const EMAP_TREE_ITEM* data = Data(m_target);
    if (!data)
        return;
    const int type = data->type;
    const QString id = data->ID;
    // The map, its sub-maps and their pictures go for good: the operator confirms first.
    QString question = StringTable::Load(9402);
    question.replace(QStringLiteral("%1"), m_target->text(0));
    const QPointer<CEMapPanel> self(this);
    if (MessageBox::Show(this, question, MB_OKCANCEL | MB_ICONQUESTION) != IDOK || !self)
        return;
    // The box was a wait: the map's item is found again, and a map gone meanwhile is left.
    QTreeWidgetItem* target = FindItem(type, id);
    m_target = target;
    if (!target || !m_host || !m_host->HasDocument())
        return;
    QTreeWidgetItem* parent = target->parent();
    const EMAP_TREE_ITEM* parentData = Data(parent);
    const QString parentID = parentData ? parentData->ID : QString();
    m_host->SelectMap(parentID);
    m_host->DeleteEMap(parentID, id);
    emit PaneCommand(62518, target);
    m_target = nullptr;
    m_bFilling = true;
    delete target;
    // The tree marks the map the canvas now shows, not whichever item Qt moved to.
    if (parentData) {
        setCurrentItem(parent);
        m_strCurrentMapID = parentID;
    }
    m_bFilling = false;
    // The event set-up follows the map now shown: the deleted map's cameras no longer pop up,
    // those of the parent do.
    ReloadEventsLater();
    m_host->SaveSettings();
}

void CEMapPanel::DeleteAllMaps()
{
    const EMAP_TREE_ITEM* data = Data(m_target);
    const QString id = data ? data->ID : QStringLiteral("EMAP_ROOT");
    const QPointer<CEMapPanel> self(this);
    if (MessageBox::ShowId(this, 9403, MB_OKCANCEL | MB_ICONQUESTION) != IDOK || !self)
        return;
    if (!m_host || !m_host->HasDocument())
        return;
    m_host->SelectMap(id);
    emit PaneCommand(62519, nullptr);
    m_target = nullptr; // the tree is rebuilt
    m_host->RefreshMapPanes();
    // The refresh waits: a close in it takes this pane, and saves by itself.
    if (!self || !m_host || !m_host->HasDocument())
        return;
    m_host->SaveSettings();
}

void CEMapPanel::DeleteCamera()
{
    QTreeWidgetItem* target = m_target;
    EMAP_TREE_ITEM* data = Data(target);
    if (!data)
        return;
    const EMAP_TREE_ITEM* parentData = Data(target->parent());
    const QString mapID = parentData ? parentData->ID : QString();
    const QString site = SitePart(data->ID);
    // The placement of a camera the account may not use stays (it is not listed for it either).
    if (!m_host->IsDeviceAllowed(site))
        return;
    m_host->RemoveSiteFromEMap(mapID, site);
    m_host->ForgetEmapCameraItem(site);
    m_host->UnmapEmapCamera(site);
    emit PaneCommand(-2, target); // the pane forgets the item before it goes
    m_target = nullptr;
    m_bFilling = true;
    delete target;
    m_bFilling = false;
    m_host->SaveSettings();
}

void CEMapPanel::SetCameraValue(bool rotation, int value)
{
    EMAP_TREE_ITEM* data = Data(m_target);
    const EMAP_TREE_ITEM* parentData = Data(m_target ? m_target->parent() : nullptr);
    CEMapManager* store = m_host->MapStore();
    if (!data || !store || !m_host->IsDeviceAllowed(SitePart(data->ID)))
        return;
    store->SetActiveMap(data->ID);
    const QString mapID = parentData ? parentData->ID : QString();
    if (rotation)
        m_host->SetEMapSiteRotation(mapID, SitePart(data->ID), value);
    else
        m_host->SetEMapSiteStyle(mapID, SitePart(data->ID), value);
}

void CEMapPanel::OnEndLabelEdit(QTreeWidgetItem* item, const QString& text)
{
    EMAP_TREE_ITEM* data = Data(item);
    if (!item || !data || data->type != 1 || text.isEmpty() || !m_host)
        return;
    const QString name = text.left(kMaxLabel);
    item->setText(0, name);
    m_strLastLabel = name;
    data->label = name;
    if (CEMapManager* store = m_host->MapStore())
        store->RenameMap(data->ID, name);
    m_host->SaveSettings();
}

} // namespace vyra

/*
 * Shows the devices as a tree with tick boxes, beside a row limit and event-type boxes whose
 * values live in the owner. A one-second timer refills the tree when the device count changes. A
 * fill records its items in m_items, and the icon and rights updates walk that list under m_lock,
 * finding each device again by the key stored with its item. Edits of the limit and the types are
 * checked against the current account when they arrive, and accepted ones are written to the
 * owner. Until SetOwner and SetDevices have been called there is nowhere to write to and nothing
 * to list.
 */
#include "events/EventSettingTabDlg.h"

#include "accounts/Account.h"
#include "accounts/UACManager.h"
#include "devicemgmt/AdvEventDevicePanel.h"
#include "devicemgmt/DeviceKeySet.h"
#include "devicemgmt/DeviceTreeIcons.h"
#include "devicemgmt/VyraClientControl.h"
#include "devices/DeviceManager.h"
#include "devices/NVSInfo.h"
#include "devices/SiteInfo.h"
#include "events/EventPanelRules.h"
#include "platform/core/Trace.h"
#include "platform/ui/StringTable.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QSignalBlocker>
#include <QTreeWidgetItem>

namespace vyra {

namespace {

// The image number is stored beside the icon, because a QIcon cannot be asked which image it was
// made from; ItemImage reads it back.
constexpr int kImageRole = Qt::UserRole + 2;

QString Str(int id)
{
    return StringTable::Load(id);
}

// FillDeviceTree leaves out a top-level NVR whose plug-in has one of these names; the comparison
// is exact, including case.
bool IsPlaybackDriver(const QString& plugin)
{
    return plugin == QLatin1String("MollNVRPB") || plugin == QLatin1String("KestNVRPB");
}

int NvrImage(const CDevice& nvr, int family)
{
    // A lost connection outranks the family, so a family 4 NVR that is offline shows the lost
    // image.
    if (nvr.IsConnectionLost())
        return CEventSettingTabDlg::kImageLost;
    return family == 4 ? CEventSettingTabDlg::kImageNvr2 : CEventSettingTabDlg::kImageNvr;
}

int CameraImage(const CDevice& camera, int parentFamily)
{
    if (camera.IsConnectionLost())
        return CEventSettingTabDlg::kImageLost;
    return parentFamily == 4 ? CEventSettingTabDlg::kImageCamera2
                             : CEventSettingTabDlg::kImageCamera;
}

// The event-check flag a device holds: an NVR's own, a camera's or channel's own.
bool StoredFlag(const CDevice& device)
{
    // The casts are unchecked: a device reporting TypeNVR must be a CNVSInfo, and one of another
    // type a CSiteInfo.
    return device.GetType() == CDevice::TypeNVR
        ? static_cast<const CNVSInfo&>(device).GetAdvEventCheck()
        : static_cast<const CSiteInfo&>(device).GetAdvEventCheck();
}

// The flags of the items' devices, asked in fill order: a channel's NVR is looked up once for
// its run of channels, and each channel first at the place after the one asked before.
class StoredFlags {
public:
    explicit StoredFlags(const CDeviceManager* devices)
        : m_devices(devices)
    {
    }
    bool Of(const QString& key)
    {
        if (!m_devices)
            return false;
        // A key without a slash names a device by itself; "N1/C3" is split into NVR "N1" and
        // channel "C3".
        const qsizetype slash = key.indexOf(QLatin1Char('/'));
        if (slash < 0) {
            const CDeviceManager::DevicePtr device = m_devices->FindDeviceShared(key);
            return device && StoredFlag(*device);
        }
        const QString nvrId = key.left(slash);
        // A failed lookup is not remembered: with m_nvr null, the next channel key of the same NVR
        // asks the device manager again.
        if (!m_nvr || m_nvrId != nvrId) {
            CDeviceManager::DevicePtr device = m_devices->FindDeviceShared(nvrId);
            m_nvr = device && device->GetType() == CDevice::TypeNVR
                ? std::static_pointer_cast<CNVSInfo>(device)
                : nullptr;
            m_nvrId = nvrId;
            m_channels = m_nvr ? m_nvr->Channels() : nullptr;
            m_next = 0;
        }
        if (!m_channels)
            return false;
        const QStringView siteId = QStringView(key).mid(slash + 1);
        const size_t count = m_channels->size();
        for (size_t i = 0; i < count; ++i) {
            // The search starts after the last hit and wraps round: with 4 channels and m_next 3
            // it tries 3, 0, 1, 2. Keys asked in list order match on the first try, and one out of
            // order is still found. The division is reached only with a count above 0.
            const size_t at = (m_next + i) % count;
            const CNVSInfo::ChannelPtr& channel = (*m_channels)[at];
            if (channel && channel->GetID() == siteId) {
                m_next = at + 1;
                return channel->GetAdvEventCheck();
            }
        }
        return false;
    }

private:
    const CDeviceManager* m_devices;
    QString m_nvrId;
    // Shared ownership keeps the NVR alive between calls, even if the device manager drops it
    // meanwhile.
    std::shared_ptr<CNVSInfo> m_nvr;
    CNVSInfo::ChannelSnapshot m_channels;
    // May equal the channel count after a hit on the last channel; the remainder in Of brings it
    // back to 0.
    size_t m_next = 0;
};

struct TypeBoxSpec {
    int control;
    int bit;
    int textId;
};
// Ties each box to its mask bit and its text. The boxes are created in this order, which is also
// the order resizeEvent stacks them in.
constexpr TypeBoxSpec kTypeBoxes[] = { { CEventSettingTabDlg::kAll, 1, 183 },
    { CEventSettingTabDlg::kMotion, 2, 411 }, { CEventSettingTabDlg::kNvrDI, 4, 698 },
    { CEventSettingTabDlg::kCameraDI, 8, 699 }, { CEventSettingTabDlg::kIVA, 16, 420 },
    { CEventSettingTabDlg::kEdgeRecording, 32, 452 }, { CEventSettingTabDlg::kSystem, 64, 422 } };

} // namespace

namespace {

// Digits only, and an empty box is a finished entry too (it reads as 0, then the smallest
// limit): a plain integer validator holds back the edit's end for it, and the box stays empty.
class RowsValidator : public QIntValidator {
public:
    explicit RowsValidator(QObject* parent)
        : QIntValidator(0, 99999, parent)
    {
        // Digits only: a thousands separator would be taken, then read as no number at all.
        QLocale digits = QLocale::c();
        digits.setNumberOptions(QLocale::RejectGroupSeparator);
        setLocale(digits);
    }
    State validate(QString& text, int& pos) const override
    {
        return text.isEmpty() ? Acceptable : QIntValidator::validate(text, pos);
    }
};

} // namespace

CEventSettingTabDlg::CEventSettingTabDlg(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("450"));
    m_settingsBox = new QGroupBox(this);
    m_settingsBox->setObjectName(QString::number(kSettingsBox));
    m_tree = new CAdvEventDevicePanel(this);
    m_tree->setObjectName(QString::number(kTree));
    m_tree->setIconSize(QSize(32, 32));
    m_rowsLabel = new QLabel(this);
    m_rowsLabel->setObjectName(QString::number(kRowsLabel));
    m_rowsEdit = new QLineEdit(this);
    m_rowsEdit->setObjectName(QString::number(kRowsEdit));
    m_rowsEdit->setMaxLength(5);
    // Typing may reach 99999; the real range of 100 to 65535 is applied when the edit ends.
    m_rowsEdit->setValidator(new RowsValidator(m_rowsEdit));
    m_rowsRange = new QLabel(this);
    m_rowsRange->setObjectName(QString::number(kRowsRange));
    m_typeBox = new QGroupBox(this);
    m_typeBox->setObjectName(QString::number(kTypeBox));
    for (const TypeBoxSpec& spec : kTypeBoxes) {
        auto* box = new QCheckBox(this);
        box->setObjectName(QString::number(spec.control));
        const int control = spec.control;
        // The clicked signal comes from the operator and not from setChecked, so UpdateTypeChecks
        // can set the boxes without coming back into OnTypeClicked.
        connect(box, &QCheckBox::clicked, this, [this, control] { OnTypeClicked(control); });
        m_typeBoxes.emplace_back(spec.control, box);
    }
    connect(m_rowsEdit, &QLineEdit::editingFinished, this, &CEventSettingTabDlg::OnRowsLimitEdited);
    // Must follow the loop above: it sets the text of each box in the table and does not test for
    // a missing one.
    OnLanguageChanged();
    // Only "All", motion, NVR DI and camera DI reach the user.
    for (int control : { kIVA, kEdgeRecording, kSystem }) {
        TypeBox(control)->setChecked(false);
        TypeBox(control)->hide();
    }
    resize(592, 245);
    // The tree is not filled here, since SetDevices has yet to supply the devices; OnTimer fills
    // it once it sees a count that differs from the remembered one.
    SetTimer(1, 1000);
}

CEventSettingTabDlg::~CEventSettingTabDlg() = default;

void CEventSettingTabDlg::SetOwner(CVyraClientControl* owner)
{
    m_owner = owner;
    if (!m_owner)
        return;
    m_rowsEdit->setText(QString::number(m_owner->GetRowLimit(false)));
    const int mask = m_owner->GetSupportEventType(false);
    // The "All" box has to be ticked before UpdateTypeChecks runs, which with mask 1 reads that
    // box to decide whether the single boxes are locked.
    if (mask == kEventAll)
        TypeBox(kAll)->setChecked(true);
    UpdateTypeChecks(mask);
}

void CEventSettingTabDlg::SetDevices(std::function<CDeviceManager*()> devices)
{
    // Copied here first and moved on the next line; the other way round this member would receive
    // an emptied function.
    m_devices = devices;
    m_tree->SetDevices(std::move(devices));
}

CDeviceManager* CEventSettingTabDlg::Devices() const
{
    return m_devices ? m_devices() : nullptr;
}

QCheckBox* CEventSettingTabDlg::TypeBox(int control) const
{
    for (const auto& [id, box] : m_typeBoxes) {
        if (id == control)
            return box;
    }
    return nullptr;
}

void CEventSettingTabDlg::OnLanguageChanged()
{
    m_settingsBox->setTitle(Str(129));
    QString rows = Str(426);
    if (!rows.contains(QLatin1Char(':')))
        rows += QLatin1Char(':');
    m_rowsLabel->setText(rows);
    m_rowsRange->setText(Str(427));
    m_typeBox->setTitle(Str(425));
    for (const TypeBoxSpec& spec : kTypeBoxes)
        TypeBox(spec.control)->setText(Str(spec.textId));
    update();
}

void CEventSettingTabDlg::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const int w = width();
    const int h = height();
    const int side = 170;
    m_settingsBox->setGeometry(4, 4, w - 8, h - 8);
    m_tree->setGeometry(12, 24, std::max(60, w - side - 28), std::max(40, h - 40));
    const int x = w - side - 8;
    m_rowsLabel->setGeometry(x, 24, side, 20);
    m_rowsEdit->setGeometry(x, 46, 70, 22);
    m_rowsRange->setGeometry(x + 76, 46, side - 76, 22);
    m_typeBox->setGeometry(x - 4, 76, side, 7 * 24 + 24);
    int y = 98;
    for (const auto& [id, box] : m_typeBoxes) {
        // isHidden reports boxes hidden on purpose, so the layout is also right before the page is
        // first shown, when isVisible would be false for each box. The four boxes left land at 98,
        // 122, 146 and 170, without gaps for the hidden ones.
        if (box->isHidden())
            continue;
        box->setGeometry(x + 4, y, side - 12, 22);
        y += 24;
    }
}

void CEventSettingTabDlg::OnTimer(int id)
{
    if (id != 1)
        return;
    CDeviceManager* devices = Devices();
    if (!devices)
        return;
    const int count = devices->GetDeviceCount(true);
    // A count of 0 is left to the device-deleted command.
    if (count != 0 && count != m_lastDeviceCount) {
        // Remembered before the fill, so that the next pass with the same count leaves the tree
        // alone.
        m_lastDeviceCount = count;
        FillDeviceTree();
    }
}

bool CEventSettingTabDlg::OnCommand(int id, const QString& deviceKey)
{
    if (id != 32897 && id != 32898 && id != 32899)
        return false;
    // An empty key still counts as handled, but the tree is not refilled.
    if (!deviceKey.isEmpty())
        FillDeviceTree();
    return true;
}

void CEventSettingTabDlg::SetRowsLimit(int limit, int mask)
{
    // The limit is shown as given, without clamping. setText does not raise editingFinished, so
    // nothing is written back to the owner.
    m_rowsEdit->setText(QString::number(limit));
    UpdateTypeChecks(mask);
}

bool CEventSettingTabDlg::MayFilter()
{
    // The filter is the advanced event right's; a change that arrives after the user changed
    // (the edit loses its focus when the pane is disabled) is not taken.
    CAccount account;
    // The account is looked up anew for each edit, so the answer follows the user of the moment.
    // The right is read only after the lookup has succeeded.
    return !g_bLoggedOut && g_UACManager.FindAccount(g_UACManager.GetCurrentUserName(), account)
        && account.HasAuthority_EventTaskPanel_Adv();
}

void CEventSettingTabDlg::OnRowsLimitEdited()
{
    if (!MayFilter()) {
        // A refused edit is replaced by the owner's limit, so the box does not go on showing a
        // number that is not in force.
        if (m_owner)
            m_rowsEdit->setText(QString::number(m_owner->GetRowLimit(false)));
        return;
    }
    const int limit = ClampRowLimitText(m_rowsEdit->text());
    // The box shows what was really taken: 50 turns into 100, and 70000 into 65535.
    m_rowsEdit->setText(QString::number(limit));
    if (m_owner)
        m_owner->SetRowLimit(limit, false);
}

void CEventSettingTabDlg::OnTypeClicked(int control)
{
    QCheckBox* box = TypeBox(control);
    if (!box || !m_owner)
        return;
    if (!MayFilter()) {
        UpdateTypeChecks(m_owner->GetSupportEventType(false));
        return;
    }
    int bit = 0;
    for (const TypeBoxSpec& spec : kTypeBoxes) {
        if (spec.control == control)
            bit = spec.bit;
    }
    if (box->isChecked())
        m_owner->AddSupportEventType(bit, false);
    else
        m_owner->RemoveSupportEventType(bit, false);
    // The mask is asked for again instead of being worked out here, because how a bit is added or
    // removed is the owner's business.
    UpdateTypeChecks(m_owner->GetSupportEventType(false));
}

void CEventSettingTabDlg::UpdateTypeChecks(int mask)
{
    QCheckBox* all = TypeBox(kAll);
    const std::pair<int, int> singles[] = { { kMotion, 2 }, { kNvrDI, 4 }, { kCameraDI, 8 } };
    // Mask 1 has two looks. With "All" ticked, the single boxes are ticked and locked; with "All"
    // unticked they are ticked but free, so that the operator can take single types away.
    if (mask == kEventAll) {
        if (all->isChecked()) {
            for (auto [control, bit] : singles) {
                TypeBox(control)->setEnabled(false);
                TypeBox(control)->setChecked(true);
            }
        } else {
            for (auto [control, bit] : singles) {
                TypeBox(control)->setEnabled(true);
                TypeBox(control)->setChecked(true);
            }
        }
        return;
    }
    all->setChecked(false);
    for (auto [control, bit] : singles) {
        TypeBox(control)->setEnabled(true);
        // Mask 6 ticks motion and NVR DI and leaves camera DI empty. Mask 14 ticks all three but
        // not "All", which belongs to mask 1.
        TypeBox(control)->setChecked((mask & bit) != 0);
    }
}

int CEventSettingTabDlg::ItemImage(const QTreeWidgetItem* item)
{
    // -1 means there is no item; an item that was never given an image reads as 0.
    return item ? item->data(0, kImageRole).toInt() : -1;
}

void CEventSettingTabDlg::SetItemImage(QTreeWidgetItem* item, int image)
{
    item->setData(0, kImageRole, image);
    item->setIcon(0, devtree::TreeIcon(image));
}

QTreeWidgetItem* CEventSettingTabDlg::AddDeviceItem(QTreeWidgetItem* parent, const QString& text,
    const QString& key, int image, bool flag, const ItemRights& rights)
{
    QTreeWidgetItem* item = m_tree->InsertItem(parent, text, true);
    SetItemImage(item, image);
    auto* info = new CDeviceItemInfo;
    info->m_strKey = key;
    info->m_strName = text;
    // Attached before ShowItem is called, which records the tick in this info as well as in the
    // tree.
    m_tree->SetItemInfo(item, info);
    ShowItem(item, rights.Allows(key), flag);
    m_items.push_back(item);
    return item;
}

bool CEventSettingTabDlg::ItemRights::Allows(const QString& key) const
{
    // Without an account, as when the current user is not found, no device is allowed and the
    // items come out grey.
    return account && account->IsDeviceAllowed(key);
}

void CEventSettingTabDlg::ShowItem(QTreeWidgetItem* item, bool allowed, bool flag)
{
    static const QBrush allowedBrush(QColor(0, 0, 0));
    static const QBrush refusedBrush(QColor(204, 204, 204));
    // A device the account may not use is drawn grey and unticked; its flag stays as it is.
    const bool ticked = allowed && flag;
    item->setForeground(0, allowed ? allowedBrush : refusedBrush);
    // The item's record and the tree's tick are set to the same value here, so that the two agree.
    if (CDeviceItemInfo* info = CAdvEventDevicePanel::ItemInfo(item))
        info->m_bTicked = ticked;
    m_tree->SetTick(item, ticked);
}

void CEventSettingTabDlg::FillDeviceTree()
{
    // Held over both the clearing and the refill, because UpdateDeviceIcons and ApplyAccountRights
    // walk m_items under the same lock and must not meet a half-built list.
    CsLock lock(m_lock);
    m_tree->ClearTree();
    // The list holds bare pointers to the tree's items, so it is emptied together with the tree,
    // also when there are no devices to fill in.
    m_items.clear();
    CDeviceManager* devices = Devices();
    if (!devices)
        return;
    ++m_fillCount;
    // Made anew for the user of now: the items show what that account may use.
    CAccount account;
    // The rights point at the local account above, so they must not be kept beyond this call.
    const ItemRights rights {
        g_UACManager.FindAccount(g_UACManager.GetCurrentUserName(), account) ? &account : nullptr
    };
    QTreeWidgetItem* root = m_tree->InsertItem(nullptr, QStringLiteral("My Vyra"), false);
    SetItemImage(root, kImageRoot);
    // The root is listed too but is given no device info here, which is why the walks over m_items
    // test the info for null.
    m_items.push_back(root);
    const int count = devices->GetDeviceCount(true);
    for (int index = 0; index < count; ++index) {
        QString id;
        if (!devices->GetDeviceID(index, id, true))
            continue;
        // The shared pointer keeps the device alive while its name, image and flag are read; the
        // plain pointer below borrows from it. An ID that no longer finds a device is skipped.
        const CDeviceManager::DevicePtr held = devices->FindDeviceShared(id);
        CDevice* device = held.get();
        if (!device)
            continue;
        const QString plugin = device->GetPluginName();
        if (device->GetType() == CDevice::TypeNVR) {
            if (IsPlaybackDriver(plugin))
                continue;
            auto* nvr = static_cast<CNVSInfo*>(device);
            QTreeWidgetItem* item = AddDeviceItem(root, device->GetName(), id,
                NvrImage(*device, device->GetNVRFamily()), nvr->GetAdvEventCheck(), rights);
            ExpandTreeItems(m_tree);
            AddChildItems(device, item, rights);
        } else {
            // A stand-alone camera's box follows its own flag, the one the panel reads.
            auto* camera = static_cast<CSiteInfo*>(device);
            AddDeviceItem(root, device->GetName(), id, CameraImage(*device, 0),
                camera->GetAdvEventCheck(), rights);
            ExpandTreeItems(m_tree);
        }
    }
}

void CEventSettingTabDlg::AddChildItems(
    CDevice* device, QTreeWidgetItem* parent, const ItemRights& rights)
{
    if (!device || device->GetType() != CDevice::TypeNVR)
        return;
    auto* nvr = static_cast<CNVSInfo*>(device);
    const int family = nvr->GetNVRFamily();
    QString id;
    // Each item shows its own device's flag: a channel's may differ from its NVR's.
    for (int i = 0; nvr->GetChildID(i, id); ++i) {
        CNVSInfo* child = nullptr;
        if (!nvr->FindChild(id, child) || !child)
            continue;
        QTreeWidgetItem* item = AddDeviceItem(parent, child->GetName(), id,
            NvrImage(*child, family), child->GetAdvEventCheck(), rights);
        ExpandTreeItems(m_tree);
        // NVRs below this one are filled in the same way, each with its own family for its
        // children. The child's subtree is complete before the next child is added.
        AddChildItems(child, item, rights);
    }
    // One list held while walked: the NVR's reconnect may publish a rebuilt one meanwhile.
    const CNVSInfo::ChannelSnapshot channels = nvr->Channels();
    for (const CNVSInfo::ChannelPtr& channel : *channels) {
        if (!channel)
            continue;
        // The key has the form that StoredFlags::Of splits again, such as "N1/C3", while an NVR
        // below another is keyed by its ID alone.
        AddDeviceItem(parent, channel->GetName(),
            QStringLiteral("%1/%2").arg(nvr->GetID(), channel->GetID()),
            CameraImage(*channel, family), channel->GetAdvEventCheck(), rights);
    }
    ExpandTreeItems(m_tree);
}

void CEventSettingTabDlg::UpdateDeviceIcons(const QString& deviceId)
{
    if (deviceId.isEmpty())
        return;
    CDeviceManager* devices = Devices();
    if (!devices) {
        Trace(QStringLiteral("==========pDoc fail!!=========="));
        return;
    }
    CsLock lock(m_lock);
    for (QTreeWidgetItem* item : m_items) {
        CDeviceItemInfo* info = CAdvEventDevicePanel::ItemInfo(item);
        // Held while read: a reconnect may rebuild the NVR's channels meanwhile.
        const CDeviceManager::DevicePtr device
            = info ? devices->FindDeviceShared(info->m_strKey) : nullptr;
        // The device's own ID is compared, not the item's key, which for a channel also contains
        // the NVR's ID.
        if (!device || device->GetID() != deviceId)
            continue;
        const int family = device->GetNVRFamily();
        if (device->GetType() == CDevice::TypeNVR) {
            SetItemImage(item, NvrImage(*device, family));
        } else {
            // A channel with a connection of its own shows its NVR's family, as the fill did.
            const std::shared_ptr<CDevice> parent = device->LockParent();
            SetItemImage(item,
                CameraImage(*device,
                    parent && parent->GetType() == CDevice::TypeNVR ? parent->GetNVRFamily() : 0));
        }
        // The direct children are redrawn with the matched device's family, as the fill drew them;
        // items further down are not touched by this call.
        for (int i = 0; i < item->childCount(); ++i) {
            QTreeWidgetItem* child = item->child(i);
            CDeviceItemInfo* childInfo = CAdvEventDevicePanel::ItemInfo(child);
            const CDeviceManager::DevicePtr childDevice
                = childInfo ? devices->FindDeviceShared(childInfo->m_strKey) : nullptr;
            if (childDevice)
                SetItemImage(child,
                    childDevice->GetType() == CDevice::TypeNVR ? NvrImage(*childDevice, family)
                                                               : CameraImage(*childDevice, family));
        }
        // The first matching item ends the search.
        break;
    }
}

void CEventSettingTabDlg::ApplyAccountRights()
{
    CAccount account;
    const ItemRights rights {
        g_UACManager.FindAccount(g_UACManager.GetCurrentUserName(), account) ? &account : nullptr
    };
    {
        CsLock lock(m_lock);
        // One walk of the device lists answers whether each item's key still names a device.
        m_keyMemo.Begin(CDeviceKeySet::Of(Devices()), qsizetype(m_items.size()));
        // Read only for the items the account may use: the others show no tick.
        StoredFlags flags(Devices());
        // Colours and ticks set here are no operator's tick: one repaint afterwards serves
        // every item instead of a notice to the view (and the tick rules) per item.
        const QSignalBlocker quiet(m_tree->model());
        for (size_t i = 0; i < m_items.size(); ++i) {
            QTreeWidgetItem* item = m_items[i];
            CDeviceItemInfo* info = CAdvEventDevicePanel::ItemInfo(item);
            // The index is the item's place in m_items, so it must count skipped items too. An
            // item whose key names no device any more keeps its look until the next fill.
            if (!info || !m_keyMemo.Names(qsizetype(i), info->m_strKey))
                continue;
            const bool allowed = rights.Allows(info->m_strKey);
            // The flag is read from the device and not from the item's last tick: that one is
            // false for a refused item, and a user who has the right again would not get the tick
            // back.
            ShowItem(item, allowed, allowed && flags.Of(info->m_strKey));
        }
    }
    m_tree->viewport()->update();
    // This asks only whether somebody is logged in; the right to filter is tested by MayFilter
    // when an edit arrives.
    const bool on = !g_bLoggedOut;
    for (QWidget* w :
        std::initializer_list<QWidget*> { m_settingsBox, m_typeBox, m_rowsLabel, m_rowsRange,
            m_rowsEdit, TypeBox(kAll), TypeBox(kMotion), TypeBox(kNvrDI), TypeBox(kCameraDI) })
        w->setEnabled(on);
    // Has to follow the loop, which has just enabled the single boxes as well; with mask 1 they
    // are locked again here.
    if (on && m_owner && m_owner->GetSupportEventType(false) == kEventAll) {
        for (int control : { kMotion, kNvrDI, kCameraDI })
            TypeBox(control)->setEnabled(false);
    }
}

} // namespace vyra

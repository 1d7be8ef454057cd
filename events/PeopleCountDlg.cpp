/*
 * Builds the people-counting page, with the device tree on the left and the date picker and report
 * button on the right. When the page is shown, it loads the database and then rebuilds the tree
 * from it, leaving out devices the current account may not use. A colour chosen in the tree
 * arrives at KeepChosenColor, which writes it to the file first and keeps it in m_db only if that
 * worked. Without an open document the tree stays empty and nothing is loaded or saved; loading
 * and saving also need m_path.
 */
#include "events/PeopleCountDlg.h"

#include "accounts/Account.h"
#include "accounts/UACManager.h"
#include "devicemgmt/DeviceTreeIcons.h"
#include "devices/NVSInfo.h"
#include "devices/SiteInfo.h"
#include "events/PeopleCountDevicePanel.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/StoredFile.h"
#include "platform/ui/StringTable.h"

#include <QDateTimeEdit>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QToolButton>

namespace vyra {

namespace {

QString CountText(int id)
{
    return StringTable::Load(id);
}

bool IsPlaybackDriver(const QString& plugin)
{
    // BuildDeviceTree leaves out NVRs with one of these plugin names.
    return plugin == QLatin1String("MollNVRPB") || plugin == QLatin1String("KestNVRPB");
}

bool MayUse(const QString& key)
{
    // The account is looked up at each question instead of being kept, so a logout or changed
    // rights count from the next call on. After a logout, or when the user is not found, the
    // answer is no.
    CAccount account;
    return !g_bLoggedOut && g_UACManager.FindAccount(g_UACManager.GetCurrentUserName(), account)
        && account.IsDeviceAllowed(key);
}

// The NVR, or a channel or child NVR below it, is one the current account may use.
bool ListsAnything(CNVSInfo* nvr, const QString& key)
{
    // Rights are asked by path: channel "2" of NVR "5" is "5/2", and channel "1" of its child NVR
    // "3" is "5/3/1". One allowed camera deep down is enough to list every NVR above it, even
    // those the account may not use themselves.
    if (MayUse(key))
        return true;
    QString id;
    for (int i = 0; nvr->GetChannelID(i, id); ++i)
        if (MayUse(key + QLatin1Char('/') + id))
            return true;
    for (int i = 0; nvr->GetChildID(i, id); ++i) {
        CNVSInfo* child = nullptr;
        if (nvr->FindChild(id, child) && child && ListsAnything(child, key + QLatin1Char('/') + id))
            return true;
    }
    return false;
}

} // namespace

CPeopleCountDlg::CPeopleCountDlg(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("716"));
    m_group = new QGroupBox(this);
    m_group->setObjectName(QString::number(kGroup));
    m_tree = new CPeopleCountDevicePanel(this);
    m_tree->setObjectName(QString::number(kTree));
    m_tree->setIconSize(QSize(32, 32));
    m_dateLabel = new QLabel(this);
    m_dateLabel->setObjectName(QString::number(kDateLabel));
    m_picker = new QDateTimeEdit(QDateTime::currentDateTime(), this);
    m_picker->setObjectName(QString::number(kDatePicker));
    m_picker->setCalendarPopup(true);
    m_picker->setDisplayFormat(QStringLiteral("yyyy-MM-dd HH"));
    m_button = new QToolButton(this);
    m_button->setObjectName(QString::number(kReportButton));
    m_button->setPopupMode(QToolButton::MenuButtonPopup);
    m_button->setMenu(BuildReportMenu());
    m_chart = new QFrame(this);
    m_chart->setObjectName(QString::number(kChart));
    m_chart->setFrameShape(QFrame::Box);
    m_chart->hide(); // prepared, never filled
    // The date is taken before SetTexts runs, because the button text shows it.
    m_date = m_picker->date().toString(QStringLiteral("yyyy-MM-dd"));
    m_hour = m_picker->time().hour();
    SetTexts();
    connect(m_picker, &QDateTimeEdit::editingFinished, this, &CPeopleCountDlg::OnDateCloseUp);
    connect(
        m_tree, &CPeopleCountDevicePanel::ColorChanged, this, &CPeopleCountDlg::KeepChosenColor);
    resize(560, 400);
}

void CPeopleCountDlg::SetTexts()
{
    m_group->setTitle(CountText(241));
    m_dateLabel->setText(CountText(249));
    UpdateDateButton();
}

void CPeopleCountDlg::UpdateDateButton()
{
    m_button->setText(QStringLiteral("%1 (%2)").arg(CountText(730), m_date));
}

void CPeopleCountDlg::OnLanguageChanged()
{
    SetTexts();
    if (m_menu) {
        // These texts pair with the actions by position, so they must keep the order in which
        // BuildReportMenu adds them. The limit of 3 keeps the index inside this array.
        const int ids[] = { 727, 728, 729 };
        const QList<QAction*> actions = m_menu->actions();
        for (int i = 0; i < actions.size() && i < 3; ++i)
            actions[i]->setText(CountText(ids[i]));
    }
    update();
}

QMenu* CPeopleCountDlg::BuildReportMenu()
{
    if (!m_menu) {
        // The page owns the menu, since a tool button does not take ownership of the menu it is
        // given. Later calls return the same menu.
        m_menu = new QMenu(this);
        m_menu->setObjectName(QStringLiteral("725"));
        const std::pair<int, int> items[] = { { 32908, 727 }, { 32909, 728 }, { 32910, 729 } };
        for (auto [id, text] : items)
            m_menu->addAction(CountText(text))->setObjectName(QString::number(id));
    }
    return m_menu;
}

void CPeopleCountDlg::OnDateCloseUp()
{
    const QDateTime chosen = m_picker->dateTime();
    // An invalid entry leaves the date, the hour and the button text at the last good choice.
    if (!chosen.isValid()) {
        MessageBox::ShowId(this, 724);
        return;
    }
    m_date = chosen.date().toString(QStringLiteral("yyyy-MM-dd"));
    m_hour = chosen.time().hour();
    UpdateDateButton();
}

void CPeopleCountDlg::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const int w = width();
    const int h = height();
    m_group->setGeometry(4, 4, 260, h - 8);
    // The tree is a sibling of the group box, not its child. It is created later, so it lies on
    // top of the box and is placed inside its frame by hand.
    m_tree->setGeometry(12, 24, 244, h - 36);
    m_dateLabel->setGeometry(276, 10, 60, 22);
    m_picker->setGeometry(340, 10, 150, 22);
    // The right column starts at 276 and leaves 8 pixels at the edge: a width of 560 gives 560 -
    // 284 = 276. The lower limits here and for the chart keep the sizes from turning negative on a
    // small page.
    m_button->setGeometry(276, 40, std::max(120, w - 284), 24);
    m_chart->setGeometry(276, 72, std::max(60, w - 284), std::max(40, h - 80));
}

void CPeopleCountDlg::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Loading comes first because the tree is built from m_db. A failed load leaves m_db as it
    // was, so the tree then shows the data loaded before.
    LoadPeopleDb();
    BuildDeviceTree();
}

void CPeopleCountDlg::SetDevices(std::function<CDeviceManager*()> devices)
{
    m_tree->SetDevices(std::move(devices));
}

bool CPeopleCountDlg::LoadPeopleDb()
{
    if (!m_hasDoc || !m_hasDoc() || !m_path)
        return false;
    return m_db.Load(m_path());
}

void CPeopleCountDlg::BuildDeviceTree()
{
    // Emptied before the document is checked, so a closed document leaves no old items behind.
    m_tree->DeleteAllItems();
    if (!m_hasDoc || !m_hasDoc())
        return;
    auto image = [](int index) { return devtree::TreeIcon(index); };
    QTreeWidgetItem* root = m_tree->InsertItem(nullptr, QStringLiteral("My Vyra"), false);
    root->setIcon(0, image(2));
    for (const auto& nvr : m_db.Nvrs()) {
        // Devices the account may not use are not listed; their rows in the file stay.
        if (IsPlaybackDriver(nvr->GetPluginName()) || !ListsAnything(nvr.get(), nvr->GetID()))
            continue;
        QTreeWidgetItem* item = m_tree->InsertItem(root, nvr->GetName(), true);
        // A lost connection wins over the family: an NVR of family 4 shows image 3 while it is
        // lost and 4 otherwise, one of another family 3 or 0.
        item->setIcon(0, image(nvr->IsConnectionLost() ? 3 : nvr->GetNVRFamily() == 4 ? 4 : 0));
        auto info = std::make_unique<CDeviceItemInfo>();
        info->m_strKey = nvr->GetID();
        info->m_strName = nvr->GetName();
        m_tree->SetItemInfo(item, std::move(info));
        AddChildItems(nvr.get(), nvr->GetID(), item);
    }
    m_tree->expandAll();
}

void CPeopleCountDlg::AddChildItems(CNVSInfo* nvr, const QString& key, QTreeWidgetItem* parent)
{
    auto image = [](int index) { return devtree::TreeIcon(index); };
    // The icons of the direct children and channels go by the family of this NVR, not by one of
    // their own.
    const int family = nvr->GetNVRFamily();
    QString id;
    for (int i = 0; nvr->GetChildID(i, id); ++i) {
        CNVSInfo* child = nullptr;
        // This path grows by one part per level and serves the rights check. The key in the item's
        // record is built separately, from the direct parent's ID and the item's own.
        const QString childKey = key + QLatin1Char('/') + id;
        if (!nvr->FindChild(id, child) || !child || !ListsAnything(child, childKey))
            continue;
        QTreeWidgetItem* item = m_tree->InsertItem(parent, child->GetName(), true);
        item->setIcon(0, image(child->IsConnectionLost() ? 3 : family == 4 ? 4 : 0));
        // Child and channel IDs repeat across NVRs: the items carry "NVRID/ID", the key the
        // tick handler finds the device by.
        auto info = std::make_unique<CDeviceItemInfo>();
        info->m_strKey = QStringLiteral("%1/%2").arg(nvr->GetID(), id);
        m_tree->SetItemInfo(item, std::move(info));
        AddChildItems(child, childKey, item);
    }
    // One list held while walked: the NVR's reconnect may publish a rebuilt one meanwhile.
    const CNVSInfo::ChannelSnapshot channels = nvr->Channels();
    for (const CNVSInfo::ChannelPtr& channel : *channels) {
        // An NVR can be listed for the sake of one channel, so each channel is asked about by
        // itself.
        if (!channel || !MayUse(key + QLatin1Char('/') + channel->GetID()))
            continue;
        id = channel->GetID();
        QTreeWidgetItem* item = m_tree->InsertItem(parent, channel->GetName(), true);
        item->setIcon(0, image(channel->IsConnectionLost() ? 3 : family == 4 ? 6 : 1));
        // The camera and its swatch items carry "NVRID/SiteID": the tick handler finds the
        // channel by it, and it is the key of the camera row the swatches update.
        const QString rowKey = QStringLiteral("%1/%2").arg(nvr->GetID(), id);
        auto info = std::make_unique<CDeviceItemInfo>();
        info->m_strKey = rowKey;
        info->m_strName = channel->GetName();
        m_tree->SetItemInfo(item, std::move(info));
        // A camera without a stored colour gets the default from InColor or OutColor, so both
        // swatches always have one to show.
        const std::tuple<int, int, int> swatches[]
            = { { 718, m_db.InColor(rowKey), 1 }, { 719, m_db.OutColor(rowKey), 2 } };
        for (auto [text, color, kind] : swatches) {
            QTreeWidgetItem* swatch = m_tree->InsertItem(item, CountText(text), false);
            swatch->setIcon(
                0, CPeopleCountDevicePanel::CreateColorIcon(CPeopleCountDb::ToQColor(color)));
            auto data = std::make_unique<CDeviceItemInfo>();
            data->m_strKey = rowKey;
            // OnDblClk refuses a record whose first field is -1 or whose third is 0. The kind, 1
            // or 2, fills both, so the swatch can take a colour.
            data->m_trailer[0] = kind; // an image of its own
            data->m_trailer[1] = color;
            data->m_trailer[2] = kind;
            m_tree->SetItemInfo(swatch, std::move(data));
        }
    }
}

bool CPeopleCountDlg::SaveColor(const QString& key, int kind, int color, QString* error)
{
    // Here false comes back with *error untouched, and KeepChosenColor shows no box for an empty
    // error.
    if (!m_hasDoc || !m_hasDoc() || !m_path)
        return false;
    return CPeopleCountDb::SaveColor(m_path(), key, kind, color, error);
}

void CPeopleCountDlg::KeepChosenColor(QTreeWidgetItem* swatch)
{
    CDeviceItemInfo* info = m_tree->ItemInfo(swatch);
    if (!info)
        return;
    // The swatch's key is the camera's "NVRID/SiteID"; asked again when the colour is kept.
    const QString key = info->m_strKey;
    const int kind = info->m_trailer[2];
    const int color = info->m_trailer[1];
    const bool allowed = MayUse(key);
    QString error;
    // The file is written before m_db, so after a failure m_db still has the earlier colour to go
    // back to.
    if (allowed && SaveColor(key, kind, color, &error)) {
        m_db.KeepColor(key, kind, color);
        return;
    }
    // A colour the file does not hold is not shown: the swatch goes back to the stored one
    // before the box (a wait, in which the tree may be rebuilt) is shown.
    const int stored = kind == 1 ? m_db.InColor(key) : m_db.OutColor(key);
    // The record goes back together with the icon, or it would go on naming a colour that was not
    // stored. If the In colour was 255 and the write of 0x00FF00 fails, both return to 255.
    info->m_trailer[1] = stored;
    swatch->setIcon(0, CPeopleCountDevicePanel::CreateColorIcon(CPeopleCountDb::ToQColor(stored)));
    // A refused account or a closed document puts the colour back without a box, as there is no
    // file error to tell. Nothing after the box uses info or swatch, which may be gone by then.
    if (allowed && !error.isEmpty() && m_path)
        MessageBox::Show(
            this, StoredFile::WriteFailureMessage(m_path(), error), MB_OK | MB_ICONWARNING);
}

} // namespace vyra

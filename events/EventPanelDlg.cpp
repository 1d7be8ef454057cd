/*
 * Shows the events of alarmed NVRs and channels as rows, newest on top, and turns a picked row
 * into a playback request. Once a second a timer pass empties the shared key list, makes a row for
 * each key that passes the flag, type and rights tests, and trims the list to its limit. Hidden
 * cells carry the device IDs, raw time and zone shift that playback needs later. Clicks, menu
 * choices and commands meet in RequestPlaybackOfRow, which tests rights and devices again because
 * both may have changed. Deferred requests hold a persistent index, since the timer moves rows
 * meanwhile.
 */
#include "events/EventPanelDlg.h"

#include "accounts/Account.h"
#include "accounts/UACManager.h"
#include "controls/BasicListCtrl.h"
#include "devicemgmt/VyraClientControl.h"
#include "devices/DeviceManager.h"
#include "devices/NVSInfo.h"
#include "devices/SiteInfo.h"
#include "events/AlarmEventList.h"
#include "platform/core/Trace.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Resources.h"
#include "platform/ui/StringTable.h"

#include <QDateTime>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QTimer>

#include <algorithm>

namespace vyra {

namespace {

// String ID and width of one visible column. Widths are applied once in the constructor; texts are
// loaded again at each language change.
struct Column {
    int textId;
    int width;
};
constexpr Column kColumns[]
    = { { 407, 100 }, { 408, 200 }, { 690, 150 }, { 254, 150 }, { 410, 100 }, { 406, 250 } };

QString Str(int id)
{
    return StringTable::Load(id);
}

// False when the current user name has no account; the row and playback tests then refuse.
bool CurrentAccount(CAccount& account)
{
    return g_UACManager.FindAccount(g_UACManager.GetCurrentUserName(), account);
}

} // namespace

CEventPanelDlg::CEventPanelDlg(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("447"));
    m_list = new CBasicListCtrl(this);
    m_list->setObjectName(QString::number(kListId));
    m_list->setColumnCount(int(std::size(kColumns)));
    m_list->setRootIsDecorated(false);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    m_list->setIconSize(QSize(16, 16));
    for (int i = 0; i < int(std::size(kColumns)); ++i)
        m_list->header()->resizeSection(i, kColumns[i].width);
    // The icon is the first 16 by 16 cell of the strip. Without the bitmap the icon stays empty
    // and rows are still made.
    const QPixmap strip = Resources::Bitmap(658);
    if (!strip.isNull())
        m_playbackIcon = QIcon(strip.copy(0, 0, 16, 16));
    OnLanguageChanged();

    connect(m_list, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item, int column) {
        OnListClick(m_list->indexOfTopLevelItem(item), column);
    });
    connect(
        m_list, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item, int column) {
            OnListDoubleClick(m_list->indexOfTopLevelItem(item), column);
        });
    connect(m_list, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        QTreeWidgetItem* item = m_list->itemAt(at);
        if (!item)
            return;
        // BuildRowMenu works on the current item, so the row under the mouse must become current
        // first.
        m_list->setCurrentItem(item);
        if (QMenu* menu = BuildRowMenu())
            menu->popup(m_list->viewport()->mapToGlobal(at));
    });
    SetTimer(0, 1000);
}

CEventPanelDlg::~CEventPanelDlg() = default;

void CEventPanelDlg::OnLanguageChanged()
{
    QStringList labels;
    for (const Column& c : kColumns)
        labels << Str(c.textId);
    m_list->setHeaderLabels(labels);
    update();
}

void CEventPanelDlg::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_list->setGeometry(0, 0, width(), height());
}

void CEventPanelDlg::keyPressEvent(QKeyEvent* event)
{
    // Escape never closes or clears the pane.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void CEventPanelDlg::OnTimer(int id)
{
    if (id == 0)
        ProcessPendingEvents();
}

int CEventPanelDlg::ProcessPendingEvents()
{
    // Without devices the pass ends before the shared list is touched, so its keys stay for a
    // later pass.
    CDeviceManager* devices = m_context.devices ? m_context.devices() : nullptr;
    if (!devices)
        return 0;
    int added = 0;
    {
        // The emptiness test and the pass under the list's lock: the dispatch thread appends.
        CsLock lock(g_alarmedSitesForPanelLock);
        if (g_alarmedSitesForPanel.empty())
            return 0;
        // Takes all keys at once; the clear makes sure that the moved-from vector is empty. The
        // lock stays held while the rows are made, so a thread that appends waits for the pass.
        const std::vector<QString> keys = std::move(g_alarmedSitesForPanel);
        g_alarmedSitesForPanel.clear();
        // One account of the current user for the whole pass.
        CAccount account;
        // Without an account the keys are still consumed, but MakeRowForKey gives no rows.
        const bool haveAccount = CurrentAccount(account);
        QList<QTreeWidgetItem*> rows; // newest first: the order they take on top of the list
        PassTexts texts;
        for (const QString& key : keys) {
            // Keys are in order of arrival and each row goes to the front: keys A, B, C become
            // rows C, B, A.
            if (QTreeWidgetItem* row
                = MakeRowForKey(*devices, key, haveAccount ? &account : nullptr, texts))
                rows.prepend(row);
        }
        added = int(rows.size());
        PutRowsOnTop(rows);
    }
    return added;
}

QString CEventPanelDlg::PassTexts::LocalNow()
{
    // The text of a second is made once: rows of one pass mostly share it.
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    if (now != m_localSecs) {
        m_localSecs = now;
        m_localText
            = QDateTime::fromSecsSinceEpoch(now).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    }
    return m_localText;
}

// Remembers the last conversion only, including a failed one. The separate "made" flag is needed
// because an empty time with shift 0 could otherwise look like a remembered result on the first
// call.
std::optional<QString> CEventPanelDlg::PassTexts::NvrTime(const QString& timeText, int shift)
{
    if (!m_nvrTimeMade || timeText != m_nvrTimeText || shift != m_nvrShift) {
        m_nvrTimeMade = true;
        m_nvrTimeText = timeText;
        m_nvrShift = shift;
        m_nvrTime = ShownNvrTime(timeText, shift);
    }
    return m_nvrTime;
}

// Takes ownership of the rows: those that do not fit are deleted here, the rest go to the list.
void CEventPanelDlg::PutRowsOnTop(QList<QTreeWidgetItem*> rows)
{
    if (rows.isEmpty())
        return;
    // As if each row went on top in turn, the bottom row going first whenever the list held
    // the limit: the list ends as the newest rows over the old ones, cut to that many rows.
    const int limit = m_owner ? m_owner->GetRowLimit(false) : 1000;
    const int before = m_list->RowCount();
    // Plays the insertions through on a counter alone, so the widget changes only twice. With a
    // limit of 1000, 998 old rows and 5 new ones, it runs 999, 1000 and then stays at 1000.
    int after = before;
    for (qsizetype i = 0; i < rows.size(); ++i)
        after = after - RowsToDeleteForLimit(after, limit) + 1;
    const int total = before + int(rows.size());
    // New rows are lost only when they alone exceed the room. With a limit of 3, 2 old rows and 5
    // new ones, total is 7 and after is 3, so 7 - 3 - 2 = 2 new rows are dropped.
    const int dropNew = std::max(0, total - after - before);
    // The list is newest first, so takeLast removes the oldest of the new rows.
    for (int i = 0; i < dropNew; ++i)
        delete rows.takeLast(); // went in and out again within this pass
    // The rest of the surplus comes from the old rows. For 998 old and 5 new rows at a limit of
    // 1000 that is 1003 - 1000 - 0 = 3, which leaves 995 + 5 = 1000.
    m_list->DeleteBottomRows(total - after - dropNew);
    m_list->InsertRowsAtTop(rows);
}

// Makes a row that is not yet in its place in the list, or returns null when the key gives none.
// The caller has already removed the key, so a null result is not tried again.
QTreeWidgetItem* CEventPanelDlg::MakeRowForKey(
    CDeviceManager& devices, const QString& key, const CAccount* account, PassTexts& texts)
{
    // Held for the whole row: the NVR's reconnect may rebuild its channels meanwhile, and the
    // channel found would go with the list it was found in.
    const CDeviceManager::DevicePtr held = devices.FindDeviceShared(key);
    CDevice* device = held.get();
    if (!device)
        return nullptr;
    if (g_bLoggedOut)
        return nullptr; // consumed; the device's flags stay
    // Without an owner no event type is filtered out.
    const int mask = m_owner ? m_owner->GetSupportEventType(false) : kEventAll;

    QString name;
    QString nvrId;
    QString cameraId;
    QString description;
    const NVR_EVENT_INFO event = device->GetLastEvent();
    const bool isNvr = device->GetType() == CDevice::TypeNVR;
    if (isNvr) {
        auto* nvr = static_cast<CNVSInfo*>(device);
        // A second key for the same NVR in one pass finds the flag cleared and makes no row. When
        // GetAdvEventCheck is false the flag is left as it is.
        if (!nvr->GetNVREventFlag() || !nvr->GetAdvEventCheck())
            return nullptr;
        // Cleared before the type and rights tests: an event filtered out here is used up and does
        // not appear later when the filter or the user changes.
        nvr->SetNVREventFlag(false);
        if (!IsEventTypeShown(mask, event.EVT_TYPE))
            return nullptr;
        name = nvr->GetName();
        nvrId = nvr->GetID();
        if (!account || !account->IsDeviceAllowed(nvrId))
            return nullptr;
        description = event.EVT_DESC;
    } else {
        auto* camera = static_cast<CSiteInfo*>(device);
        if (!camera->GetAlarm() || !camera->GetAdvEventCheck())
            return nullptr;
        // As for an NVR, the flag is consumed before the filters decide.
        camera->SetAlarm(false);
        if (!IsEventTypeShown(mask, event.EVT_TYPE))
            return nullptr;
        // A parent that is not an NVR counts as none: the name then has no prefix and the NVR ID
        // stays empty.
        CDevice* parent = camera->GetParent();
        if (parent && parent->GetType() == CDevice::TypeNVR)
            nvrId = parent->GetID();
        else
            parent = nullptr;
        // The right is asked for the channel's full ID, so an account can be allowed some channels
        // of an NVR and not others.
        if (!account || !account->IsDeviceAllowed(camera->GetFullID()))
            return nullptr;
        cameraId = camera->GetID();
        name = parent ? QStringLiteral("%1/%2").arg(parent->GetName(), camera->GetName())
                      : camera->GetName();
        description = ReplaceNameMark(event.EVT_DESC, camera->GetName());
    }
    // The shift is used for the shown time and also kept in a hidden cell, so that playback works
    // with the same value.
    const int shift = EventZoneShiftSeconds(event);
    const std::optional<QString> shown = texts.NvrTime(event.TIME, shift);
    // An event whose time cannot be shown gets no row, and its flag is already cleared. The trace
    // cuts the text to 40 characters, because it comes from the device and may have any length.
    if (!shown) {
        Trace(QStringLiteral("Event panel: an event of %1 with the time \"%2\" was dropped")
                  .arg(key, event.TIME.left(40)));
        return nullptr;
    }

    QTreeWidgetItem* row = m_list->MakeRow(kCellPlayback, QString(), true, m_playbackIcon);
    // Room for six visible cells and up to four hidden ones.
    CBasicListCtrl::ReserveCells(row, 10);
    m_list->AppendTextCell(row, kCellName, name);
    m_list->AppendTextCell(row, kCellLocalTime, texts.LocalNow());
    m_list->AppendTextCell(row, kCellNvrTime, *shown);
    m_list->AppendTextCell(row, kCellType, GetEventTypeText(event.EVT_TYPE));
    m_list->AppendTextCell(row, kCellDescription, description);
    // Channels without an NVR get no such cell, while an NVR's own row gets an empty camera ID.
    // RowDeviceKey tells the kinds of row apart by these two texts.
    if (!nvrId.isEmpty())
        CBasicListCtrl::AddHiddenCell(row, kCellNvrId, nvrId);
    CBasicListCtrl::AddHiddenCell(row, kCellCameraId, cameraId);
    // The time as the event carried it, not the converted text of the visible cell.
    CBasicListCtrl::AddHiddenCell(row, kCellTimeText, event.TIME);
    CBasicListCtrl::AddHiddenCell(row, kCellShift, QString::number(shift));
    return row;
}

// Rebuilds the key used for rights from the hidden cells: "N1" and "C4" give "N1/C4", an NVR's own
// row gives "N1", and a channel without an NVR gives "C4".
QString CEventPanelDlg::RowDeviceKey(int row) const
{
    const QString nvrId = m_list->GetCellText(row, kCellNvrId);
    const QString cameraId = m_list->GetCellText(row, kCellCameraId);
    if (cameraId.isEmpty())
        return nvrId;
    return nvrId.isEmpty() ? cameraId : QStringLiteral("%1/%2").arg(nvrId, cameraId);
}

// Needs a valid row, a logged-in user, the playback right and access to the row's device. The
// range test comes first, so the -1 of an item that was not found is refused before any cell is
// read.
bool CEventPanelDlg::MayPlayBackRow(int row) const
{
    if (row < 0 || row >= m_list->RowCount())
        return false;
    CAccount account;
    return !g_bLoggedOut && CurrentAccount(account) && account.HasAuthority_Playback()
        && account.IsDeviceAllowed(RowDeviceKey(row));
}

void CEventPanelDlg::ApplyUserRights()
{
    // Rows of a device the account may not use are kept, unseen, for a user who may.
    CAccount account;
    CurrentAccount(account);
    // Sets the hidden state both ways, so a row hidden for one user returns when this runs for a
    // user who may see its device.
    for (int row = 0; row < m_list->RowCount(); ++row) {
        if (QTreeWidgetItem* item = m_list->topLevelItem(row))
            item->setHidden(!account.IsDeviceAllowed(RowDeviceKey(row)));
    }
}

// An empty ID counts as not existing and is not looked up.
bool CEventPanelDlg::NvrExists(const QString& nvrId) const
{
    CDeviceManager* devices = m_context.devices ? m_context.devices() : nullptr;
    CDevice* nvr = nullptr;
    return devices && !nvrId.isEmpty() && devices->FindDevice(nvrId, nvr) && nvr;
}

void CEventPanelDlg::ShowNvrDeleted(bool later)
{
    // The product name replaces the %1 mark; without a provider the mark is simply removed.
    const QString text = Str(693).replace(
        QStringLiteral("%1"), m_context.productName ? m_context.productName() : QString());
    if (!later) {
        MessageBox::Show(this, text);
        return;
    }
    // From a menu or a command the box comes after the request has returned.
    QPointer<CEventPanelDlg> self(this);
    // The pane may be deleted before the event loop gets here; the QPointer is then null and no
    // box is shown.
    QTimer::singleShot(0, this, [self, text] {
        if (self)
            MessageBox::Show(self, text);
    });
}

// Handles the playback column only. The other columns need a double click, so a double click on
// the icon does not send a further request from OnListDoubleClick.
void CEventPanelDlg::OnListClick(int row, int column)
{
    if (row < 0 || column != 0)
        return;
    // Rows without an NVR ID do not react to clicks.
    const QString nvrId = m_list->GetCellText(row, kCellNvrId);
    if (nvrId.isEmpty() || !MayPlayBackRow(row))
        return;
    if (!NvrExists(nvrId)) {
        ShowNvrDeleted(false);
        return;
    }
    m_list->setCurrentItem(m_list->topLevelItem(row));
    RequestLater(row);
}

void CEventPanelDlg::OnListDoubleClick(int row, int column)
{
    if (row < 0 || column == 0 || !MayPlayBackRow(row))
        return;
    m_list->setCurrentItem(m_list->topLevelItem(row));
    const QString nvrId = m_list->GetCellText(row, kCellNvrId);
    if (nvrId.isEmpty())
        return;
    if (!NvrExists(nvrId)) {
        ShowNvrDeleted(false);
        return;
    }
    RequestLater(row);
}

void CEventPanelDlg::RequestLater(int row)
{
    // The timer may trim the list before this runs: the request follows the clicked row itself.
    const QPersistentModelIndex picked = RowIndex(m_list->topLevelItem(row));
    QPointer<CEventPanelDlg> self(this);
    // Runs once the click handler has returned to the event loop. Command 32892 stands for a
    // playback of 6 seconds in OnRowCommand.
    QTimer::singleShot(0, this, [self, picked] {
        if (self)
            self->OnRowCommand(32892, picked);
    });
}

// The index moves with its row when newer rows go in above and turns invalid when the row is
// removed. A null item or one that is not at top level gives an invalid index from the start.
QPersistentModelIndex CEventPanelDlg::RowIndex(QTreeWidgetItem* item) const
{
    const int row = item ? m_list->indexOfTopLevelItem(item) : -1;
    return row < 0 ? QPersistentModelIndex()
                   : QPersistentModelIndex(m_list->model()->index(row, 0));
}

QMenu* CEventPanelDlg::BuildRowMenu()
{
    QTreeWidgetItem* current = m_list->currentItem();
    if (!current || !MayPlayBackRow(m_list->indexOfTopLevelItem(current)))
        return nullptr;
    // The previous menu lives until the next one is built, so the returned pointer stays good
    // while the menu is open. The pane owns it; callers must not delete it.
    delete m_lastMenu;
    m_lastMenu = new QMenu(this);
    m_lastMenu->setObjectName(QStringLiteral("657"));
    QMenu* sub = m_lastMenu->addMenu(Str(407));
    // The menu stays open while the timer runs: its choices act on the row it was opened for.
    const QPersistentModelIndex picked = RowIndex(m_list->currentItem());
    // The numbers in the texts must agree with the switch in OnRowCommand: 30 stands for 30
    // seconds, 1 for 60 and 5 for 300.
    const struct {
        int id;
        QString text;
    } items[] = { { 32901, Str(703).replace(QStringLiteral("%1"), QStringLiteral("30")) },
        { 32904, Str(704).replace(QStringLiteral("%1"), QStringLiteral("1")) },
        { 32903, Str(704).replace(QStringLiteral("%1"), QStringLiteral("5")) } };
    for (const auto& item : items) {
        QAction* action = sub->addAction(item.text);
        action->setObjectName(QString::number(item.id));
        // Copied for the lambda, because the items array is gone when an action is triggered.
        const int id = item.id;
        connect(
            action, &QAction::triggered, this, [this, id, picked] { OnRowCommand(id, picked); });
    }
    return m_lastMenu;
}

// Acts on the row that is current now, unlike the menu actions, which keep the row they were
// opened for.
bool CEventPanelDlg::OnCommand(int id)
{
    return OnRowCommand(id, RowIndex(m_list->currentItem()));
}

// True means that the ID is a known playback command and devices exist, not that playback was
// requested: the result of RequestPlaybackOfRow is not passed on.
bool CEventPanelDlg::OnRowCommand(int id, const QPersistentModelIndex& row)
{
    if (!m_context.devices || !m_context.devices())
        return false;
    int seconds = 0;
    switch (id) {
    case 32892:
        seconds = 6;
        break;
    case 32901:
        seconds = 30;
        break;
    case 32904:
        seconds = 60;
        break;
    case 32903:
        seconds = 300;
        break;
    default:
        return false;
    }
    RequestPlaybackOfRow(row, seconds);
    return true;
}

bool CEventPanelDlg::RequestInstantPlayback(int seconds)
{
    return RequestPlaybackOfRow(RowIndex(m_list->currentItem()), seconds);
}

bool CEventPanelDlg::RequestPlaybackOfRow(const QPersistentModelIndex& picked, int seconds)
{
    CDeviceManager* devices = m_context.devices ? m_context.devices() : nullptr;
    // An invalid index: no row, or the row was trimmed away since the operator picked it.
    if (!devices || !picked.isValid())
        return false;
    // The row's present position: a row picked at 3 is at 5 after two newer rows went in above it.
    const int row = picked.row();
    // Asked again: the user may have changed since the row was picked.
    if (!MayPlayBackRow(row))
        return false;
    const QString nvrId = m_list->GetCellText(row, kCellNvrId);
    const QString cameraId = m_list->GetCellText(row, kCellCameraId);
    InstantPlaybackRequest request;
    request.cameraKey = nvrId.isEmpty() ? cameraId : QStringLiteral("%1/%2").arg(nvrId, cameraId);
    // Raw event time and zone shift travel separately; the converted time on screen is not used.
    request.time = m_list->GetCellText(row, kCellTimeText);
    request.shift = m_list->GetCellText(row, kCellShift).toInt();
    request.seconds = seconds;
    if (!NvrExists(nvrId)) {
        // Shown later, because this can run inside a menu action or a command.
        ShowNvrDeleted(true);
        return false;
    }
    // The channel is looked up only to prove that it still exists. The request carries its key as
    // text, so no device pointer outlives this call.
    CSiteInfo* channel = nullptr;
    if (!devices->FindChannel(request.cameraKey, channel) || !channel)
        return false;
    if (m_context.requestPlayback)
        m_context.requestPlayback(request);
    return true;
}

} // namespace vyra

/*
 * Runs the LAN search dialog: a round stops the previous search, waits for it, empties the rows
 * and starts the next, and found devices then come in through OnDeviceFound as one row per MAC.
 * The rows hold display text; the records with their logins stay in the client control and are
 * reached by MAC. The control's current key ties the two login boxes to one record: a row click
 * sets it, and later typing is written through it. The control may go before the dialog, so code
 * that waits with events running has to look at m_control again afterwards.
 */
#include "devicemgmt/SearchDevicesDlg.h"

#include "controls/BasicListCtrl.h"
#include "devicemgmt/DeviceDlg.h"
#include "devicemgmt/DeviceTabHost.h"
#include "devicemgmt/SearchLoginDlg.h"
#include "devicemgmt/search/LoginFieldValidator.h"
#include "devices/DeviceManager.h"
#include "platform/core/Registry.h"
#include "platform/core/Trace.h"
#include "platform/core/Waits.h"
#include "platform/ui/StringTable.h"
#include "runtime/SystemHelpers.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTimer>
#include <QUrl>
#include <QWindow>

using vyra::CVyraClientControl;

namespace {

// Texts of the string table.
constexpr int kCaption = 311; // "Search device"
constexpr int kAdd = 116;
constexpr int kUsername = 208;
constexpr int kPassword = 209;
constexpr int kIPAddress = 108;
constexpr int kSearchAgain = 9620;
constexpr int kApplySelected = 9621;
constexpr int kColumnTitles[] = { 9622, 9623, kIPAddress, 9624, 9625, 9626 }; // columns 1 to 6
constexpr int kWebPage = 9633;
constexpr int kNoDeviceFound = 9643;

} // namespace

// Creates the widgets first, then the connections, then the texts, because LoadTexts writes into
// the labels and buttons and needs them to exist. A null control is accepted: the dialog then
// opens but cannot search.
CSearchDevicesDlg::CSearchDevicesDlg(
    CDeviceDlg* owner, CVyraClientControl* control, QWidget* parent)
    : QDialog(parent)
    , m_owner(owner)
    , m_control(control)
{
    setObjectName(QString::number(kTemplateId));
    resize(747, 374);
    m_list = new CBasicListCtrl(this);
    m_list->setObjectName(QStringLiteral("1084"));
    m_list->SetCheckBoxes(true);
    m_list->setColumnCount(7);
    const int widths[] = { 20, 30, 100, 90, 110, 90, 80 };
    // Multiplying before dividing keeps the scaling in whole numbers: 30 * 3 / 2 is 45, while 30 *
    // (3 / 2) would stay 30.
    for (int c = 0; c < 7; ++c)
        m_list->setColumnWidth(c, widths[c] * 3 / 2);
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    m_userLabel = new QLabel(this);
    m_userLabel->setObjectName(QStringLiteral("1085"));
    m_passwordLabel = new QLabel(this);
    m_passwordLabel->setObjectName(QStringLiteral("1086"));
    m_userEdit = new QLineEdit(this);
    m_userEdit->setObjectName(QStringLiteral("1087"));
    m_passwordEdit = new QLineEdit(this);
    m_passwordEdit->setObjectName(QStringLiteral("1088"));
    m_passwordEdit->setEchoMode(QLineEdit::Password);
    // The record keeps 29 bytes of UTF-8; a longer text would be refused without a word.
    CLoginFieldValidator::Install(m_userEdit);
    CLoginFieldValidator::Install(m_passwordEdit);
    m_applySelected = new QCheckBox(this);
    m_applySelected->setObjectName(QStringLiteral("1101"));
    m_searchAgain = new QPushButton(this);
    m_searchAgain->setObjectName(QStringLiteral("61499"));
    m_add = new QPushButton(this);
    m_add->setObjectName(QStringLiteral("1093"));
    auto* grid = new QGridLayout(this);
    grid->addWidget(m_list, 0, 0, 1, 6);
    grid->addWidget(m_userLabel, 1, 0);
    grid->addWidget(m_userEdit, 1, 1);
    grid->addWidget(m_passwordLabel, 1, 2);
    grid->addWidget(m_passwordEdit, 1, 3);
    grid->addWidget(m_applySelected, 2, 0, 1, 4);
    grid->addWidget(m_searchAgain, 1, 4);
    grid->addWidget(m_add, 1, 5);
    m_emptyNotice = new QLabel(this);
    m_emptyNotice->setObjectName(QStringLiteral("NoDeviceFound"));
    m_emptyNotice->hide();
    grid->addWidget(m_emptyNotice, 2, 4, 1, 2);

    // StartSearchRound disables "search again"; this single shot enables it once the new round has
    // been running for a second.
    m_searchAgainTimer = new QTimer(this);
    m_searchAgainTimer->setSingleShot(true);
    connect(
        m_searchAgainTimer, &QTimer::timeout, this, [this] { m_searchAgain->setEnabled(true); });
    m_editTimer = new QTimer(this);
    // Polling covers what no signal here reports, such as the end of a search, and also boxes
    // filled or cleared by code. showEvent starts the timer and hideEvent stops it.
    m_editTimer->setInterval(100);
    connect(m_editTimer, &QTimer::timeout, this, [this] {
        m_applySelected->setEnabled(
            !m_userEdit->text().isEmpty() && !m_passwordEdit->text().isEmpty());
        UpdateEmptyNotice();
    });
    // The current key is dropped before the round, because the round's wait runs events and typing
    // during it would otherwise still go into the old record. After a false return the dialog no
    // longer exists, so nothing of it may be touched.
    connect(m_searchAgain, &QPushButton::clicked, this, [this] {
        if (m_control)
            m_control->SetCurrentKey(QString());
        if (!StartSearchRound())
            return;
        m_applySelected->setChecked(false);
        m_userEdit->clear();
        m_passwordEdit->clear();
        m_userEdit->setFocus();
    });
    connect(m_add, &QPushButton::clicked, this, &CSearchDevicesDlg::OnAdd);
    // clicked comes from the user alone. With toggled, the setChecked calls in this class would
    // also run OnApplySelected and overwrite the logins of the ticked rows.
    connect(m_applySelected, &QCheckBox::clicked, this, &CSearchDevicesDlg::OnApplySelected);
    // textEdited is not emitted for setText or clear, so showing a row's login or emptying the
    // boxes does not write back into a record.
    connect(m_userEdit, &QLineEdit::textEdited, this, [this] { OnLoginEdited(true); });
    connect(m_passwordEdit, &QLineEdit::textEdited, this, [this] { OnLoginEdited(false); });
    connect(m_list, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item, int column) {
        OnListClick(m_list->indexOfTopLevelItem(item), column);
    });
    connect(
        m_list, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item, int column) {
            // Column 0 holds the tick box, where two quick clicks mean ticking and unticking, not
            // connecting.
            if (column != 0)
                ConnectOne(m_list->indexOfTopLevelItem(item));
        });
    connect(m_list, &CBasicListCtrl::ListCommand, this, [this](int id) {
        if (id == CBasicListCtrl::kListCommand)
            UpdateAddButton();
    });
    connect(m_list, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        QTreeWidgetItem* item = m_list->itemAt(pos);
        SEARCH_DEVICE_INFO record;
        const int row = item ? m_list->indexOfTopLevelItem(item) : -1;
        const QString mac = m_list->GetCellText(row, CellMAC);
        // The menu belongs to the address cell alone (column 3 is the one titled with kIPAddress),
        // and the control must still hold the row's record.
        if (row < 0 || m_list->columnAt(pos.x()) != 3 || !m_control
            || !m_control->CopyFoundDevice(mac, record))
            return;
        // OpenWebPage takes its device from the current key, so the key has to be set before the
        // menu can lead there.
        m_control->SetCurrentKey(mac);
        // Not on the stack: a close while it is open deletes it with this dialog. The page is
        // opened after it returns, when the dialog is still there, shown, for a user who may
        // search (a change of user may have come meanwhile).
        const QPointer<CSearchDevicesDlg> self(this);
        const QPointer<QMenu> menu = new QMenu(this);
        menu->setObjectName(QStringLiteral("390"));
        QAction* action = menu->addAction(vyra::StringTable::Load(kWebPage));
        action->setObjectName(QStringLiteral("32787"));
        bool open = false;
        // The action only notes the choice in a local flag. The reference stays valid because the
        // menu is gone before this handler returns.
        connect(action, &QAction::triggered, menu, [&open] { open = true; });
        menu->exec(m_list->viewport()->mapToGlobal(pos));
        // If the dialog took the menu with it, the QPointer is null by now and the delete does
        // nothing.
        delete menu.data();
        // self has to be tested first: isVisible is a call on this dialog, which may have been
        // deleted while the menu was open.
        if (self && open && isVisible() && CDeviceDlg::MaySearch())
            OpenWebPage();
    });
    LoadTexts();
    LoadColumnTitles();
    // Registered from the start, so that the control can tell the dialog when it goes.
    if (m_control)
        m_control->AddSearchListener(this);
}

CSearchDevicesDlg::~CSearchDevicesDlg()
{
    // The listener is removed before the stop, so that nothing reported while stopping reaches a
    // dialog that is being destroyed. The pointer is null if the control went first
    // (OnControlGone).
    if (m_control) {
        m_control->RemoveSearchListener(this);
        m_control->StopSearch();
    }
}

void CSearchDevicesDlg::LoadTexts()
{
    using vyra::StringTable;
    setWindowTitle(StringTable::Load(kCaption));
    m_searchAgain->setText(StringTable::Load(kSearchAgain));
    m_userLabel->setText(vyra::WithColon(StringTable::Load(kUsername)));
    m_passwordLabel->setText(vyra::WithColon(StringTable::Load(kPassword)));
    m_applySelected->setText(StringTable::Load(kApplySelected));
    m_add->setText(StringTable::Load(kAdd));
    m_emptyNotice->setText(StringTable::Load(kNoDeviceFound));
    m_add->setEnabled(false);
    // The 100 ms timer enables the box again once both login boxes hold text.
    m_applySelected->setEnabled(false);
}

void CSearchDevicesDlg::LoadColumnTitles()
{
    // The tick box column has an empty title; with the six from kColumnTitles that makes the seven
    // columns set in the constructor.
    QStringList titles { QString() };
    for (int id : kColumnTitles)
        titles.append(vyra::StringTable::Load(id));
    m_list->setHeaderLabels(titles);
}

void CSearchDevicesDlg::ReloadString()
{
    LoadTexts();
    LoadColumnTitles();
    // The rows' statuses were set in the previous language.
    for (int row = 0; row < m_list->RowCount(); ++row) {
        // value() gives 0 for a MAC without an entry, so rows with an empty status are passed
        // over.
        const int id = m_statusIds.value(m_list->GetCellText(row, CellMAC));
        if (id > 0)
            m_list->SetCellText(row, CellStatus, vyra::StringTable::Load(id));
    }
    if (m_prompt)
        m_prompt->ReloadString();
    update();
}

// Remembers the string's id next to showing its text, since a text already loaded could not be
// turned into another language by ReloadString. The row's MAC cell must be filled before the call,
// because the id is stored under it. An id of 0 removes the entry and empties the cell.
void CSearchDevicesDlg::SetRowStatus(int row, int textId)
{
    const QString mac = m_list->GetCellText(row, CellMAC);
    if (textId > 0)
        m_statusIds.insert(mac, textId);
    else
        m_statusIds.remove(mac);
    m_list->SetCellText(row, CellStatus, textId > 0 ? vyra::StringTable::Load(textId) : QString());
}

// Showing the dialog starts a new round. The wait inside it may delete the dialog, hence the
// return before the boxes and the timer are touched.
void CSearchDevicesDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!StartSearchRound())
        return;
    m_userEdit->clear();
    m_passwordEdit->clear();
    m_editTimer->start();
}

// Ends what should run only while the dialog is shown: the polling, a drag whose release may not
// arrive any more, and the search.
void CSearchDevicesDlg::hideEvent(QHideEvent* event)
{
    m_editTimer->stop();
    m_dragOffset.reset();
    if (m_control)
        m_control->StopSearch();
    QDialog::hideEvent(event);
}

void CSearchDevicesDlg::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QDialog::mousePressEvent(event);
        return;
    }
    event->accept();
    // The window system moves it where it can; elsewhere the dialog follows the mouse itself.
    if (windowHandle() && windowHandle()->startSystemMove())
        return;
    // Example: a press at (500, 300) on a dialog at (420, 260) stores (80, 40). When the mouse
    // reaches (510, 300), mouseMoveEvent moves the corner to (430, 260), so the same spot stays
    // under the pointer.
    m_dragOffset = event->globalPosition().toPoint() - pos();
}

void CSearchDevicesDlg::mouseMoveEvent(QMouseEvent* event)
{
    // A move event names no single button, so the held ones are read from buttons().
    if (m_dragOffset && (event->buttons() & Qt::LeftButton)) {
        move(event->globalPosition().toPoint() - *m_dragOffset);
        event->accept();
        return;
    }
    QDialog::mouseMoveEvent(event);
}

void CSearchDevicesDlg::mouseReleaseEvent(QMouseEvent* event)
{
    // Releasing another button does not end a drag of the left one.
    if (event->button() == Qt::LeftButton)
        m_dragOffset.reset();
    QDialog::mouseReleaseEvent(event);
}

// The result says only whether the dialog still exists, not whether a search is running: it is
// true without a control and also when StartSearch fails.
bool CSearchDevicesDlg::StartSearchRound()
{
    if (!m_control)
        return true;
    // Disabled before the wait, because events run in it and a second click would start a round
    // inside this one.
    m_searchAgain->setEnabled(false);
    m_control->StopSearch();
    // The wait runs events: a close confirmed in it deletes this dialog with its pane, and the
    // control may go before it.
    const QPointer<CSearchDevicesDlg> self(this);
    // The condition tests its own copy of self before reaching for any member, as it may be
    // evaluated after the dialog was deleted. It also ends the wait when the control has gone,
    // since no search is left to finish then.
    vyra::WaitPumping(
        [self] { return !self || !self->m_control || self->m_control->IsSearchDone(); }, 10000);
    if (!self)
        return false;
    if (!m_control)
        return true;
    // Emptied only after the wait, so that devices the old round still reports during it do not
    // stay in the new list. The status ids belong to the rows and go with them.
    m_list->DeleteAllRows();
    m_statusIds.clear();
    m_emptyNotice->hide();
    // Keeps the notice hidden before the first round, when the list is empty as well but nothing
    // has been searched.
    m_roundStarted = true;
    m_control->AddSearchListener(this);
    if (!m_control->StartSearch())
        vyra::Trace(QStringLiteral("CSearchDevicesDlg: the search round did not start"));
    // Started even when the search did not, so that the user can try again after a second.
    m_searchAgainTimer->start(1000);
    return true;
}

void CSearchDevicesDlg::UpdateEmptyNotice()
{
    // While a search is running the notice stays hidden, because a device may still arrive; one
    // row is enough to hide it too.
    m_emptyNotice->setVisible(
        m_roundStarted && m_control && m_control->IsSearchDone() && m_list->RowCount() == 0);
}

// Negative when no row has that MAC.
int CSearchDevicesDlg::RowOf(const QString& mac) const
{
    return m_list->FindRow(CellMAC, mac);
}

// The MAC decides whether a device is new. One reported again keeps its row, its number and its
// status; nothing of the row is rewritten.
void CSearchDevicesDlg::OnDeviceFound(const SEARCH_DEVICE_INFO& info)
{
    QString name = info.GetDeviceName();
    if (name.size() == 32 || name.size() == 33)
        name = name.left(32);
    const QString mac = info.GetMAC();
    if (RowOf(mac) < 0) {
        const int row = m_list->AddRow(CellCheck, QStringLiteral("0"));
        // The count is taken after AddRow and so includes the new row: the first device gets
        // number 1.
        m_list->AppendCell(row, CellNumber, QString::number(m_list->RowCount()));
        m_list->AppendCell(row, CellName, name);
        m_list->AppendCell(row, CellAddress, info.GetIP());
        m_list->AppendCell(row, CellMAC, mac);
        m_list->AppendCell(row, CellModel,
            info.GetKind() == SEARCH_DEVICE_INFO::KindNVR2 ? info.GetModel()
                                                           : info.GetShortModel());
        // 0 leaves the status empty. An unusable address or port is checked first, so such a
        // device is not looked up in the site list and takes no login from there.
        int status = 0;
        QString user, password;
        if (!info.IsUsable()) {
            // An address or port that cannot be used is shown as received, never connected.
            status = ResultTextId(-5);
        } else if (FindSiteDeviceByIP(info.GetIP(), user, password)) {
            // The listed device's login goes into the found record, from where a click on the row
            // brings it into the boxes. If the account may not use that device, both texts are
            // empty here.
            m_control->UpdateFoundDevice(mac, [&](SEARCH_DEVICE_INFO& stored) {
                stored.SetLoginUser(user);
                stored.SetLoginPassword(password);
            });
            status = kAlreadyInSiteList;
        }
        // The cell is created empty and then filled by SetRowStatus, which finds the MAC cell
        // already in place.
        m_list->AppendCell(row, CellStatus, QString());
        SetRowStatus(row, status);
    }
    UpdateAddButton();
}

void CSearchDevicesDlg::UpdateAddButton()
{
    for (int row = 0; row < m_list->RowCount(); ++row) {
        if (m_list->GetCellText(row, CellCheck) == QLatin1String("1")) {
            m_add->setEnabled(true);
            return;
        }
        m_add->setEnabled(false);
    }
}

bool CSearchDevicesDlg::FindSiteDeviceByIP(
    const QString& address, QString& user, QString& password) const
{
    // Without an owner, host or device manager nothing counts as listed, and user and password are
    // left as the caller passed them.
    IDeviceTabHost* host = m_owner ? m_owner->Host() : nullptr;
    CDeviceManager* devices = host ? host->Devices() : nullptr;
    if (!devices)
        return false;
    // A device the account may not use gives nothing of itself: it counts as listed, so that
    // it is not added twice, but its login stays out of the row and the boxes.
    bool listed = false;
    for (int i = 0; i < devices->GetDeviceCount(true); ++i) {
        QString id;
        CDevice* device = nullptr;
        if (!devices->GetDeviceID(i, id, true) || !devices->FindDevice(id, device) || !device
            || device->GetIP() != address)
            continue;
        listed = true;
        // A match that is not allowed does not end the search. With two devices at one address,
        // the first barred and the second allowed, the second one's login is returned.
        if (CDeviceDlg::MayUseDevice(id)) {
            user = device->GetUsername();
            password = device->GetPassword();
            return true;
        }
    }
    // Reached when no device with this address may be used. The result can still be true here, so
    // a caller must not take true to mean that a login was found.
    user.clear();
    password.clear();
    return listed;
}

void CSearchDevicesDlg::RefreshForUser()
{
    if (!m_control)
        return;
    // The logins that rows took from listed devices follow the new account; a login the former
    // user typed for a device not listed goes with that user.
    const QString current = m_control->GetCurrentKey();
    for (int row = 0; row < m_list->RowCount(); ++row) {
        const QString mac = m_list->GetCellText(row, CellMAC);
        SEARCH_DEVICE_INFO record;
        QString user, password;
        if (!m_control->CopyFoundDevice(mac, record) || !record.IsUsable())
            continue;
        FindSiteDeviceByIP(record.GetIP(), user, password); // empty unless listed and allowed
        m_control->UpdateFoundDevice(mac, [&](SEARCH_DEVICE_INFO& stored) {
            stored.SetLoginUser(user);
            stored.SetLoginPassword(password);
        });
        // Only the current row's login is on show, so the boxes change for that row alone; the
        // others change in their records.
        if (mac == current) {
            const QSignalBlocker quietUser(m_userEdit), quietPassword(m_passwordEdit);
            m_userEdit->setText(user);
            m_passwordEdit->setText(password);
        }
    }
}

// Codes without a case of their own, such as -7, get the general text 9632. OnDeviceFound uses -5
// as well, for a device whose address or port cannot be used, without a connect having been tried.
int CSearchDevicesDlg::ResultTextId(int code)
{
    switch (code) {
    case -4:
        return 9628; // "Invalid Plugin"
    case -5:
        return 9629; // "Invalid url"
    case -6:
        return 9630; // "Username and password error"
    case -8:
        return 9631; // "Connection full"
    default:
        return 9632; // "Error"
    }
}

QString CSearchDevicesDlg::ResultText(int code)
{
    return vyra::StringTable::Load(ResultTextId(code));
}

QString CSearchDevicesDlg::DefaultCredential()
{
    return vyra::Registry::Setting(
        QStringLiteral("LanSearch"), QStringLiteral("DefaultCredential"), QStringLiteral("quorp"));
}

// A click outside the tick column makes the row current and shows its login. A click in the tick
// column leaves the boxes and the current key alone and works on the records instead, depending on
// "apply to selected".
void CSearchDevicesDlg::OnListClick(int row, int column)
{
    const QString mac = m_list->GetCellText(row, CellMAC);
    SEARCH_DEVICE_INFO record;
    if (row < 0 || !m_control || !m_control->CopyFoundDevice(mac, record))
        return;
    if (column != 0) {
        // Set before the boxes are filled, so that what is typed next goes to the device whose
        // login they show.
        m_control->SetCurrentKey(mac);
        QString user, password;
        record.GetLogin(user, password);
        m_userEdit->setText(user);
        m_passwordEdit->setText(password);
        m_applySelected->setChecked(record.selected);
        return;
    }
    // With both boxes empty there is no login to hand out; one filled box is enough to go on.
    if (m_userEdit->text().isEmpty() && m_passwordEdit->text().isEmpty())
        return;
    if (m_applySelected->isChecked()) {
        const QString user = m_userEdit->text(), password = m_passwordEdit->text();
        m_control->UpdateFoundDevice(mac, [&](SEARCH_DEVICE_INFO& stored) {
            stored.SetLoginUser(user);
            stored.SetLoginPassword(password);
            stored.selected = true;
        });
    } else if (!m_control->GetCurrentKey().isEmpty()) {
        m_control->UpdateFoundDevice(m_control->GetCurrentKey(),
            [](SEARCH_DEVICE_INFO& stored) { stored.selected = false; });
    }
}

// Ticking the box copies the login in the boxes into the record of each ticked row. Unticking it
// takes nothing back: the records keep their logins, and only the focus moves to the list.
void CSearchDevicesDlg::OnApplySelected(bool on)
{
    if (on && m_control) {
        const QString user = m_userEdit->text(), password = m_passwordEdit->text();
        for (int row = 0; row < m_list->RowCount(); ++row) {
            if (m_list->GetCellText(row, CellCheck) != QLatin1String("1"))
                continue;
            m_control->UpdateFoundDevice(
                m_list->GetCellText(row, CellMAC), [&](SEARCH_DEVICE_INFO& stored) {
                    stored.SetLoginUser(user);
                    stored.SetLoginPassword(password);
                    stored.selected = true;
                });
        }
    }
    m_list->setFocus();
}

// Writes each keystroke into the current device's record, so no separate confirmation is needed.
// Without a control the MAC is empty, and the early return also covers the use of m_control below.
// A device whose row is no longer listed is not written to.
void CSearchDevicesDlg::OnLoginEdited(bool user)
{
    const QString mac = m_control ? m_control->GetCurrentKey() : QString();
    if (mac.isEmpty() || RowOf(mac) < 0)
        return;
    // Only the field typed in: the other box may be empty (the dialog shown again) while the
    // found device keeps its stored value.
    const QString text = user ? m_userEdit->text() : m_passwordEdit->text();
    m_control->UpdateFoundDevice(mac, [&](SEARCH_DEVICE_INFO& stored) {
        if (user)
            stored.SetLoginUser(text);
        else
            stored.SetLoginPassword(text);
    });
}

// Works on the current key, which the context menu set before it opened. Nothing is opened when
// the record has gone in the meantime or gives no address.
void CSearchDevicesDlg::OpenWebPage()
{
    SEARCH_DEVICE_INFO record;
    if (!m_control || !m_control->CopyFoundDevice(m_control->GetCurrentKey(), record))
        return;
    const QUrl url = record.GetWebURL();
    if (!url.isEmpty())
        QDesktopServices::openUrl(url);
}

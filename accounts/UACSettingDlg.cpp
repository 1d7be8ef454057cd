/*
 * Lets the user pick an account or a grade in a tree and edit its name, password, permissions,
 * devices and groups. Each showing reads the accounts into m_working and rebuilds the tree; a
 * selection then loads m_edited, and FillPanels fills the three panel models from it. Box clicks
 * stay in those models until CollectPanels writes them back to m_edited, which Add and Apply do
 * before they hand the account to the manager. m_building silences selection signals while the
 * tree is being changed, and m_bChanged records unsaved edits.
 */
#include "accounts/UACSettingDlg.h"

#include "accounts/LoginCheck.h"
#include "accounts/UACPanelTree.h"
#include "controls/MutiTreeCtrl.h"
#include "platform/ui/DialogUnits.h"
#include "platform/ui/StringTable.h"
#include "settings/LoginDefaults.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QTabBar>
#include <QTreeWidget>

namespace {

using vyra::DialogUnits;
using vyra::PlaceControl;

// Shown in an untouched password edit of a stored account; the digest itself never is.
const QString kStoredPasswordPlaceholder = QStringLiteral("\u25CF\u25CF\u25CF\u25CF\u25CF\u25CF");

} // namespace

QString CUACSettingDlg::Str(int id)
{
    return vyra::StringTable::Load(id);
}

// Makes the controls first, then connects them, and calls OnLanguageChanged last, because that
// sets the captions of controls that must exist by then and shows the first panel.
CUACSettingDlg::CUACSettingDlg(QWidget* parent)
    : QDialog(parent)
{
    m_accountFile = CLoginCheck::AccountFilePath(CLoginCheck::AccountDataFolder());
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint
        | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setWindowModality(Qt::ApplicationModal);
    setFixedSize(DialogUnits::Size(484, 287));

    m_accountGroup
        = PlaceControl<QGroupBox>(this, IDC_ACCOUNT_GROUP, DialogUnits::Rect(5, 4, 122, 276));
    // The account tree is the multi-selection tree control; its items carry no check state, so
    // it serves as a plain single-selection tree.
    m_tree = PlaceControl<CMutiTreeCtrl>(this, IDC_ACCOUNT_TREE, DialogUnits::Rect(8, 13, 115, 246));
    m_add = PlaceControl<QPushButton>(this, IDC_ADD, DialogUnits::Rect(7, 261, 50, 16));
    m_delete = PlaceControl<QPushButton>(this, IDC_DELETE, DialogUnits::Rect(73, 261, 50, 16));
    m_settingGroup
        = PlaceControl<QGroupBox>(this, IDC_SETTING_GROUP, DialogUnits::Rect(132, 4, 346, 276));
    m_accountLabel
        = PlaceControl<QLabel>(this, IDC_ACCOUNT_LABEL, DialogUnits::Rect(140, 26, 93, 12));
    m_passwordLabel
        = PlaceControl<QLabel>(this, IDC_PASSWORD_LABEL, DialogUnits::Rect(140, 50, 93, 12));
    m_confirmLabel
        = PlaceControl<QLabel>(this, IDC_CONFIRM_LABEL, DialogUnits::Rect(140, 74, 100, 12));
    m_account = PlaceControl<QLineEdit>(this, IDC_ACCOUNT, DialogUnits::Rect(239, 23, 75, 14));
    m_password = PlaceControl<QLineEdit>(this, IDC_PASSWORD, DialogUnits::Rect(239, 47, 75, 14));
    m_confirm = PlaceControl<QLineEdit>(this, IDC_CONFIRM, DialogUnits::Rect(239, 70, 75, 14));
    for (QLineEdit* edit : { m_account, m_password, m_confirm })
        edit->setMaxLength(64);
    m_password->setEchoMode(QLineEdit::Password);
    m_confirm->setEchoMode(QLineEdit::Password);
    m_statusGroup
        = PlaceControl<QGroupBox>(this, IDC_STATUS_GROUP, DialogUnits::Rect(317, 12, 156, 83));
    // The button group makes the radios exclusive and uses the grade as the button id, so
    // idClicked delivers the grade directly. It fires on a user's click, not on setChecked, so
    // SelectGrade cannot trigger it.
    auto* radios = new QButtonGroup(this);
    for (int g = 0; g < kGradeCount; ++g) {
        // Control id and position both follow from the grade: grade 2 gets id 1216 + 2 = 1218 and
        // top 24 + 14 * 2 = 52.
        m_radios[g] = PlaceControl<QRadioButton>(
            this, IDC_GRADE0 + g, DialogUnits::Rect(330, 24 + 14 * g, 135, 10));
        radios->addButton(m_radios[g], g);
    }
    connect(radios, &QButtonGroup::idClicked, this, &CUACSettingDlg::OnGradeRadio);
    m_tabs = PlaceControl<QTabBar>(this, IDC_TAB, DialogUnits::Rect(137, 98, 337, 20));
    // The order here is the tab order: OnTabChanged uses the tab index as the index into m_panels,
    // so these arrays and the addTab calls in OnLanguageChanged must stay in step.
    const int panelIds[] = { IDC_AUTHORITY_PANEL, IDC_DEVICE_PANEL, IDC_GROUP_PANEL };
    CUACPanelModel* models[] = { &m_permissions, &m_devices, &m_groups };
    for (int i = 0; i < 3; ++i) {
        CUACPanelTree* panel = nullptr;
        if (i == 0)
            panel = new CUACAuthorityPanel(*models[i], this);
        else if (i == 1)
            panel = new CUACDevicePanel(*models[i], this);
        else
            panel = new CUACGroupPanel(*models[i], this);
        panel->setObjectName(QString::number(panelIds[i]));
        // All three panels share one rectangle; OnTabChanged leaves just the current tab's panel
        // visible.
        panel->setGeometry(DialogUnits::Rect(137, 112, 336, 147));
        panel->SetChangeHandler([this](int) { OnPanelChanged(); });
        m_panels[i] = panel;
    }
    m_reset = PlaceControl<QPushButton>(this, IDC_RESET, DialogUnits::Rect(365, 261, 50, 16));
    m_apply = PlaceControl<QPushButton>(this, IDC_APPLY, DialogUnits::Rect(422, 261, 50, 16));
    // In a QDialog, Enter in an edit would otherwise press an auto-default button and could start
    // an Add or Delete.
    for (QPushButton* b : { m_add, m_delete, m_reset, m_apply })
        b->setAutoDefault(false);

    connect(m_tree, &QTreeWidget::currentItemChanged, this, [this] {
        // Clearing and refilling the tree moves the current item; reacting then would work on a
        // half-built tree.
        if (!m_building)
            OnAccountSelChanged();
    });
    connect(m_add, &QPushButton::clicked, this, &CUACSettingDlg::OnAdd);
    connect(m_delete, &QPushButton::clicked, this, &CUACSettingDlg::OnDelete);
    connect(m_reset, &QPushButton::clicked, this, &CUACSettingDlg::OnReset);
    connect(m_apply, &QPushButton::clicked, this, &CUACSettingDlg::OnApply);
    connect(m_tabs, &QTabBar::currentChanged, this, &CUACSettingDlg::OnTabChanged);
    // A typed name can be applied like any other change of the shown account.
    connect(m_account, &QLineEdit::textEdited, this, [this] {
        // Under the root or a grade group the typed name belongs to a new account, which Add reads
        // straight from the edit, so nothing is marked as changed.
        if (TypeOf(m_tree->currentItem()) != kAccountItem)
            return;
        m_bChanged = true;
        UpdateApplyReset();
    });
    // Only typing marks the password as edited; filling the edits never does.
    for (QLineEdit* edit : { m_password, m_confirm }) {
        connect(edit, &QLineEdit::textEdited, this, [this] {
            if (TypeOf(m_tree->currentItem()) != kAccountItem)
                return;
            m_bPasswordEdited = true;
            m_bChanged = true;
            UpdateApplyReset();
        });
    }
    OnLanguageChanged();
}

CUACSettingDlg::~CUACSettingDlg() = default;

void CUACSettingDlg::OnLanguageChanged()
{
    setWindowTitle(Str(326));
    m_add->setText(Str(116));
    m_delete->setText(Str(117));
    m_reset->setText(Str(295));
    m_apply->setText(Str(257));
    m_accountGroup->setTitle(Str(463));
    m_settingGroup->setTitle(Str(441));
    m_accountLabel->setText(Str(110));
    m_passwordLabel->setText(Str(209));
    m_confirmLabel->setText(Str(327));
    m_statusGroup->setTitle(Str(451));
    for (int g = 0; g < kGradeCount; ++g)
        m_radios[g]->setText(Str(GradeCaptionId(g)));
    // On the first call there are no tabs yet and currentIndex is -1, which becomes 0; later calls
    // keep the user's tab.
    const int current = m_tabs->currentIndex() < 0 ? 0 : m_tabs->currentIndex();
    // Removing and adding tabs would send currentChanged for passing states, so the signal is
    // blocked and OnTabChanged is called once by hand at the end.
    const QSignalBlocker block(m_tabs);
    while (m_tabs->count())
        m_tabs->removeTab(0);
    m_tabs->addTab(Str(462));
    m_tabs->addTab(Str(533));
    m_tabs->addTab(Str(717));
    m_tabs->setCurrentIndex(current);
    OnTabChanged(current);
}

void CUACSettingDlg::OnTabChanged(int tab)
{
    for (int i = 0; i < 3; ++i)
        m_panels[i]->setVisible(i == tab);
}

void CUACSettingDlg::ShowDialog()
{
    show();
    raise();
    activateWindow();
}

// Accepting takes the same way out as cancelling, so Enter or a call of accept does not save
// either.
void CUACSettingDlg::accept()
{
    reject();
}

// The base class is not called, so the dialog object is just hidden, ready for the next
// ShowDialog, and QDialog's finished and rejected signals are not sent.
void CUACSettingDlg::reject()
{
    // Closing never saves; unsaved changes are dropped.
    hide();
    setResult(QDialog::Rejected);
}

void CUACSettingDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, for example when a minimized window is
    // restored; reloading then would throw away the user's unsaved edits.
    if (event->spontaneous())
        return;
    g_UACManager.GetAccounts(m_working);
    m_sourceData = m_source ? m_source() : CUACPanelSource();
    BuildAccountTree();
    if (m_root)
        m_tree->setCurrentItem(m_root);
    // Called directly because the selection signal is not certain to come: a guest has no root
    // item to select, yet the edits and panels must still be set up.
    OnAccountSelChanged();
}

void CUACSettingDlg::hideEvent(QHideEvent* event)
{
    QDialog::hideEvent(event);
}

// ---- current user

int CUACSettingDlg::CurrentGrade() const
{
    // A negative grade counts as guest. Left at -1, the test g > current used below would hold for
    // every grade and open them all.
    const int grade = g_UACManager.GetCurrentUserGrade();
    return grade < 0 ? kGradeGuest : grade;
}

// Needs both the Administrator grade and the default account name. This one account may manage
// every grade, its own included; others reach just the grades with a higher number than theirs.
bool CUACSettingDlg::CurrentIsDefaultAdmin() const
{
    CAccount current;
    return g_UACManager.GetCurrentAccount(current) && current.GetGrade() == kGradeAdministrator
        && current.GetName() == vyra::DefaultAccountName();
}

// No item gives -1, which stays distinct from kRootItem, whose value is 0.
int CUACSettingDlg::TypeOf(const QTreeWidgetItem* item)
{
    return item ? item->data(0, kTypeRole).toInt() : -1;
}

int CUACSettingDlg::GradeOf(const QTreeWidgetItem* item)
{
    return item ? item->data(0, kGradeRole).toInt() : -1;
}

// With an empty name the grade decides: FindItem("", 2) gives the grade 2 group, or null if that
// group was not built. With a name the grade is ignored and the first child with exactly that text
// is returned.
QTreeWidgetItem* CUACSettingDlg::FindItem(const QString& name, int grade) const
{
    if (name.isEmpty())
        return grade < 0 ? m_root : (grade < kGradeCount ? m_gradeItems[grade] : nullptr);
    for (QTreeWidgetItem* group : m_gradeItems) {
        for (int i = 0; group && i < group->childCount(); ++i) {
            if (group->child(i)->text(0) == name)
                return group->child(i);
        }
    }
    return nullptr;
}

// The returned pointer belongs to m_working and is valid until that entry is erased or the list is
// read again.
CAccount* CUACSettingDlg::FindWorking(const QString& name) const
{
    for (const auto& account : m_working) {
        if (account->GetName() == name)
            return account.get();
    }
    return nullptr;
}

void CUACSettingDlg::BuildAccountTree()
{
    m_building = true;
    m_tree->clear();
    // clear() has deleted the items, so the stored pointers must be dropped before anything looks
    // at them.
    m_root = nullptr;
    m_gradeItems.fill(nullptr);
    const int current = CurrentGrade();
    CAccount currentAccount;
    const bool found = g_UACManager.GetCurrentAccount(currentAccount);
    // A guest, or a session without a current account, gets an empty tree; m_root and the grade
    // items then stay null, which callers have to check.
    if (found && current != kGradeGuest) {
        const bool defaultAdmin = CurrentIsDefaultAdmin();
        m_root = new QTreeWidgetItem(m_tree, { Str(110) });
        m_root->setData(0, kTypeRole, kRootItem);
        m_root->setData(0, kGradeRole, -1);
        for (int g = 0; g < kGradeCount; ++g) {
            // A non-guest user of grade 1 gets the groups 2 to 4, while the default administrator
            // gets all five.
            if (g > current || defaultAdmin) {
                m_gradeItems[g] = new QTreeWidgetItem(m_root, { Str(GradeCaptionId(g)) });
                m_gradeItems[g]->setData(0, kTypeRole, kGradeItem);
                m_gradeItems[g]->setData(0, kGradeRole, g);
            }
        }
        for (const auto& account : m_working) {
            const int g = account->GetGrade();
            // Accounts outside the shown groups get no tree item but remain in m_working, so Add
            // still refuses their names as taken.
            if (g < 0 || !m_gradeItems[g])
                continue;
            auto* item = new QTreeWidgetItem(m_gradeItems[g], { account->GetName() });
            item->setData(0, kTypeRole, kAccountItem);
            item->setData(0, kGradeRole, g);
        }
        m_tree->expandAll();
        m_tree->scrollToItem(m_root);
    }
    m_building = false;
}

// ---- selection and grades

void CUACSettingDlg::EnableEdits(bool on)
{
    m_account->setEnabled(on);
    m_password->setEnabled(on);
    m_confirm->setEnabled(on);
}

// Null means a new account: empty edits without a placeholder. Setting text from code does not
// send textEdited, so filling the edits marks nothing as changed, and OnApply keeps the stored
// password until the user types.
void CUACSettingDlg::ShowAccountEdits(const CAccount* account)
{
    m_account->setText(account ? account->GetName() : QString());
    m_password->clear();
    m_confirm->clear();
    const QString placeholder = account ? kStoredPasswordPlaceholder : QString();
    m_password->setPlaceholderText(placeholder);
    m_confirm->setPlaceholderText(placeholder);
    m_bPasswordEdited = false;
}

// Applies the same grade rule as BuildAccountTree to the radios. For a guest it also locks the
// edits, so it has to run after EnableEdits(true), not before.
void CUACSettingDlg::ApplyCurrentGradeRules()
{
    const int current = CurrentGrade();
    const bool defaultAdmin = CurrentIsDefaultAdmin();
    for (int g = 0; g < kGradeCount; ++g)
        m_radios[g]->setEnabled(current != kGradeGuest && (g > current || defaultAdmin));
    if (current == kGradeGuest)
        EnableEdits(false);
}

int CUACSettingDlg::CheckedRadio() const
{
    for (int g = 0; g < kGradeCount; ++g) {
        if (m_radios[g]->isChecked())
            return g;
    }
    return -1;
}

void CUACSettingDlg::SelectGrade(int grade, bool refresh)
{
    for (int g = 0; g < kGradeCount; ++g) {
        const QSignalBlocker block(m_radios[g]);
        m_radios[g]->setChecked(g == grade);
    }
    const int type = TypeOf(m_tree->currentItem());
    // No stored account stands behind the root or an empty selection, so m_edited starts over with
    // the picked grade. For grade and account items the caller loads m_edited itself.
    if (type < 0 || type == kRootItem) {
        m_edited.Reset();
        m_edited.SetGrade(grade);
    }
    if (refresh)
        FillPanels();
}

// OnAccountSelChanged greys the radios for grade groups and stored accounts, so this serves the
// choice of a grade for a new account; the refresh shows the permissions under that grade's rule.
void CUACSettingDlg::OnGradeRadio(int grade)
{
    SelectGrade(grade, true);
}

// Works on a copy, so panel edits leave the entry in m_working alone until OnApply copies them
// back. An unknown ID returns false and leaves m_edited as it was.
bool CUACSettingDlg::LoadEditedAccount(const QString& id)
{
    for (const auto& account : m_working) {
        if (account->GetID() == id) {
            m_edited.CopyFrom(*account);
            return true;
        }
    }
    return false;
}

// Sets up the edits, buttons and m_edited for the new selection, then refills the panels. Unsaved
// changes of the previous selection are dropped without a question.
void CUACSettingDlg::OnAccountSelChanged()
{
    QTreeWidgetItem* item = m_tree->currentItem();
    const int type = TypeOf(item);
    const bool guest = CurrentGrade() == kGradeGuest;
    m_tabs->setEnabled(true);
    for (CUACPanelTree* panel : m_panels)
        panel->setEnabled(true);
    m_reset->setEnabled(false);
    m_apply->setEnabled(false);
    if (type < 0 || type == kRootItem) {
        SelectGrade(kGradeGuest, false);
        // A fresh account: the lists of the account shown before must not carry into it.
        CAccount fresh;
        m_edited.CopyFrom(fresh);
        m_edited.SetGrade(kGradeGuest);
        ShowAccountEdits(nullptr);
        // An empty m_selectedID makes OnApply return at once, as there is no stored account to
        // update.
        m_selectedID.clear();
        EnableEdits(true);
        ApplyCurrentGradeRules();
        if (type == kRootItem) {
            m_add->setEnabled(true);
            m_delete->setEnabled(false);
        }
    } else if (type == kGradeItem) {
        const int g = GradeOf(item);
        SelectGrade(g, false);
        CAccount fresh;
        m_edited.CopyFrom(fresh);
        m_edited.SetGrade(g);
        // An account added under a grade group starts from that grade's defaults, so the panels
        // show them before the user changes anything.
        m_edited.ApplyGradeDefaults(g);
        ShowAccountEdits(nullptr);
        m_selectedID.clear();
        EnableEdits(!guest);
        m_add->setEnabled(true);
        m_delete->setEnabled(false);
        // The grade is fixed by the group; OnAdd reads it from the tree item and not from the
        // radios.
        for (QRadioButton* radio : m_radios)
            radio->setEnabled(false);
    } else {
        // The item's text is the key into m_working, which is why OnApply renames the item
        // together with the entry.
        const CAccount* account = FindWorking(item->text(0));
        if (account) {
            SelectGrade(GradeOf(item), false);
            m_selectedID = account->GetID();
            LoadEditedAccount(m_selectedID);
            ShowAccountEdits(account);
            const bool builtIn = account->GetName() == vyra::DefaultAccountName();
            if (guest) {
                EnableEdits(false);
            } else {
                m_password->setEnabled(true);
                m_confirm->setEnabled(true);
                // The default account keeps its name and cannot be deleted, since
                // CurrentIsDefaultAdmin recognises it by that name; its password can still be
                // changed.
                m_account->setEnabled(!builtIn);
            }
            m_delete->setEnabled(!guest && !builtIn);
            m_add->setEnabled(false);
            for (QRadioButton* radio : m_radios)
                radio->setEnabled(false);
        }
    }
    m_bChanged = false;
    FillPanels();
}

// ---- panels

void CUACSettingDlg::FillPanels()
{
    QTreeWidgetItem* item = m_tree->currentItem();
    // The grade whose rule decides which permissions can be changed; -1 applies no grade rule. A
    // stored account of grade 3 gives 3, the root takes the checked radio or else guest, and with
    // no selection an unchecked radio row leaves -1.
    int rule = -1;
    switch (TypeOf(item)) {
    case kGradeItem:
        rule = GradeOf(item);
        break;
    case kAccountItem:
        rule = m_edited.GetGrade();
        break;
    case kRootItem:
        rule = CheckedRadio() < 0 ? kGradeGuest : CheckedRadio();
        break;
    default:
        rule = CheckedRadio();
        break;
    }
    // A manager who is not an Administrator sees and gives only what it holds itself.
    CAccount manager;
    g_UACManager.GetCurrentAccount(manager);
    m_permissions.FillPermissions(m_edited, rule, &manager);
    m_devices.FillDevices(m_edited, m_sourceData, &manager);
    m_groups.FillGroups(m_edited, m_sourceData, &manager);
    // The trees hold indexes into their models, so each must be rebuilt after a refill; an old
    // tree would send clicks to the wrong items.
    for (CUACPanelTree* panel : m_panels)
        panel->Render();
}

// The reverse of FillPanels. It has to run before m_edited goes to the manager, and the device
// lists are read back against the same m_sourceData that filled them.
void CUACSettingDlg::CollectPanels()
{
    m_permissions.CollectPermissions(m_edited);
    m_devices.CollectDevices(m_edited, m_sourceData);
    m_groups.CollectGroups(m_edited);
}

void CUACSettingDlg::OnPanelChanged()
{
    m_bChanged = true;
    UpdateApplyReset();
}

void CUACSettingDlg::UpdateApplyReset()
{
    QTreeWidgetItem* item = m_tree->currentItem();
    if (!item)
        return;
    // Apply and Reset act on a stored account. Changes made under the root or a grade group are
    // picked up by Add, so both buttons stay off there.
    const bool account = TypeOf(item) == kAccountItem;
    m_reset->setEnabled(account);
    m_apply->setEnabled(account);
}

// The account dialog's edits of the working account list: Add, Delete, Reset and Apply, and the
// write of the accounts file.
#include "accounts/UACSettingDlg.h"

#include "accounts/LoginCheck.h"
#include "platform/ui/MessageBox.h"
#include "settings/LoginDefaults.h"

#include <QFileInfo>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTreeWidget>

namespace {

// The boxes carry the program's own name, the application display name (an empty caption):
// on X11 Qt adds that name to any window title that does not end in it, so the string table's
// fixed product name would put a second name beside the brand's.
QString ProgramCaption()
{
    return QString();
}

} // namespace

bool CUACSettingDlg::SaveAccounts()
{
    QString error;
    CLoginCheck::EnsureAccountDataFolder(QFileInfo(m_accountFile).absolutePath());
    const bool written = g_UACManager.SaveAccounts(m_accountFile, &error);
    // The edit is in the manager already, written or not: the rights in force follow it. The
    // refresh may wait pumping, and the dialog may go meanwhile.
    QPointer<CUACSettingDlg> self(this);
    const QString told = Str(kNotWrittenMessageId).arg(m_accountFile, error);
    if (const std::function<void()> changed = m_changed)
        changed();
    if (!written)
        vyra::MessageBox::Show(
            self.data(), told, vyra::MB_OK | vyra::MB_ICONERROR, ProgramCaption());
    return written;
}

void CUACSettingDlg::OnAdd()
{
    const QString name = m_account->text();
    const QString password = m_password->text();
    const QString confirm = m_confirm->text();
    auto refuse = [this](int id, QLineEdit* focus) {
        vyra::MessageBox::Show(this, Str(id), vyra::MB_OK, ProgramCaption());
        focus->setFocus();
    };
    if (name.isEmpty())
        return refuse(545, m_account);
    if (FindWorking(name))
        return refuse(546, m_account);
    if (password.isEmpty())
        return refuse(kEmptyPasswordMessageId, m_password);
    if (password != confirm)
        return refuse(328, m_password);

    QTreeWidgetItem* selected = m_tree->currentItem();
    const int type = TypeOf(selected);
    if (type == kAccountItem)
        return;
    CollectPanels();
    int grade = type == kGradeItem ? GradeOf(selected) : CheckedRadio();
    if (grade < 0)
        grade = kGradeGuest;
    CAccount added(name, password, grade);
    for (const auto& authority : m_edited.Authorities())
        added.SetAuthority(authority->GetID(), authority->GetAllowed());
    QStringList list;
    m_edited.GetDeviceList(list);
    added.SetDeviceList(list);
    m_edited.GetNVRList(list);
    added.SetNVRList(list);
    m_edited.GetLayoutList(list);
    added.SetLayoutList(list);
    m_edited.GetGroupList(list);
    added.SetGroupList(list);
    if (!g_UACManager.AddAccount(added)) {
        vyra::MessageBox::Show(
            this, Str(kRefusedMessageId), vyra::MB_OK | vyra::MB_ICONWARNING, ProgramCaption());
        return;
    }
    // As stored: what the manager could not give was put back.
    auto copy = std::make_unique<CAccount>();
    if (!g_UACManager.FindAccount(name, *copy))
        copy->CopyFrom(added);
    m_working.push_back(std::move(copy));
    QTreeWidgetItem* parent = m_gradeItems[grade];
    if (!parent) {
        BuildAccountTree();
        parent = m_gradeItems[grade];
    }
    if (parent) {
        auto* item = new QTreeWidgetItem(parent, { name });
        item->setData(0, kTypeRole, kAccountItem);
        item->setData(0, kGradeRole, grade);
        parent->setExpanded(true);
        m_tree->setFocus();
        m_tree->setCurrentItem(item);
    }
    SaveAccounts();
}

void CUACSettingDlg::OnDelete()
{
    QTreeWidgetItem* item = m_tree->currentItem();
    if (TypeOf(item) != kAccountItem)
        return;
    const QString name = item->text(0);
    if (!FindWorking(name))
        return;
    if (!g_UACManager.DeleteAccount(name)) {
        vyra::MessageBox::Show(
            this, Str(kRefusedMessageId), vyra::MB_OK | vyra::MB_ICONWARNING, ProgramCaption());
        return;
    }
    for (auto it = m_working.begin(); it != m_working.end(); ++it) {
        if ((*it)->GetName() == name) {
            m_working.erase(it);
            break;
        }
    }
    QTreeWidgetItem* parent = item->parent();
    const int at = parent->indexOfChild(item);
    QTreeWidgetItem* next = at + 1 < parent->childCount() ? parent->child(at + 1) : nullptr;
    m_building = true;
    delete item;
    m_building = false;
    m_tree->setFocus();
    if (next && FindWorking(next->text(0)))
        m_tree->setCurrentItem(next);
    else
        m_tree->setCurrentItem(parent);
    OnAccountSelChanged();
    SaveAccounts();
}

void CUACSettingDlg::OnReset()
{
    LoadEditedAccount(m_edited.GetID());
    QTreeWidgetItem* item = m_tree->currentItem();
    if (TypeOf(item) == kAccountItem) {
        if (const CAccount* account = FindWorking(item->text(0))) {
            SelectGrade(GradeOf(item), false);
            m_selectedID = account->GetID();
            LoadEditedAccount(m_selectedID);
            ShowAccountEdits(account);
        }
    }
    FillPanels();
    m_bChanged = false;
}

void CUACSettingDlg::OnApply()
{
    if (m_selectedID.isEmpty() || m_edited.GetID().isEmpty())
        return;
    CAccount* entry = nullptr;
    for (const auto& account : m_working) {
        if (account->GetID() == m_edited.GetID())
            entry = account.get();
    }
    if (!entry)
        return;
    const QString name = m_account->text();
    auto refuse = [this](int id, QLineEdit* focus) {
        vyra::MessageBox::Show(this, Str(id), vyra::MB_OK, ProgramCaption());
        focus->setFocus();
    };
    if (name.isEmpty())
        return refuse(545, m_account);
    for (const auto& account : m_working) {
        if (account.get() != entry && account->GetName() == name)
            return refuse(546, m_account);
    }
    // Typed text is a new password; edits typed into and emptied again count as untouched.
    const QString password = m_password->text();
    const bool newPassword
        = m_bPasswordEdited && !(password.isEmpty() && m_confirm->text().isEmpty());
    if (newPassword && password.isEmpty())
        return refuse(kEmptyPasswordMessageId, m_password);
    if (newPassword && password != m_confirm->text())
        return refuse(328, m_password);

    QTreeWidgetItem* item = m_tree->currentItem();
    const QString oldName = TypeOf(item) == kAccountItem ? item->text(0) : QString();
    CAccount edited;
    edited.CopyFrom(m_edited);
    edited.SetName(name);
    // The stored digest goes along; a new password is set by the manager's own rule below.
    edited.SetPasswordDigest(entry->GetPassword());
    m_edited.CopyFrom(edited);
    CollectPanels();
    const bool ok = g_UACManager.AccountExists(oldName)
        ? g_UACManager.UpdateAccount(oldName, m_edited)
        : g_UACManager.AddAccount(m_edited);
    if (!ok) {
        vyra::MessageBox::Show(
            this, Str(kRefusedMessageId), vyra::MB_OK | vyra::MB_ICONWARNING, ProgramCaption());
        return;
    }
    if (newPassword && !g_UACManager.ChangePassword(name, password))
        vyra::MessageBox::Show(
            this, Str(kRefusedMessageId), vyra::MB_OK | vyra::MB_ICONWARNING, ProgramCaption());
    // As stored: the new digest, and what the manager could not give put back.
    CAccount stored;
    if (g_UACManager.FindAccount(name, stored))
        m_edited.CopyFrom(stored);
    entry->CopyFrom(m_edited);
    if (item && TypeOf(item) == kAccountItem)
        item->setText(0, name);
    ShowAccountEdits(entry);
    m_bChanged = false;
    m_apply->setEnabled(false);
    m_reset->setEnabled(false);
    SaveAccounts();
}

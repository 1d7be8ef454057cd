#pragma once

#include "accounts/Account.h"
#include "accounts/UACManager.h"
#include "accounts/UACPanelModel.h"

#include <QDialog>

#include <array>
#include <functional>

class CUACPanelTree;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QGroupBox;
class QTabBar;
class QTreeWidget;
class QTreeWidgetItem;

// "Account Manage": adds, edits and deletes the accounts the current user may manage. Made
// once by the main frame, hidden, and shown application-modal; every Add, Delete and Apply
// goes through the account manager's rank rule and writes the account file at once. The
// password edits never show a stored digest: they open empty with a placeholder, and only
// typing in them changes the password. Controls carry their numeric ids as object names.
// UI thread only.
class CUACSettingDlg : public QDialog {
public:
    enum ControlId {
        IDC_ACCOUNT_GROUP = 1147,
        IDC_ACCOUNT_TREE = 1070,
        IDC_ADD = 1203,
        IDC_DELETE = 1060,
        IDC_SETTING_GROUP = 1205,
        IDC_ACCOUNT_LABEL = 1207,
        IDC_PASSWORD_LABEL = 1209,
        IDC_CONFIRM_LABEL = 1211,
        IDC_ACCOUNT = 1022,
        IDC_PASSWORD = 1213,
        IDC_CONFIRM = 1170,
        IDC_STATUS_GROUP = 1215,
        IDC_GRADE0 = 1216, // .. 1220, grade 0 to 4
        IDC_TAB = 1226,
        IDC_AUTHORITY_PANEL = 1227,
        IDC_DEVICE_PANEL = 1229,
        IDC_GROUP_PANEL = 1282,
        IDC_RESET = 61498,
        IDC_APPLY = 1231,
    };
    // String of the message shown when the account manager refuses a change.
    static constexpr int kRefusedMessageId = 9303;
    // String of the message shown when the account file was not written (%1 path, %2 reason).
    static constexpr int kNotWrittenMessageId = 9302;
    // String of the message refusing an empty password (nobody could log in with it).
    static constexpr int kEmptyPasswordMessageId = 9304;

    explicit CUACSettingDlg(QWidget* parent = nullptr);
    ~CUACSettingDlg() override;

    // What the device and group panels show (the frame's document); none: both stay empty.
    void SetPanelSource(std::function<CUACPanelSource()> source) { m_source = std::move(source); }
    // Called after the accounts changed and were saved (the frame re-applies the rights).
    void SetAccountsChanged(std::function<void()> changed) { m_changed = std::move(changed); }
    // The account file; by default the one of the login.
    void SetAccountFilePath(const QString& path) { m_accountFile = path; }
    QString AccountFilePath() const { return m_accountFile; }

    void ShowDialog();
    void OnLanguageChanged();

    // State the tests read.
    const CAccount& EditedAccount() const { return m_edited; }
    CUACPanelModel& PermissionModel() { return m_permissions; }
    CUACPanelModel& DeviceModel() { return m_devices; }
    CUACPanelModel& GroupModel() { return m_groups; }
    CUACPanelTree* Panel(int tab) const { return m_panels[tab]; }
    QTreeWidget* AccountTree() const { return m_tree; }
    // The tree item of an account name, a grade group (name empty) or the root (grade -1).
    QTreeWidgetItem* FindItem(const QString& name, int grade = -1) const;
    bool IsChanged() const { return m_bChanged; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void reject() override;
    void accept() override;

private:
    enum ItemType { kRootItem, kGradeItem, kAccountItem };
    // The tree items' data roles: the item's type and its grade.
    static constexpr int kTypeRole = Qt::UserRole + 1;
    static constexpr int kGradeRole = Qt::UserRole + 2;
    static QString Str(int id);
    static int TypeOf(const QTreeWidgetItem* item);
    static int GradeOf(const QTreeWidgetItem* item);

    void BuildAccountTree();
    void OnAccountSelChanged();
    void SelectGrade(int grade, bool refresh);
    void ApplyCurrentGradeRules();
    void OnGradeRadio(int grade);
    void OnAdd();
    void OnDelete();
    void OnReset();
    void OnApply();
    void OnTabChanged(int tab);
    void OnPanelChanged();
    void UpdateApplyReset();
    void FillPanels();
    void CollectPanels();
    bool LoadEditedAccount(const QString& id);
    CAccount* FindWorking(const QString& name) const;
    void ShowAccountEdits(const CAccount* account);
    bool SaveAccounts();
    int CheckedRadio() const;
    int CurrentGrade() const;
    bool CurrentIsDefaultAdmin() const;
    void EnableEdits(bool on);

    CAccount m_edited;
    AccountList m_working;
    CUACPanelModel m_permissions;
    CUACPanelModel m_devices;
    CUACPanelModel m_groups;
    std::function<CUACPanelSource()> m_source;
    CUACPanelSource m_sourceData;
    std::function<void()> m_changed;
    QString m_accountFile;
    QString m_selectedID;
    bool m_bPasswordEdited = false;
    bool m_bChanged = false;
    bool m_building = false;

    QTreeWidget* m_tree = nullptr;
    std::array<QTreeWidgetItem*, kGradeCount> m_gradeItems {};
    QTreeWidgetItem* m_root = nullptr;
    QPushButton* m_add = nullptr;
    QPushButton* m_delete = nullptr;
    QPushButton* m_reset = nullptr;
    QPushButton* m_apply = nullptr;
    QGroupBox* m_accountGroup = nullptr;
    QGroupBox* m_settingGroup = nullptr;
    QGroupBox* m_statusGroup = nullptr;
    QLabel* m_accountLabel = nullptr;
    QLabel* m_passwordLabel = nullptr;
    QLabel* m_confirmLabel = nullptr;
    QLineEdit* m_account = nullptr;
    QLineEdit* m_password = nullptr;
    QLineEdit* m_confirm = nullptr;
    std::array<QRadioButton*, kGradeCount> m_radios {};
    QTabBar* m_tabs = nullptr;
    std::array<CUACPanelTree*, 3> m_panels {};
};

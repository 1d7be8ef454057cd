#pragma once

#include <QDialog>

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;

// "Switch User": hands the running program to another account, or logs out. Made once by the
// main frame, hidden, and shown application-modal by its Switch User command; OK, Logout and
// Cancel hide it again. Controls carry their numeric ids as object names. UI thread only.
class CSwitchUserDlg : public QDialog {
public:
    enum ControlId {
        IDC_USERNAME_LABEL = 1085,
        IDC_PASSWORD_LABEL = 1086,
        IDC_USERNAME = 1087,
        IDC_PASSWORD = 1088,
        IDC_PROMPT = 1089,
        IDC_OK = 1090,
        IDC_CANCEL = 1091,
        IDC_LOGOUT = 1283,
    };

    explicit CSwitchUserDlg(QWidget* parent = nullptr);

    // What the frame does after a switch or a logout: re-apply the current user's rights.
    void SetApplyUserRights(std::function<void()> apply) { m_applyUserRights = std::move(apply); }
    // Shows the dialog in front of the frame (application-modal, not blocking the caller).
    void ShowDialog();
    // Reloads every text from the string table (language change).
    void OnLanguageChanged();

protected:
    void showEvent(QShowEvent* event) override;
    void reject() override;
    void accept() override;

private:
    void OnSwitchUser();
    void OnLogout();
    void EnableControls();

    std::function<void()> m_applyUserRights;
    bool m_busy = false; // a switch or logout runs (its rights refresh waits pumping)
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_logout = nullptr;
    QLabel* m_prompt = nullptr;
    QLabel* m_userLabel = nullptr;
    QLabel* m_passwordLabel = nullptr;
    QLineEdit* m_user = nullptr;
    QLineEdit* m_password = nullptr;
};

#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;

// The login window at start-up. Modal; exec() gives Accepted after a successful
// login (the account is then current) and Rejected on Cancel, Escape or the
// close box. Controls carry their numeric ids as object names.
class CLoginDlg : public QDialog {
public:
    enum ControlId {
        IDC_USERNAME_LABEL = 1085,
        IDC_PASSWORD_LABEL = 1086,
        IDC_USERNAME = 1087,
        IDC_PASSWORD = 1088,
        IDC_PROMPT = 1089,
        IDC_LOGIN = 1090,
        IDC_CANCEL = 1091,
    };

    explicit CLoginDlg(QWidget* parent = nullptr);

    // The saved login handed over by the start-up. Kept, never shown: the edits
    // open empty.
    void SetUserAndPassword(const QString& user, const QString& password);

    QString AccountFilePath() const { return m_accountFile; }

private:
    void OnInitDialog();
    void OnLogin();
    void OnUserNameChanged(const QString& text);
    void EnableControls();

    QString m_rememberedUser;
    QString m_rememberedPassword;
    QString m_dataFolder;
    QString m_accountFile;
    QPushButton* m_login = nullptr;
    QPushButton* m_cancel = nullptr;
    QLabel* m_prompt = nullptr;
    QLabel* m_userLabel = nullptr;
    QLabel* m_passwordLabel = nullptr;
    QLineEdit* m_user = nullptr;
    QLineEdit* m_password = nullptr;
};

#pragma once

// "Search Login Dialog": asks for the user name and password of a found device after it
// refused the ones tried. Modal; Enter does not accept. User-interface thread only.

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

class CSearchLoginDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 388;
    explicit CSearchLoginDlg(QWidget* parent = nullptr);

    void SetKind(int kind);
    // The texts, with both edits emptied.
    void LoadTexts();
    // The texts alone (a language change while the prompt is open keeps what was typed).
    void ReloadString();
    QString User() const { return m_user; }
    QString Password() const { return m_password; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void OnLogin();

    int m_kind = 4;
    QLabel* m_prompt = nullptr;
    QLabel* m_userLabel = nullptr;
    QLabel* m_passwordLabel = nullptr;
    QLineEdit* m_userEdit = nullptr;
    QLineEdit* m_passwordEdit = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
    QString m_user;
    QString m_password;
};

#pragma once

// "Connect Video Wall": the address, port and login of a video-wall server. OK reconnects the
// listed server of that address with the typed port and login, or adds a new server; after a
// connection it logs in, has the frame fill the monitor controls, tells its owner (the
// video-wall pane) and saves MatrixSetting.xml. Modeless, hidden by Cancel. It opens with the
// address, port and account last tried in it. UI thread only.

#include <QDialog>
#include <QString>

#include <functional>

class CMatrixDeviceList;
class CMatrixInfo;
class QLabel;
class QLineEdit;
class QPushButton;

// What the dialog asks of the pane that owns it.
class IMatrixDlgOwner {
public:
    virtual ~IMatrixDlgOwner() = default;
    virtual void RebuildTree() = 0;
    virtual void AddServerItem(const QString& id) = 0;
};

// What the dialog asks of the frame and the document.
struct AddMatrixHooks {
    std::function<CMatrixDeviceList*()> servers;
    // A user is logged in and holds the video-wall right; asked when OK is pressed, since the
    // dialog may have been opened by an earlier user.
    std::function<bool()> mayConnect;
    // Sends the Login document with the server's account and password.
    std::function<void(CMatrixInfo*)> sendLogin;
    std::function<void(CMatrixInfo*)> fillMonitors;
    // Writes MatrixSetting.xml.
    std::function<bool()> save;
};

class CAddMatrixDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int kTemplate = 426;
    static constexpr const char* kDefaultPort = "2000";

    explicit CAddMatrixDlg(AddMatrixHooks hooks, QWidget* parent = nullptr);

    void SetOwner(IMatrixDlgOwner* owner) { m_owner = owner; }
    void LoadTexts();
    void ReloadString();
    // "[IP Address] [Port] [Account] [Password] " for the empty fields, in that order.
    QString GetBlankFields() const;
    // The problem with the typed address or port, naming the field; empty when both are good.
    QString CheckFields() const;
    // Runs OK (also used by tests).
    void OnOK();

    QLineEdit* AddressEdit() const { return m_address; }
    QLineEdit* PortEdit() const { return m_port; }
    QLineEdit* UserEdit() const { return m_user; }
    QLineEdit* PasswordEdit() const { return m_password; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    // Connects at the entered port (waiting pumping); a try that fails keeps the stored port and
    // says why, and an open link is kept as it is. False, and nothing touched, when the server
    // or this dialog went meanwhile.
    bool ConnectServer(CMatrixInfo* server, const QString& id, const QString& port);
    // After the connect's wait: the right is asked again; without it the dialog hides and the
    // link is dropped (false).
    bool StillMayConnect(CMatrixInfo* server);
    void AfterConnect(CMatrixInfo* server);

    AddMatrixHooks m_hooks;
    IMatrixDlgOwner* m_owner = nullptr;
    QLabel* m_addressLabel = nullptr;
    QLabel* m_portLabel = nullptr;
    QLabel* m_userLabel = nullptr;
    QLabel* m_passwordLabel = nullptr;
    QLineEdit* m_address = nullptr;
    QLineEdit* m_port = nullptr;
    QLineEdit* m_user = nullptr;
    QLineEdit* m_password = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
    // What was last tried: offered again when the dialog opens (never the password).
    QString m_lastAddress;
    QString m_lastPort;
    QString m_lastUser;
};

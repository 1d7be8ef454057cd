#include "videowall/AddMatrixDlg.h"

#include "platform/ui/DialogUnits.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/StringTable.h"
#include "runtime/SystemHelpers.h"
#include "videowall/MatrixDeviceList.h"

#include <QApplication>
#include <QCursor>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>

using vyra::DialogUnits;
using vyra::StringTable;
using vyra::WithColon;

namespace {

constexpr int kCannotBeBlank = 305; // "%s can not be blank"
constexpr int kIpAddressText = 108;
constexpr int kPortText = 109;
constexpr int kAccountText = 110; // the user name in the blank-field list
constexpr int kUsernameText = 208;
constexpr int kPasswordText = 209;

QLineEdit* MakeEdit(QWidget* parent, int id, int y, int limit)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::number(id));
    edit->setGeometry(DialogUnits::Rect(60, y, 180, 13));
    edit->setMaxLength(limit);
    return edit;
}

QLabel* MakeLabel(QWidget* parent, int id, int y)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QString::number(id));
    label->setGeometry(DialogUnits::Rect(7, y + 2, 50, 10));
    return label;
}

bool IsValidHost(const QString& host)
{
    static const QRegularExpression re(
        QStringLiteral("^(?=.{1,253}$)[A-Za-z0-9](?:[A-Za-z0-9-]{0,61}[A-Za-z0-9])?"
                       "(?:\\.[A-Za-z0-9](?:[A-Za-z0-9-]{0,61}[A-Za-z0-9])?)*$"));
    return re.match(host).hasMatch();
}

} // namespace

CAddMatrixDlg::CAddMatrixDlg(AddMatrixHooks hooks, QWidget* parent)
    : QDialog(parent)
    , m_hooks(std::move(hooks))
{
    setObjectName(QString::number(kTemplate));
    setFixedSize(DialogUnits::Size(316, 99));
    m_addressLabel = MakeLabel(this, 1019, 7);
    m_address = MakeEdit(this, 1020, 7, 25);
    m_portLabel = MakeLabel(this, 1025, 25);
    m_port = MakeEdit(this, 1026, 25, 5);
    m_userLabel = MakeLabel(this, 1021, 43);
    m_user = MakeEdit(this, 1022, 43, 64);
    m_passwordLabel = MakeLabel(this, 1023, 61);
    m_password = MakeEdit(this, 1024, 61, 64);
    m_password->setEchoMode(QLineEdit::Password);
    m_ok = new QPushButton(this);
    m_ok->setObjectName(QStringLiteral("1"));
    m_ok->setGeometry(DialogUnits::Rect(254, 7, 50, 14));
    m_ok->setDefault(true);
    m_cancel = new QPushButton(this);
    m_cancel->setObjectName(QStringLiteral("2"));
    m_cancel->setGeometry(DialogUnits::Rect(254, 25, 50, 14));
    connect(m_ok, &QPushButton::clicked, this, &CAddMatrixDlg::OnOK);
    connect(m_cancel, &QPushButton::clicked, this, &QWidget::hide);
    setWindowTitle(QStringLiteral("Connect Video Wall"));
    LoadTexts();
}

void CAddMatrixDlg::LoadTexts()
{
    m_addressLabel->setText(WithColon(StringTable::Load(kIpAddressText)));
    m_portLabel->setText(WithColon(StringTable::Load(kPortText)));
    m_userLabel->setText(WithColon(StringTable::Load(kUsernameText)));
    m_passwordLabel->setText(WithColon(StringTable::Load(kPasswordText)));
    m_ok->setText(StringTable::Load(204));
    m_cancel->setText(StringTable::Load(205));
}

void CAddMatrixDlg::ReloadString()
{
    LoadTexts();
    update();
}

void CAddMatrixDlg::showEvent(QShowEvent* event)
{
    // Another try at the last server needs only its password again. Nothing tried here yet:
    // the last listed server.
    QString address = m_lastAddress, port = m_lastPort, user = m_lastUser;
    CMatrixDeviceList* servers = m_hooks.servers ? m_hooks.servers() : nullptr;
    if (address.isEmpty() && servers && servers->GetCount() > 0) {
        const CMatrixDevice* last = servers->At(servers->GetCount() - 1);
        address = last->GetIP();
        port = last->GetPort();
        user = last->GetUsername();
    }
    m_address->setText(address);
    m_user->setText(user);
    m_password->clear();
    m_port->setText(port.isEmpty() ? QLatin1String(kDefaultPort) : port);
    QDialog::showEvent(event);
}

QString CAddMatrixDlg::GetBlankFields() const
{
    QString fields;
    const std::pair<const QLineEdit*, int> order[] = { { m_address, kIpAddressText },
        { m_port, kPortText }, { m_user, kAccountText }, { m_password, kPasswordText } };
    for (const auto& [edit, name] : order) {
        if (edit->text().isEmpty())
            fields += QStringLiteral("[%1] ").arg(StringTable::Load(name));
    }
    return fields;
}

QString CAddMatrixDlg::CheckFields() const
{
    if (!IsValidHost(m_address->text()))
        return QStringLiteral("IP Address: \"%1\" is not a valid address.").arg(m_address->text());
    const QString port = m_port->text();
    bool ok = false;
    const int value = port.toInt(&ok);
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,5}$"));
    if (!digits.match(port).hasMatch() || !ok || value < 1 || value > 65535)
        return QStringLiteral("Port: enter a number from 1 to 65535.");
    return QString();
}

bool CAddMatrixDlg::ConnectServer(CMatrixInfo* server, const QString& id, const QString& port)
{
    bool connected = false;
    QString reason;
    if (server->IsConnected()) {
        reason = QStringLiteral("it is connected already");
    } else {
        const QString storedPort = server->GetPort();
        server->SetPort(port);
        const QPointer<CAddMatrixDlg> self(this);
        QApplication::setOverrideCursor(Qt::WaitCursor);
        connected = server->Connect(-1);
        QApplication::restoreOverrideCursor();
        // The connect waited pumping: the exit may have taken the server and this dialog.
        CMatrixDeviceList* servers = self && m_hooks.servers ? m_hooks.servers() : nullptr;
        if (!servers || !servers->FindServerByID(id, server))
            return false;
        if (!connected) {
            server->SetPort(storedPort);
            reason = server->LastConnectError();
            if (reason.isEmpty())
                reason = StringTable::Load(357); // "Connecting"
        }
    }
    // The connect ran events: an account that came in meanwhile without the wall right is not
    // told of the server the previous one typed.
    if (!connected && (!m_hooks.mayConnect || m_hooks.mayConnect())) {
        vyra::MessageBox::Show(this,
            QStringLiteral("Cannot connect to %1:%2: %3.").arg(server->GetIP(), port, reason),
            vyra::MB_OK | vyra::MB_ICONWARNING);
    }
    return connected;
}

bool CAddMatrixDlg::StillMayConnect(CMatrixInfo* server)
{
    // The connect ran events: a switch of user or a logout meanwhile ends what it was for. The
    // link goes, no login is sent and nothing is stored.
    if (!m_hooks.mayConnect || m_hooks.mayConnect())
        return true;
    hide();
    server->Disconnect(); // may wait: the caller looks at nothing of this dialog after it
    return false;
}

void CAddMatrixDlg::AfterConnect(CMatrixInfo* server)
{
    if (m_hooks.sendLogin)
        m_hooks.sendLogin(server);
    if (m_hooks.fillMonitors)
        m_hooks.fillMonitors(server);
}

void CAddMatrixDlg::OnOK()
{
    if (m_hooks.mayConnect && !m_hooks.mayConnect()) {
        hide();
        return;
    }
    const QString blank = GetBlankFields();
    if (!blank.isEmpty()) {
        QString format = StringTable::Load(kCannotBeBlank);
        vyra::MessageBox::Show(this, format.replace(QStringLiteral("%s"), blank), vyra::MB_OK);
        return;
    }
    const QString problem = CheckFields();
    if (!problem.isEmpty()) {
        vyra::MessageBox::Show(this, problem, vyra::MB_OK | vyra::MB_ICONWARNING);
        return;
    }
    CMatrixDeviceList* servers = m_hooks.servers ? m_hooks.servers() : nullptr;
    if (!servers)
        return;
    const QString address = m_address->text();
    m_lastAddress = address;
    m_lastPort = m_port->text();
    m_lastUser = m_user->text();
    CMatrixInfo* server = nullptr;
    // The connect waits pumping (and a failure asks): the dialog and the server are looked up
    // again after it. A server whose connect already runs is left to it.
    const QPointer<CAddMatrixDlg> self(this);
    const auto again = [&](const QString& id) {
        CMatrixDeviceList* list = self && m_hooks.servers ? m_hooks.servers() : nullptr;
        server = nullptr;
        return list && list->FindServerByID(id, server);
    };
    if (servers->FindByIP(address, server)) {
        if (server->IsConnecting())
            return;
        // The stored login changes only once the server took the connection: a failed try
        // leaves the one that worked, in memory and in the file.
        const QString id = server->GetID();
        const QString user = m_user->text(), password = m_password->text();
        const bool connected = ConnectServer(server, id, m_port->text());
        if (!again(id))
            return;
        if (connected && !StillMayConnect(server))
            return;
        if (connected) {
            server->SetStatus(1);
            server->SetUsername(user);
            server->SetPassword(password);
            AfterConnect(server); // the monitors' views wait pumping
            if (!self)
                return;
            if (m_owner)
                m_owner->RebuildTree();
            if (m_hooks.save)
                m_hooks.save();
        }
        hide();
        return;
    }
    QString id;
    server = static_cast<CMatrixInfo*>(servers->Add(CMatrixDevice::kKindServer, id));
    if (!server)
        return;
    server->SetStatus(1);
    server->SetName(address);
    server->SetIP(address);
    server->SetPort(m_port->text());
    server->SetUsername(m_user->text());
    server->SetPassword(m_password->text());
    if (!ConnectServer(server, id, m_port->text()) || !again(id))
        return; // stays open; the entry stays listed, unsaved
    if (!StillMayConnect(server)) {
        CMatrixDeviceList* list = self && m_hooks.servers ? m_hooks.servers() : nullptr;
        if (list && list->Remove(id) && m_owner) // never saved: it goes with the link
            m_owner->RebuildTree();
        return;
    }
    AfterConnect(server);
    if (!self)
        return;
    if (m_owner) {
        m_owner->AddServerItem(id);
        m_owner->RebuildTree();
    }
    if (m_hooks.save)
        m_hooks.save();
    hide();
}

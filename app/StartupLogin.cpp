#include "app/StartupLogin.h"

#include "accounts/LoginCheck.h"
#include "accounts/LoginDlg.h"

#include "platform/ui/StringTable.h"

#include <QDebug>
#include <QTimer>

namespace vyra {
namespace {

enum class LoginMode { Show, Submit, Cancel };

// Unattended runs (tests, soaks, scripted starts) cannot answer a window. VYRA_LOGIN_AUTOANSWER=1
// submits the account and password that the starter gives in VYRA_LOGIN_USER and
// VYRA_LOGIN_PASSWORD through the same check as typed input; 2 answers Cancel. Anything else,
// with a screen or without, runs the dialog.
LoginMode StartupLoginMode()
{
    const QByteArray answer = qgetenv("VYRA_LOGIN_AUTOANSWER").trimmed();
    if (answer == "1")
        return LoginMode::Submit;
    if (answer == "2")
        return LoginMode::Cancel;
    return LoginMode::Show;
}

// The unattended login. Nobody is there to see a message box: refusals are said where the run
// is watched, never with the password.
bool SubmitGivenLogin(const QString& accountFilePath)
{
    const QString user = qEnvironmentVariable("VYRA_LOGIN_USER");
    const QString password = qEnvironmentVariable("VYRA_LOGIN_PASSWORD");
    if (user.isEmpty() || password.isEmpty()) {
        // The saved login is no stand-in: it would let whoever starts the program in as the
        // last operator.
        qWarning().noquote() << QStringLiteral(
            "VYRA_LOGIN_AUTOANSWER=1 needs the account in VYRA_LOGIN_USER and its password in "
            "VYRA_LOGIN_PASSWORD; the login was refused.");
        return false;
    }
    const auto result = CLoginCheck(accountFilePath).Login(user, password);
    switch (result) {
    case CLoginCheck::Result::Ok:
        break;
    case CLoginCheck::Result::AccountFileDamaged:
        qWarning().noquote()
            << StringTable::Load(CLoginCheck::kDamagedFileMessageId).arg(accountFilePath);
        break;
    case CLoginCheck::Result::EmptyInput:
    case CLoginCheck::Result::NoMatch:
        qWarning().noquote() << QStringLiteral("The login of \"%1\" was refused: %2")
                                    .arg(user, StringTable::Load(210));
        break;
    }
    return result == CLoginCheck::Result::Ok;
}

} // namespace

bool RunStartupLogin(const QString& account, const QString& password)
{
    CLoginDlg dialog;
    // Kept by the dialog, never shown nor submitted.
    dialog.SetUserAndPassword(account, password);
    switch (StartupLoginMode()) {
    case LoginMode::Submit:
        return SubmitGivenLogin(dialog.AccountFilePath());
    case LoginMode::Cancel:
        QTimer::singleShot(0, &dialog, &QDialog::reject);
        break;
    case LoginMode::Show:
        break;
    }
    return dialog.exec() == QDialog::Accepted;
}

} // namespace vyra

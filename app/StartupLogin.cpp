#include "app/StartupLogin.h"

#include "accounts/LoginCheck.h"
#include "accounts/LoginDlg.h"

#include "platform/ui/StringTable.h"

#include <QDebug>
#include <QGuiApplication>
#include <QTimer>

namespace vyra {
namespace {

enum class LoginMode { Show, Submit, Cancel };

// Unattended runs (tests, screenshot tools) cannot answer a window. VYRA_LOGIN_AUTOANSWER=1
// submits the offered account and password through the normal check without showing the
// dialog, 2 answers Cancel. Without it, a run with no screen (the offscreen platform) submits.
// Either way nobody gets in whose offered login the check would refuse.
LoginMode StartupLoginMode()
{
    const QByteArray answer = qgetenv("VYRA_LOGIN_AUTOANSWER").trimmed();
    if (answer == "1")
        return LoginMode::Submit;
    if (answer == "2")
        return LoginMode::Cancel;
    if (QGuiApplication::platformName() == QLatin1String("offscreen"))
        return LoginMode::Submit;
    return LoginMode::Show;
}

} // namespace

bool RunStartupLogin(const QString& account, const QString& password)
{
    CLoginDlg dialog;
    dialog.SetUserAndPassword(account, password);
    switch (StartupLoginMode()) {
    case LoginMode::Submit: {
        const auto result = CLoginCheck(dialog.AccountFilePath()).Login(account, password);
        // Nobody is there to see a message box; say it where the run is watched.
        switch (result) {
        case CLoginCheck::Result::Ok:
            break;
        case CLoginCheck::Result::AccountFileDamaged:
            qWarning().noquote() << StringTable::Load(CLoginCheck::kDamagedFileMessageId)
                                        .arg(dialog.AccountFilePath());
            break;
        case CLoginCheck::Result::EmptyInput:
        case CLoginCheck::Result::NoMatch:
            // Typically a saved login whose account or password was changed since.
            qWarning().noquote() << QStringLiteral("The login of \"%1\" was refused: %2")
                                        .arg(account, StringTable::Load(210));
            break;
        }
        return result == CLoginCheck::Result::Ok;
    }
    case LoginMode::Cancel:
        QTimer::singleShot(0, &dialog, &QDialog::reject);
        break;
    case LoginMode::Show:
        break;
    }
    return dialog.exec() == QDialog::Accepted;
}

} // namespace vyra

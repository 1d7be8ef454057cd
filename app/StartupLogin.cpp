#include "app/StartupLogin.h"

namespace vyra {

bool RunStartupLogin(const QString& account, const QString& password)
{
    // The login dialog is not part of the program yet; every start is let in.
    (void)account;
    (void)password;
    return true;
}

} // namespace vyra

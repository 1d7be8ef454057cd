#pragma once
// The login step of the start-up: runs the login dialog, handing it the saved account and
// password (which it keeps but never shows nor submits). UI thread.
//
// Unattended runs: VYRA_LOGIN_AUTOANSWER=1 submits VYRA_LOGIN_USER and VYRA_LOGIN_PASSWORD from
// the environment through the dialog's check without showing it (refused when either is
// missing); VYRA_LOGIN_AUTOANSWER=2 answers Cancel.

#include <QString>

namespace vyra {

// True when the operator logged in (the account is then the current user); false on Cancel or
// a refused unattended login, which end the program with exit code 1 before any window exists.
bool RunStartupLogin(const QString& account, const QString& password);

} // namespace vyra

#pragma once
// The login step of the start-up: runs the login dialog with the offered account and password.
// UI thread.

#include <QString>

namespace vyra {

// True when the operator logged in (the account is then the current user); false on Cancel,
// which ends the program with exit code 1 before any window exists.
bool RunStartupLogin(const QString& account, const QString& password);

} // namespace vyra

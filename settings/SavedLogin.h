#pragma once
// The saved login of the start-up: the account name and password stored in setting.xml.
// UI thread; runs before any document exists.

#include <QString>

namespace vyra {

// Fills account and password from the settings file, or leaves them as they are (empty) when
// the file is missing, unreadable or holds no login.
void ReadSavedLogin(QString& account, QString& password);

} // namespace vyra

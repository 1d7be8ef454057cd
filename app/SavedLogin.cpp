#include "app/SavedLogin.h"

namespace vyra {

void ReadSavedLogin(QString& account, QString& password)
{
    // Reading the settings file is not wired in yet: nothing saved is offered.
    (void)account;
    (void)password;
}

} // namespace vyra

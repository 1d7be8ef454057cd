#include "accounts/AccountDefaults.h"

#include "settings/LoginDefaults.h"
#include "platform/core/Registry.h"

namespace {

QString Setting(const char* name, const char* builtIn)
{
    // An empty setting counts as absent: a logout must always have an account to switch to.
    const QString value
        = vyra::Registry::Setting(QString::fromLatin1(vyra::kLoginDefaultsRegistryKey),
            QString::fromLatin1(name), QString::fromLatin1(builtIn));
    return value.isEmpty() ? QString::fromLatin1(builtIn) : value;
}

} // namespace

QString CAccountDefaults::GuestUserName()
{
    return Setting(kGuestNameValueName, "tower4418736");
}

QString CAccountDefaults::GuestPassword()
{
    return Setting(kGuestPasswordValueName, "tower4418736");
}

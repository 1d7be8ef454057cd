/*
 * Looks up the account name and password offered at login, each under its own value name of one
 * shared key, with a built-in default.
 */
#include "settings/LoginDefaults.h"

#include "platform/core/Registry.h"

namespace vyra {

QString DefaultAccountName()
{
    return Registry::Setting(QString::fromLatin1(kLoginDefaultsRegistryKey),
        QString::fromLatin1(kDefaultAccountValueName), QStringLiteral("quorp"));
}

QString DefaultAccountPassword()
{
    return Registry::Setting(QString::fromLatin1(kLoginDefaultsRegistryKey),
        QString::fromLatin1(kDefaultPasswordValueName), QStringLiteral("quorp"));
}

} // namespace vyra

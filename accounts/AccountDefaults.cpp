#include "accounts/AccountDefaults.h"

#include "platform/core/Registry.h"

namespace {

QString Setting(const char* name, const char* builtIn)
{
    // An empty setting counts as absent: an empty name or password would lock everyone out.
    const QString value
        = vyra::Registry::Setting(QString::fromLatin1(CAccountDefaults::kRegistryKey),
            QString::fromLatin1(name), QString::fromLatin1(builtIn));
    return value.isEmpty() ? QString::fromLatin1(builtIn) : value;
}

} // namespace

QString CAccountDefaults::DefaultAccountName()
{
    return Setting("DefaultAccountName", "quorp");
}

QString CAccountDefaults::DefaultAccountPassword()
{
    return Setting("DefaultAccountPassword", "quorp");
}

QString CAccountDefaults::GuestUserName()
{
    return Setting("GuestUserName", "tower4418736");
}

QString CAccountDefaults::GuestPassword()
{
    return Setting("GuestPassword", "tower4418736");
}

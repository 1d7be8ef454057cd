#pragma once

#include <QString>

// The program's built-in account credentials. Each is a machine-wide setting (registry store)
// whose default is the value built into the program. Never trace, show or store them.
class CAccountDefaults {
public:
    static constexpr char kRegistryKey[] = "Software\\Vyra-Client\\Accounts";

    // Offered to the login when no login was saved; also the name of the default
    // Administrator that alone may manage other Administrators.
    static QString DefaultAccountName();
    static QString DefaultAccountPassword();
    // The account a logout switches to.
    static QString GuestUserName();
    static QString GuestPassword();
};

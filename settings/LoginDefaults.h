#pragma once
// The account name and password offered at login when none is saved. Machine-wide settings
// (registry store) with the built-in values as defaults; never trace or show the password.

#include <QString>

namespace vyra {

inline constexpr char kLoginDefaultsRegistryKey[] = "Software\\Vyra-Client\\Settings";
inline constexpr char kDefaultAccountValueName[] = "DefaultAccountName";
inline constexpr char kDefaultPasswordValueName[] = "DefaultAccountPassword";

QString DefaultAccountName();
QString DefaultAccountPassword();

} // namespace vyra

#pragma once
// The Windows registry, kept as one INI store per hive; a key such as
// "Software\\Brand\\Product" is a section, a value a key of it. Only text values exist.
// Stores: CurrentUser in <config dir>/vyra-client/registry-user.ini, LocalMachine in
// /etc/vyra-client/registry-machine.ini (read-only for ordinary users, like
// HKEY_LOCAL_MACHINE). Overrides: VYRA_REGISTRY_HKCU, VYRA_REGISTRY_HKLM (file paths).
// Thread-safe.

#include <QString>

#include <optional>

namespace vyra {

enum class Hive { CurrentUser, LocalMachine };

class Registry {
public:
    static std::optional<QString> GetValue(Hive hive, const QString& key, const QString& name);
    static bool SetValue(Hive hive, const QString& key, const QString& name, const QString& value);
    static bool DeleteValue(Hive hive, const QString& key, const QString& name);
    // A setting of the machine store, or the built-in default when the store does not hold it.
    // Built-in secrets come through here; never trace what it returns.
    static QString Setting(const QString& key, const QString& name, const QString& builtInDefault);
    // The file behind a hive.
    static QString StorePath(Hive hive);
};

} // namespace vyra

#pragma once

#include <QByteArray>
#include <QString>

namespace vyra {

// The built-in secrets of the settings store. Each is a machine-wide setting (registry store,
// key kSecretsRegistryKey) whose default is the value built into the program; files already
// written depend on the defaults, so they never change. Never trace, show or store them.

// Registry key and value names under which an installation may replace them.
inline constexpr char kSecretsRegistryKey[] = "Software\\Vyra-Client\\Settings";
inline constexpr char kPassPhraseValueName[] = "SettingsPassPhrase";
inline constexpr char kPasswordKeyValueName[] = "SavedPasswordKey";

// The pass phrase of the enciphered settings files. An empty setting counts as absent.
QString SettingsPassPhrase();

// The 32-character key string of the saved login password. A setting that is not exactly 32
// printable ASCII characters counts as absent (the keys are cut from characters 9 to 32).
QByteArray SavedPasswordKeyString();

} // namespace vyra

#pragma once
// The plain text of a settings file as the program stores it (enciphered).

#include "settings/SettingsCipher.h"

#include <QByteArray>
#include <QString>

namespace vyra::test {

// The deciphered bytes of the file at path; empty when it is missing or does not decipher.
inline QByteArray DecipheredFile(const QString& path)
{
    QByteArray plain;
    return DecryptSettingsFileBytes(path, plain) ? plain : QByteArray();
}

} // namespace vyra::test

#include "platform/core/Registry.h"

#include "platform/core/IniFile.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace vyra {

namespace {

// Registry keys are written with backslashes; both separators name the same key.
QString NormalKey(const QString& key)
{
    QString k = key;
    k.replace(QLatin1Char('/'), QLatin1Char('\\'));
    return k;
}

// A value name may not hold the characters that end an INI key.
bool ValidValueName(const QString& name)
{
    return !name.isEmpty() && !name.contains(QLatin1Char('=')) && !name.contains(QLatin1Char('['));
}

} // namespace

QString Registry::StorePath(Hive hive)
{
    if (hive == Hive::CurrentUser) {
        const QByteArray env = qgetenv("VYRA_REGISTRY_HKCU");
        if (!env.isEmpty())
            return QFile::decodeName(env);
        QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
        if (config.isEmpty())
            config = QDir::homePath() + QStringLiteral("/.config");
        return config + QStringLiteral("/vyra-client/registry-user.ini");
    }
    const QByteArray env = qgetenv("VYRA_REGISTRY_HKLM");
    if (!env.isEmpty())
        return QFile::decodeName(env);
    return QStringLiteral("/etc/vyra-client/registry-machine.ini");
}

std::optional<QString> Registry::GetValue(Hive hive, const QString& key, const QString& name)
{
    if (!ValidValueName(name))
        return std::nullopt;
    const IniFile store(StorePath(hive));
    const QString k = NormalKey(key);
    // Keys() tells "absent" from "present but empty".
    if (!store.Keys(k).contains(name.trimmed(), Qt::CaseInsensitive))
        return std::nullopt;
    return store.GetString(k, name, QString(), 1 << 20);
}

bool Registry::SetValue(Hive hive, const QString& key, const QString& name, const QString& value)
{
    if (!ValidValueName(name))
        return false;
    const QString path = StorePath(hive);
    QDir().mkpath(QFileInfo(path).absolutePath());
    IniFile store(path);
    // Reading trims blanks and strips one pair of quotes; quote such values so they come back
    // exactly as written.
    QString stored = value;
    if (!value.isEmpty()
        && (value.front().isSpace() || value.back().isSpace() || value.front() == QLatin1Char('"')
            || value.front() == QLatin1Char('\'')))
        stored = QLatin1Char('"') + value + QLatin1Char('"');
    return store.WriteString(NormalKey(key), name, stored);
}

bool Registry::DeleteValue(Hive hive, const QString& key, const QString& name)
{
    IniFile store(StorePath(hive));
    return store.DeleteKey(NormalKey(key), name);
}

QString Registry::Setting(const QString& key, const QString& name, const QString& builtInDefault)
{
    return GetValue(Hive::LocalMachine, key, name).value_or(builtInDefault);
}

} // namespace vyra

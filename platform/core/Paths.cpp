/*
 * Works out each folder afresh on every call: an environment override first, then the system's
 * answer, then for the two data folders a fixed place under the home folder. Nothing is cached and
 * no folder is created here.
 */
#include "platform/core/Paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace vyra {

namespace {

// A variable set to nothing counts as not set, so it does not override.
QString FromEnv(const char* name)
{
    const QByteArray v = qgetenv(name);
    return v.isEmpty() ? QString() : QFile::decodeName(v);
}

QString WithoutSlash(QString path)
{
    // Stops at one character, so the root folder stays "/" rather than becoming empty.
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

} // namespace

QString Paths::ProgramFolder()
{
    QString dir = FromEnv("VYRA_PROGRAM_DIR");
    if (dir.isEmpty()) {
        // applicationDirPath needs an application object. Before one exists the link to the
        // running program is resolved and its last part cut off: "/opt/app/bin" gives "/opt/app".
        if (QCoreApplication::instance())
            dir = QCoreApplication::applicationDirPath();
        else
            dir = QFileInfo(QStringLiteral("/proc/self/exe"))
                      .canonicalFilePath()
                      .section(QLatin1Char('/'), 0, -2);
    }
    if (!dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('/');
    return dir;
}

QString Paths::DocumentsFolder()
{
    const QString dir = FromEnv("VYRA_DOCUMENTS_DIR");
    if (!dir.isEmpty())
        return WithoutSlash(dir);
    QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (docs.isEmpty())
        docs = QDir::homePath() + QStringLiteral("/Documents");
    return WithoutSlash(docs);
}

QString Paths::CommonAppDataFolder()
{
    const QString dir = FromEnv("VYRA_COMMON_APPDATA_DIR");
    if (!dir.isEmpty())
        return WithoutSlash(dir);
    QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (data.isEmpty())
        data = QDir::homePath() + QStringLiteral("/.local/share");
    return WithoutSlash(data);
}

} // namespace vyra

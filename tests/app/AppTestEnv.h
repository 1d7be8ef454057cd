/*
 * Gives a start-up test its own program folder and registry files by pointing three environment
 * variables at a temporary folder for as long as the object lives. Create it before the program
 * reads them.
 */
#pragma once
// A private program folder and registry stores for one start-up test.

#include "tests/common/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QString>

#include <cstdlib>

namespace vyra::test {

struct AppFolders {
    QString root;
    QString programDir;

    AppFolders()
    {
        root = MakeTempDir(QStringLiteral("app"));
        // The closing slash is needed: WriteProgramFile appends the file name directly.
        programDir = root + QStringLiteral("/program/");
        QDir().mkpath(programDir);
        setenv("VYRA_PROGRAM_DIR", programDir.toUtf8().constData(), 1);
        setenv("VYRA_REGISTRY_HKCU", (root + QStringLiteral("/hkcu.ini")).toUtf8().constData(), 1);
        setenv("VYRA_REGISTRY_HKLM", (root + QStringLiteral("/hklm.ini")).toUtf8().constData(), 1);
    }
    ~AppFolders()
    {
        // The variables are removed, not set back to earlier values.
        unsetenv("VYRA_PROGRAM_DIR");
        unsetenv("VYRA_REGISTRY_HKCU");
        unsetenv("VYRA_REGISTRY_HKLM");
    }

    void WriteProgramFile(const QString& name, const QByteArray& content) const
    {
        QFile f(programDir + name);
        f.open(QIODevice::WriteOnly);
        f.write(content);
    }
};

} // namespace vyra::test

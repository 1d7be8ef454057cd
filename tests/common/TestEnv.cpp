#include "tests/common/TestEnv.h"

#include <QDir>
#include <QUuid>

namespace vyra::test {

QString DataDir()
{
    const QByteArray env = qgetenv("VYRA_TEST_DATA");
    return env.isEmpty() ? QStringLiteral(VYRA_SOURCE_DIR "/tests/data") : QString::fromUtf8(env);
}

QString TempRoot()
{
    return QString::fromUtf8(qgetenv("VYRA_TEST_ROOT"));
}

QString MakeTempDir(const QString& name)
{
    const QString path = TempRoot() + QLatin1Char('/') + name + QLatin1Char('-')
        + QUuid::createUuid().toString(QUuid::WithoutBraces).left(8);
    QDir().mkpath(path);
    return path;
}

QString ShotsDir()
{
    const QString path = QStringLiteral(VYRA_BINARY_DIR "/test-shots");
    QDir().mkpath(path);
    return path;
}

} // namespace vyra::test

/*
 * Gives tests their folders, whole-file reads and writes, and a loopback port without a listener.
 * TempRoot and MakeTempDir rely on VYRA_TEST_ROOT, which the shared main sets before any test
 * runs.
 */
#include "tests/common/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QUuid>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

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
    // Eight characters of a random UUID keep folders apart when several tests pass the same name.
    const QString path = TempRoot() + QLatin1Char('/') + name + QLatin1Char('-')
        + QUuid::createUuid().toString(QUuid::WithoutBraces).left(8);
    QDir().mkpath(path);
    return path;
}

QByteArray ReadFileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool WriteFileBytes(const QString& path, const QByteArray& data)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(data) == data.size();
}

int ClosedLoopbackPort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    // The port stays 0 from this initialisation, so bind picks a free one; getsockname has to read
    // it back before the socket is closed.
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    return ntohs(address.sin_port);
}

QString ShotsDir()
{
    const QString path = QStringLiteral(VYRA_BINARY_DIR "/test-shots");
    QDir().mkpath(path);
    return path;
}

} // namespace vyra::test

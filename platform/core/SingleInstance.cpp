/*
 * Turns a name into a lock file path, opens the file and takes an flock on it without waiting. The
 * open descriptor in m_fd is the whole state: it is set only once the lock is held, and closing it
 * on Release or destruction gives the name up.
 */
#include "platform/core/SingleInstance.h"

#include <QDir>
#include <QFile>
#include <QUrl>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vyra {

SingleInstance::~SingleInstance()
{
    Release();
}

namespace {

// "a/b" becomes "a%2Fb.lock", so a name stays a single path component.
QString LockFileName(const QString& name)
{
    // Percent-encoding keeps '/', '..' and the like out of the file name.
    return QString::fromLatin1(QUrl::toPercentEncoding(name, QByteArray(), QByteArray("~")))
        + QStringLiteral(".lock");
}

} // namespace

// The fallback under /tmp carries the user id, so different users get different folders and do not
// compete for a name.
QString SingleInstance::LockFilePath(const QString& name)
{
    QString base = QFile::decodeName(qgetenv("XDG_RUNTIME_DIR"));
    if (base.isEmpty() || !QDir(base).exists())
        base = QStringLiteral("/tmp/vyra-client-%1").arg(getuid());
    else
        base += QStringLiteral("/vyra-client");
    return base + QLatin1Char('/') + LockFileName(name);
}

QString SingleInstance::LockFilePathIn(const QString& folder, const QString& name)
{
    return folder + QStringLiteral("/.") + LockFileName(name);
}

bool SingleInstance::Acquire(const QString& name)
{
    if (m_fd >= 0)
        return true;
    const QString path = LockFilePath(name);
    // Makes just the last folder of the path, private to the user. One left by an earlier run is
    // fine, hence EEXIST is not a failure.
    const QByteArray dir = QFile::encodeName(path.section(QLatin1Char('/'), 0, -2));
    if (::mkdir(dir.constData(), 0700) != 0 && errno != EEXIST)
        return false;
    return AcquireFile(path);
}

bool SingleInstance::AcquireIn(const QString& folder, const QString& name)
{
    if (m_fd >= 0)
        return true;
    return AcquireFile(LockFilePathIn(folder, name));
}

bool SingleInstance::AcquireFile(const QString& path)
{
    // O_CLOEXEC matters for the lock: it belongs to the open file, so a started child program that
    // inherited the descriptor would keep the name taken after this process ends.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    // Each open has its own lock, so a second object in this process is refused just like another
    // process. LOCK_NB makes that refusal immediate.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return false;
    }
    m_fd = fd;
    return true;
}

// The lock file stays on disk. Removing it could let one instance hold the old file while another
// locks a new one of the same path.
void SingleInstance::Release()
{
    if (m_fd >= 0) {
        ::flock(m_fd, LOCK_UN);
        ::close(m_fd);
        m_fd = -1;
    }
}

} // namespace vyra

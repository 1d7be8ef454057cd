#include "platform/core/AtomicFile.h"

#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vyra {

namespace {

constexpr char kTempInfix[] = ".tmp-";
constexpr int kTempRandomChars = 6; // mkstemp's XXXXXX

std::atomic<AtomicWriteTestHook> g_testHook { nullptr };
std::atomic<const AtomicWriteCalls*> g_calls { nullptr };

int Sync(int fd)
{
    const AtomicWriteCalls* calls = g_calls.load();
    return calls ? calls->fsync(fd) : ::fsync(fd);
}

int Rename(const char* from, const char* to)
{
    const AtomicWriteCalls* calls = g_calls.load();
    return calls ? calls->rename(from, to) : ::rename(from, to);
}

bool Fail(QString* error, const QString& what, int err)
{
    if (error)
        *error = what + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(err));
    return false;
}

constexpr int kTempGuidChars = 32; // a database built aside: "<target>.tmp-" and a GUID's hex
constexpr char kJournalSuffix[] = "-journal"; // SQLite's rollback journal beside it

bool IsAlnum(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool IsHex(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// "<target name>.tmp-" and exactly six letters or digits (a file written atomically), or 32
// hex digits (a database built aside), maybe followed by "-journal" for the database's journal.
// Sets *journal for a journal.
bool IsTemporaryOf(const char* entry, const QByteArray& targetName, bool* journal)
{
    const size_t prefix = size_t(targetName.size()) + sizeof kTempInfix - 1;
    size_t length = std::strlen(entry);
    if (length <= prefix
        || std::strncmp(entry, targetName.constData(), size_t(targetName.size())) != 0
        || std::strncmp(entry + targetName.size(), kTempInfix, sizeof kTempInfix - 1) != 0)
        return false;
    constexpr size_t journalLength = sizeof kJournalSuffix - 1;
    *journal = length > prefix + journalLength
        && std::strcmp(entry + length - journalLength, kJournalSuffix) == 0;
    if (*journal)
        length -= journalLength;
    const size_t random = length - prefix;
    bool (*const allowed)(char) = random == kTempRandomChars && !*journal ? IsAlnum
        : random == kTempGuidChars                                        ? IsHex
                                                                          : nullptr;
    if (!allowed)
        return false;
    for (size_t i = 0; i < random; ++i)
        if (!allowed(entry[prefix + i]))
            return false;
    return true;
}

// A temporary file is in use while its writer holds an exclusive flock on it.
bool LockedByWriter(int dfd, const char* name)
{
    const int fd = ::openat(dfd, name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    const bool locked = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
    ::close(fd);
    return locked;
}

} // namespace

int RemoveStaleTemporaryFiles(const QString& targetPath)
{
    const QFileInfo info(targetPath);
    const QByteArray dirPath = QFile::encodeName(info.absolutePath());
    const QByteArray targetName = QFile::encodeName(info.fileName());
    if (targetName.isEmpty())
        return 0;
    const int dfd = ::open(dirPath.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd < 0)
        return 0;
    DIR* dir = ::fdopendir(dfd);
    if (!dir) {
        ::close(dfd);
        return 0;
    }
    int removed = 0;
    while (const dirent* entry = ::readdir(dir)) {
        bool journal = false;
        if (!IsTemporaryOf(entry->d_name, targetName, &journal))
            continue;
        if (journal) {
            // The journal belongs to the database file beside it: kept while that one's writer
            // still holds it.
            const QByteArray owner(entry->d_name,
                qsizetype(std::strlen(entry->d_name)) - qsizetype(sizeof kJournalSuffix - 1));
            if (LockedByWriter(dfd, owner.constData()))
                continue;
        }
        // Only a regular file (never a link) whose lock nobody holds: its writer is gone.
        const int fd = ::openat(dfd, entry->d_name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0)
            continue;
        struct stat st { };
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0
            && ::unlinkat(dfd, entry->d_name, 0) == 0)
            ++removed;
        ::close(fd);
    }
    ::closedir(dir); // closes dfd
    return removed;
}

void SetAtomicWriteTestHook(AtomicWriteTestHook hook)
{
    g_testHook = hook;
}

void SetAtomicWriteCalls(const AtomicWriteCalls* calls)
{
    g_calls = calls;
}

bool WriteFileAtomically(const QString& path, const QByteArray& data, QString* error)
{
    const QFileInfo info(path);
    const QByteArray dir = QFile::encodeName(info.absolutePath());
    const QByteArray target = QFile::encodeName(info.absoluteFilePath());
    RemoveStaleTemporaryFiles(path);

    QByteArray tmpl = target + kTempInfix + QByteArray(kTempRandomChars, 'X');
    const int fd = mkostemp(tmpl.data(), O_CLOEXEC); // creates the file with mode 0600
    if (fd < 0)
        return Fail(error, QStringLiteral("cannot create a temporary file beside ") + path, errno);
    // Marks the file as in use until it is renamed; a crash releases the lock with the process.
    ::flock(fd, LOCK_EX);
    const auto abandon = [&](const QString& what, int err) {
        ::unlink(tmpl.constData());
        ::close(fd);
        return Fail(error, what, err);
    };
    const char* p = data.constData();
    qsizetype left = data.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, static_cast<size_t>(left));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return abandon(QStringLiteral("cannot write ") + path, errno);
        }
        p += n;
        left -= n;
    }
    if (Sync(fd) != 0)
        return abandon(QStringLiteral("cannot flush ") + path, errno);
    if (const AtomicWriteTestHook hook = g_testHook.load())
        hook(tmpl.constData());
    // Renamed while still locked, so no cleaner can take it for a leftover in between.
    if (Rename(tmpl.constData(), target.constData()) != 0)
        return abandon(QStringLiteral("cannot replace ") + path, errno);
    // The data was flushed before the rename; closing cannot lose it any more.
    ::close(fd);
    // Make the rename itself durable.
    const int dfd = ::open(dir.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        Sync(dfd);
        ::close(dfd);
    }
    return true;
}

} // namespace vyra

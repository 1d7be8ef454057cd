#include "platform/ui/StoredFile.h"

#include "platform/core/AtomicFile.h"
#include "platform/core/IniFile.h"
#include "platform/core/Trace.h"
#include "platform/ui/MessageBox.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTimer>

#include <cstdio>

#include <mutex>
#include <set>

namespace vyra {

namespace {

struct RunState {
    std::mutex mutex;
    std::set<QString> unreadable; // absolute paths noted and not yet kept aside
    std::set<QString> told; // absolute paths whose failed write the operator was told of
    std::set<QString> toldUnreadable; // … and whose failed read at start
};

RunState& State()
{
    static auto* state = new RunState();
    return *state;
}

QString Key(const QString& path)
{
    return QFileInfo(path).absoluteFilePath();
}

bool SetError(QString* error, const QString& text)
{
    if (error)
        *error = text;
    return false;
}

// Where the bytes of an unreadable file go: "<name>.unreadable", unless an earlier copy of
// other bytes is there; that one is kept and the next free "<name>.unreadable.N" is taken.
QString KeepAsidePath(const QString& path, const QByteArray& bytes)
{
    const QString first = path + StoredFile::kUnreadableSuffix;
    for (int n = 1; n < 1000; ++n) {
        const QString candidate = n == 1 ? first : first + QLatin1Char('.') + QString::number(n);
        QFile existing(candidate);
        if (!existing.exists())
            return candidate;
        if (existing.open(QIODevice::ReadOnly) && existing.readAll() == bytes)
            return candidate; // the same bytes were kept before
    }
    return first;
}

} // namespace

const QString StoredFile::kUnreadableSuffix = QStringLiteral(".unreadable");

namespace {

// INI stores (the registry stores, the program's own INI files) follow the same rule: an
// unreadable one is told once and kept aside before a write starts it anew.
[[maybe_unused]] const bool g_iniFilesGuarded = [] {
    IniFile::SetUnreadableHandler([](const QString& path, const QString& why, bool beforeWrite) {
        StoredFile::NoteUnreadable(path, why);
        StoredFile::ReportReadFailureLater(
            path, QStringLiteral("The settings it holds are at their defaults in this run."));
        return !beforeWrite || StoredFile::KeepAsideIfUnreadable(path);
    });
    return true;
}();

} // namespace

void StoredFile::NoteUnreadable(const QString& path, const QString& why)
{
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink())
        return;
    {
        RunState& s = State();
        std::lock_guard lock(s.mutex);
        if (!s.unreadable.insert(Key(path)).second)
            return;
    }
    Trace(QStringLiteral("%1 in %2 cannot be read%3; it is kept as %1%4 before it is next written")
              .arg(info.fileName(), QDir::toNativeSeparators(info.absolutePath()),
                  why.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(why), kUnreadableSuffix));
}

bool StoredFile::IsNotedUnreadable(const QString& path)
{
    RunState& s = State();
    std::lock_guard lock(s.mutex);
    return s.unreadable.count(Key(path)) != 0;
}

bool StoredFile::KeepAsideIfUnreadable(const QString& path, QString* error)
{
    const QString key = Key(path);
    if (!IsNotedUnreadable(path))
        return true;
    const QFileInfo info(path);
    if (info.isFile()) {
        QFile old(path);
        if (!old.open(QIODevice::ReadOnly)) {
            return SetError(error,
                QStringLiteral("the unreadable %1 cannot be kept aside: %2")
                    .arg(info.fileName(), old.errorString()));
        }
        const QByteArray bytes = old.readAll();
        const QString aside = KeepAsidePath(path, bytes);
        QString why;
        if (!WriteFileAtomically(aside, bytes, &why)) {
            return SetError(error,
                QStringLiteral("the unreadable %1 cannot be kept aside: %2")
                    .arg(info.fileName(), why));
        }
        Trace(QStringLiteral("%1 kept as %2").arg(info.fileName(), QFileInfo(aside).fileName()));
    }
    // Anything else at the path (a folder, a dangling link) has no bytes to copy: it stays where
    // it is, and a write can only fail on it.
    RunState& s = State();
    std::lock_guard lock(s.mutex);
    s.unreadable.erase(key);
    return true;
}

QString StoredFile::WriteFailureMessage(const QString& path, const QString& error)
{
    const QFileInfo info(path);
    return QStringLiteral("The file \"%1\" could not be saved in the folder \"%2\".\n\n%3\n\n"
                          "It keeps what it held before; what changed in it during this run is "
                          "not saved. Check that the folder exists and can be written.")
        .arg(info.fileName(), QDir::toNativeSeparators(info.absolutePath()),
            error.isEmpty() ? QStringLiteral("The write failed.") : error);
}

namespace {

// Once per file and run. Without a screen nobody could answer the box, and the caller (often
// the exit's save) would wait for ever: the message goes where such a run is watched. An
// auto-answered box (tests, unattended runs) still records it.
void TellOnce(std::set<QString>& told, const QString& key, const QString& text)
{
    {
        RunState& s = State();
        std::lock_guard lock(s.mutex);
        if (!told.insert(key).second)
            return;
    }
    const bool noScreen = QGuiApplication::platformName() == QLatin1String("offscreen");
    if (noScreen)
        std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
    if (!noScreen || MessageBox::AutoAnswer() != 0)
        MessageBox::Show(nullptr, text, MB_OK | MB_ICONWARNING);
}

} // namespace

namespace {

QString ReadFailureMessage(const QString& path, const QString& consequence)
{
    const QFileInfo info(path);
    // Only bytes that can be read can be kept aside; anything else (no read permission, a
    // folder in its place) makes every save of it refuse, so it stays as it is.
    QFile file(path);
    const bool bytesReadable = info.isFile() && file.open(QIODevice::ReadOnly);
    const QString fate = bytesReadable
        ? QStringLiteral("Its bytes are kept as %1%2 before it is next saved.")
              .arg(info.fileName(), StoredFile::kUnreadableSuffix)
        : QStringLiteral("It is left as it is and is not written in this run.");
    return QStringLiteral("The file \"%1\" in the folder \"%2\" could not be read.\n\n%3\n\n%4")
        .arg(info.fileName(), QDir::toNativeSeparators(info.absolutePath()), consequence, fate);
}

} // namespace

void StoredFile::ReportReadFailure(const QString& path, const QString& consequence)
{
    if (!IsNotedUnreadable(path))
        return;
    TellOnce(State().toldUnreadable, Key(path), ReadFailureMessage(path, consequence));
}

void StoredFile::ReportReadFailureLater(const QString& path, const QString& consequence)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || !IsNotedUnreadable(path))
        return;
    QTimer::singleShot(0, app, [key = Key(path), text = ReadFailureMessage(path, consequence)] {
        TellOnce(State().toldUnreadable, key, text);
    });
}

void StoredFile::ReportWriteFailure(const QString& path, const QString& error)
{
    Trace(QStringLiteral("%1 not written: %2").arg(QDir::toNativeSeparators(path), error));
    TellOnce(State().told, Key(path), WriteFailureMessage(path, error));
}

bool StoredFile::Write(const QString& path, const Writer& write, QString* error, Tell tell)
{
    QString why;
    const bool ok = KeepAsideIfUnreadable(path, &why) && write(&why);
    if (ok)
        return true;
    if (tell == Tell::Operator)
        ReportWriteFailure(path, why);
    else
        Trace(QStringLiteral("%1 not written: %2").arg(QDir::toNativeSeparators(path), why));
    return SetError(error, why);
}

bool StoredFile::WriteBytes(const QString& path, const QByteArray& data, QString* error, Tell tell)
{
    return Write(
        path, [&](QString* why) { return WriteFileAtomically(path, data, why); }, error, tell);
}

void StoredFile::ResetForTests()
{
    RunState& s = State();
    std::lock_guard lock(s.mutex);
    s.unreadable.clear();
    s.told.clear();
    s.toldUnreadable.clear();
}

} // namespace vyra

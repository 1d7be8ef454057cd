/*
 * Writes the NVR list that the playback program reads, starts that program detached, and ends it
 * again on request. BuildPlaybackInfo makes the text and WritePlaybackInfo stores it; Launch only
 * passes the path on, so the list has to be written first. The starter, the last start time and
 * the started process live in function-local statics without a lock, and the launcher's static
 * methods share them. A process is known by its pid plus its command line in /proc, which is
 * checked again before a signal goes out.
 */
#include "mainframe/PlaybackLaunch.h"

#include "devices/Device.h"
#include "devices/DeviceManager.h"
#include "platform/core/AtomicFile.h"
#include "platform/core/Clock.h"
#include "platform/core/SingleInstance.h"
#include "platform/core/Trace.h"
#include "platform/ui/StringTable.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTimer>

#include <chrono>

#include <signal.h>

namespace vyra {

namespace {

constexpr int kLeftOutNvrsMessageId = 9240;
// The longest value of a list line that QXM-Playback reads whole.
constexpr int kPlaybackValueMaxChars = 259;

PlaybackLauncher::Starter& StarterSlot()
{
    static PlaybackLauncher::Starter starter;
    return starter;
}

int64_t& LastStartMs()
{
    // -1 means that no start is on record; Check tests for >= 0 before it compares times.
    static int64_t last = -1;
    return last;
}

int64_t NowMs()
{
    // The steady clock keeps the restart guard at its length when the wall clock is set forward or
    // back.
    return std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The copy this client started: its pid and what it was started with.
struct StartedProcess {
    qint64 pid = 0;
    QString program;
    QString listPath;
    // Set by EndStartedCopy and read by FinishEnding, so a copy that nobody asked to end outlives
    // the client.
    bool ending = false;
};

StartedProcess& Copy()
{
    static StartedProcess copy;
    return copy;
}

// Whether the process of that pid is still the program started on that list (a pid is reused
// once its process is gone and reaped).
bool IsThatCopy(const StartedProcess& copy)
{
    if (copy.pid <= 0)
        return false;
    QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(copy.pid));
    if (!cmdline.open(QIODevice::ReadOnly))
        return false;
    // Linux ends each argument with a NUL, so program, list and code split into four parts, the
    // last one empty. An exited process that is not yet reaped reads as empty, which gives one
    // part and fails the size test.
    const QList<QByteArray> argv = cmdline.readAll().split('\0');
    return argv.size() >= 2 && QFile::decodeName(argv[0]) == copy.program
        && QFile::decodeName(argv[1]) == copy.listPath;
}

bool UnsafeField(const QString& field)
{
    // A comma would start another field, and a CR or LF would end the list line early.
    return field.contains(QLatin1Char(',')) || field.contains(QLatin1Char('\r'))
        || field.contains(QLatin1Char('\n'));
}

// Whether QXM-Playback reads the line's value back as written: it trims the value, takes off
// one pair of quotes around it and keeps its first 259 characters.
bool ReadBackAsWritten(const QString& value)
{
    const auto wrapped = [&value](QLatin1Char quote) {
        // The size test keeps a value that is one lone quote from counting as a pair.
        return value.size() >= 2 && value.startsWith(quote) && value.endsWith(quote);
    };
    return value == value.trimmed() && !wrapped(QLatin1Char('"')) && !wrapped(QLatin1Char('\''))
        && value.size() <= kPlaybackValueMaxChars;
}

} // namespace

QString GetPlaybackLanguageCode(int languageId)
{
    switch (languageId) {
    case 5:
        return QStringLiteral("cz");
    case 7:
        return QStringLiteral("de");
    case 10:
        return QStringLiteral("es");
    case 16:
        return QStringLiteral("it");
    case 17:
        return QStringLiteral("ja");
    case 18:
        return QStringLiteral("ko-kr");
    case 19:
        return QStringLiteral("nl");
    case 21:
        return QStringLiteral("pl");
    case 25:
        return QStringLiteral("ru");
    case 30:
        return QStringLiteral("th");
    case 31:
        return QStringLiteral("tr");
    case 1028:
        return QStringLiteral("zh-tw");
    case 1036:
        return QStringLiteral("fr");
    case 1066:
        return QStringLiteral("vi");
    case 2052:
        return QStringLiteral("zh-ch");
    case 2070:
        return QStringLiteral("pt");
    default:
        return QStringLiteral("en-us");
    }
}

QByteArray BuildPlaybackInfo(
    const CDeviceManager& devices, QStringList* leftOut, const PlaybackNvrFilter& handOver)
{
    // The main list only: copies of a video wall's devices are no part of it.
    const auto list = devices.Devices();
    // The section and its Count line are written even without a list, which then reads Count=0.
    QByteArray text = "[PlaybackInfo]\r\n";
    text += "Count=" + QByteArray::number(qsizetype(list ? list->size() : 0)) + "\r\n";
    if (!list)
        return text;
    int k = 0;
    for (const auto& device : *list) {
        // Counted before any skip, so the number is the device's place in the whole list. With a
        // camera first and two NVRs after it the file has Count=3, NVR2 and NVR3, and no NVR1.
        ++k;
        if (!device || device->GetType() != CDevice::TypeNVR || (handOver && !handOver(*device)))
            continue;
        const QStringList fields { device->GetName(), device->GetIP(), device->GetPort(),
            device->GetUsername(), device->GetPassword() };
        // The joined line is tested because trimming, quotes and the length limit apply to the
        // whole value. A space before the name or after the password fails, one between fields
        // does not. Four commas leave 255 characters for the five fields.
        bool unsafe = !ReadBackAsWritten(fields.join(QLatin1Char(',')));
        for (const QString& field : fields)
            unsafe = unsafe || UnsafeField(field);
        if (unsafe) {
            if (leftOut)
                leftOut->append(device->GetName());
            continue;
        }
        text += "NVR" + QByteArray::number(k) + "=" + fields.join(QLatin1Char(',')).toUtf8()
            + "\r\n";
    }
    return text;
}

bool WritePlaybackInfo(const QString& path, const CDeviceManager& devices, QString* failure,
    QStringList* leftOutNames, const PlaybackNvrFilter& handOver)
{
    // A list of its own, so that the names are traced even when the caller passes no leftOutNames.
    QStringList leftOut;
    const QByteArray text = BuildPlaybackInfo(devices, &leftOut, handOver);
    // Handed over before the write, so the caller has the names even when the write fails.
    if (leftOutNames)
        *leftOutNames = leftOut;
    for (const QString& name : leftOut) {
        Trace(QStringLiteral("playback_info.ini: NVR \"%1\" left out, its fields would not "
                             "reach QXM-Playback as they are")
                  .arg(name));
    }
    QString error;
    if (!WriteFileAtomically(path, text, &error)) {
        Trace(QStringLiteral("playback_info.ini not written: %1").arg(error));
        if (failure)
            *failure = error;
        return false;
    }
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    return true;
}

QString LeftOutNvrsMessage(const QStringList& names)
{
    QStringList lines;
    // Taken by value because the breaks are replaced in the copy. CR LF goes first, or one line
    // break would become two spaces.
    for (QString name : names) {
        name.replace(QLatin1String("\r\n"), QLatin1String(" "));
        name.replace(QLatin1Char('\r'), QLatin1Char(' '));
        name.replace(QLatin1Char('\n'), QLatin1Char(' '));
        lines << QLatin1Char('"') + name + QLatin1Char('"');
    }
    return StringTable::Load(kLeftOutNvrsMessageId).arg(lines.join(QLatin1Char('\n')));
}

bool PlaybackLauncher::IsRunning()
{
    SingleInstance probe;
    // A failed acquire counts as a running copy only if the lock file exists; a failure that left
    // no file does not block the start. A successful one must be released at once, or this probe
    // itself would hold the name.
    if (!probe.Acquire(QString::fromLatin1(kInstanceName)))
        return QFile::exists(SingleInstance::LockFilePath(QString::fromLatin1(kInstanceName)));
    probe.Release();
    return false;
}

PlaybackLauncher::Outcome PlaybackLauncher::Check(const QString& program)
{
    if (program.isEmpty())
        return Outcome::NoProgram;
    if (IsRunning())
        return Outcome::AlreadyRunning;
    // A copy started a moment ago may not hold its name yet.
    if (LastStartMs() >= 0 && NowMs() - LastStartMs() < kRestartGuardMs)
        return Outcome::AlreadyRunning;
    return Outcome::Started;
}

bool PlaybackLauncher::Launch(
    const QString& program, const QString& listPath, const QString& code, Outcome* outcome)
{
    Outcome result = Check(program);
    if (result == Outcome::Started) {
        const QStringList arguments { listPath, code };
        const Starter& starter = StarterSlot();
        // Stays 0 if a starter does not fill it in; the copy is then unknown to StartedCopy and
        // cannot be ended from here.
        qint64 pid = 0;
        const bool started = starter ? starter(program, arguments, &pid)
                                     : QProcess::startDetached(program, arguments, QString(), &pid);
        if (started) {
            // Only a successful start arms the guard, so a failed one can be tried again at once.
            LastStartMs() = NowMs();
            Copy() = { pid, program, listPath, false };
        } else {
            Trace(QStringLiteral("The playback program could not be started: %1").arg(program));
            result = Outcome::StartFailed;
        }
    }
    if (outcome)
        *outcome = result;
    return result == Outcome::Started;
}

void PlaybackLauncher::SetStarter(Starter starter)
{
    StarterSlot() = std::move(starter);
}

void PlaybackLauncher::ResetGuard()
{
    // Only the time is forgotten; the record of the started process stays.
    LastStartMs() = -1;
}

qint64 PlaybackLauncher::StartedCopy()
{
    StartedProcess& copy = Copy();
    // A record whose process is gone is cleared here, so 0 is returned and a reused pid is not
    // reported.
    if (copy.pid > 0 && !IsThatCopy(copy))
        copy = {};
    return copy.pid;
}

void PlaybackLauncher::EndStartedCopy()
{
    // Copied by value: the timer below keeps this process's data even if another start replaces
    // the shared record during the grace time.
    const StartedProcess copy = Copy();
    if (copy.pid <= 0 || !IsThatCopy(copy))
        return;
    Copy().ending = true;
    ::kill(pid_t(copy.pid), SIGTERM);
    // The program closes its window on the signal; one stuck in a call gets no longer.
    QTimer::singleShot(kEndGraceMs, qApp, [copy] {
        // Checked again because the process may have ended and its pid been reused within the 3000
        // ms.
        if (IsThatCopy(copy))
            ::kill(pid_t(copy.pid), SIGKILL);
    });
}

void PlaybackLauncher::FinishEnding()
{
    // The timer of EndStartedCopy needs a running event loop, so at exit the kill cannot be left
    // to it.
    const StartedProcess copy = Copy();
    if (copy.pid > 0 && copy.ending && IsThatCopy(copy))
        ::kill(pid_t(copy.pid), SIGKILL);
}

} // namespace vyra

/*
 * Runs the Python peers as child processes and follows them through pipes and a log file.
 * PeerProcess::Start forks the script, reads its output until a READY line gives the port, then
 * hands the output pipe to a draining thread; Stop takes this down in the order the pipes and the
 * thread need. OnvifPeers starts the RTSP server first, because the responder takes that server's
 * port as an argument. Restarts ask for the port of the last successful start, and the call
 * queries read the responder's log afresh.
 */
#include "tests/sdk/OnvifPeers.h"

#include "tests/common/TestEnv.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QThread>

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace onviftest {

namespace {

// GStreamer's bindings come with Debian's Python, not with one a user put first in PATH.
const char* kPython = "/usr/bin/python3";
constexpr int kStartMs = 30000; // a loaded two-core machine may take long to load GStreamer

} // namespace

bool WaitFor(const std::function<bool()>& pred, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!pred()) {
        // One last poll counts a condition that came true during the final sleep.
        if (deadline.hasExpired())
            return pred();
        // Keeps this thread's Qt events moving, so a predicate that depends on a queued signal or
        // a timer can come true while we wait.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(20);
    }
    return true;
}

PeerProcess::~PeerProcess()
{
    Stop();
}

bool PeerProcess::Running() const
{
    return m_pid > 0 && ::waitpid(m_pid, nullptr, WNOHANG) == 0;
}

// The caller must set *missing to false first: it is only ever raised here, and a value left true
// would end the wait after the first read that brings no READY line.
bool PeerProcess::Start(const QString& script, const QStringList& args, QString* why, bool* missing)
{
    Stop();
    if (!QFile::exists(QString::fromLatin1(kPython))) {
        *why = QStringLiteral("%1 is not installed").arg(QString::fromLatin1(kPython));
        *missing = true;
        return false;
    }
    // -1 marks an end not opened: when the second pipe fails, the clean-up closes just the first
    // pair.
    int in[2] = { -1, -1 };
    int out[2] = { -1, -1 };
    // Close-on-exec keeps these ends out of other children. A copy of the write end held by
    // another peer would keep this peer's standard input open after Stop closes ours. The dup2
    // copies in the child do survive the exec.
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) {
        *why = QStringLiteral("no pipes for %1").arg(script);
        for (int fd : { in[0], in[1], out[0], out[1] })
            if (fd >= 0)
                ::close(fd);
        return false;
    }
    // Everything the child needs is made before the fork: it only redirects and execs.
    std::vector<QByteArray> words { QByteArray(kPython), script.toLocal8Bit() };
    for (const QString& a : args)
        words.push_back(a.toLocal8Bit());
    // The pointers lead into the buffers of words, so words must not change once this list is
    // built.
    std::vector<char*> argv;
    for (QByteArray& w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);
    // A failed exec leaves through _exit, which runs none of the test process's exit handlers in
    // the child. The parent then closes its copy of out[1]; while it held one, it would never read
    // end of file when the peer dies.
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(in[0], STDIN_FILENO);
        ::dup2(out[1], STDOUT_FILENO);
        ::dup2(out[1], STDERR_FILENO);
        ::execv(kPython, argv.data());
        ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    if (pid < 0) {
        ::close(in[1]);
        ::close(out[0]);
        *why = QStringLiteral("cannot start %1").arg(script);
        return false;
    }
    // From here the object owns the child and both pipe ends, so a failed start is cleaned up by
    // Stop.
    m_pid = pid;
    m_in = in[1];
    m_out = out[0];

    // Lines until "READY <port>" (or "MISSING" when its packages are not installed).
    QByteArray seen;
    // A read may end in the middle of a line: "READY 85" stays here until "54\n" arrives, and only
    // then is port 8554 read.
    QByteArray pending;
    QDeadlineTimer deadline(kStartMs);
    while (!deadline.hasExpired()) {
        pollfd p { m_out, POLLIN, 0 };
        // The short wait lets the loop look at the deadline even when the peer prints nothing.
        const int ready = ::poll(&p, 1, 200);
        if (ready < 0 && errno != EINTR)
            break;
        if (ready <= 0)
            continue;
        char buffer[4096];
        const ssize_t n = ::read(m_out, buffer, sizeof buffer);
        if (n <= 0)
            break; // the peer ended
        pending.append(buffer, n);
        qsizetype end;
        while ((end = pending.indexOf('\n')) >= 0) {
            const QByteArray line = pending.left(end).trimmed();
            pending.remove(0, end + 1);
            seen += line + '\n';
            if (line.startsWith("READY ")) {
                m_port = line.mid(6).toInt();
                if (m_port > 0) {
                    m_stopDrain = std::make_unique<std::atomic<bool>>(false);
                    // The thread gets the descriptor and the flag's address by value and never
                    // touches the object's members. Its 100 ms poll bounds how long Stop waits for
                    // it to notice the flag.
                    m_drain = std::thread([fd = m_out, stop = m_stopDrain.get()] {
                        char discard[4096];
                        while (!stop->load()) {
                            pollfd p { fd, POLLIN, 0 };
                            if (::poll(&p, 1, 100) > 0 && ::read(fd, discard, sizeof discard) <= 0)
                                break;
                        }
                    });
                    return true;
                }
            }
            if (line.startsWith("MISSING"))
                *missing = true;
        }
        if (*missing)
            break;
    }
    *why = QStringLiteral("%1 did not start: %2").arg(script, QString::fromUtf8(seen + pending));
    Stop();
    return false;
}

void PeerProcess::Stop()
{
    if (m_in >= 0)
        ::close(m_in);
    m_in = -1;
    if (m_pid > 0) {
        // Asked to end, then made to.
        ::kill(m_pid, SIGTERM);
        bool ended = false;
        // Up to 250 looks 20 ms apart, about 5 s, before the kill. The drain still runs meanwhile,
        // so a peer that prints while ending is not stuck on a full pipe.
        for (int i = 0; i < 250 && !ended; ++i) {
            ended = ::waitpid(m_pid, nullptr, WNOHANG) == m_pid;
            if (!ended)
                QThread::msleep(20);
        }
        if (!ended) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
    }
    m_pid = -1;
    // The thread must be gone before m_out is closed, or it could read from a descriptor number
    // already reused.
    if (m_drain.joinable()) {
        m_stopDrain->store(true);
        m_drain.join();
    }
    if (m_out >= 0)
        ::close(m_out);
    m_out = -1;
}

QString OnvifPeers::Script(const QString& name)
{
    return vyra::test::DataDir() + QStringLiteral("/onvif/") + name;
}

bool OnvifPeers::Start(QString* why, bool* missing, const QStringList& responderArgs)
{
    *missing = false;
    if (!m_rtsp.Start(Script(QStringLiteral("rtsp_server.py")),
            { QStringLiteral("--port"), QStringLiteral("0") }, why, missing))
        return false;
    m_log = vyra::test::MakeTempDir(QStringLiteral("onvif")) + QStringLiteral("/calls.log");
    QStringList args { QStringLiteral("--rtsp-port"), QString::number(m_rtsp.Port()),
        QStringLiteral("--log"), m_log };
    // Kept without responderArgs, so a restart does not inherit the modes of the first start.
    m_responderArgs = args;
    return m_onvif.Start(
        Script(QStringLiteral("onvif_responder.py")), args + responderArgs, why, missing);
}

void OnvifPeers::StopRtsp()
{
    m_rtsp.Stop();
}

bool OnvifPeers::StartRtspAgain(QString* why, const QStringList& rtspArgs)
{
    // Stop leaves the port number in place, so it can still be read after StopRtsp.
    const int port = m_rtsp.Port();
    bool missing = false;
    // The port may linger for a moment after the old server went; try for a while.
    for (int attempt = 0; attempt < 20; ++attempt) {
        if (m_rtsp.Start(Script(QStringLiteral("rtsp_server.py")),
                QStringList { QStringLiteral("--port"), QString::number(port) } + rtspArgs, why,
                &missing))
            return true;
        QThread::msleep(250);
    }
    return false;
}

// Only the extra arguments given here apply, on top of the RTSP port and log path of the first
// start. The 20 pauses add up to 5 s, besides the time each start takes.
bool OnvifPeers::RestartOnvif(const QStringList& responderArgs, QString* why)
{
    const int port = m_onvif.Port();
    m_onvif.Stop();
    bool missing = false;
    const QStringList args
        = m_responderArgs + QStringList { QStringLiteral("--port"), QString::number(port) };
    // The port may linger for a moment after the old responder went; try for a while.
    for (int attempt = 0; attempt < 20; ++attempt) {
        if (m_onvif.Start(
                Script(QStringLiteral("onvif_responder.py")), args + responderArgs, why, &missing))
            return true;
        QThread::msleep(250);
    }
    return false;
}

QStringList OnvifPeers::Calls() const
{
    QFile f(m_log);
    // A log that cannot be opened counts as no calls yet, so WaitForCall simply keeps polling.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// Looks through the whole log at each poll, so a matching call made before the wait began
// satisfies it at once.
bool OnvifPeers::WaitForCall(const QString& prefix, int timeoutMs) const
{
    return WaitFor(
        [&] {
            for (const QString& line : Calls())
                if (line.startsWith(prefix))
                    return true;
            return false;
        },
        timeoutMs);
}

} // namespace onviftest

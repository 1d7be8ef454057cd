#include "tests/sdk/OnvifPeers.h"

#include "tests/common/TestEnv.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QThread>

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
        if (deadline.hasExpired())
            return pred();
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
    return m_process && m_process->state() == QProcess::Running;
}

bool PeerProcess::Start(const QString& script, const QStringList& args, QString* why, bool* missing)
{
    Stop();
    if (!QFile::exists(QString::fromLatin1(kPython))) {
        *why = QStringLiteral("%1 is not installed").arg(QString::fromLatin1(kPython));
        *missing = true;
        return false;
    }
    m_process = std::make_unique<QProcess>();
    m_process->setProcessChannelMode(QProcess::SeparateChannels);
    m_process->start(QString::fromLatin1(kPython), QStringList { script } + args);
    if (!m_process->waitForStarted(kStartMs)) {
        *why = QStringLiteral("cannot start %1").arg(script);
        return false;
    }
    QByteArray seen;
    QDeadlineTimer deadline(kStartMs);
    while (!deadline.hasExpired()) {
        if (m_process->canReadLine()) {
            const QByteArray line = m_process->readLine().trimmed();
            seen += line + '\n';
            if (line.startsWith("READY ")) {
                m_port = line.mid(6).toInt();
                return m_port > 0;
            }
            if (line.startsWith("MISSING")) {
                *missing = true;
                break;
            }
            continue;
        }
        if (m_process->state() != QProcess::Running)
            break;
        m_process->waitForReadyRead(200);
    }
    seen += m_process->readAllStandardError();
    *why = QStringLiteral("%1 did not start: %2").arg(script, QString::fromUtf8(seen));
    Stop();
    return false;
}

void PeerProcess::Stop()
{
    if (!m_process)
        return;
    if (m_process->state() != QProcess::NotRunning) {
        m_process->closeWriteChannel();
        m_process->terminate();
        if (!m_process->waitForFinished(5000)) {
            m_process->kill();
            m_process->waitForFinished(5000);
        }
    }
    m_process.reset();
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
    return m_onvif.Start(
        Script(QStringLiteral("onvif_responder.py")), args + responderArgs, why, missing);
}

void OnvifPeers::StopRtsp()
{
    m_rtsp.Stop();
}

bool OnvifPeers::StartRtspAgain(QString* why)
{
    const int port = m_rtsp.Port();
    bool missing = false;
    // The port may linger for a moment after the old server went; try for a while.
    for (int attempt = 0; attempt < 20; ++attempt) {
        if (m_rtsp.Start(Script(QStringLiteral("rtsp_server.py")),
                { QStringLiteral("--port"), QString::number(port) }, why, &missing))
            return true;
        QThread::msleep(250);
    }
    return false;
}

QStringList OnvifPeers::Calls() const
{
    QFile f(m_log);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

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

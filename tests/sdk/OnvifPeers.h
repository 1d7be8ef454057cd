#pragma once

// The real peers of the ONVIF tests, on 127.0.0.1: GStreamer's RTSP server serving a moving
// test pattern (tests/data/onvif/rtsp_server.py) and our small ONVIF device
// (tests/data/onvif/onvif_responder.py) whose stream addresses point at that server. Both
// run as child processes of the test and end with it (their standard input closes).

#include <QString>
#include <QStringList>

#include <sys/types.h>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

namespace onviftest {

class PeerProcess {
public:
    ~PeerProcess();
    // Starts the script with Debian's Python and waits for its "READY <port>" line. False
    // with the reason in *why; *missing is set when the script says its packages are missing.
    bool Start(const QString& script, const QStringList& args, QString* why, bool* missing);
    void Stop();
    int Port() const { return m_port; }
    bool Running() const;

private:
    // Started with fork and exec, which the thread sanitizer follows (QProcess lets the child
    // share this process's memory until its exec, and the sanitizer then reports false races).
    pid_t m_pid = -1;
    int m_in = -1; // the child's standard input; closing it ends the peer
    int m_out = -1; // its standard output and error
    // Reads what the peer writes after it is ready, so that it never blocks on a full pipe.
    std::thread m_drain;
    std::unique_ptr<std::atomic<bool>> m_stopDrain;
    int m_port = 0;
};

class OnvifPeers {
public:
    // Starts both peers. False with the reason in *why; *missing when GStreamer's packages
    // are not installed (the caller skips then).
    bool Start(QString* why, bool* missing, const QStringList& responderArgs = {});
    int RtspPort() const { return m_rtsp.Port(); }
    int OnvifPort() const { return m_onvif.Port(); }
    // Stops the RTSP server and starts it again on the same port (with these extra arguments:
    // "--prefix", see tests/data/onvif/rtsp_server.py).
    void StopRtsp();
    bool StartRtspAgain(QString* why, const QStringList& rtspArgs = {});
    // Stops the ONVIF responder and starts it again on the same port with these extra
    // arguments (its hostile modes, "--late", see tests/data/onvif/onvif_responder.py).
    bool RestartOnvif(const QStringList& responderArgs, QString* why);
    // The responder's "CALL ..." lines so far.
    QStringList Calls() const;
    bool WaitForCall(const QString& prefix, int timeoutMs) const;
    QString LogPath() const { return m_log; }

    static QString Script(const QString& name);

private:
    PeerProcess m_rtsp;
    PeerProcess m_onvif;
    QString m_log;
    QStringList m_responderArgs;
};

// Polls pred every 20 ms until it holds or timeoutMs pass; the result of the last poll.
bool WaitFor(const std::function<bool()>& pred, int timeoutMs);

} // namespace onviftest

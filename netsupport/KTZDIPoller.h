#pragma once

// Polls a camera's alarm input (DI 1) every 3500 ms on a thread of its own: a GET of the
// camera's path with Basic credentials through the system proxy rule, 3000 ms time-outs. An
// answer holding "404" marks the camera unsupported and polling stops for good.
//
// Threads: Start and Stop belong to the owner's thread; the state getters may be called from
// any thread. Stop wakes the poller's sleep and joins it.

#include "netsupport/KTZBaseThread.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>

namespace CKTZ {

class CKTZDIPoller : public CKTZBaseThread {
public:
    static constexpr int kIntervalMs = 3500;
    static constexpr int kTimeoutMs = 3000;

    ~CKTZDIPoller() override;

    bool Start(const std::string& host, int port, const std::string& path, const std::string& user,
        const std::string& password);
    void Stop();

    bool IsActive() const { return m_active.load(); }
    bool IsTriggered() const { return m_trigger.load(); }
    bool IsUnsupported() const { return m_unsupported.load(); }

    // Applies one poll answer to the state (the thread's step, public for tests).
    void ApplyAnswer(const std::string& text);

protected:
    unsigned Run() override;

private:
    void PollOnce();

    std::string m_host;
    int m_port = 0;
    std::string m_path;
    std::string m_user;
    std::string m_password;
    std::string m_connectHost;
    int m_connectPort = 0;
    bool m_viaProxy = false;
    std::atomic<bool> m_unsupported { false };
    std::atomic<bool> m_active { false };
    std::atomic<bool> m_trigger { false };
    std::mutex m_sleepMutex;
    std::condition_variable m_wake;
};

} // namespace CKTZ

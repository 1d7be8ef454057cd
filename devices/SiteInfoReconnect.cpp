// CSiteInfo: the reconnect thread of a direct camera that could not be connected.
#include "devices/SiteInfo.h"

#include "devices/DeviceClock.h"
#include "devices/DeviceMessages.h"
#include "devices/EngineCalls.h"
#include "devices/StopSignal.h"

#include "platform/core/Trace.h"

#include <algorithm>
#include <chrono>

namespace {

// How often a stop looks again for the thread's end while the thread finishes a connect.
constexpr auto kStopPoll = std::chrono::milliseconds(10);

} // namespace

namespace {

std::atomic<CSiteInfo::ReconnectedHook> g_reconnectedHook { nullptr };

} // namespace

struct CSiteInfo::ReconnectRun {
    CStopSignal stop;
    std::atomic<bool> stopping { false }; // raised with stop, for the hook's requests
    std::atomic<bool> running { true };
    uint64_t failedMs = CDeviceClock::NowMs(); // the failure that started the thread
};

bool CSiteInfo::ConnectFailed()
{
    if (m_bKeepConnected.load())
        StartReconnect();
    return false;
}

bool CSiteInfo::IsReconnecting() const
{
    std::lock_guard lock(m_reconnectLock);
    return m_reconnectRun && m_reconnectRun->running.load();
}

void CSiteInfo::StartReconnect()
{
    bool wasOffline = false;
    std::thread previous;
    {
        // The mode is looked at under the lock that a switch onto the NVR's connection changes
        // it under: no reconnection starts after that switch.
        std::lock_guard lock(m_reconnectLock);
        if (!IsDirectMode() || IsConnected())
            return;
        wasOffline = IsOffline();
        SetOffline(true);
        SetConnectionLost(true);
        if (m_reconnectRun && m_reconnectRun->running.load() && !m_reconnectRun->stop.IsRaised())
            return;
        // A thread that has ended (after its success) is joined below, outside the lock.
        previous = std::move(m_reconnectThread);
        m_reconnectRun = std::make_shared<ReconnectRun>();
        m_reconnectThread = std::thread(&CSiteInfo::ReconnectThread, this, m_reconnectRun);
    }
    if (previous.joinable())
        previous.join();
    vyra::TraceKeepAlive(
        QStringLiteral("==== Camera Reconnect : %1 offline, retrying ====\r\n").arg(GetName()));
    if (!wasOffline)
        PostDeviceCommand(ID_CAMERA_CONNECTION_CHANGED, GetFullID());
}

void CSiteInfo::SetReconnectedHook(ReconnectedHook hook)
{
    g_reconnectedHook = hook;
}

void CSiteInfo::EndReconnect()
{
    std::lock_guard lock(m_reconnectLock);
    if (!m_reconnectRun)
        return;
    m_reconnectRun->stopping = true;
    m_reconnectRun->stop.Raise();
    if (m_reconnectThread.joinable())
        engine::AbortConnectsOn(m_reconnectThread.get_id());
}

bool CSiteInfo::StopReconnect()
{
    std::thread thread;
    std::shared_ptr<ReconnectRun> run;
    {
        std::lock_guard lock(m_reconnectLock);
        run = m_reconnectRun;
        if (run) {
            run->stopping = true;
            run->stop.Raise();
        }
        thread = std::move(m_reconnectThread);
    }
    if (!thread.joinable())
        return false;
    // The thread never waits for the user-interface thread (it only posts), and a connect it
    // is making is ended here (the requests of its hook end on `stopping`), so this join is
    // short on any thread and runs no events. A
    // connect that begins after one abort is ended by the next.
    const std::thread::id id = thread.get_id();
    while (run && run->running.load()) {
        engine::AbortConnectsOn(id);
        std::this_thread::sleep_for(kStopPoll);
    }
    thread.join();
    return true;
}

void CSiteInfo::ReconnectThread(CSiteInfo* camera, std::shared_ptr<ReconnectRun> run)
{
    // Each pause counts from the start of the attempt before it (the first from the failure).
    int pauseMs = kReconnectFirstMs;
    uint64_t fromMs = run->failedMs;
    while (!run->stop.WaitUntilMs(fromMs + uint64_t(pauseMs))) {
        fromMs = CDeviceClock::NowMs();
        if (camera->IsReconnectPaused())
            continue; // the operator is changing the camera's settings
        camera->SetReconnectIdle(false);
        const bool connected = camera->ConnectDirect();
        camera->SetReconnectIdle(true);
        if (connected) {
            if (const ReconnectedHook hook = g_reconnectedHook.load();
                hook && !camera->GetParent() && !run->stop.IsRaised())
                hook(*camera, run->stopping);
            // A stop that came meanwhile leaves the connection to the one stopping.
            if (!run->stop.IsRaised()) {
                vyra::TraceKeepAlive(QStringLiteral("==== Camera Reconnect : %1 done [%2] ====\r\n")
                                         .arg(camera->GetName())
                                         .arg(camera->GetConnectionID()));
                PostDeviceCommand(ID_CAMERA_CONNECTION_CHANGED, camera->GetFullID());
            }
            break;
        }
        if (camera->IsConnected())
            break; // another caller connected it meanwhile
        pauseMs = std::min(pauseMs * 2, kReconnectMaxMs);
    }
    run->running = false;
}

// CNVSInfo: the keep-alive thread of a connected NVR and the reconnect thread of a lost one.
#include "devices/NVSInfo.h"

#include "devices/DeviceClock.h"
#include "devices/DeviceManager.h"
#include "devices/DeviceMessages.h"
#include "devices/EngineCalls.h"
#include "devices/SiteInfo.h"

#include "platform/core/Trace.h"
#include "platform/core/Waits.h"
#include "platform/ui/MainWindow.h"

#include <chrono>
#include <mutex>
#include <thread>

namespace {

std::mutex g_timingsLock;
CNVSInfo::Timings g_timings;

void JoinOther(std::thread& t)
{
    if (!t.joinable())
        return;
    if (t.get_id() == std::this_thread::get_id())
        t.detach();
    else
        vyra::WaitForThread(t);
}

} // namespace

void CNVSInfo::SetTimings(const Timings& timings)
{
    std::lock_guard lock(g_timingsLock);
    g_timings = timings;
}

CNVSInfo::Timings CNVSInfo::GetTimings()
{
    std::lock_guard lock(g_timingsLock);
    return g_timings;
}

void CNVSInfo::StartKeepAlive()
{
    if (!IsLinkUp())
        SetLinkUp(true);
    if (IsReconnectActive())
        SetReconnectActive(false);
    if (IsKeepAliveStop())
        SetKeepAliveStop(false);
    if (IsKeepAliveFinished())
        SetKeepAliveFinished(false);
    // A new connection: its channels are new, and a mark of the network check is past.
    m_bNetworkMark = false;
    std::thread previous;
    {
        std::lock_guard lock(m_threadLock);
        if (IsClosing())
            return;
        // The link is up: a reconnect thread still waiting for its next try has nothing left
        // to do, and must not wake into a later loss that a new reconnect thread handles.
        if (m_reconnectStop)
            m_reconnectStop->Raise();
        // The previous thread has marked itself finished, or ends on its own signal now.
        if (m_keepAliveStop)
            m_keepAliveStop->Raise();
        previous = std::move(m_keepAliveThread);
        m_keepAliveStop = std::make_shared<CStopSignal>();
        m_keepAliveThread = std::thread(&CNVSInfo::KeepAliveThread, this, m_keepAliveStop);
    }
    JoinOther(previous);
}

void CNVSInfo::StopKeepAlive()
{
    SetKeepAliveStop(true);
    std::lock_guard lock(m_threadLock);
    if (m_keepAliveStop)
        m_keepAliveStop->Raise();
}

void CNVSInfo::JoinKeepAlive()
{
    std::thread t;
    {
        SetKeepAliveStop(true);
        std::lock_guard lock(m_threadLock);
        if (m_keepAliveStop)
            m_keepAliveStop->Raise();
        t = std::move(m_keepAliveThread);
    }
    JoinOther(t);
}

void CNVSInfo::StopThreads()
{
    SetKeepAliveStop(true);
    SetReconnectActive(false);
    std::thread keepAlive, reconnect;
    {
        // Under the thread lock, so no keep-alive or reconnect thread starts after this.
        std::lock_guard lock(m_threadLock);
        m_closing.Raise();
        if (m_keepAliveStop)
            m_keepAliveStop->Raise();
        if (m_reconnectStop)
            m_reconnectStop->Raise();
        keepAlive = std::move(m_keepAliveThread);
        reconnect = std::move(m_reconnectThread);
    }
    JoinOther(reconnect);
    JoinOther(keepAlive);
}

void CNVSInfo::AbortReconnectAttempt()
{
    {
        std::lock_guard lock(m_threadLock);
        if (m_reconnectThread.joinable())
            engine::AbortConnectsOn(m_reconnectThread.get_id());
    }
    std::lock_guard lock(m_ownConnectLock);
    for (const std::thread::id& id : m_ownConnectThreads)
        engine::AbortConnectsOn(id);
}

void CNVSInfo::KeepAliveThread(CNVSInfo* nvr, std::shared_ptr<CStopSignal> stop)
{
    const QString plugin = nvr->GetPluginName();
    const bool playback = plugin == QLatin1String("KestNVRPB");
    int failures = 0;
    while (!stop->IsRaised() && !nvr->IsKeepAliveStop()) {
        const int id = nvr->GetConnectionID();
        if (id < 0)
            vyra::TraceKeepAlive(QStringLiteral("==== CheckKeppAlive : ConnectID Fail !!====\r\n"));
        const Timings timings = GetTimings();
        if (!playback) {
            if (engine::SendAliveMessage(id)) {
                vyra::TraceKeepAlive(
                    QString::asprintf("==== CheckKeppAlive : NVS[%d] OK !!====\r\n", id));
                if (nvr->m_bNetworkMark.load())
                    nvr->EndNetworkLoss(id);
            } else {
                ++failures;
                vyra::TraceKeepAlive(
                    QString::asprintf("==== CheckKeppAlive : NVS[%d] Fail !!====\r\n", id));
                if (failures > 2 && vyra::MainWindowExists()) {
                    nvr->GiveUp(id);
                    return;
                }
            }
            stop->WaitMs(timings.keepAliveMs);
        } else {
            if (engine::PlaybackKeepAlive(id)) {
                vyra::TraceKeepAlive(
                    QString::asprintf("==== CheckKeppAlive : S-NVRPB[%d] OK !!====\r\n", id));
            } else {
                ++failures;
                vyra::TraceKeepAlive(
                    QString::asprintf("==== CheckKeppAlive : NVS[%d] Fail !!====\r\n", id));
                if (failures > 2 && vyra::MainWindowExists()) {
                    // A playback connection is not reported lost nor reconnected.
                    nvr->SetKeepAliveFinished(true);
                    return;
                }
            }
            stop->WaitMs(timings.playbackKeepAliveMs);
        }
    }
    nvr->SetKeepAliveFinished(true);
}

void CNVSInfo::GiveUp(int id)
{
    // The reconnection reports the NVR back, whatever marked it lost.
    m_bNetworkMark = false;
    SetConnectionLost(true);
    const ChannelSnapshot channels = Channels();
    for (const ChannelPtr& c : *channels)
        c->SetConnectionLost(true);
    SendDeviceCommand(ID_NVR_KEEPALIVE_FAILED, GetKey());
    vyra::TraceKeepAlive(
        QString::asprintf("==== CheckKeppAlive : Update NVR Icon[%d]!!====\r\n", id));
    SetReconnectActive(true);
    SetLinkUp(false);
    {
        std::lock_guard lock(m_threadLock);
        if (!IsClosing()) {
            // The earlier reconnect thread is told to end and joined by the new one, not here:
            // an attempt of it may wait for g_csDevices while the holder of that lock waits for
            // this keep-alive thread to end.
            if (m_reconnectStop)
                m_reconnectStop->Raise();
            m_reconnectStop = std::make_shared<CStopSignal>();
            m_reconnectThread = std::thread(
                &CNVSInfo::ReconnectThread, this, m_reconnectStop, std::move(m_reconnectThread));
        }
    }
    // Only after the reconnect thread exists: its disconnect waits for this flag.
    SetKeepAliveFinished(true);
}

bool CNVSInfo::ReconnectOnce()
{
    SetReconnectIdle(false);
    if (vyra::MainWindowExists()) {
        SendDeviceCommand(ID_NVR_RECONNECT_STARTING, GetKey());
        vyra::TraceKeepAlive(QString::asprintf(
            "==== CheckKeppAlive : Prepear Reconnect NVR[%d]!!====\r\n", GetConnectionID()));
    }
    {
        // A Delete disconnects the NVR under the device lock once its reconnect is idle; an
        // attempt that began just after that look would wait here for the lock while the Delete
        // waits, under it, for the attempt. The attempt gives way once it is no longer wanted,
        // or once the device pane's Reconnect has taken the link over (it disconnects and
        // connects the NVR itself under that lock).
        std::unique_lock<vyra::CriticalSection> lock(g_csDevices, std::try_to_lock);
        while (!lock.owns_lock()) {
            if (!IsReconnectActive() || IsReconnectPaused() || IsClosing() || IsLinkUp()) {
                SetReconnectIdle(true);
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            lock.try_lock();
        }
        Disconnect(true);
    }
    if (!IsClosing() && Connect(-1)) {
        SetLinkUp(true);
        SetReconnectActive(false);
        SetConnectionLost(false);
        if (vyra::MainWindowExists()) {
            SendDeviceCommand(ID_NVR_RECONNECTED, GetKey());
            vyra::TraceKeepAlive(QString::asprintf(
                "==== CheckKeppAlive : Reconnect NVR done[%d]!!====\r\n", GetConnectionID()));
        }
        return true;
    }
    SetReconnectIdle(true);
    return false;
}

void CNVSInfo::ReconnectThread(
    CNVSInfo* nvr, std::shared_ptr<CStopSignal> stop, std::thread previous)
{
    // The thread this one replaces has been told to end; it holds nothing this one needs.
    if (previous.joinable())
        previous.join();
    if (!nvr)
        return;
    // Each attempt holds the NVR: a channel's disconnect holds its parent for a moment, and an
    // owner letting go then must not free the NVR under the attempt. The attempt's hold is let
    // go on the UI thread, so an NVR whose owner has gone ends there, and its end joins this
    // thread as a deletion does; never on this thread, under its own feet.
    const std::weak_ptr<CDevice> weak = nvr->weak_from_this();
    const bool owned = !weak.expired();
    // Ends, also in the middle of its waits, once a connect brings the link up or a later loss
    // starts a reconnect thread of its own.
    const auto ended = [&] { return nvr->IsClosing() || stop->IsRaised(); };
    while (nvr->IsReconnectActive() && !ended()) {
        while (!nvr->IsLinkUp() && !ended()) {
            if (!nvr->IsReconnectPaused()) {
                bool up = false;
                {
                    std::shared_ptr<CDevice> self = weak.lock();
                    if (owned && !self)
                        return;
                    up = nvr->ReconnectOnce();
                    if (self)
                        vyra::PostToUiThread([held = std::move(self)] {});
                }
                if (up || (owned && weak.expired()))
                    return;
            }
            stop->WaitMs(GetTimings().reconnectMs);
        }
        if (nvr->IsReconnectActive() && !ended()) {
            // Another worker brought the link up and has not cleared reconnect-active yet.
            nvr->SetReconnectIdle(true);
            stop->WaitMs(50);
        }
    }
}

// The frame's device launchers: one worker thread per device, and the frame waits for all of
// them before it goes on. The waits keep handling the workers' calls into the user-interface
// thread; no pump pass runs meanwhile.
//
// The mass stops hold the device lock for their whole run, so that no reconnect, modify,
// delete or stream command of a device meets a stop of its stream. A worker of the stop holds
// it, never the user-interface thread: the stop's wait runs events, and a Reconnect, a Delete
// or a close started there waits for threads that need the lock. Held by this thread it would
// be free for this thread only, and they would wait for ever.
#include "mainframe/devicemsg/DeviceWorkersController.h"

#include "app/VyraClientDoc.h"
#include "devices/DeviceManager.h"
#include "devices/NVSInfo.h"
#include "devices/SiteInfo.h"
#include "liveview/LivePump.h"
#include "liveview/ViewerManager.h"
#include "mainframe/ControllerLinks.h"
#include "mainframe/FrameServices.h"
#include "mainframe/live/ILiveGrid.h"
#include "platform/core/NetState.h"
#include "platform/core/Trace.h"
#include "platform/core/Waits.h"

#include <QSet>

#include <atomic>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace vyra {

namespace {

struct StopItem {
    QString key;
};

// Counts a mass stop in progress for as long as it lives, and its start; `ended` runs when the
// last one running ends.
class StopRun {
public:
    StopRun(int& running, int& started, std::function<void()> ended)
        : m_running(running)
        , m_ended(std::move(ended))
    {
        ++m_running;
        ++started;
    }
    ~StopRun()
    {
        if (--m_running == 0)
            m_ended();
    }
    StopRun(const StopRun&) = delete;
    StopRun& operator=(const StopRun&) = delete;

private:
    int& m_running;
    std::function<void()> m_ended;
};

// Adds a stop for the device of the key, once, when the device list has it.
void AddStopOnce(CDeviceManager& devices, std::vector<StopItem>& items, const QString& key)
{
    CDevice* device = nullptr;
    if (!devices.FindDevice(key, device) || !device)
        return;
    if (std::any_of(items.begin(), items.end(), [&](const StopItem& s) { return s.key == key; }))
        return;
    items.push_back({ key });
}

// Runs one stop thread per item under the device lock, taken and held by a worker that needs
// nothing of this thread, and waits for it. The stops' calls into this thread run meanwhile.
void RunStops(CDeviceManager& devices, std::vector<StopItem> items)
{
    std::atomic<bool> held { false };
    std::vector<std::thread> holder;
    holder.emplace_back([&devices, &held, items = std::move(items)] {
        CsLock lock(g_csDevices);
        held = true;
        std::vector<std::thread> threads;
        threads.reserve(items.size());
        for (const StopItem& item : items)
            threads.emplace_back([&devices, key = item.key] {
                if (!devices.StopDevice(key))
                    TraceBanner(QStringLiteral("(Stop)Get Device failed!!"));
            });
        WaitForThreads(threads);
    });
    // Two waits, as for any lock and its work: until the devices are the stop's (a reconnect may
    // hold them), then until the stops have ended.
    WaitPumping([&held] { return held.load(); }, -1);
    WaitForThreads(holder);
}

} // namespace

bool DeviceWorkersController::DisableAllLiveview(
    bool keep, const std::function<bool(const QString&)>& keepShown)
{
    CVyraClientDoc* doc = m_frame.Document();
    // Once the exit is under way its own disconnects stop every stream: a mass stop started in
    // their wait would call the engine beside them, on the same connections.
    if (!doc || m_frame.IsClosing())
        return false;
    CPumpGuard guard;
    const StopRun run(m_stopsRunning, m_stopsStarted, [this] { OnStopsEnded(); });
    TraceBanner(QStringLiteral("Start Stop Device"));
    CViewerManager& viewers = doc->GetViewerManager();
    std::vector<StopItem> items;
    for (int i = 0; i < viewers.GetCount(); ++i) {
        CViewerInfo* tile = nullptr;
        if (!viewers.GetAt(i, &tile) || !tile)
            continue;
        const QString& key = tile->GetDeviceID();
        if (keep && keepShown && keepShown(key))
            continue;
        if (tile->GetCellIndex() == -1)
            continue;
        AddStopOnce(doc->GetDeviceManager(), items, key);
    }
    RunStops(doc->GetDeviceManager(), std::move(items));
    TraceBanner(QStringLiteral("All Device Stop done!!"));
    return true;
}

bool DeviceWorkersController::StopHiddenLiveviews()
{
    CVyraClientDoc* doc = m_frame.Document();
    if (!doc || m_frame.IsClosing()) // as DisableAllLiveview
        return false;
    CPumpGuard guard;
    const StopRun run(m_stopsRunning, m_stopsStarted, [this] { OnStopsEnded(); });
    CViewerManager& viewers = doc->GetViewerManager();
    const int single = m_links.LiveGrid().SingleCellIndex();
    const int cellCount = m_links.LiveGrid().CurrentCellCount();
    Trace(
        QStringLiteral("==========Start Stop Device ( %1 )==========\r\n").arg(viewers.GetCount()));
    const auto shown = [&](int cell) { return single == -1 ? cell < cellCount : cell == single; };
    // A device that a shown cell holds goes on playing there, whatever hidden cells hold it too.
    QSet<QString> keep;
    for (int i = 0; i < viewers.GetCount(); ++i) {
        CViewerInfo* tile = nullptr;
        if (viewers.GetAt(i, &tile) && tile && tile->GetCellIndex() != -1
            && shown(tile->GetCellIndex()))
            keep.insert(tile->GetDeviceID());
    }
    std::vector<StopItem> items;
    for (int i = 0; i < viewers.GetCount(); ++i) {
        CViewerInfo* tile = nullptr;
        if (!viewers.GetAt(i, &tile) || !tile || tile->GetCellIndex() == -1)
            continue;
        if (shown(tile->GetCellIndex()) || keep.contains(tile->GetDeviceID()))
            continue;
        AddStopOnce(doc->GetDeviceManager(), items, tile->GetDeviceID());
    }
    RunStops(doc->GetDeviceManager(), std::move(items));
    TraceBanner(QStringLiteral("All Device Stop done!!"));
    return true;
}

void DeviceWorkersController::PauseResumeDevices(const QString& key, bool pause)
{
    CVyraClientDoc* doc = m_frame.Document();
    if (!doc || !IsInternetConnected())
        return;
    CViewerManager& viewers = doc->GetViewerManager();
    if (key.isEmpty()) {
        TraceBanner(QStringLiteral("Start Pause/Resume Device"));
        // One worker per NVR, each with the channels its tiles show (read here: the tiles are
        // the user-interface thread's).
        struct PauseItem {
            CDeviceManager::DevicePtr nvr;
            QStringList channels;
        };
        std::vector<PauseItem> items;
        const CDeviceManager::DeviceSnapshot devices = doc->GetDeviceManager().Devices();
        for (const CDeviceManager::DevicePtr& device : *devices) {
            if (!device || device->GetType() != CDevice::TypeNVR)
                continue;
            PauseItem item { device, {} };
            const auto* nvr = static_cast<const CNVSInfo*>(device.get());
            for (int i = 0; i < viewers.GetCount(); ++i) {
                CViewerInfo* tile = nullptr;
                CNVSInfo::ChannelPtr channel;
                if (viewers.GetAt(i, &tile) && tile
                    && (channel = nvr->FindChannelShared(tile->GetChannelID()))
                    && channel->GetFullID() == tile->GetDeviceID()
                    && !item.channels.contains(channel->GetID()))
                    item.channels << channel->GetID();
            }
            items.push_back(std::move(item));
        }
        // No pump pass may start a paused channel again while the workers run.
        CPumpGuard guard;
        std::vector<std::thread> threads;
        threads.reserve(items.size());
        for (const PauseItem& item : items)
            threads.emplace_back([&item, pause] {
                auto* nvr = static_cast<CNVSInfo*>(item.nvr.get());
                for (const QString& channel : item.channels)
                    pause ? nvr->StopChannelByID(channel) : nvr->PlayChannel(channel);
            });
        WaitForThreads(threads);
        TraceBanner(QStringLiteral("All Device Pause/Resume done!!"));
        return;
    }
    // A channel key: the NVR receives the channels its tiles show. Other NVRs number their
    // channels the same way: a tile counts only by its full key.
    const int slash = key.indexOf(QLatin1Char('/'));
    if (slash < 0)
        return;
    CNVSInfo* nvr = nullptr;
    if (!FindDocNvr(key.left(slash), nvr) || !nvr)
        return;
    for (int i = 0; i < viewers.GetCount(); ++i) {
        CViewerInfo* tile = nullptr;
        CNVSInfo::ChannelPtr channel;
        if (viewers.GetAt(i, &tile) && tile
            && (channel = nvr->FindChannelShared(tile->GetChannelID()))
            && channel->GetFullID() == tile->GetDeviceID())
            nvr->AddReceiveChannel(channel->GetID(), channel->GetChannelIndex());
    }
    nvr->SetReceiveChannels();
    nvr->ClearReceiveChannels();
}

int DeviceWorkersController::GetDeviceCount() const
{
    CVyraClientDoc* doc = m_frame.Document();
    return doc ? doc->GetDeviceManager().GetDeviceCount(false) : 0;
}

bool DeviceWorkersController::ConnectAllDevices()
{
    CVyraClientDoc* doc = m_frame.Document();
    if (!doc)
        return false;
    doc->ConnectAllDevices();
    return true;
}

} // namespace vyra

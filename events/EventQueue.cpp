/*
 * Keeps events in arrival order and refills the queue one pass at a time. A pass adds nothing
 * while earlier events wait, so a slow consumer does not make the queue grow from pass to pass.
 * The count and the appends take the lock separately, so a pass relies on no other producer
 * appending in between.
 */
#include "events/EventQueue.h"

#include "events/CameraEvent.h"

#include "devices/DeviceManager.h"
#include "devices/NVSInfo.h"
#include "devices/SiteInfo.h"

namespace vyra {

std::vector<std::unique_ptr<CEventObject>> g_eventQueue;
CriticalSection g_eventQueueLock;

void QueueEvent(std::unique_ptr<CEventObject> event)
{
    if (!event)
        return;
    CsLock lock(g_eventQueueLock);
    g_eventQueue.push_back(std::move(event));
}

std::unique_ptr<CEventObject> TakeFrontEvent()
{
    CsLock lock(g_eventQueueLock);
    if (g_eventQueue.empty())
        return nullptr;
    std::unique_ptr<CEventObject> front = std::move(g_eventQueue.front());
    // The slot is already empty after the move; erasing it shifts the remaining events forward.
    g_eventQueue.erase(g_eventQueue.begin());
    return front;
}

size_t QueuedEventCount()
{
    CsLock lock(g_eventQueueLock);
    return g_eventQueue.size();
}

void ClearEventQueue()
{
    // Declared outside the locked block, so the events are destroyed after the lock is released.
    std::vector<std::unique_ptr<CEventObject>> dropped;
    {
        CsLock lock(g_eventQueueLock);
        dropped.swap(g_eventQueue);
    }
}

int QueueCameraEvents(const std::map<QString, std::shared_ptr<CDevice>>& copies)
{
    if (QueuedEventCount() > 0)
        return 0;
    int queued = 0;
    for (const auto& [id, device] : copies) {
        if (!device || device->GetType() != CDevice::TypeNVR)
            continue;
        auto* nvr = dynamic_cast<CNVSInfo*>(device.get());
        if (!nvr)
            continue;
        // An NVR with four channels gives five events, its own first.
        QueueEvent(std::make_unique<CCameraEvent>(nvr->GetID(), 2));
        ++queued;
        const CNVSInfo::ChannelSnapshot channels = nvr->Channels();
        for (const auto& channel : *channels) {
            QueueEvent(std::make_unique<CCameraEvent>(channel->GetFullID(), 1));
            ++queued;
        }
    }
    return queued;
}

int ProduceCameraEvents()
{
    CDeviceManager* manager = CDeviceManager::Current();
    if (!manager)
        return 0;
    // Asked before the copies are fetched, which a refused pass would not use.
    if (QueuedEventCount() > 0)
        return 0;
    return QueueCameraEvents(manager->GetDeviceCopies());
}

} // namespace vyra

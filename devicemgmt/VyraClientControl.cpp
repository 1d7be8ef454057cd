/*
 * Keeps the shared state of the client: two event-list settings, the listeners, and the
 * found-device map filled by a search round. A round calls OnSearchResult on its own thread, which
 * merges the reply into the map under m_mapLock and posts a copy through m_poster to the
 * user-interface thread, where the listeners are called. The searcher must be gone before m_poster
 * and the map, because its thread uses both.
 */
#include "devicemgmt/VyraClientControl.h"

#include <QMetaObject>

#include <algorithm>
#include <utility>

namespace vyra {

CVyraClientControl::CVyraClientControl()
    : m_poster(std::make_unique<QObject>())
{
}

CVyraClientControl::~CVyraClientControl()
{
    // The member list is emptied before the calls, so a listener that removes itself in
    // OnControlGone does not change the vector being walked.
    for (ISearchDevicesListener* listener : std::exchange(m_listeners, {}))
        listener->OnControlGone();
    if (m_searcher) {
        m_searcher->Stop();
        m_searcher.reset(); // waits for the round's thread
    }
}

void CVyraClientControl::AddSearchListener(ISearchDevicesListener* listener)
{
    if (listener && std::find(m_listeners.begin(), m_listeners.end(), listener) == m_listeners.end())
        m_listeners.push_back(listener);
}

void CVyraClientControl::RemoveSearchListener(ISearchDevicesListener* listener)
{
    m_listeners.erase(std::remove(m_listeners.begin(), m_listeners.end(), listener), m_listeners.end());
}

bool CVyraClientControl::StartSearch()
{
    // The searcher takes m_net and m_brands as they stand at the first start and is then kept for
    // later rounds.
    if (!m_searcher) {
        m_searcher = std::make_unique<CQXMulticastSearch>(m_net);
        m_searcher->AddListener(this);
        m_searcher->SetStringList(m_brands);
    }
    return m_searcher->Start();
}

void CVyraClientControl::StopSearch()
{
    if (m_searcher)
        m_searcher->Stop();
}

bool CVyraClientControl::IsSearchDone() const
{
    return !m_searcher || m_searcher->IsDone();
}

void CVyraClientControl::SetSearchNet(const SearchNet& net)
{
    m_net = net;
    // A running round reads its settings without a lock, so they are replaced only between rounds.
    if (m_searcher && m_searcher->IsDone())
        m_searcher->SetNet(net);
}

void CVyraClientControl::OnSearchResult(SEARCH_DEVICE_INFO info)
{
    SEARCH_DEVICE_INFO merged;
    {
        std::lock_guard lock(m_mapLock);
        // Listeners get the record as the map holds it after the update, copied while the lock is
        // held, because the pointer may not be used after it is released.
        m_map.Update(info.GetMAC(), info);
        SEARCH_DEVICE_INFO* stored = nullptr;
        if (!m_map.Lookup(info.GetMAC(), &stored))
            return;
        merged = *stored;
    }
    // The listeners live on the user-interface thread; the list is read there, at delivery.
    QMetaObject::invokeMethod(
        m_poster.get(),
        [this, merged] {
            // Walks a copy and checks each entry against the live list, so a listener may remove
            // itself or another one during delivery.
            const auto listeners = m_listeners;
            for (ISearchDevicesListener* listener : listeners)
                if (std::find(m_listeners.begin(), m_listeners.end(), listener) != m_listeners.end())
                    listener->OnDeviceFound(merged);
        },
        Qt::QueuedConnection);
}

void CVyraClientControl::StoreFoundDevice(const SEARCH_DEVICE_INFO& info)
{
    std::lock_guard lock(m_mapLock);
    m_map.Update(info.GetMAC(), info);
}

bool CVyraClientControl::FindFoundDevice(const QString& mac, SEARCH_DEVICE_INFO** out)
{
    // Takes no lock: the caller holds MapLock() for the call and for as long as it uses the
    // pointer.
    return m_map.Lookup(mac, out);
}

bool CVyraClientControl::CopyFoundDevice(const QString& mac, SEARCH_DEVICE_INFO& out)
{
    std::lock_guard lock(m_mapLock);
    SEARCH_DEVICE_INFO* stored = nullptr;
    if (!m_map.Lookup(mac, &stored))
        return false;
    out = *stored;
    return true;
}

bool CVyraClientControl::UpdateFoundDevice(
    const QString& mac, const std::function<void(SEARCH_DEVICE_INFO&)>& change)
{
    std::lock_guard lock(m_mapLock);
    SEARCH_DEVICE_INFO* stored = nullptr;
    if (!m_map.Lookup(mac, &stored))
        return false;
    // The change runs with the non-recursive lock held, so it must not call a method here that
    // takes the lock again.
    change(*stored);
    return true;
}

int CVyraClientControl::FoundDeviceCount()
{
    std::lock_guard lock(m_mapLock);
    return m_map.GetCount();
}

void CVyraClientControl::SetSupportEventType(int value, bool history)
{
    // For example 7 is stored as 6, since 7 & 14 drops bit 1.
    List(history).eventTypeMask = value == 1 ? 1 : (value & kEventTypeBits);
}

void CVyraClientControl::AddSupportEventType(int bit, bool history)
{
    int& mask = List(history).eventTypeMask;
    mask = bit == 1 ? 1 : (mask | bit);
}

void CVyraClientControl::RemoveSupportEventType(int bit, bool history)
{
    int& mask = List(history).eventTypeMask;
    // For example removing 4 from 14 leaves 10.
    mask = bit == 1 ? kEventTypeBits : (mask & ~bit);
}

void CVyraClientControl::AddEventListEntry(const QString& text, bool history)
{
    List(history).entries.append(text);
}

void CVyraClientControl::RemoveEventListEntry(const QString& text, bool history)
{
    List(history).entries.removeOne(text);
}

} // namespace vyra

/*
 * Keeps the video-wall servers as owned entries and finds them by a plain walk in the order they
 * were added, so the first match wins. The stored event sink is handed to a new entry as it is
 * added and to the present ones when it changes. Emptying the list goes in stages: m_leaving is
 * set, running connects are told to end, one thread per entry closes its link, and then the
 * entries are deleted. The waits in between may run UI events, and m_leaving turns away the
 * lookups, additions and removals those events ask for.
 */
#include "videowall/MatrixDeviceList.h"

#include "platform/core/NetState.h"
#include "platform/core/Trace.h"
#include "platform/core/Waits.h"

#include <algorithm>
#include <thread>

CMatrixDeviceList::~CMatrixDeviceList() = default;

CMatrixDevice* CMatrixDeviceList::Add(int kind, QString& id)
{
    // A refused call leaves id as it was, so the caller must test the returned pointer before it
    // uses id.
    if (kind != CMatrixDevice::kKindServer || m_leaving)
        return nullptr;
    auto entry = std::make_unique<CMatrixInfo>();
    entry->EnsureLinkMode();
    entry->SetEventSink(m_sink);
    id = entry->GetID();
    m_entries.push_back(std::move(entry));
    // The vector holds pointers, so this address stays good when later additions make it grow,
    // until the entry is taken out.
    return m_entries.back().get();
}

bool CMatrixDeviceList::Find(const QString& id, CMatrixDevice*& out) const
{
    if (m_leaving)
        return false;
    for (const auto& entry : m_entries) {
        if (entry->FindByID(id, out))
            return true;
    }
    return false;
}

bool CMatrixDeviceList::FindServerByID(const QString& id, CMatrixInfo*& out) const
{
    if (m_leaving)
        return false;
    for (const auto& entry : m_entries) {
        // The kind is tested first because it is what makes the static_cast below valid.
        if (entry->GetKind() == CMatrixDevice::kKindServer && entry->GetID() == id) {
            out = static_cast<CMatrixInfo*>(entry.get());
            return true;
        }
    }
    return false;
}

bool CMatrixDeviceList::FindByIP(const QString& ip, CMatrixInfo*& out) const
{
    if (m_leaving)
        return false;
    for (const auto& entry : m_entries) {
        if (entry->GetKind() == CMatrixDevice::kKindServer && entry->GetIP() == ip) {
            out = static_cast<CMatrixInfo*>(entry.get());
            return true;
        }
    }
    return false;
}

bool CMatrixDeviceList::GetIDAt(int index, QString& id) const
{
    // GetCount gives 0 while the list is being emptied, so every index fails here without a test
    // of m_leaving.
    if (index < 0 || index >= GetCount())
        return false;
    id = m_entries[size_t(index)]->GetID();
    return true;
}

CMatrixDevice* CMatrixDeviceList::At(int index) const
{
    return index >= 0 && index < GetCount() ? m_entries[size_t(index)].get() : nullptr;
}

bool CMatrixDeviceList::Rename(const QString& id, const QString& name)
{
    if (m_leaving)
        return false;
    for (const auto& entry : m_entries) {
        if (entry->GetID() == id) {
            entry->SetName(name);
            return true;
        }
    }
    return false;
}

bool CMatrixDeviceList::IsNameTaken(const QString& id, const QString& name) const
{
    for (const auto& entry : m_entries) {
        // The entry's own ID is passed over, so keeping its present name is no clash. With A named
        // "Hall" and B named "Lobby", "Hall" is free for A and taken for B.
        if (entry->GetID() != id && entry->GetName() == name)
            return true;
    }
    return false;
}

bool CMatrixDeviceList::Remove(const QString& id)
{
    const auto busy = [&](const auto& entry) {
        return entry->GetID() == id && entry->GetKind() == CMatrixDevice::kKindServer
            && static_cast<const CMatrixInfo&>(*entry).IsConnecting();
    };
    if (m_leaving || std::any_of(m_entries.begin(), m_entries.end(), busy))
        return false;
    std::erase_if(m_entries, [&](const auto& entry) { return entry->GetID() == id; });
    // An unknown ID also gives true: the result means that no entry with that ID is left.
    return true;
}

void CMatrixDeviceList::DisconnectAll()
{
    if (m_leaving)
        return; // already under way further up this thread
    vyra::Trace(QStringLiteral("==========Start Disconnect Matrix Device==========\r\n"));
    // Set before the first pumping wait. GetCount gives 0 from here on, so the steps below walk
    // m_entries itself.
    m_leaving = true;
    // A connect whose wait the close interrupted: its worker uses the socket until it ends,
    // which it does at once when told. Should one still run well past its deadline, its entry
    // is left to the ending process rather than deleted under it.
    const auto connecting = [](const std::unique_ptr<CMatrixDevice>& entry) {
        return entry->GetKind() == CMatrixDevice::kKindServer
            && static_cast<const CMatrixInfo&>(*entry).IsConnectWorkerRunning();
    };
    // All are told before any is waited for, so several connects end side by side within the one
    // deadline.
    for (auto& entry : m_entries)
        if (connecting(entry))
            static_cast<CMatrixInfo&>(*entry).EndConnect();
    if (!vyra::WaitPumping(
            [&] { return std::none_of(m_entries.begin(), m_entries.end(), connecting); },
            2 * CSocketComm::kConnectTimeoutMs)) {
        for (auto& entry : m_entries) {
            if (connecting(entry)) {
                vyra::Trace(QStringLiteral("Video wall %1: the connect did not end; left open\r\n")
                                .arg(entry->GetName()));
                (void)entry.release();
            }
        }
        // release() leaves null pointers behind; they must go before the loop below calls through
        // each entry.
        std::erase(m_entries, nullptr);
    }
    std::vector<std::thread> threads;
    threads.reserve(m_entries.size());
    for (const auto& entry : m_entries) {
        CMatrixDevice* device = entry.get();
        threads.emplace_back([device] { device->Disconnect(nullptr); });
    }
    vyra::WaitForThreads(threads);
    vyra::Trace(QStringLiteral("==========All Matrix Device Disconnect done!!=========="));
    // Only after the threads have ended, since each uses its entry through a raw pointer.
    m_entries.clear();
    m_leaving = false;
}

void CMatrixDeviceList::DropAllOnNetworkLoss()
{
    if (m_leaving)
        return;
    for (int i = 0; i < GetCount(); ++i) {
        CMatrixDevice* entry = m_entries[size_t(i)].get();
        if (entry->GetKind() != CMatrixDevice::kKindServer)
            continue;
        auto* server = static_cast<CMatrixInfo*>(entry);
        // A server on this computer answers without a network.
        if (!server->IsConnected() || vyra::IsLoopbackHost(server->GetIP().toStdString()))
            continue;
        // This only reports the loss: the entry stays connected until the event's handler
        // disconnects it, as CMatrixDeviceDlg::OnConnectionLost does.
        server->NotifyConnectionLost();
        vyra::Trace(QStringLiteral("====Internet disconnect Matrix[%1] %2====\r\n")
                        .arg(i)
                        .arg(server->GetName()));
    }
}

void CMatrixDeviceList::SetEventSink(CMatrixInfo::EventSink sink)
{
    m_sink = std::move(sink);
    for (const auto& entry : m_entries) {
        if (entry->GetKind() == CMatrixDevice::kKindServer)
            static_cast<CMatrixInfo*>(entry.get())->SetEventSink(m_sink);
    }
}

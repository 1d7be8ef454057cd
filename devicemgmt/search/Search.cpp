/*
 * Finds devices on the local network by sending a search request for each adapter and collecting
 * the replies for a limited time. Start launches one thread per round; SearchThread lists the
 * adapters, opens the socket, sends, then alternates between receiving and resending until the
 * time is up or m_bStop is set. BuildRequest, ParseReply and OnFound supply the protocol part and
 * run on that thread, as do the listeners. m_nRunning admits one round at a time, and each
 * destructor stops and joins before its members go.
 */
#include "devicemgmt/search/Search.h"

#include "devicemgmt/search/UdpMulticast.h"
#include "platform/core/NetAdapters.h"
#include "platform/core/Registry.h"
#include "platform/core/Trace.h"

#include <QFile>
#include <QSet>

#include <algorithm>
#include <array>

using namespace lansearch;

namespace {

QString Dotted(uint32_t a)
{
    // The highest byte comes first: 0xC0A80105 gives 192.168.1.5.
    return QStringLiteral("%1.%2.%3.%4")
        .arg(a >> 24)
        .arg((a >> 16) & 0xFF)
        .arg((a >> 8) & 0xFF)
        .arg(a & 0xFF);
}

// The default gateway of an interface from the kernel's route table, empty when none.
QString GatewayOf(const QString& interfaceName)
{
    QFile file(QStringLiteral("/proc/net/route"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    file.readLine(); // the column titles
    for (int i = 0; i < 4096 && !file.atEnd(); ++i) {
        // Simplifying turns the tabs into single spaces, so the fields are interface, destination
        // and gateway. Destination 00000000 marks the default route.
        const QList<QByteArray> f = file.readLine().simplified().split(' ');
        if (f.size() < 3 || QString::fromLatin1(f[0]) != interfaceName || f[1] != "00000000")
            continue;
        bool ok = false;
        // On a little-endian machine the first address byte is the lowest: "0101A8C0" gives C0,
        // A8, 01, 01, which is 192.168.1.1. A gateway of 0 means a route without one, and the
        // search goes on.
        const uint32_t le = f[2].toUInt(&ok, 16); // little-endian bytes of the address
        if (ok && le)
            return Dotted(((le & 0xFF) << 24) | (((le >> 8) & 0xFF) << 16)
                | (((le >> 16) & 0xFF) << 8) | (le >> 24));
    }
    return {};
}

QStringList NameServers()
{
    QStringList out;
    QFile file(QStringLiteral("/etc/resolv.conf"));
    if (!file.open(QIODevice::ReadOnly))
        return out;
    // Two servers are enough, as the request has two DNS fields. IPv6 servers fail the address
    // check and are passed over.
    for (int i = 0; i < 1024 && !file.atEnd() && out.size() < 2; ++i) {
        const QList<QByteArray> f = file.readLine().simplified().split(' ');
        if (f.size() >= 2 && f[0] == "nameserver" && IsValidIPv4(QString::fromLatin1(f[1])))
            out << QString::fromLatin1(f[1]);
    }
    return out;
}

} // namespace

std::vector<LOCAL_ADAPTER_INFO> LocalAdapters()
{
    // An empty setting leaves no names, and then no interface is filtered out by name.
    const QStringList wanted
        = vyra::Registry::Setting(QStringLiteral("LanSearch"), QStringLiteral("Interfaces"), {})
              .split(QLatin1Char(','), Qt::SkipEmptyParts);
    const QStringList dns = NameServers();
    std::vector<LOCAL_ADAPTER_INFO> out;
    for (const vyra::NetAdapter& a : vyra::NetAdapters()) {
        if (out.size() >= 20)
            break;
        if (!a.address || (!wanted.isEmpty() && !wanted.contains(a.name.trimmed())))
            continue;
        LOCAL_ADAPTER_INFO info;
        info.dhcp = 0;
        info.address = Dotted(a.address);
        info.netmask = Dotted(a.netmask);
        info.gateway = GatewayOf(a.name);
        // Without a default route the adapter's own address stands in as gateway.
        if (info.gateway.isEmpty())
            info.gateway = info.address;
        // An index past the end yields an empty text, so fewer than two servers are fine here.
        info.dns1 = dns.value(0);
        info.dns2 = dns.value(1);
        out.push_back(info);
    }
    return out;
}

// ---- CSearch

CSearch::CSearch(QString name)
    : m_name(std::move(name))
{
}

CSearch::~CSearch()
{
    // The lists may be cleared before the join because the derived destructors have already ended
    // the round; the join here then finds nothing to wait for.
    m_ids.clear();
    m_listeners.clear();
    m_bStop = true;
    JoinRound();
}

void CSearch::AddID(int id)
{
    if (std::find(m_ids.begin(), m_ids.end(), id) == m_ids.end())
        m_ids.push_back(id);
}

void CSearch::AddListener(ISearchResultListener* listener)
{
    if (listener && std::find(m_listeners.begin(), m_listeners.end(), listener) == m_listeners.end())
        m_listeners.push_back(listener);
}

void CSearch::JoinRound()
{
    // False before the first round and after an earlier join, so repeated calls do no harm.
    if (m_thread.joinable())
        m_thread.join();
}

// ---- CMulticastSearch

CMulticastSearch::CMulticastSearch(QString name, SearchNet net)
    : CSearch(std::move(name))
    , m_net(std::move(net))
{
}

CMulticastSearch::~CMulticastSearch()
{
    // The round reads m_net and m_adapters, so it must end before these members are destroyed.
    m_bStop = true;
    JoinRound();
}

bool CMulticastSearch::Start()
{
    // One round at a time: the adapter list and the socket belong to the running round.
    if (m_nRunning != 0)
        return false;
    // A finished round leaves its thread joinable, and assigning a new thread over a joinable one
    // ends the program. Joining first also ensures that the old round cannot see m_bStop go back
    // to false.
    JoinRound();
    m_bStop = false;
    // Set before the thread exists, so that a Start following at once is refused and the thread's
    // own reset to 0 comes later.
    m_nRunning = 1;
    m_thread = std::thread([this] { SearchThread(); });
    return true;
}

QString CMulticastSearch::LastError() const
{
    // The round's thread writes the text under the same lock.
    std::lock_guard lock(m_errorLock);
    return m_error;
}

int CMulticastSearch::EnumLocalAdapters()
{
    // A function given in the net settings replaces the real adapter list.
    m_adapters = m_net.adapters ? m_net.adapters() : LocalAdapters();
    m_adapters.erase(std::remove_if(m_adapters.begin(), m_adapters.end(),
                         [](const LOCAL_ADAPTER_INFO& a) {
                             return a.address.isEmpty() || a.address == QLatin1String("0.0.0.0");
                         }),
        m_adapters.end());
    return int(m_adapters.size());
}

bool CMulticastSearch::GetAdapter(int index, LOCAL_ADAPTER_INFO& out) const
{
    if (index < 0 || index >= int(m_adapters.size()))
        return false;
    out = m_adapters[size_t(index)];
    return true;
}

void CMulticastSearch::SearchThread()
{
    m_nSent = 0;
    {
        std::lock_guard lock(m_errorLock);
        m_error.clear();
    }
    const uint32_t group = UdpMulticast::ParseAddress(m_net.group);
    const uint32_t destination = m_net.destination.isEmpty()
        ? group
        : UdpMulticast::ParseAddress(m_net.destination);
    // A unicast destination, such as loopback, needs no group membership, so the joins below are
    // skipped for it.
    const bool multicast = UdpMulticast::IsMulticast(destination);
    const int count = EnumLocalAdapters();
    UdpMulticast socket;
    QString error;
    if (!destination
        || !socket.Open(UdpMulticast::ParseAddress(m_net.bindAddress), uint16_t(m_net.bindPort),
            &error)) {
        std::lock_guard lock(m_errorLock);
        m_error = error.isEmpty() ? QStringLiteral("no destination") : error;
        vyra::Trace(QStringLiteral("CMulticastSearch: round not started: ") + m_error);
        // This early exit must clear the flag as well, or every later Start would be refused. The
        // error text is stored first, so it is there once the round counts as over.
        m_nRunning = 0;
        return;
    }
    std::array<uint8_t, 1024> request {};
    LOCAL_ADAPTER_INFO held;
    auto send = [&](const LOCAL_ADAPTER_INFO& adapter) {
        request.fill(0);
        // A result of 0 means that no request was built, and nothing is sent. m_nSent counts
        // successful sends only.
        const int n = BuildRequest(adapter, request.data(), request.size());
        if (n > 0 && socket.SendTo(destination, uint16_t(m_net.sendPort), request.data(), size_t(n)))
            ++m_nSent;
    };
    for (int i = 0; i < count && !m_bStop; ++i) {
        LOCAL_ADAPTER_INFO adapter;
        if (!GetAdapter(i, adapter))
            break;
        // The group is joined on the adapter before the request goes out, so a quick reply to the
        // group is not missed. An adapter that cannot join gets no request.
        if (multicast
            && !socket.JoinOn(group, UdpMulticast::ParseAddress(adapter.address)))
            continue;
        // Ends as the last adapter that got this far; the resends below carry its addresses.
        held = adapter;
        send(adapter);
    }
    vyra::Clock& clock = m_net.clock ? *m_net.clock : vyra::SystemClock();
    const uint64_t start = clock.NowMs();
    uint64_t lastSend = start;
    QSet<QString> seen;
    std::array<uint8_t, 4096> buffer {};
    while (!m_bStop) {
        const uint64_t now = clock.NowMs();
        if (now - start >= uint64_t(m_net.roundMs))
            break;
        // Cannot wrap, since the check above has ended the loop once the round time is used up.
        const uint64_t left = uint64_t(m_net.roundMs) - (now - start);
        const uint64_t toResend = now - lastSend >= uint64_t(m_net.resendMs)
            ? 0
            : uint64_t(m_net.resendMs) - (now - lastSend);
        // Sleeps until the nearest of round end, wait limit and next resend. With roundMs 5000,
        // resendMs 1000 and waitMs 200, at 4900 ms into the round and 950 ms after the last send,
        // the values are 100, 200 and 50, so it waits 50 ms. The minimum of 1 for the resend keeps
        // the wait from becoming 0.
        const int wait = int(std::min({ left, uint64_t(m_net.waitMs), std::max<uint64_t>(toResend, 1) }));
        if (socket.Wait(wait) == 1) {
            // Clears what a longer earlier datagram left behind.
            buffer.fill(0);
            const int n = socket.Receive(buffer.data(), buffer.size());
            SEARCH_DEVICE_INFO info;
            if (n > 0 && ParseReply(buffer.data(), size_t(n), info)) {
                const QString mac = info.GetMAC();
                // The limit counts different MACs. A device already seen still passes when it is
                // reached, so its repeated replies go on to OnFound.
                if (!seen.contains(mac) && seen.size() >= m_net.maxDevices) {
                    vyra::Trace(QStringLiteral("CMulticastSearch: device limit reached, a new device is dropped"));
                } else {
                    seen.insert(mac);
                    OnFound(info);
                }
            }
        }
        // Sent again on a clock of its own, never in answer to a datagram.
        const uint64_t after = clock.NowMs();
        // The time is read anew because the wait and the listeners may have used some of it; no
        // request goes out once the round time is over.
        if (!m_bStop && after - start < uint64_t(m_net.roundMs)
            && after - lastSend >= uint64_t(m_net.resendMs)) {
            send(held);
            // Moved on even when the send failed, so the next try waits a full interval.
            lastSend = after;
        }
    }
    // The socket is closed before the flag is cleared, so the port is released by the time another
    // Start is admitted.
    socket.Close();
    m_nRunning = 0;
}

// ---- CQXMulticastSearch

CQXMulticastSearch::CQXMulticastSearch(SearchNet net)
    : CMulticastSearch(QStringLiteral("Multicast"), std::move(net))
{
}

CQXMulticastSearch::~CQXMulticastSearch()
{
    // The join must happen in this class: the thread calls the virtual methods below, and once
    // this destructor has finished they would no longer reach these versions.
    m_bStop = true;
    JoinRound();
}

void CQXMulticastSearch::OnFound(const SEARCH_DEVICE_INFO& info)
{
    // Called on the round's thread and without a lock, so the listener list must not change while
    // a round runs.
    for (ISearchResultListener* listener : m_listeners)
        listener->OnSearchResult(info);
}

int CQXMulticastSearch::BuildRequest(const LOCAL_ADAPTER_INFO& a, uint8_t* buffer, size_t size)
{
    const MCAST_HEADER request = MakeSearchRequest(
        uint8_t(a.dhcp), a.address, a.netmask, a.gateway, a.dns1, a.dns2);
    // 64 on success, or 0 when the buffer is too small, which the sender takes as nothing to send.
    return int(request.Write(buffer, size));
}

bool CQXMulticastSearch::ParseReply(const uint8_t* data, size_t length, SEARCH_DEVICE_INFO& out)
{
    // Requests heard back (our own or another client's) are no replies.
    const std::optional<SearchReply> reply = ParseSearchReply(data, length);
    // A refused datagram leaves the output record untouched.
    if (!reply)
        return false;
    out.FillFromSearchReply(*reply);
    // Set after the fill, so these values stand whatever the reply held.
    out.netDHCP = 1;
    out.found = 1;
    out.protocol = SEARCH_DEVICE_INFO::ProtocolMulticast;
    out.kind = SEARCH_DEVICE_INFO::KindNVR2;
    return true;
}

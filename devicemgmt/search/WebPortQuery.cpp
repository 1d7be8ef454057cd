/*
 * Asks one device for its web ports and waits for the answer on the calling thread. QueryWebPort
 * writes the request from the record's header, MulticastExchange sends it and filters what comes
 * back, and the parsed answer goes into the record. The two halves share an MCAST_EXCHANGE, whose
 * matched flag is the sole sign of success. The socket lives for one exchange only.
 */
#include "devicemgmt/search/WebPortQuery.h"

#include "devicemgmt/search/UdpMulticast.h"

#include <chrono>

using namespace lansearch;

namespace {

// A steady clock, so setting the system time neither shortens nor stretches a wait; only
// differences between two readings have meaning.
uint64_t NowMs()
{
    return uint64_t(std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now().time_since_epoch())
                        .count());
}

} // namespace

void MulticastExchange(MCAST_EXCHANGE& exchange, const MCAST_HEADER& device, int timeoutMs,
    const SearchNet& net, int resendMs)
{
    const uint32_t group = UdpMulticast::ParseAddress(net.group);
    const uint32_t destination
        = net.destination.isEmpty() ? group : UdpMulticast::ParseAddress(net.destination);
    UdpMulticast socket;
    // A bad destination, a failed bind or a failed join returns at once with matched still false,
    // which the caller sees just like a timeout.
    if (!destination
        || !socket.Open(UdpMulticast::ParseAddress(net.bindAddress), uint16_t(net.bindPort)))
        return;
    if (UdpMulticast::IsMulticast(destination)
        && !socket.JoinOn(group, UdpMulticast::ParseAddress(device.GetAddress())))
        return;
    auto send = [&] {
        socket.SendTo(destination, uint16_t(net.sendPort), exchange.send.data(),
            size_t(exchange.sendLength));
    };
    send();
    const uint64_t start = NowMs();
    uint64_t lastSend = start;
    std::array<uint8_t, 4096> buffer {};
    while (!exchange.matched) {
        const uint64_t now = NowMs();
        if (now - start >= uint64_t(timeoutMs))
            break;
        const uint64_t left = uint64_t(timeoutMs) - (now - start);
        // Sleeps until the deadline or the re-send interval, whichever is nearer: with 1200 ms
        // left and a 3000 ms interval it waits 1200.
        if (socket.Wait(int(std::min<uint64_t>(left, uint64_t(resendMs)))) == 1) {
            // Clears what a longer earlier datagram left behind, so the copy handed out is zero
            // beyond the received length.
            buffer.fill(0);
            const int n = socket.Receive(buffer.data(), buffer.size());
            MCAST_HEADER header;
            // Other devices and other commands share this port, so both the command and the MAC
            // must match; anything else is dropped and the loop goes on.
            if (n > 0 && header.Read(buffer.data(), size_t(n), 0) != 0
                && header.GetCommand() == exchange.expected
                && header.GetMAC() == device.GetMAC()) {
                exchange.receive = buffer;
                exchange.receivedLength = n;
                exchange.matched = true;
                break;
            }
        }
        const uint64_t after = NowMs();
        // Measured from the last send, so stray datagrams do not trigger requests. With 30000 and
        // 3000 ms, silence gives sends at about 0, 3, 6 and so on up to 27 s, and none at the
        // deadline.
        if (after - lastSend >= uint64_t(resendMs) && after - start < uint64_t(timeoutMs)) {
            send();
            lastSend = after;
        }
    }
}

void QueryWebPort(SEARCH_DEVICE_INFO& record, const SearchNet& net)
{
    MCAST_EXCHANGE exchange;
    // Has to precede Write below, which puts the header with its command into the send buffer.
    record.header.SetCommand(kCmdWebPort);
    record.result = SEARCH_DEVICE_INFO::ResultRunning;
    exchange.expected = kCmdWebPortReply;
    exchange.sendLength = int(record.header.Write(exchange.send.data(), exchange.send.size()));
    // Read before the reset, so a special timeout set by the caller holds for this one query.
    const int timeout = record.timeoutMs;
    record.timeoutMs = 30000;
    record.textKind = 0;
    MulticastExchange(exchange, record.header, timeout, net);
    // A reply too short for both port records changes nothing.
    const std::optional<WebPortReply> reply = exchange.matched
        ? ParseWebPortReply(record.header, exchange.receive.data(), size_t(exchange.receivedLength))
        : std::nullopt;
    if (!reply) {
        record.result = SEARCH_DEVICE_INFO::ResultNoAnswer;
        return;
    }
    record.header = reply->header;
    record.httpPort = reply->http;
    record.httpsPort = reply->https;
    record.result = SEARCH_DEVICE_INFO::ResultAnswered;
}

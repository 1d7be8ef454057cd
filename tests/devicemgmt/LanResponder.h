/*
 * Plays the device side of a LAN search, so that search code can be tested without hardware. The
 * constructor opens a socket on a free loopback port and starts a thread; Run then receives
 * datagrams, reads their header and answers by command until the destructor stops it. Tests steer
 * the thread through atomic flags and read its request count, while LoopbackNet builds the search
 * settings that point at its port.
 */
#pragma once

// A LAN-search device stand-in on 127.0.0.1: answers each search request with its replies
// (sent from its own socket to the asker) and each web-port query of a known MAC with the
// port answer. It can also echo the request back (as the multicast loop would) and flood
// junk. Loopback only.

#include "devicemgmt/search/LanSearchWire.h"
#include "devicemgmt/search/Search.h"
#include "devicemgmt/search/UdpMulticast.h"

#include <atomic>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

class LanResponder {
public:
    struct Device {
        std::string name, mac, ip, model, trailer;
        bool answersPorts = true;
        std::string portMac {}; // the MAC the port answer names; empty: the device's
    };

    explicit LanResponder(std::vector<Device> devices)
        : m_devices(std::move(devices))
    {
        // Port 0 lets the system choose a free port, which Port() then reports for use in
        // LoopbackNet.
        m_socket.Open(UdpMulticast::ParseAddress(QStringLiteral("127.0.0.1")), 0);
        // Started last, because Run uses the open socket and also the flags that are declared
        // after the thread member.
        m_thread = std::thread([this] { Run(); });
    }
    ~LanResponder()
    {
        // Has to be set before the join, as Run leaves its loop on nothing else.
        m_stop = true;
        m_thread.join();
    }
    uint16_t Port() const { return m_socket.LocalPort(); }
    int Requests() const { return m_requests; }
    void SetEcho(bool on) { m_echo = on; }
    void SetFlood(bool on) { m_flood = on; }

    // Builds a fixed 256-byte record. The zero fill pads short strings, and a string as long as
    // its field has no terminator. The trailer takes the rest: 134 + 122 = 256.
    static std::vector<uint8_t> Reply(const Device& d)
    {
        std::vector<uint8_t> b(256, 0);
        std::strncpy(reinterpret_cast<char*>(b.data()), d.name.c_str(), 32);
        b[32] = lansearch::kCmdSearchReply & 0xFF;
        std::strncpy(reinterpret_cast<char*>(b.data() + 34), d.mac.c_str(), 18);
        // Copies by length, so zero bytes inside the string survive, where strncpy would stop at
        // the first.
        std::memcpy(b.data() + 54, d.ip.data(), std::min<size_t>(d.ip.size(), 16));
        std::strncpy(reinterpret_cast<char*>(b.data() + 70), "Mollavex", 32);
        std::strncpy(reinterpret_cast<char*>(b.data() + 102), d.model.c_str(), 32);
        std::strncpy(reinterpret_cast<char*>(b.data() + 134), d.trailer.c_str(), 122);
        return b;
    }

private:
    void Run()
    {
        uint8_t buffer[4096];
        while (!m_stop) {
            if (m_flood && m_lastPort && m_lastAddress == 0x7F000001) {
                const uint8_t junk[300] = { 0x6F, 0x13, 0x77 };
                m_socket.SendTo(m_lastAddress, m_lastPort, junk, sizeof junk);
            }
            // While flooding, the wait is 0 so that junk goes out on each pass; otherwise 20 ms
            // limits how long a stop request goes unnoticed.
            if (m_socket.Wait(m_flood ? 0 : 20) != 1)
                continue;
            uint32_t from = 0;
            uint16_t port = 0;
            const int n = m_socket.Receive(buffer, sizeof buffer, &from, &port);
            lansearch::MCAST_HEADER h;
            // Short or unreadable datagrams are dropped before the asker's address is stored, so
            // they cannot redirect later junk.
            if (n < 64 || h.Read(buffer, size_t(n)) == 0)
                continue;
            m_lastAddress = from;
            m_lastPort = port;
            if (h.GetCommand() == lansearch::kCmdSearch) {
                ++m_requests;
                if (m_echo)
                    m_socket.SendTo(from, port, buffer, size_t(n));
                for (const Device& d : m_devices) {
                    const auto r = Reply(d);
                    m_socket.SendTo(from, port, r.data(), r.size());
                }
            } else if (h.GetCommand() == lansearch::kCmdWebPort) {
                for (const Device& d : m_devices) {
                    // A query for a MAC that no device carries gets no answer at all.
                    if (!d.answersPorts || h.GetMAC() != QString::fromStdString(d.mac))
                        continue;
                    uint8_t answer[80] = {};
                    lansearch::MCAST_HEADER a;
                    // Starts from the query's header, then replaces the command and the MAC. A
                    // portMac lets a test send an answer that names another device.
                    a.CopyFrom(h);
                    a.SetCommand(lansearch::kCmdWebPortReply);
                    a.SetMAC(QString::fromStdString(d.portMac.empty() ? d.mac : d.portMac));
                    a.Write(answer, sizeof answer);
                    // The two records sit at offsets 64 and 72, right behind the 64 header bytes,
                    // and fill the 80-byte answer.
                    const lansearch::MCAST_PORT_INFO http { 1, 8080 }, https { 1, 8443 };
                    http.Write(answer, sizeof answer, 64);
                    https.Write(answer, sizeof answer, 72);
                    m_socket.SendTo(from, port, answer, sizeof answer);
                }
            }
        }
    }

    std::vector<Device> m_devices;
    UdpMulticast m_socket;
    std::thread m_thread;
    std::atomic<bool> m_stop { false };
    std::atomic<bool> m_echo { false };
    std::atomic<bool> m_flood { false };
    std::atomic<int> m_requests { 0 };
    // Not atomic, because just the Run thread touches the address and port.
    uint32_t m_lastAddress = 0;
    uint16_t m_lastPort = 0;
};

// Where a search sends and listens in a test: the stand-in's port on 127.0.0.1, nothing
// multicast.
inline SearchNet LoopbackNet(uint16_t devicePort, int roundMs = 600)
{
    SearchNet net;
    net.bindAddress = QStringLiteral("127.0.0.1");
    net.bindPort = 0;
    net.destination = QStringLiteral("127.0.0.1");
    net.sendPort = devicePort;
    net.roundMs = roundMs;
    // Short intervals keep tests quick: the default round of 600 ms spans three resend intervals
    // of 200 ms.
    net.waitMs = 50;
    net.resendMs = 200;
    // One fixed adapter stands in for the host's own, so the outcome does not depend on the
    // machine's network setup.
    net.adapters = [] {
        LOCAL_ADAPTER_INFO a;
        a.dhcp = 0;
        a.address = QStringLiteral("127.0.0.1");
        a.netmask = QStringLiteral("255.0.0.0");
        return std::vector<LOCAL_ADAPTER_INFO> { a };
    };
    return net;
}

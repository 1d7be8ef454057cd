#pragma once

// One UDP socket of the LAN search: bound, optionally joined to a multicast group on chosen
// adapters, sending to an address and receiving with the sender's address. Addresses are IPv4
// in host byte order. One thread uses a socket at a time.

#include <QString>

#include <cstddef>
#include <cstdint>

class UdpMulticast {
public:
    UdpMulticast() = default;
    ~UdpMulticast() { Close(); }
    UdpMulticast(const UdpMulticast&) = delete;
    UdpMulticast& operator=(const UdpMulticast&) = delete;

    // SO_REUSEADDR, bound to the address and port (0: any port); no multicast of other groups
    // reaches the socket. False, with the reason, when any step fails.
    bool Open(uint32_t bindAddress, uint16_t port, QString* error = nullptr);
    void Close();
    bool IsOpen() const { return m_fd >= 0; }
    uint16_t LocalPort() const;
    // Loop off, TTL 1, outgoing interface and membership of the group on that adapter.
    bool JoinOn(uint32_t group, uint32_t adapter);
    bool SendTo(uint32_t address, uint16_t port, const uint8_t* data, size_t length);
    // 1 readable, 0 nothing within the time, -1 error.
    int Wait(int ms);
    // The datagram's length, or -1.
    int Receive(uint8_t* buffer, size_t capacity, uint32_t* fromAddress = nullptr,
        uint16_t* fromPort = nullptr);

    static uint32_t ParseAddress(const QString& dotted); // 0 for anything but a dotted IPv4
    static bool IsMulticast(uint32_t address) { return (address >> 28) == 0xE; }

private:
    int m_fd = -1;
};

#pragma once

// An IPv4 socket address as 16 bytes: family, port and address (both in network byte order),
// then eight zero bytes. Equality compares family, port and address.

#include <QString>

#include <array>
#include <cstdint>

class SocketAddress {
public:
    SocketAddress() { Clear(); }

    void Clear() { m_bytes.fill(0); }
    // True when both address and port are zero.
    bool IsNull() const { return Address() == 0 && Port() == 0; }
    // Resolves host (CSocketComm::ResolveAddress) and service (CSocketComm::ParsePort).
    // True when the result is not null.
    bool Set(const QString& host, const QString& service, int family);
    // From host-order values.
    void Set(uint32_t address, uint16_t port, int family);
    // The first 16 bytes of a buffer.
    void Load(const unsigned char* bytes);

    uint16_t Family() const;
    uint16_t Port() const; // host order
    uint32_t Address() const; // host order
    const std::array<unsigned char, 16>& Bytes() const { return m_bytes; }

    bool operator==(const SocketAddress& other) const;

private:
    std::array<unsigned char, 16> m_bytes;
};

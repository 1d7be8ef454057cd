/*
 * Packs family, port and address into a 16-byte array and reads them back, copying with memcpy so
 * that the byte array needs no alignment; port and address are swapped on the way in and out, the
 * family is not.
 */
#include "videowall/SocketAddress.h"

#include "videowall/SocketComm.h"

#include <arpa/inet.h>

#include <cstring>

bool SocketAddress::Set(const QString& host, const QString& service, int family)
{
    Clear();
    Set(CSocketComm::ResolveAddress(host), CSocketComm::ParsePort(service), family);
    return !IsNull();
}

void SocketAddress::Set(uint32_t address, uint16_t port, int family)
{
    const uint16_t f = uint16_t(family);
    const uint16_t p = htons(port);
    const uint32_t a = htonl(address);
    std::memcpy(m_bytes.data(), &f, 2);
    std::memcpy(m_bytes.data() + 2, &p, 2);
    std::memcpy(m_bytes.data() + 4, &a, 4);
}

void SocketAddress::Load(const unsigned char* bytes)
{
    std::memcpy(m_bytes.data(), bytes, 16);
}

uint16_t SocketAddress::Family() const
{
    uint16_t f;
    std::memcpy(&f, m_bytes.data(), 2);
    return f;
}

uint16_t SocketAddress::Port() const
{
    uint16_t p;
    std::memcpy(&p, m_bytes.data() + 2, 2);
    return ntohs(p);
}

uint32_t SocketAddress::Address() const
{
    uint32_t a;
    std::memcpy(&a, m_bytes.data() + 4, 4);
    return ntohl(a);
}

bool SocketAddress::operator==(const SocketAddress& other) const
{
    // Family (2), port (2) and address (4) make the eight bytes compared; a tail that Load brought
    // in is ignored.
    return std::memcmp(m_bytes.data(), other.m_bytes.data(), 8) == 0;
}

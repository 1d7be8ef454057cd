/*
 * Receives or copies bytes behind the used part of a growing block and cuts ranges out of it.
 * EraseBytes works on a bare pointer and length so that CKTZDataBuffer can share it.
 */
#include "netsupport/KTZCountedBuffer.h"

#include "netsupport/KTZSocket.h"

#include <climits>
#include <cstring>

namespace CKTZ {

bool EraseBytes(unsigned char* data, int& length, int from, int to)
{
    if (from < 0)
        from = 0;
    if (from > to || from > length)
        return false;
    if (to > length)
        to = length;
    // With length 10, from 2 and to 5, the 5 bytes at 5 move to 2 and the length becomes 7. Source
    // and target can overlap, hence memmove.
    if (to > from) {
        std::memmove(data + from, data + to, size_t(length - to));
        length -= to - from;
    }
    return true;
}

bool CKTZCountedBuffer::ReceiveFrom(CKTZSocket& socket, int n)
{
    if (n <= 0 || m_length > INT_MAX - n || !m_buffer.Grow(m_length + n, true))
        return false;
    const int got = socket.Recv(reinterpret_cast<char*>(Data() + m_length), n, 0);
    if (got < 1)
        return false;
    m_length += got;
    return true;
}

bool CKTZCountedBuffer::Append(const void* bytes, int n)
{
    if (n < 0 || m_length > INT_MAX - n || !m_buffer.Grow(m_length + n, true))
        return false;
    if (n > 0)
        std::memcpy(Data() + m_length, bytes, size_t(n));
    m_length += n;
    return true;
}

bool CKTZCountedBuffer::Erase(int from, int to)
{
    return EraseBytes(Data(), m_length, from, to);
}

} // namespace CKTZ

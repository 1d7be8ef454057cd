/*
 * Collects bytes from a socket or from memory in a growing block and can write them to a file. The
 * methods that add bytes secure the room first and change the length last, so a failure leaves the
 * length as it was.
 */
#include "netsupport/KTZDataBuffer.h"

#include "netsupport/KTZCountedBuffer.h"
#include "netsupport/KTZSocket.h"

#include <QFile>

#include <climits>
#include <cstring>

namespace CKTZ {

bool CKTZDataBuffer::ReceiveFrom(CKTZSocket& socket, int n)
{
    if (n <= 0 || m_length > INT_MAX - n || !m_buffer.Grow(m_length + n, true))
        return false;
    const int got = socket.Recv(reinterpret_cast<char*>(Data() + m_length), n, 0);
    if (got < 1)
        return false;
    m_length += got;
    return true;
}

bool CKTZDataBuffer::Erase(int from, int to)
{
    return EraseBytes(Data(), m_length, from, to);
}

bool CKTZDataBuffer::Append(const void* bytes, int n)
{
    if (n < 0 || m_length > INT_MAX - n || !m_buffer.Grow(m_length + n, true))
        return false;
    if (n > 0)
        std::memcpy(Data() + m_length, bytes, size_t(n));
    m_length += n;
    return true;
}

bool CKTZDataBuffer::Assign(const void* bytes, int n)
{
    if (n < 0 || n > kMaxAssign || !m_buffer.Grow(n, true))
        return false;
    if (n > 0)
        std::memmove(Data(), bytes, size_t(n));
    m_length = n;
    return true;
}

bool CKTZDataBuffer::Reserve(int n)
{
    if (n < 0 || m_length > INT_MAX - n)
        return false;
    // Only makes room: with 100 bytes used and n 50 the block is grown for 150, and the length
    // stays 100.
    return m_buffer.Grow(m_length + n, true);
}

bool CKTZDataBuffer::SaveToFile(const QString& path) const
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const qint64 written
        = m_length > 0 ? file.write(reinterpret_cast<const char*>(Data()), m_length) : 0;
    // An empty buffer still creates or empties the file and counts as saved.
    return written == m_length;
}

} // namespace CKTZ

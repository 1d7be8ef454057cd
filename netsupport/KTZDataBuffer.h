#pragma once

// A byte buffer with a used length and a lock of its own that a caller holding several buffers
// at once takes (the raw HTTP client's header, body and receive buffers).

#include "netsupport/KTZDynamicBuffer.h"

#include <QString>

namespace CKTZ {

class CKTZSocket;

class CKTZDataBuffer {
public:
    static constexpr int kMaxAssign = 65536;

    bool ReceiveFrom(CKTZSocket& socket, int n);
    bool Erase(int from, int to);
    // Length 0; capacity and bytes stay.
    void Reset() { m_length = 0; }
    // Appends n bytes after the used part. False when n is negative or memory is short.
    bool Append(const void* bytes, int n);
    // Replaces the contents with n bytes; false (unchanged) when n is below 0 or above 65536.
    bool Assign(const void* bytes, int n);
    // Room for n more bytes after the used part, length unchanged (for terminating zeros).
    bool Reserve(int n);
    // Creates or replaces the file with the used bytes as they are. False when it cannot.
    bool SaveToFile(const QString& path) const;

    void Lock() { m_lock.Lock(); }
    void Unlock() { m_lock.Unlock(); }

    unsigned char* Data() const { return m_buffer.Data(); }
    int Length() const { return m_length; }
    int Capacity() const { return m_buffer.Capacity(); }

private:
    CKTZLOCKCS m_lock;
    CKTZByteBufferCS m_buffer;
    int m_length = 0;
};

} // namespace CKTZ

#pragma once

// A byte buffer with a used length: the server-push client's receive buffer.

#include "netsupport/KTZDynamicBuffer.h"

namespace CKTZ {

class CKTZSocket;

class CKTZCountedBuffer {
public:
    // Grows to Length() + n and receives at most n bytes after the used part. False when the
    // receive gives less than one byte or the memory is not there (length unchanged).
    bool ReceiveFrom(CKTZSocket& socket, int n);
    // Appends n bytes (false when the memory is not there). Used by tests and parsers.
    bool Append(const void* bytes, int n);
    // Removes [from, to): from below 0 counts as 0, to beyond the length as the length. False
    // when from lies beyond to or beyond the length.
    bool Erase(int from, int to);

    unsigned char* Data() const { return m_buffer.Data(); }
    int Length() const { return m_length; }
    int Capacity() const { return m_buffer.Capacity(); }

private:
    CKTZByteBufferNAT m_buffer;
    int m_length = 0;
};

// Shared by the counted and the data buffer.
bool EraseBytes(unsigned char* data, int& length, int from, int to);

} // namespace CKTZ

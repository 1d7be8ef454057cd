#pragma once

// Growable byte blocks of the network support library: one template over an allocation policy
// and a lock policy. The lock is held only while Resize swaps the memory block; reads and
// writes of the contents are not locked.

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace CKTZ {

// Allocation from the C heap.
struct CKTZMalloc {
    static void* Allocate(int bytes) { return bytes > 0 ? std::malloc(size_t(bytes)) : nullptr; }
    template <class T> static void Free(T*& p)
    {
        if (p) {
            std::free(p);
            p = nullptr;
        }
    }
};

// No locking.
struct CKTZLOCKNAT {
    void Lock() { }
    void Unlock() { }
};

// A re-entrant lock held by the object.
struct CKTZLOCKCS {
    void Lock() { m_cs.lock(); }
    void Unlock() { m_cs.unlock(); }

private:
    std::recursive_mutex m_cs;
};

template <class T, class Alloc, class LockPolicy> class CKTZDynamicBuffer : public LockPolicy {
public:
    CKTZDynamicBuffer() = default;
    virtual ~CKTZDynamicBuffer() { Alloc::Free(m_data); }
    CKTZDynamicBuffer(const CKTZDynamicBuffer&) = delete;
    CKTZDynamicBuffer& operator=(const CKTZDynamicBuffer&) = delete;

    // Makes the capacity exactly size elements; with keep, the first min(old, new) elements
    // stay. False (buffer unchanged) for a negative size or when the memory is not there.
    bool Resize(int size, bool keep)
    {
        if (size == m_capacity)
            return true;
        if (size < 0 || size_t(size) > size_t(0x7fffffff) / sizeof(T))
            return false;
        T* block = nullptr;
        if (size > 0) {
            block = static_cast<T*>(Alloc::Allocate(int(size * sizeof(T))));
            if (!block)
                return false;
        }
        this->Lock();
        if (m_data) {
            if (keep && block)
                std::memcpy(block, m_data, size_t(std::min(m_capacity, size)) * sizeof(T));
            Alloc::Free(m_data);
        }
        m_data = block;
        m_capacity = size;
        this->Unlock();
        return true;
    }

    // Resize (exactly) when the capacity is below size.
    bool Grow(int size, bool keep) { return m_capacity < size ? Resize(size, keep) : true; }

    int Capacity() const { return m_capacity; }
    T* Data() const { return m_data; }

private:
    T* m_data = nullptr;
    int m_capacity = 0;
};

using CKTZByteBufferNAT = CKTZDynamicBuffer<unsigned char, CKTZMalloc, CKTZLOCKNAT>;
using CKTZByteBufferCS = CKTZDynamicBuffer<unsigned char, CKTZMalloc, CKTZLOCKCS>;

} // namespace CKTZ

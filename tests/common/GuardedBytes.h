#pragma once

// Bytes whose end is the end of readable memory: the page after them cannot be touched, so a
// read or write past the end faults at once, even from a library the sanitizers do not see
// into (FFmpeg's vector code).

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <stdexcept>

namespace vyra::test {

class GuardedBytes {
public:
    explicit GuardedBytes(size_t size)
        : m_size(size)
    {
        const size_t page = size_t(sysconf(_SC_PAGESIZE));
        m_mapped = (size + page - 1) / page * page + page;
        void* base = mmap(nullptr, m_mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS,
            -1, 0);
        if (base == MAP_FAILED)
            throw std::runtime_error("mmap failed");
        m_base = static_cast<uint8_t*>(base);
        if (mprotect(m_base + m_mapped - page, page, PROT_NONE) != 0)
            throw std::runtime_error("mprotect failed");
        m_data = m_base + m_mapped - page - size;
    }
    GuardedBytes(const void* from, size_t size)
        : GuardedBytes(size)
    {
        std::memcpy(m_data, from, size);
    }
    ~GuardedBytes() { munmap(m_base, m_mapped); }
    GuardedBytes(const GuardedBytes&) = delete;
    GuardedBytes& operator=(const GuardedBytes&) = delete;

    uint8_t* data() { return m_data; }
    size_t size() const { return m_size; }

private:
    uint8_t* m_base = nullptr;
    uint8_t* m_data = nullptr;
    size_t m_size = 0;
    size_t m_mapped = 0;
};

} // namespace vyra::test

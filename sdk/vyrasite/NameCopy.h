#pragma once

// The engine's way of handing a name out through a caller's buffer: with no buffer (or no
// room) the size needed, terminator included; otherwise at most size - 1 bytes and a NUL,
// and 1. Any thread.

#include <algorithm>
#include <cstring>
#include <string>

namespace vyrasim {

inline int CopyNameOut(const std::string& name, char* buffer, int size)
{
    if (!buffer || size <= 0)
        return int(name.size()) + 1;
    const size_t len = std::min(name.size(), size_t(size) - 1);
    std::memcpy(buffer, name.data(), len);
    buffer[len] = '\0';
    return 1;
}

} // namespace vyrasim

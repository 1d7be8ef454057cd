#include "platform/core/CriticalSection.h"

#include <map>
#include <memory>
#include <string>

namespace vyra {

CriticalSection& NamedMutex(const char* name)
{
    static std::mutex guard;
    // Never destroyed: a named mutex may still be taken by threads that outlive static
    // destruction order.
    static auto* table = new std::map<std::string, std::unique_ptr<CriticalSection>>();
    std::lock_guard<std::mutex> lock(guard);
    auto& slot = (*table)[name ? name : ""];
    if (!slot)
        slot = std::make_unique<CriticalSection>();
    return *slot;
}

} // namespace vyra

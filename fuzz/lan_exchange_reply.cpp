// The web-port and login replies of one device parsed from an arbitrary datagram.
#include "devicemgmt/search/LanSearchWire.h"

#include <cstdlib>

using namespace lansearch;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    MCAST_HEADER stored;
    stored.Init();
    if (size >= MCAST_HEADER::kSize)
        stored.Read(data, size, 0); // the device's own MAC, so the bodies get parsed
    if (const auto r = ParseWebPortReply(stored, data, size)) {
        if (size < 80 || r->header.GetCommand() != kCmdWebPortReply)
            std::abort();
    }
    if (const auto login = ParseLoginReply(stored, data, size)) {
        if (*login != 0 && *login != -1 && *login != -301 && *login != -303)
            std::abort();
    }
    return 0;
}

// Every LAN search structure read at every offset of an arbitrary datagram, and the search
// reply parsed from it: no read past the bytes, and an accepted reply round-trips.
#include "devicemgmt/search/LanSearchWire.h"

#include <cstdlib>
#include <cstring>

using namespace lansearch;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    for (size_t at = 0; at <= size; ++at) {
        MCAST_HEADER h;
        h.Read(data, size, at);
        MCAST_SEARCH_REPLY r;
        r.Read(data, size, at);
        MCAST_PORT_INFO p;
        p.Read(data, size, at);
        MCAST_LOGIN l;
        l.Read(data, size, at);
        MCAST_TEXT_BODY t;
        t.Read(data, size, at);
        (void)h.GetMAC();
        (void)r.GetTrailer();
        (void)t.GetText();
    }
    if (const auto reply = ParseSearchReply(data, size)) {
        uint8_t out[MCAST_SEARCH_REPLY::kSize];
        if (reply->raw.Write(out, sizeof out) != sizeof out
            || std::memcmp(out, data, sizeof out) != 0)
            std::abort();
        if (reply->addressValid && !IsValidIPv4(reply->ipText))
            std::abort();
        if (reply->portValid && (reply->httpPort < 1 || reply->httpPort > 65535))
            std::abort();
    }
    return 0;
}

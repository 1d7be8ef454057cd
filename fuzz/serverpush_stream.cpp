// The server-push stream in random splits: the first byte seeds the read sizes. Whatever
// arrives, the buffer stays under its bound and every response body ends in a zero byte.
#include "netsupport/ServerPushParser.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const unsigned seed = data[0];
    ++data;
    --size;
    CKTZ::ServerPushParser parser;
    size_t at = 0;
    unsigned step = seed | 1;
    while (at < size) {
        step = step * 1103515245u + 12345u;
        const size_t n = std::min<size_t>(size - at, 1 + (step >> 16) % 64);
        if (!parser.Append(reinterpret_cast<const char*>(data + at), int(n)))
            return 0; // the owner drops the connection here
        at += n;
        std::vector<CKTZ::ServerPushItem> items;
        if (parser.Parse(items) == CKTZ::ServerPushParser::Result::Fatal)
            return 0;
        // Every view lies inside the buffered bytes; a response body has room for its zero.
        const std::string_view all = parser.Bytes();
        const char* first = all.data();
        const char* last = first + all.size();
        auto inside = [&](std::string_view v) {
            return v.empty() || (v.data() >= first && v.data() + v.size() <= last);
        };
        for (const auto& item : items) {
            if (!inside(item.text) || !inside(item.header) || !inside(item.body))
                std::abort();
            if (item.kind == CKTZ::ServerPushItem::Kind::Response
                && item.body.size() >= item.bodySize)
                std::abort();
        }
        if (parser.Buffered()
            > CKTZ::ServerPushParser::kMaxBuffered + CKTZ::ServerPushParser::kReadSize)
            std::abort();
    }
    return 0;
}

// Header texts as the raw HTTP client reads them, and proxy names and bypass lists from the
// settings: a length is the default, -1, or within its bound; a proxy host is never longer
// than 63 bytes.
#include "netsupport/KTZHTTPClient.h"
#include "netsupport/KTZHTTPPageLoader.h"
#include "netsupport/KTZProxyRule.h"

#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const int length = CKTZ::ParseRawContentLength(text);
    if (length < -1 || length > CKTZ::CKTZHTTPClient::kMaxContentLength)
        std::abort();
    std::string host;
    int port = 0;
    if (CKTZ::ParseProxyServer(text, host, port) && (host.size() > 63 || port < 1 || port > 65535))
        std::abort();
    const auto split = text.find('\n');
    const std::string first = text.substr(0, split);
    const std::string rest = split == std::string::npos ? std::string() : text.substr(split + 1);
    const auto patterns = CKTZ::HostPatterns(first);
    if (patterns.empty() || patterns.back() != first)
        std::abort();
    (void)CKTZ::IsProxyBypassed(first, rest);
    return 0;
}

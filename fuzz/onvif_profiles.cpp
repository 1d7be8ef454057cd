// The GetProfiles answer of a camera on arbitrary bytes: at most kMaxProfiles profiles, each
// with a token, sizes that are never negative and bounded texts.
#include "sdk/vyrasite/OnvifSoap.h"

#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string xml(reinterpret_cast<const char*>(data), size);
    std::vector<vyraonvif::Profile> profiles;
    const bool ok = vyraonvif::ParseProfiles(xml, profiles);
    if (ok != !profiles.empty() || profiles.size() > vyraonvif::kMaxProfiles)
        std::abort();
    for (const vyraonvif::Profile& p : profiles) {
        if (p.token.empty() || p.token.size() > vyraonvif::kMaxText
            || p.encoding.size() > vyraonvif::kMaxText || p.width < 0 || p.height < 0
            || p.width > 100000 || p.height > 100000)
            std::abort();
    }
    return 0;
}

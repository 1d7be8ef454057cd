// GetStreamUri and GetSnapshotUri answers of a camera on arbitrary bytes.
#include "sdk/vyrasite/OnvifSoap.h"

#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string xml(reinterpret_cast<const char*>(data), size);
    std::string uri;
    if (vyraonvif::ParseMediaUri(xml, uri) && (uri.empty() || uri.size() > vyraonvif::kMaxText))
        std::abort();
    return 0;
}

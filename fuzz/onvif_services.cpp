// Service addresses from a GetCapabilities or GetServices answer of a camera: any bytes read
// without a crash, and every address kept is bounded.
#include "sdk/vyrasite/OnvifSoap.h"

#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string xml(reinterpret_cast<const char*>(data), size);
    vyraonvif::ServiceAddresses a;
    if (vyraonvif::ParseServices(xml, a)) {
        for (const std::string* s : { &a.device, &a.media, &a.ptz })
            if (s->size() > vyraonvif::kMaxText)
                std::abort();
    }
    return 0;
}

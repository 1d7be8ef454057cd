// The GetDeviceInformation answer of a camera on arbitrary bytes: texts stay bounded.
#include "sdk/vyrasite/OnvifSoap.h"

#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string xml(reinterpret_cast<const char*>(data), size);
    vyraonvif::DeviceInfo info;
    if (vyraonvif::ParseDeviceInformation(xml, info)) {
        for (const std::string* s :
            { &info.manufacturer, &info.model, &info.firmware, &info.serial })
            if (s->size() > vyraonvif::kMaxText)
                std::abort();
    }
    return 0;
}

// The GetSystemDateAndTime answer of a camera on arbitrary bytes: an accepted time lies
// between 1970 and the year 3000.
#include "sdk/vyrasite/OnvifSoap.h"

#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string xml(reinterpret_cast<const char*>(data), size);
    int64_t seconds = 0;
    if (vyraonvif::ParseSystemTime(xml, seconds) && (seconds < 0 || seconds > 32503680000LL))
        std::abort();
    return 0;
}

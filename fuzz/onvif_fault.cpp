// The kind of any camera answer (answer, fault, refusal, not SOAP) on arbitrary bytes.
#include "sdk/vyrasite/OnvifSoap.h"

#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string xml(reinterpret_cast<const char*>(data), size);
    std::string reason;
    const vyraonvif::Answer a = vyraonvif::Classify(xml, &reason);
    if (reason.size() > vyraonvif::kMaxText)
        std::abort();
    if (a == vyraonvif::Answer::NotSoap && !reason.empty())
        std::abort();
    return 0;
}

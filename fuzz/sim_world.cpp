// World files of the engine simulator on arbitrary text: a refused text leaves a reason; an
// accepted world has devices keyed by host and a port in 1..65535, and answers its CGI texts.
#include "sdk/vyrasite/SimControl.h"

#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::string error;
    if (!vyrasim::SimControl::LoadWorldText(text, &error)) {
        if (error.empty())
            std::abort();
        return 0;
    }
    for (const std::string& key : vyrasim::SimControl::DeviceKeys()) {
        const size_t colon = key.rfind(':');
        if (colon == std::string::npos)
            std::abort();
        const int port = std::atoi(key.c_str() + colon + 1);
        if (port < 1 || port > 65535)
            std::abort();
        vyrasim::SimControl::Cgi(key, "cgi-bin/channels.cgi?action=get", "admin", "admin");
    }
    return 0;
}

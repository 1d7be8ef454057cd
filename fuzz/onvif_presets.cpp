// GetPresets and SetPreset answers of a camera on arbitrary bytes: at most kMaxPresets
// presets, each with a token; bounded texts.
#include "sdk/vyrasite/OnvifSoap.h"

#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string xml(reinterpret_cast<const char*>(data), size);
    std::vector<vyraonvif::Preset> presets;
    if (vyraonvif::ParsePresets(xml, presets)) {
        if (presets.size() > vyraonvif::kMaxPresets)
            std::abort();
        for (const vyraonvif::Preset& p : presets)
            if (p.token.empty() || p.name.size() > vyraonvif::kMaxText)
                std::abort();
    }
    std::string token;
    if (vyraonvif::ParsePresetToken(xml, token) && token.empty())
        std::abort();
    return 0;
}

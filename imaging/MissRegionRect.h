#pragma once

#include <cstdint>

namespace NIQ_MEM2 {

// A watched region in work-image pixels (320 x 240).
struct MissRegionRect {
    int32_t left = 0;
    int32_t right = 0;
    int32_t top = 0;
    int32_t bottom = 0;
    int32_t index = 0; // position in the region list, rewritten when a background is taken
    int32_t areaNumber = 0; // the number the settings file carries
};

} // namespace NIQ_MEM2

#pragma once

#include <cstdint>

namespace NIQ_MEM2 {

// A detection area in work-image pixels (320 x 240).
struct AreaRect {
    int32_t left = 0;
    int32_t right = 0;
    int32_t top = 0;
    int32_t bottom = 0;
};

} // namespace NIQ_MEM2

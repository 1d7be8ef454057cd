#pragma once

#include "imaging/MissRegionRect.h"
#include "imaging/RegionInfo.h"

#include <cstdint>
#include <vector>

namespace NIQ_MEM2 {

// The settings and per-region state of one missing-object detector.
struct MissSiteSetting {
    int32_t siteIndex = -1;
    int32_t camera = -1;
    int32_t value = 0; // kept and copied, not interpreted
    bool enable = false;
    bool secondFlag = false; // kept and copied, not interpreted
    bool thirdFlag = true; // kept and copied, not interpreted
    float sensitivity = 0.0f;
    int32_t minBlob = 0;
    uint32_t mergeDistance = 0; // percent of the work diagonal outside the detector, pixels inside
    int32_t regionCount = 0;
    int32_t timeInterval = 3; // how long a change must last, in the caller's time unit
    std::vector<MissRegionRect> regions;
    RegionList states; // one per region, by the region's index
    std::vector<int32_t> areas; // one per region
    std::vector<bool> changed; // one per region: differs from the background
};

} // namespace NIQ_MEM2

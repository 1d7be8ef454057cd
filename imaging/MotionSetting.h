#pragma once

#include "imaging/AreaRect.h"
#include "imaging/RegionInfo.h"

#include <cstdint>
#include <vector>

namespace NIQ_MEM2 {

// The settings of one motion detector.
struct MotionSetting {
    int32_t siteIndex = -1;
    int32_t camera = -1;
    int32_t value = 0; // kept and copied, not interpreted
    bool enable = false;
    bool secondFlag = false; // kept and copied, not interpreted
    bool thirdFlag = true; // kept and copied, not interpreted
    uint32_t mergeDistance = 0; // percent of the work diagonal outside the detector, pixels inside
    int32_t minBlob = 0;
    float sensitivity = 0.0f; // 0..1, larger needs a larger grey change
    int32_t areaCount = 0;
    std::vector<AreaRect> areas;
    RegionList lastRegions; // the caller's to store and test
};

} // namespace NIQ_MEM2

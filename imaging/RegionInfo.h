#pragma once

#include <cstdint>
#include <vector>

namespace NIQ_MEM2 {

// One region found in an image; also the per-region state of the missing-object detector.
struct RegionInfo {
    int32_t x = 0; // centre column
    int32_t y = 0; // centre row
    int32_t count = 0; // pixels
    int32_t left = 0;
    int32_t right = 0;
    int32_t top = 0;
    int32_t bottom = 0;
    int32_t index = -1; // watched region it belongs to, -1 when none
    bool active = false; // alarm raised in this frame
    bool alarmed = false; // from the alarm until the change goes away
    uint32_t seconds = 0; // counted while changed and not yet alarmed
    uint32_t startTime = 0; // when the current change was first seen, caller's unit
    std::vector<uint32_t> alarmTimes; // start times of the alarms raised
    // Second copy of the box, in the order left, top, right, bottom.
    int32_t left2 = 0;
    int32_t top2 = 0;
    int32_t right2 = 0;
    int32_t bottom2 = 0;

    void SetBoxes(int32_t l, int32_t t, int32_t r, int32_t b)
    {
        left = left2 = l;
        top = top2 = t;
        right = right2 = r;
        bottom = bottom2 = b;
    }
};

using RegionList = std::vector<RegionInfo>;

} // namespace NIQ_MEM2

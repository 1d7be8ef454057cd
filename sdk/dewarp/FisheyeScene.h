#pragma once
// A fisheye picture of a synthetic room for tests, screenshots and the simulator: a 10 x 10 m
// room, 3 m high, with walls of distinct colours carrying big letters N, E, S, W, a floor grid
// of 1 m squares and a plain ceiling, seen through an equidistant lens of the given field from
// the middle of the ceiling (looking down), the middle of the floor (looking up) or the middle
// of the south wall at 1.5 m (looking north). The lens circle is centred with radius h / 2;
// outside it the picture is black. Pixels are 24-bit BGR, rows bottom-up.

#include "sdk/dewarp/DewarpCore.h"

#include <cstdint>
#include <vector>

namespace dewarp {

std::vector<uint8_t> RenderRoom(Mount mount, int width, int height, double fovDeg = 180);

} // namespace dewarp

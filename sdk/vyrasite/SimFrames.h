#pragma once

// Deterministic pictures of simulated channels: a pattern chosen by the channel, a moving
// block, the channel name and the time, as BGR rows or as a baseline JPEG.

#include "sdk/vyrasite/SimControl.h"

#include <cstdint>
#include <string>

namespace vyrasim {

struct FrameSpec {
    int width = 640;
    int height = 360;
    bool jpeg = false;
    uint32_t seed = 0; // from device, channel and stream
    std::string name; // burnt in at the bottom right
    int64_t timeSeconds = 0; // burnt in at the bottom left
    int64_t frameNo = 0; // moves the block
    bool panorama = false; // circular fisheye picture of a room
    int panoMount = 1; // its mount: 1 ceiling, 2 ground, 3 wall
    bool playback = false; // marks recorded video
};

uint32_t FrameSeed(const std::string& deviceKey, int channel, int stream);
// Any thread. False only when the JPEG encoder cannot be used.
bool RenderFrame(const FrameSpec& spec, SimFrame& out, std::string* error = nullptr);

} // namespace vyrasim

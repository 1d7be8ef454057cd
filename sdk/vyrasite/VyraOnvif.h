#pragma once

// What the engine tells of a connection to a real ONVIF camera beyond the common calls: the
// camera's model name and its first two media profiles (stream 1 and stream 2), as read when
// it connected. Any thread; never waits for the network.

#include <string>
#include <thread>

// False when the id is no ONVIF connection or the camera has no such profile (index 0 or 1).
bool VyraOnvif_GetStreamProfile(
    int connectionId, int index, std::string& codec, int& width, int& height);
// Empty when unknown.
std::string VyraOnvif_GetModelName(int connectionId);
// Ends every connect to an ONVIF camera in progress at once: each fails as unreachable. For the
// operator's cancel of a connect and for the end of the program. Any thread; never waits.
void VyraOnvif_AbortConnects();
// Ends the connects to ONVIF cameras in progress on that thread only (a device's own
// reconnection thread, when the device is disconnected or deleted). Any thread; never waits.
void VyraOnvif_AbortConnectsOn(std::thread::id thread);

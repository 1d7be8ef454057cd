#pragma once

// A count of the device ID changes of this process: every SetID of any device moves it on. A
// reader that keeps something it made from the devices' IDs (beside the identities of the device
// lists it walked) knows from an unchanged count that no ID changed since. Read the count before
// the walk: a change during the walk then shows as a new count the next time.
//
// Any thread.

#include <cstdint>

namespace vyra {

uint64_t DeviceIdGeneration();

} // namespace vyra

#pragma once
// Whether the computer has a network connection: some interface other than loopback is up
// and has an address. Never blocks (no name look-up, no connection). Tests can replace the
// answer. Thread-safe.

#include <functional>

namespace vyra {

bool IsInternetConnected();
// A replacement probe for tests; an empty function restores the real one.
void SetInternetConnectedProbe(std::function<bool()> probe);

} // namespace vyra

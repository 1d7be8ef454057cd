#pragma once
// Whether the computer has a network connection: some interface other than loopback is up
// and has an address. Never blocks (no name look-up, no connection). Tests can replace the
// answer. Thread-safe.

#include <functional>
#include <string>

namespace vyra {

bool IsInternetConnected();
// Whether host names this computer itself, which answers with no network at all: an IPv4
// address in 127.0.0.0/8, the IPv6 loopback (also in brackets, or IPv4-mapped), "localhost"
// or a name under ".localhost". Never resolves a name. Thread-safe.
bool IsLoopbackHost(const std::string& host);
// A replacement probe for tests; an empty function restores the real one.
void SetInternetConnectedProbe(std::function<bool()> probe);
// A replacement answer of IsLoopbackHost for tests (a peer the test runs on this computer may
// stand for one elsewhere); an empty function restores the real one.
void SetLoopbackHostProbe(std::function<bool(const std::string& host)> probe);

} // namespace vyra

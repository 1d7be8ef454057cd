#pragma once

// Connects to addresses the simulated world does not hold: the engine looks for the device on
// the network, so the operator learns whether the name was wrong, nothing listens at the port or
// nobody answers there. The test runs turn this off (VYRA_SIM_REACH=0 from the test main): a
// device outside their world is then refused at once as VYRA_INVALIDURL, without any traffic.
// Any thread.

#include <string>
#include <thread>
#include <vector>

namespace vyrasim {

// One connect in progress on the calling thread (a Cr_Si, simulated or real). AbortConnects
// ends it: its look on the network gives up at once, the look-up of the name included, also
// when the abort came before the look began, and so does a simulated device's connect delay.
// Scopes on one thread nest (the inner one is the outer's).
class ConnectScope {
public:
    ConnectScope();
    ~ConnectScope();
    ConnectScope(const ConnectScope&) = delete;
    ConnectScope& operator=(const ConnectScope&) = delete;

    // Whether the calling thread's connect was ended; false outside a scope.
    static bool Ended();
};

// Ends the connects in progress: all of them, or only those on the thread given. Any thread;
// never waits.
void AbortConnects(std::thread::id thread = {});

// What the network says of host:port, as a Cr_Si error: VYRA_HOSTNOTFOUND (the name does not
// resolve, or is no address at all), VYRA_CONNECTREFUSED (nothing listens at the port),
// VYRA_NOANSWER (no name server or nothing at the address answers within the time-out or
// within limitMs when that is shorter, the peer accepts and says nothing, or the connect was
// ended) or VYRA_INVALIDURL (reach is off, the port is out of range, or the peer answered but
// is no device of the world).
int ReachOutside(const std::string& host, int port, int limitMs = -1);

// The addresses the name resolves to, as numbers ("127.0.0.1" and "::1" for "localhost");
// none when it does not resolve within the time-out, the calling thread's connect is ended
// meanwhile, or reach is off.
std::vector<std::string> ResolveNumeric(const std::string& host);

// On/off and the time-out of connect and first answer together. Reset() returns to the
// environment's choice and 5000 ms.
void SetReach(bool on, int timeoutMs);
void ResetReach();

} // namespace vyrasim

#pragma once

#include "sdk/vyrasite/VyraFunctionObj.h"

#include <thread>

// Opens and releases engine connections ("sites"). Bind to the id of CreateSiteConnectionMode.
class VyraMonitor : public VyraFunctionObj {
public:
    // Opens a connection to a camera or NVR. Returns the new connection id (>= 0), or a
    // negative error value (VYRA_INVALIDURL, VYRA_AUTHENTICATIONERR, VYRA_INVALIDPLUGIN,
    // VYRA_CONNECT_MAX, VYRA_INVALIDID; for an address outside the simulated world
    // VYRA_HOSTNOTFOUND, VYRA_CONNECTREFUSED or VYRA_NOANSWER), which is also written to error.
    // siteTypeOrPlugin: a camera's vendor plugin code, or an NVR site type (18, 20, 22, 28).
    // stream: 1 first stream, 2 second stream (single cameras).
    // The remaining arguments are accepted and recorded; the engine gives them no meaning.
    // Any thread; blocks for as long as connecting takes.
    int Cr_Si(const char* host, int port, const char* user, const char* password, int& error,
        const char* reserved6, int siteTypeOrPlugin, int stream, const char* reserved9,
        const char* reserved10, const char* reserved11, const char* reserved12, int reserved13,
        int reserved14, const char* reserved15, const char* reserved16, int reserved17,
        bool reserved18);

    // Releases a connection. When it returns, no callback of that connection runs or will
    // run (unless called from inside one of that connection's own callbacks, which is
    // allowed: then the running callback is the last one). False for an unknown id.
    bool De_Si(int connectionId);
};

// Ends the Cr_Si calls in progress at once: every one, or only those on the thread given. Each
// fails (VYRA_NOANSWER or VYRA_INVALIDURL): a real camera's exchange, the look on the network
// for an address outside the simulated world, a simulated device's connect delay. A connect
// that begins after the call is not ended. Any thread; never waits.
void VyraMonitor_AbortConnects();
void VyraMonitor_AbortConnectsOn(std::thread::id thread);

#pragma once

// The web-port query of one found device (request 123, answer 124 with its HTTP and HTTPS
// port records), and the exchange of one request and its answer under it. Blocking: run on a
// worker thread.

#include "devicemgmt/search/Search.h"

#include <array>
#include <cstdint>

struct MCAST_EXCHANGE {
    std::array<uint8_t, 4096> send {};
    std::array<uint8_t, 4096> receive {};
    int sendLength = 0;
    int receivedLength = 0;
    uint16_t expected = 0;
    bool matched = false;
};

// Sends the request and waits up to timeoutMs for a datagram of the expected command from the
// device with that header's MAC, sending again after 3 s (resendMs) without an answer.
void MulticastExchange(MCAST_EXCHANGE& exchange, const lansearch::MCAST_HEADER& device,
    int timeoutMs, const SearchNet& net, int resendMs = 3000);

// Asks the device of the record for its web ports and writes the answer into the record:
// header and port records replaced, result 0; without an answer the ports stay and the result
// is -2. The record is the caller's copy.
void QueryWebPort(SEARCH_DEVICE_INFO& record, const SearchNet& net);

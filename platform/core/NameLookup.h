#pragma once

// A host name's addresses, looked up so that the wait for them can end. The system's resolver
// cannot be interrupted: a name server that stays silent holds getaddrinfo until the resolver
// gives up, whatever the caller wants meanwhile. The look-up therefore runs on a thread of its
// own; the caller waits until the answer, its time limit or its end, whichever comes first, and
// a look-up left behind frees what it found when it finishes. A numeric address needs no thread.

#include <functional>
#include <memory>
#include <string>

struct addrinfo;

namespace vyra {

struct AddrInfoFree {
    void operator()(addrinfo* list) const;
};
using AddrInfoList = std::unique_ptr<addrinfo, AddrInfoFree>;

enum class LookupResult {
    Found, // out holds the addresses
    NotFound, // the name names nothing (or the resolver gave up)
    TimedOut, // no answer within the limit
    Ended, // the caller's wait was ended
};

struct LookupWait {
    int limitMs = -1; // negative: as long as the resolver takes
    // Turns readable when the wait is to end (-1: none); `ended` then tells whether it has.
    int wakeFd = -1;
    // Asked when wakeFd turns readable and at least every 50 ms; null: never ended.
    std::function<bool()> ended;
};

// getaddrinfo of host and service with the hints given, within the wait. Any thread; blocks only
// as long as the wait allows.
LookupResult LookUpName(const std::string& host, const std::string& service, const addrinfo& hints,
    const LookupWait& wait, AddrInfoList& out);

} // namespace vyra

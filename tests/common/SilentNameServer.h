#pragma once
// A name server that stays silent, for the names under ".silent.test": in a test program that
// links SilentNameServer.cpp, the system's look-up of such a name (getaddrinfo, whichever
// library asks) waits as it would for a name server that never answers, until the test
// releases it; it then tells that the name was not found. A name may also be made to answer
// for a while. Every other name, and every numeric address, is looked up as usual. Any thread.

#include <string>

namespace vyra::test::silent_dns {

constexpr char kDomain[] = "silent.test";

// Look-ups held now, and held since the program started.
int Waiting();
int Held();
// Every held look-up answers "not found"; later ones are held again.
void ReleaseAll();
// While set (a numeric address), the names answer with that address instead of being held.
void AnswerWith(const std::string& numeric);

} // namespace vyra::test::silent_dns

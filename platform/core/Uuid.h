#pragma once
// Identifier texts of new random UUIDs. Thread-safe.

#include <QString>

namespace vyra {

// "xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx", 36 characters, lower case.
QString NewUuidText();
// 32 hexadecimal characters without separators, upper case except the third group
// (characters 13 to 16), which is lower case.
QString NewGuid32();
// The same 32 characters written to out (no terminating zero), for callers that make many;
// false when no UUID could be made (out then holds zeros).
bool NewGuid32Chars(char out[32]);

} // namespace vyra

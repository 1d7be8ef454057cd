#pragma once
// Well-known folders. Each can be overridden through the environment (tests, portable use):
// VYRA_PROGRAM_DIR, VYRA_DOCUMENTS_DIR, VYRA_COMMON_APPDATA_DIR. Thread-safe.

#include <QString>

namespace vyra {

class Paths {
public:
    // The folder of the program file, always ending in '/'.
    static QString ProgramFolder();
    // The user's documents folder (no trailing '/').
    static QString DocumentsFolder();
    // The folder shared by all users' copies of the program for common data (no trailing '/').
    // Linux has no writable machine-wide equivalent for ordinary users, so this is the user's
    // data folder unless overridden.
    static QString CommonAppDataFolder();
};

} // namespace vyra

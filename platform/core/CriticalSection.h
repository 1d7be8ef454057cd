#pragma once
// Critical sections are re-entrant, as Windows critical sections are: the owning thread may take one
// again. Process-wide named mutexes become process-wide recursive mutexes looked up by name
// (for example "FFMPEG_CODEC_CLOSE"). Never hold one while waiting for the UI thread.

#include <mutex>

namespace vyra {

using CriticalSection = std::recursive_mutex;
using CsLock = std::lock_guard<CriticalSection>;

// The one mutex of that name in this process; created on first use, lives until exit.
// Thread-safe.
CriticalSection& NamedMutex(const char* name);

} // namespace vyra

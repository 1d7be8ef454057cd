#pragma once

#include <QString>

#include <functional>

namespace NIQ_MEM2 {

// Diagnostic lines of the analysers. They go to the program's trace (stderr when tracing is
// enabled) and, when a sink is set, to the sink as well (tests read them there). Any thread.
void DebugTrace(const QString& line);
void SetDebugTraceSink(std::function<void(const QString&)> sink);

} // namespace NIQ_MEM2

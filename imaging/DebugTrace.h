#pragma once

#include <QString>

namespace NIQ_MEM2 {

// Diagnostic lines of the analysers, passed to the program's trace (stderr when tracing is
// enabled; tests read them through vyra::SetTraceSink). Any thread.
void DebugTrace(const QString& line);

} // namespace NIQ_MEM2

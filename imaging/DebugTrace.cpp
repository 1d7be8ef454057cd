/*
 * Passes a line unchanged to the program's shared trace function.
 */
#include "imaging/DebugTrace.h"

#include "platform/core/Trace.h"

namespace NIQ_MEM2 {

void DebugTrace(const QString& line)
{
    vyra::Trace(line);
}

} // namespace NIQ_MEM2

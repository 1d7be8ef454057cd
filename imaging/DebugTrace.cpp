#include "imaging/DebugTrace.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace NIQ_MEM2 {

namespace {

std::mutex& SinkLock()
{
    static std::mutex lock;
    return lock;
}

std::function<void(const QString&)>& Sink()
{
    static std::function<void(const QString&)> sink;
    return sink;
}

} // namespace

void DebugTrace(const QString& line)
{
    std::function<void(const QString&)> sink;
    {
        std::lock_guard<std::mutex> guard(SinkLock());
        sink = Sink();
    }
    if (sink)
        sink(line);
    if (std::getenv("VYRA_TRACE"))
        std::fputs(line.toUtf8().constData(), stderr);
}

void SetDebugTraceSink(std::function<void(const QString&)> sink)
{
    std::lock_guard<std::mutex> guard(SinkLock());
    Sink() = std::move(sink);
}

} // namespace NIQ_MEM2

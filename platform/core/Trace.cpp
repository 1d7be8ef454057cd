/*
 * Builds trace lines in several fixed shapes and passes them through Emit, which completes the
 * line break and picks one destination: the installed sink, otherwise stderr if tracing is
 * enabled. A mutex guards the sink. The level threshold is a separate atomic that filters
 * TraceLevel alone.
 */
#include "platform/core/Trace.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace vyra {

namespace {

std::atomic<int> g_threshold { 0 };
std::mutex g_sinkMutex;
std::function<void(const QString&)> g_sink;

void Emit(QString line)
{
    if (!line.endsWith(QLatin1Char('\n')))
        line += QLatin1Char('\n');
    {
        // Held while the sink runs, so a sink must not trace or call SetTraceSink: the mutex is
        // not recursive.
        std::lock_guard<std::mutex> lock(g_sinkMutex);
        if (g_sink) {
            g_sink(line);
            return;
        }
    }
    if (!TraceEnabled())
        return;
    const QByteArray bytes = line.toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stderr);
    std::fflush(stderr);
}

} // namespace

bool TraceEnabled()
{
    // Read once, on the first call; later changes to the environment have no effect.
    static const bool enabled = std::getenv("VYRA_TRACE") != nullptr;
    return enabled;
}

void Trace(const QString& text)
{
    Emit(text);
}

void TraceBanner(const QString& text)
{
    Emit(QStringLiteral("==========") + text + QStringLiteral("=========="));
}

void TraceTiming(const char* where, const QString& what, qint64 ms)
{
    Emit(QString::fromUtf8(where) + QStringLiteral("--") + what + QStringLiteral(". spend: ")
        + QString::number(ms) + QStringLiteral(" millisecond"));
}

void TraceKeepAlive(const QString& text)
{
    Emit(QStringLiteral("====") + text + QStringLiteral("===="));
}

void TraceLive(const QString& text)
{
    Emit(QStringLiteral("================") + text);
}

void SetTraceThreshold(int threshold)
{
    g_threshold.store(threshold);
}

int TraceThreshold()
{
    return g_threshold.load();
}

void TraceLevel(int level, const QString& text)
{
    if (level <= g_threshold.load())
        Emit(text);
}

void SetTraceSink(std::function<void(const QString&)> sink)
{
    // Waits for a sink call in progress, so the old sink is no longer running once this returns.
    std::lock_guard<std::mutex> lock(g_sinkMutex);
    g_sink = std::move(sink);
}

} // namespace vyra

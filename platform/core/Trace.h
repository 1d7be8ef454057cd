#pragma once
// Developer trace lines, the stand-in of the debugger output. Printed to stderr only when the
// environment variable VYRA_TRACE is set (to anything); never written to a file. Never pass
// passwords, keys or other secrets. Thread-safe; each line is written in one piece.

#include <QString>

#include <cstdint>
#include <functional>

namespace vyra {

bool TraceEnabled();
// A free-form line (a line break is added when missing).
void Trace(const QString& text);
// "==========<text>=========="
void TraceBanner(const QString& text);
// "<where>--<what>. spend: <ms> millisecond"
void TraceTiming(const char* where, const QString& what, qint64 ms);
// "====<text>====" (keep-alive lines; the text usually starts with a blank)
void TraceKeepAlive(const QString& text);
// "================<text>" (live-view lines)
void TraceLive(const QString& text);

// Level filter: a message shows only when its level is at most the threshold (0 by default).
void SetTraceThreshold(int threshold);
int TraceThreshold();
void TraceLevel(int level, const QString& text);

// Test hook: every line (with its line break) goes to sink instead of stderr, whether or not
// VYRA_TRACE is set. An empty function restores stderr.
void SetTraceSink(std::function<void(const QString&)> sink);

} // namespace vyra

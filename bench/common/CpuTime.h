#pragma once
// The calling thread's CPU time, for benchmarks that print a floor measured in the same run
// beside their own figure.

#include <ctime>

namespace benchcommon {

inline double ThreadCpuSeconds()
{
    timespec t {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// CPU seconds per call of run, averaged over runs calls.
template <class Run> double CpuSecondsPerRun(Run run, int runs)
{
    const double begin = ThreadCpuSeconds();
    for (int i = 0; i < runs; ++i)
        run();
    return (ThreadCpuSeconds() - begin) / runs;
}

} // namespace benchcommon

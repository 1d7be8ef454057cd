#pragma once

// Worker threads that run the decodes of one pump pass in parallel. The pool has one worker
// fewer than the processors this process may run on (sched_getaffinity), because the calling
// thread takes jobs too. Run() returns when every job has ended; it does not handle events
// meanwhile, so nothing else runs on the calling thread while the workers hold its data.
//
// Threads: Run() from one thread at a time (the user-interface thread); jobs run on the
// workers and on that thread.

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

class CDecodePool {
public:
    using JobFn = void (*)(void* context, int index);

    // workers < 0: sized by the processor affinity of the process.
    explicit CDecodePool(int workers = -1);
    ~CDecodePool();
    CDecodePool(const CDecodePool&) = delete;
    CDecodePool& operator=(const CDecodePool&) = delete;

    int WorkerCount() const { return int(m_threads.size()); }
    // Calls fn(context, i) for every i in [0, count), spread over the workers and the caller.
    void Run(int count, JobFn fn, void* context);

    // Processors this process may run on (at least 1).
    static int AllowedProcessors();

private:
    void WorkerLoop();
    // Takes jobs of the current batch until none is left. Call with the lock not held.
    void TakeJobs(JobFn fn, void* context, int count, uint64_t generation);

    std::vector<std::thread> m_threads;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_done;
    uint64_t m_generation = 0; // a new batch was handed out
    bool m_stop = false;
    JobFn m_fn = nullptr;
    void* m_context = nullptr;
    int m_count = 0;
    int m_next = 0; // next job index; guarded by m_mutex
    int m_pending = 0; // jobs not yet finished
};

#pragma once

// Worker threads that decode the live pictures, one per processor this process may run on
// (sched_getaffinity), so the user-interface thread only hands work out and draws. Jobs wait in
// a first-in first-out queue that only grows (no allocation once it has held the most jobs of a
// pass). With no workers, a posted job runs at once on the caller.
//
// Threads: Post, Run and WaitIdle from one thread at a time (the user-interface thread); jobs
// run on the workers (and, for Run, on the caller too).

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

class CDecodePool {
public:
    using JobFn = void (*)(void* context, int index);

    // workers < 0: one per allowed processor.
    explicit CDecodePool(int workers = -1);
    // Jobs still queued are dropped; running ones end first.
    ~CDecodePool();
    CDecodePool(const CDecodePool&) = delete;
    CDecodePool& operator=(const CDecodePool&) = delete;

    int WorkerCount() const { return int(m_threads.size()); }
    // Queues fn(context, index) for a worker and returns.
    void Post(JobFn fn, void* context, int index = 0);
    // Until no job is queued or running.
    void WaitIdle();
    // Calls fn(context, i) for every i in [0, count), spread over the workers and the caller,
    // and returns when every one has ended. Other queued jobs may run meanwhile.
    void Run(int count, JobFn fn, void* context);

    // Processors this process may run on (at least 1).
    static int AllowedProcessors();

private:
    struct Job {
        JobFn fn = nullptr;
        void* context = nullptr;
        int index = 0;
        int* batchLeft = nullptr; // Run's count of its jobs not yet ended
    };
    void WorkerLoop();
    void PushLocked(const Job& job);
    Job PopLocked();
    void Finish(const Job& job);

    std::vector<std::thread> m_threads;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_done;
    bool m_stop = false;
    std::vector<Job> m_ring; // the queue; guarded by m_mutex, only grows
    size_t m_head = 0;
    size_t m_size = 0;
    int m_running = 0;
    int m_waiting = 0; // callers waiting on m_done
};

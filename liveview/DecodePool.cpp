#include "liveview/DecodePool.h"

#include <sched.h>

int CDecodePool::AllowedProcessors()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0)
        return 1;
    const int n = CPU_COUNT(&set);
    return n > 0 ? n : 1;
}

CDecodePool::CDecodePool(int workers)
{
    if (workers < 0)
        workers = AllowedProcessors() - 1;
    m_threads.reserve(size_t(workers));
    for (int i = 0; i < workers; ++i)
        m_threads.emplace_back([this] { WorkerLoop(); });
}

CDecodePool::~CDecodePool()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    // The workers never call into the user-interface thread, so a plain join is safe.
    for (std::thread& t : m_threads)
        t.join();
}

void CDecodePool::TakeJobs(JobFn fn, void* context, int count, uint64_t generation)
{
    for (;;) {
        int index;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // A worker that woke late must not take jobs of the next batch with this one's data.
            if (m_generation != generation || m_next >= count)
                return;
            index = m_next++;
        }
        fn(context, index);
        bool last;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            last = --m_pending == 0;
        }
        if (last)
            m_done.notify_all();
    }
}

void CDecodePool::WorkerLoop()
{
    uint64_t seen = 0;
    for (;;) {
        JobFn fn;
        void* context;
        int count;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_wake.wait(lock, [&] { return m_stop || m_generation != seen; });
            if (m_stop)
                return;
            seen = m_generation;
            fn = m_fn;
            context = m_context;
            count = m_count;
        }
        TakeJobs(fn, context, count, seen);
    }
}

void CDecodePool::Run(int count, JobFn fn, void* context)
{
    if (count <= 0)
        return;
    if (m_threads.empty() || count == 1) {
        for (int i = 0; i < count; ++i)
            fn(context, i);
        return;
    }
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_fn = fn;
        m_context = context;
        m_count = count;
        m_next = 0;
        m_pending = count;
        ++m_generation;
    }
    uint64_t generation;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        generation = m_generation;
    }
    m_wake.notify_all();
    TakeJobs(fn, context, count, generation);
    std::unique_lock<std::mutex> lock(m_mutex);
    m_done.wait(lock, [&] { return m_pending == 0; });
}

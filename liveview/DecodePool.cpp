/*
 * Queues jobs in a ring that worker threads drain, with one mutex guarding the ring and its
 * counters. Post and Run push jobs and signal m_wake; a worker pops one, runs it unlocked and
 * reports through Finish, which signals m_done for WaitIdle and Run. A job passes from m_size to
 * m_running under one lock, so no waiter finds it in neither count.
 */
#include "liveview/DecodePool.h"

#include <pthread.h>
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
        workers = AllowedProcessors();
    m_threads.reserve(size_t(workers));
    for (int i = 0; i < workers; ++i)
        m_threads.emplace_back([this] { WorkerLoop(); });
}

CDecodePool::~CDecodePool()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Set under the lock, so a worker about to sleep cannot miss the wake-up.
        m_stop = true;
    }
    m_wake.notify_all();
    // The workers never call into the user-interface thread, so a plain join is safe.
    for (std::thread& t : m_threads)
        t.join();
}

void CDecodePool::PushLocked(const Job& job)
{
    // The initial empty ring counts as full too, so the modulo below never divides by zero.
    if (m_size == m_ring.size()) {
        // Grow: unroll the ring into a larger vector, oldest first.
        std::vector<Job> larger(m_ring.size() < 16 ? 16 : m_ring.size() * 2);
        // With 16 slots, all used, and m_head at 14, job 0 comes from slot 14 and job 2 from slot
        // 0.
        for (size_t i = 0; i < m_size; ++i)
            larger[i] = m_ring[(m_head + i) % m_ring.size()];
        m_ring.swap(larger);
        m_head = 0;
    }
    m_ring[(m_head + m_size) % m_ring.size()] = job;
    ++m_size;
}

CDecodePool::Job CDecodePool::PopLocked()
{
    const Job job = m_ring[m_head];
    m_head = (m_head + 1) % m_ring.size();
    --m_size;
    ++m_running;
    return job;
}

void CDecodePool::Finish(const Job& job)
{
    bool notify;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        --m_running;
        // The counter lives on Run's stack and may vanish once it reaches 0 and the lock is
        // released.
        if (job.batchLeft)
            --*job.batchLeft;
        notify = m_waiting > 0;
    }
    if (notify)
        m_done.notify_all();
}

void CDecodePool::WorkerLoop()
{
    pthread_setname_np(pthread_self(), "decode-worker");
    for (;;) {
        Job job;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_wake.wait(lock, [&] { return m_stop || m_size > 0; });
            if (m_stop)
                return;
            job = PopLocked();
        }
        job.fn(job.context, job.index);
        Finish(job);
    }
}

void CDecodePool::Post(JobFn fn, void* context, int index)
{
    if (m_threads.empty()) {
        fn(context, index);
        return;
    }
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        PushLocked({ fn, context, index, nullptr });
    }
    m_wake.notify_one();
}

void CDecodePool::WaitIdle()
{
    if (m_threads.empty())
        return;
    std::unique_lock<std::mutex> lock(m_mutex);
    ++m_waiting;
    // An empty queue is not enough, since the last jobs popped may still be running.
    m_done.wait(lock, [&] { return m_size == 0 && m_running == 0; });
    --m_waiting;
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
    int left = count;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (int i = 0; i < count; ++i)
            PushLocked({ fn, context, i, &left });
    }
    m_wake.notify_all();
    // The caller takes queued jobs too (its own and any other) until its batch has ended.
    std::unique_lock<std::mutex> lock(m_mutex);
    ++m_waiting;
    while (left > 0) {
        if (m_size > 0) {
            const Job job = PopLocked();
            lock.unlock();
            job.fn(job.context, job.index);
            Finish(job);
            lock.lock();
            continue;
        }
        // The rest of the batch is running on workers. Finish signals for any job, so left is
        // tested again after waking.
        m_done.wait(lock);
    }
    --m_waiting;
}

/*
 * Drives CDecodePool both ways it takes work: Run hands out a numbered batch, and Post queues
 * single jobs that WaitIdle waits for. The tests read what the jobs wrote without a lock once Run
 * or WaitIdle has returned, so both may return only after the work is done.
 */
#include "liveview/DecodePool.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <vector>

TEST(DecodePoolTest, EveryJobRunsOncePerBatchAcrossManyBatches)
{
    for (int workers : { 0, 1, 3 }) {
        CDecodePool pool(workers);
        EXPECT_EQ(pool.WorkerCount(), workers);
        std::vector<int> counts(17, 0);
        for (int batch = 0; batch < 500; ++batch) {
            const int n = 1 + batch % 17; // batches of changing size, as passes have
            // Indexes within a batch write different elements, so the callbacks need no lock among
            // themselves.
            pool.Run(
                n, [](void* c, int i) { ++static_cast<std::vector<int>*>(c)->at(size_t(i)); },
                &counts);
        }
        for (int i = 0; i < 17; ++i) {
            // Job i runs in the batches where batch % 17 is at least i: job 0 in all 500, job 16
            // in 29, as 500 is 29 full rounds of 17 and 7 more.
            int expected = 0;
            for (int batch = 0; batch < 500; ++batch)
                expected += i < 1 + batch % 17 ? 1 : 0;
            EXPECT_EQ(counts[size_t(i)], expected) << "job " << i << ", " << workers << " workers";
        }
    }
}

TEST(DecodePoolTest, SizedByTheProcessorsThisProcessMayUse)
{
    CDecodePool pool;
    EXPECT_EQ(pool.WorkerCount(), CDecodePool::AllowedProcessors());
    EXPECT_GE(CDecodePool::AllowedProcessors(), 1);
}

TEST(DecodePoolTest, PostedJobsRunInOrderOfArrivalUntilIdle)
{
    // One worker takes jobs first in, first out; the queue grows past its first size while
    // the worker is held in the first job.
    CDecodePool pool(1);
    struct Log {
        std::mutex m;
        std::condition_variable cv;
        bool release = false;
        std::vector<int> order;
    } log;
    pool.Post(
        [](void* c, int i) {
            auto& l = *static_cast<Log*>(c);
            std::unique_lock<std::mutex> lock(l.m);
            l.cv.wait(lock, [&] { return l.release; });
            l.order.push_back(i);
        },
        &log, 0);
    for (int i = 1; i < 40; ++i)
        pool.Post(
            [](void* c, int i) {
                auto& l = *static_cast<Log*>(c);
                std::lock_guard<std::mutex> lock(l.m);
                l.order.push_back(i);
            },
            &log, i);
    {
        // The flag changes under the mutex the job waits with; otherwise the notify could fall
        // between its test of the flag and its sleep, and WaitIdle would not return.
        std::lock_guard<std::mutex> lock(log.m);
        log.release = true;
    }
    log.cv.notify_all();
    pool.WaitIdle();
    ASSERT_EQ(log.order.size(), 40u);
    for (int i = 0; i < 40; ++i)
        EXPECT_EQ(log.order[size_t(i)], i);

    // Without workers a posted job runs at once.
    CDecodePool none(0);
    int ran = 0;
    none.Post([](void* c, int) { ++*static_cast<int*>(c); }, &ran);
    EXPECT_EQ(ran, 1);
}

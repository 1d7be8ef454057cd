#include "liveview/DecodePool.h"

#include <gtest/gtest.h>

#include <vector>

TEST(DecodePoolTest, EveryJobRunsOncePerBatchAcrossManyBatches)
{
    for (int workers : { 0, 1, 3 }) {
        CDecodePool pool(workers);
        EXPECT_EQ(pool.WorkerCount(), workers);
        std::vector<int> counts(17, 0);
        for (int batch = 0; batch < 500; ++batch) {
            const int n = 1 + batch % 17; // batches of changing size, as passes have
            pool.Run(
                n, [](void* c, int i) { ++static_cast<std::vector<int>*>(c)->at(size_t(i)); },
                &counts);
        }
        for (int i = 0; i < 17; ++i) {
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
    EXPECT_EQ(pool.WorkerCount(), CDecodePool::AllowedProcessors() - 1);
    EXPECT_GE(CDecodePool::AllowedProcessors(), 1);
}

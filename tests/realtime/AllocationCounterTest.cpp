// SPDX-License-Identifier: GPL-3.0-or-later
// The counter itself must see what it is meant to see, or a zero elsewhere proves nothing.

#include "realtime/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace
{
using zoral::test::AllocationScope;

// Keeps the optimiser from removing an allocation whose result is never used.
void* volatile sink = nullptr;

TEST (AllocationCounterTest, CountsNewAndDeleteOfEveryForm)
{
    AllocationScope scope;
    auto* one = new int (3);
    sink = one;
    delete one;
    auto* many = new double[17];
    sink = many;
    delete[] many;
    struct alignas (64) Wide
    {
        float v[16];
    };
    auto* wide = new Wide();
    sink = wide;
    delete wide;
    auto* quiet = new (std::nothrow) char[5];
    sink = quiet;
    delete[] quiet;
    const auto c = scope.counts();
    EXPECT_EQ (c.newCalls, 4);
    EXPECT_EQ (c.deleteCalls, 4);
}

TEST (AllocationCounterTest, CountsTheCAllocator)
{
    AllocationScope scope;
    void* a = std::malloc (10);
    void* b = std::calloc (4, 8);
    a = std::realloc (a, 100);
    void* c = nullptr;
    ASSERT_EQ (posix_memalign (&c, 64, 32), 0);
    sink = a;
    sink = b;
    sink = c;
    std::free (a);
    std::free (b);
    std::free (c);
    const auto counts = scope.counts();
    EXPECT_EQ (counts.mallocCalls, 4);
    EXPECT_EQ (counts.freeCalls, 3);
}

TEST (AllocationCounterTest, CountsLibraryAllocationsAndLocks)
{
    std::mutex mutex;
    AllocationScope scope;
    {
        std::vector<int> v (1000);
        std::string s (200, 'x');
        sink = v.data();
        sink = s.data();
    }
    {
        const std::lock_guard<std::mutex> lock (mutex);
    }
    EXPECT_TRUE (mutex.try_lock());
    mutex.unlock();
    const auto c = scope.counts();
    EXPECT_GE (c.memoryCalls(), 4);
    EXPECT_EQ (c.mutexLocks, 1);
    EXPECT_EQ (c.mutexTryLocks, 1);
}

TEST (AllocationCounterTest, CountsOnlyTheScopesThread)
{
    AllocationScope scope;
    std::thread other (
        []
        {
            auto p = std::make_unique<std::vector<int>> (100);
            sink = p.get();
        });
    const auto startCounts = scope.counts(); // std::thread itself allocates its state here
    other.join();
    const auto c = scope.counts();
    // The vector is allocated and freed on the other thread: nothing of it shows here.
    EXPECT_EQ (c.newCalls, startCounts.newCalls);
    EXPECT_EQ (c.mallocCalls, startCounts.mallocCalls);
}

TEST (AllocationCounterTest, NothingIsCountedOutsideAScope)
{
    {
        AllocationScope scope;
    }
    sink = new int (1);
    delete static_cast<int*> (sink);
    AllocationScope scope;
    EXPECT_EQ (scope.counts().memoryCalls(), 0);
}

} // namespace

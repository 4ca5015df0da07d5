// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace zoral::test
{

/** Calls made on one thread while an AllocationScope was open there. */
struct AllocationCounts
{
    long long newCalls = 0;      ///< every form of operator new and new[]
    long long deleteCalls = 0;   ///< every form of operator delete and delete[] (null included)
    long long mallocCalls = 0;   ///< malloc, calloc, realloc, memalign, aligned_alloc, posix_memalign, valloc
    long long freeCalls = 0;     ///< free (null included)
    long long mutexLocks = 0;    ///< pthread_mutex_lock: a lock that may wait
    long long mutexTryLocks = 0; ///< pthread_mutex_trylock: a lock that never waits

    long long memoryCalls() const noexcept { return newCalls + deleteCalls + mallocCalls + freeCalls; }
};

/** Counts the calling thread's allocations, frees and mutex locks from construction to
    destruction; other threads are never counted. This test program replaces the global operator
    new and delete, the C allocation functions and pthread_mutex_lock/trylock with counting
    forwarders to the C library's own, so a count includes what libraries do on this thread.
    Scopes do not nest. */
class AllocationScope
{
public:
    AllocationScope() noexcept;
    ~AllocationScope();
    AllocationScope (const AllocationScope&) = delete;
    AllocationScope& operator= (const AllocationScope&) = delete;

    /** What was counted so far. */
    AllocationCounts counts() const noexcept;
};

} // namespace zoral::test

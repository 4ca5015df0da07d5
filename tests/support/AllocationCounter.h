// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace zoral::test
{

/** Counts the heap allocations made on the calling thread while it exists.

    The test programs replace the global operator new with a counting one (AllocationCounter.cpp);
    wrap a real-time path in one of these and expect count() == 0. Not nestable. */
class ScopedAllocationCounter
{
public:
    ScopedAllocationCounter() noexcept;
    ~ScopedAllocationCounter();
    ScopedAllocationCounter (const ScopedAllocationCounter&) = delete;
    ScopedAllocationCounter& operator= (const ScopedAllocationCounter&) = delete;

    /** Allocations made on this thread since construction. */
    long count() const noexcept;
};

} // namespace zoral::test

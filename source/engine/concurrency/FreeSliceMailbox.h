// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/Slicing.h"

#include <algorithm>
#include <atomic>
#include <cstdint>

namespace zoral
{

/** Hand-placed slice cuts from the message thread to the audio thread: a sequence lock.

    One writer, the message thread (publish, clear), never two at once; one reader, the audio thread
    (takeOver), which never waits. The writer makes the counter odd, writes the count and bounds, and
    makes it even again; the reader copies count and bounds between two reads of the counter and uses
    the copy only when the counter was even and did not move. A copy caught mid-write is dropped and
    the reader simply tries again in a later block.

    Ordering: the counter's increments are sequentially consistent read-modify-writes; count and
    bounds are relaxed atomics placed between them by a release fence after the first increment
    (writer) and an acquire fence before the second counter read (reader), so data seen by the
    reader implies it also sees the counter that announced it.

    A snapshot with count 0 (clear) is taken over like any other: the engine then holds no
    hand-placed slices, as the waveform strip, which shows the published set, then shows none.

    A snapshot may name the sample its frames belong to. The reader takes it over only while it
    plays that sample: cuts published for a sample that is on its way to the audio thread wait
    until the reader has it (the writer publishes them before it hands the sample over, so the
    block that takes the sample over finds them), and cuts for a sample the reader has moved on
    from are never applied to the next one. */
class FreeSliceMailbox
{
public:
    /** [message] Publishes 'set' with its count limited to 0..maxSlices, in frames of 'forSample'
        (null: of whatever sample plays). Returns that count. */
    int publish (const chop::SliceSet& set, const void* forSample = nullptr) noexcept
    {
        const int n = std::clamp (set.count, 0, chop::SliceSet::maxSlices);
        sequence.fetch_add (1, std::memory_order_seq_cst);
        std::atomic_thread_fence (std::memory_order_release);
        for (int i = 0; i <= n; ++i)
            bounds[i].store (set.bounds[i], std::memory_order_relaxed);
        count.store (n, std::memory_order_relaxed);
        sample.store (forSample, std::memory_order_relaxed);
        sequence.fetch_add (1, std::memory_order_seq_cst);
        return n;
    }

    /** [message] Publishes an empty set for whatever sample plays: the count becomes 0 and the
        counter moves on by 2 in one addition, so it stays even. */
    void clear() noexcept
    {
        count.store (0, std::memory_order_relaxed);
        sample.store (nullptr, std::memory_order_relaxed);
        sequence.fetch_add (2, std::memory_order_seq_cst);
    }

    /** [audio] Copies the latest complete snapshot into 'out' when there is one to take over:
        the counter is even and differs from the last one taken over, or the engine holds no
        hand-placed slices ('engineHasFreeSlices' false, e.g. after leaving FREE and coming back),
        and the snapshot is for 'playing', the sample the engine plays (or for any sample). A
        snapshot for another sample is left for a later block. Returns true when 'out' holds a
        snapshot the engine should take; lock-free, wait-free. */
    bool takeOver (chop::SliceSet& out, bool engineHasFreeSlices, const void* playing = nullptr) noexcept
    {
        const uint32_t before = sequence.load (std::memory_order_acquire);
        if ((before & 1u) != 0 || (before == appliedSequence && engineHasFreeSlices))
            return false;

        chop::SliceSet copy;
        copy.count = std::clamp (count.load (std::memory_order_relaxed), 0, chop::SliceSet::maxSlices);
        for (int i = 0; i <= copy.count; ++i)
            copy.bounds[i] = bounds[i].load (std::memory_order_relaxed);
        const void* forSample = sample.load (std::memory_order_relaxed);

        std::atomic_thread_fence (std::memory_order_acquire);
        if (sequence.load (std::memory_order_relaxed) != before)
            return false;
        if (forSample != nullptr && forSample != playing)
            return false;

        appliedSequence = before;
        out = copy;
        return true;
    }

    /** [any] The counter: odd while a publication is being written. */
    uint32_t currentSequence() const noexcept { return sequence.load (std::memory_order_seq_cst); }

private:
    /** Writer: message (two increments per publish, one addition of 2 per clear). Reader: audio. */
    std::atomic<uint32_t> sequence{0};
    /** Writer: message, between the increments. Reader: audio, between the counter reads. 0..64. */
    std::atomic<int> count{0};
    /** Writer: message, between the increments. Reader: audio, between the counter reads. Frames. */
    std::atomic<int> bounds[chop::SliceSet::maxSlices + 1]{};
    /** Writer: message, between the increments. Reader: audio, between the counter reads. The
        sample whose frames the bounds are in, null for any; only compared, never read through. */
    std::atomic<const void*> sample{nullptr};
    /** Audio thread only: the counter value of the last snapshot taken over. */
    uint32_t appliedSequence = 0;
};

static_assert (std::atomic<uint32_t>::is_always_lock_free && std::atomic<int>::is_always_lock_free &&
                   std::atomic<const void*>::is_always_lock_free,
               "the audio thread must never fall back to a lock inside the mailbox");

} // namespace zoral

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/EngineConfig.h"
#include "engine/SampleData.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <vector>

namespace zoral
{

/** Moves finished samples from the message thread to the audio thread without a lock, and makes
    sure the audio thread never frees a sample nor reads a freed one.

    The message thread delivers a sample by exchanging its address into pendingSample; the audio
    thread takes it over at the start of a block by exchanging null back, and puts the sample it
    played so far into a single-producer, single-consumer ring of retireRingSlots slots (one kept
    free to tell full from empty). The message thread drains the ring in serviceRetired. Every
    delivery adds one owner to keepAlive; that owner goes only when the audio thread has given the
    delivery back through the ring, or when a later delivery overtook it in pendingSample before
    the audio thread saw it. So samples are freed on the message thread (or wherever the last
    other owner lets go), never on the audio thread. While the ring is full a replaced sample is
    not retired and stays owned until the hand-off is destroyed.

    Block contract: takeOver() is called once, first thing in each audio block, before anything
    reads the sample. Destroy the hand-off only while no audio block runs. */
class SampleHandOff
{
public:
    using SamplePtr = std::shared_ptr<SampleData>;

    /** [message] Keeps the sample alive and publishes it for the next audio block. A delivery the
        audio thread has not taken over yet is replaced and its owner released here (which frees
        it if nothing else holds it). The pointer must not be null. */
    void deliver (SamplePtr sample)
    {
        SampleData* const address = sample.get();
        keepAlive.push_back (std::move (sample));
        // Release: the sample's contents are visible to the audio thread that acquires it. The
        // overtaken pointer is only compared, never read, so nothing needs acquiring here.
        if (SampleData* const overtaken = pendingSample.exchange (address, std::memory_order_release))
            releaseOne (overtaken);
    }

    /** [message] Releases one owner of every sample the audio thread has retired since the last call. */
    void serviceRetired()
    {
        int read = retiredRead.load (std::memory_order_relaxed);
        while (read != retiredWrite.load (std::memory_order_acquire))
        {
            SampleData* const retired = retiredSamples[read].load (std::memory_order_relaxed);
            read = (read + 1) % config::retireRingSlots;
            retiredRead.store (read, std::memory_order_release);
            releaseOne (retired);
        }
    }

    /** [audio] Takes over the latest delivery, if there is one, and retires the sample played so
        far. Returns the new sample (which is then playing()), or null when nothing arrived.
        The same sample delivered again is taken over, and its previous take-over retired, like
        any other. Never frees, allocates or waits. */
    SampleData* takeOver() noexcept
    {
        return takeOver ([] (const SampleData&, const SampleData*) noexcept {});
    }

    /** [audio] takeOver() that first shows 'compare' the new sample and the one played so far
        (null before the first), while both may still be read: once retired, the old one may be
        freed at any moment. 'compare' must not allocate, wait or keep either pointer. */
    template <class Compare> SampleData* takeOver (Compare&& compare) noexcept
    {
        SampleData* const incoming = pendingSample.exchange (nullptr, std::memory_order_acquire);
        if (incoming == nullptr)
            return nullptr;
        compare (static_cast<const SampleData&> (*incoming), static_cast<const SampleData*> (audioSample));

        if (audioSample != nullptr)
        {
            const int write = retiredWrite.load (std::memory_order_relaxed);
            const int next = (write + 1) % config::retireRingSlots;
            if (next != retiredRead.load (std::memory_order_acquire))
            {
                retiredSamples[write].store (audioSample, std::memory_order_relaxed);
                retiredWrite.store (next, std::memory_order_release);
            }
        }
        audioSample = incoming;
        return incoming;
    }

    /** [audio] The sample the voices play, null before the first take-over. Also read while no
        audio block runs (prepareToPlay). */
    SampleData* playing() const noexcept { return audioSample; }

    /** [message] Number of owners held for the audio thread. */
    size_t ownersHeld() const noexcept { return keepAlive.size(); }

private:
    void releaseOne (SampleData* sample)
    {
        const auto entry = std::find_if (keepAlive.begin(), keepAlive.end(),
                                         [sample] (const SamplePtr& p) { return p.get() == sample; });
        if (entry != keepAlive.end())
            keepAlive.erase (entry);
    }

    // Writers: message (deliver, release exchange) and audio (takeOver, acquire exchange with null),
    // so the sample's contents, written before delivery, are visible to the audio thread.
    std::atomic<SampleData*> pendingSample{nullptr};

    // Writer and reader: audio thread only (and prepareToPlay while no block runs).
    SampleData* audioSample = nullptr;

    // Writer: audio (slot retiredWrite, before publishing retiredWrite). Reader: message (slot
    // retiredRead, after acquiring retiredWrite). The index hand-over orders the slot access, so
    // the slots themselves are relaxed.
    std::atomic<SampleData*> retiredSamples[config::retireRingSlots] = {};

    // Writer: audio (release, after filling the slot). Reader: message (acquire).
    std::atomic<int> retiredWrite{0};

    // Writer: message (release, after reading the slot). Reader: audio (acquire; a slot is reused
    // only after the message thread has read it).
    std::atomic<int> retiredRead{0};

    // Writer and reader: message thread only. One owner per delivery the audio thread may hold or
    // still take.
    std::vector<SamplePtr> keepAlive;
};

} // namespace zoral

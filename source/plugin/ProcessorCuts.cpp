// SPDX-License-Identifier: GPL-3.0-or-later
// Hand-placed cuts on the message thread: the user's cuts on the unstretched source, and the same
// cuts on the sample in use, which the strip shows and the audio thread plays.
//
// The user's cuts are the truth. A BPM SYNC copy plays them scaled by its length, as it plays
// the position; the source given back plays them exactly as placed again, however many copies came
// in between, because every copy's cuts are worked out from the placed ones, never from another
// copy's.

#include "plugin/PluginProcessor.h"

#include <algorithm>

namespace zoral
{
namespace
{
/** Whether 'active' is a BPM SYNC copy of 'source' (the source itself is not). */
bool isCopyOf (const SampleData* active, const SampleData* source) noexcept
{
    return active != nullptr && source != nullptr && active != source && isValid (*active) && isValid (*source);
}
} // namespace

void ZoralAudioProcessor::publishFreeSlices (const chop::SliceSet& slices)
{
    chop::SliceSet placed = slices;
    placed.count = std::clamp (slices.count, 0, chop::SliceSet::maxSlices);
    const SampleData* active = activeSample.get();
    const SampleData* source = sourceSample.get();
    if (isCopyOf (active, source))
    {
        // Back to the source's frames. A bound the user left where it was shown keeps the frame it
        // was placed at: scaling back and forth would move it whenever the copy is the shorter.
        placed = chop::scaleSlices (slices, active->numFrames, source->numFrames);
        for (int i = 0; i <= placed.count; ++i)
            for (int k = 0; k <= std::min (freeSlices.count, placedFreeSlices.count); ++k)
                if (freeSlices.bounds[k] == slices.bounds[i])
                {
                    placed.bounds[i] = placedFreeSlices.bounds[k];
                    break;
                }
    }
    placedFreeSlices = placed;

    // What the user sees stays exactly where it was put.
    freeSlices = slices;
    freeSlices.count = freeSliceMailbox.publish (slices, active);
    refreshStateMirror();
    markProjectChanged();
}

void ZoralAudioProcessor::showPlacedFreeSlices()
{
    const SampleData* active = activeSample.get();
    const SampleData* source = sourceSample.get();
    freeSlices = isCopyOf (active, source) ? chop::scaleSlices (placedFreeSlices, source->numFrames, active->numFrames)
                                           : placedFreeSlices;
    freeSlices.count = freeSliceMailbox.publish (freeSlices, active);
    refreshStateMirror();
}

void ZoralAudioProcessor::clearFreeSlices()
{
    freeSlices = chop::SliceSet{};
    placedFreeSlices = chop::SliceSet{};
    freeSliceMailbox.clear();
    refreshStateMirror();
}

} // namespace zoral

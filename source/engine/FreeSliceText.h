// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/Slicing.h"

#include <juce_core/juce_core.h>

namespace zoral::chop
{

/** [any] The saved text of hand-placed cuts: bounds 0..count of 'set', each divided by
    (numFrames - 1) and written with exactly 6 decimals, joined by "," without spaces, e.g.
    "0.000000,0.250000,0.999000". Meant for a set with count >= 1 and numFrames >= 2; a count
    outside 0..maxSlices is limited to that range, and numFrames < 2 gives the empty text. */
juce::String freeSlicesToText (const SliceSet& set, int numFrames);

/** [any] Hand-placed cuts read back from a saved text against a sample of numFrames frames.

    The text is split at every "," (empty pieces count, so ",," holds an empty piece and a trailing
    "," adds one); count = pieces - 1, at most maxSlices (extra pieces are ignored), 0 for fewer than
    two pieces. Bound i is the leading number of piece i (0 when it has none, or is not a number)
    times (numFrames - 1), rounded to the nearest frame (halves away from zero) and clamped to
    0..numFrames. Bounds stay in text order, unsorted. numFrames < 2 gives count 0. Any text is
    accepted. */
SliceSet freeSlicesFromText (const juce::String& text, int numFrames);

} // namespace zoral::chop

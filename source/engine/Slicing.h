// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/EngineConfig.h"
#include "engine/SampleData.h"

#include <string>
#include <vector>

namespace zoral::chop
{

/** Slice bounds: slice i covers frames bounds[i] .. bounds[i + 1] - 1; count 0 means no slices. */
struct SliceSet
{
    static constexpr int maxSlices = config::maxSlices;

    int count = 0;
    int bounds[maxSlices + 1] = {};
};

/** A half-open frame range [start, end). */
struct FrameRange
{
    int start = 0;
    int end = 0;

    int length() const noexcept { return end - start; }
    bool operator== (const FrameRange& other) const noexcept { return start == other.start && end == other.end; }
};

/** [any] The frames a selection from selStart to selEnd (fractions of the last frame index) covers
    in a sample of numFrames (>= 2) frames: the one computation behind the slices the engine plays,
    the slices the strip shows and the exported selection.

    The start is selStart limited to 0..1; the end is the start when selEnd is below it, else
    selEnd at most 1. Each is scaled by numFrames - 1 in double precision and rounded to the
    nearest frame (halves away from zero). The range is at least one frame, and the selection end
    maps to an excluded frame, so the whole sample gives frames 0 .. numFrames - 2. */
FrameRange selectionRange (double selStart, double selEnd, int numFrames) noexcept;

/** The slice counts offered by the CHOP SLICES knob (see sliceCountIndex). */
inline constexpr int kSliceCounts[11] = {2, 3, 4, 6, 8, 12, 16, 24, 32, 48, 64};

/** [any] Cuts frames regionStart..regionEnd (exclusive; negative values mean the sample's start
    and end) of a sample of numFrames frames into at most sliceCount slices (clamped to 1..64).

    EVEN: equal slices of at least two frames each. TRANSIENT: cuts at the strongest onsets
    ('onsets' ordered strongest first) whose strength reaches a threshold set by 'sensitivity'
    (0 admits only onsets at least 0.9 times as strong as the strongest, 1 admits all), at least
    45 ms of the sample's own rate apart and from the region's ends; a weaker onset never
    displaces a stronger one nearby. No qualifying onset gives the whole region as one slice.

    Fills 'out' (count 0 for fewer than two frames or a region shorter than two frames). Keeps no
    state and allocates nothing, so it may run on the audio thread. */
void choose (int numFrames, double sampleRate, const std::vector<Onset>& onsets, int sliceCount, double sensitivity,
             bool even, SliceSet& out, int regionStart, int regionEnd) noexcept;

/** [any] Hand-placed cuts as they play: the last bound of 'set' (count >= 1) becomes the end of
    'selection', where the audio of the last slice stops, but never lies below the bound before it.
    A set without slices is left alone. */
void endAtSelection (SliceSet& set, FrameRange selection) noexcept;

/** [any] Hand-placed cuts carried over to another file of numFrames frames: the slices whose start
    lies inside it (below its last frame) are kept, in their order, and the others dropped; the last
    bound becomes numFrames - 1, the end of the whole sample selected. No slice left gives count 0. */
SliceSet keepSlicesInside (const SliceSet& set, int numFrames) noexcept;

/** [any] Hand-placed cuts placed on a sample of fromFrames frames, moved to a copy of the same
    audio of toFrames frames (a BPM SYNC copy, or its source again): every bound scales by
    (toFrames - 1) / (fromFrames - 1), as the playing position does, rounded to the nearest frame
    and kept within 0..toFrames. Both lengths must be 2 or more; otherwise the set is copied. */
SliceSet scaleSlices (const SliceSet& set, int fromFrames, int toFrames) noexcept;

/** [any] Name of the key of MIDI note n: "C1" for 36 (the first chop key), "C3" for 60, "-" for
    a negative n. */
std::string noteName (int n);

} // namespace zoral::chop

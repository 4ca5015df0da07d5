// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/SampleData.h"

#include <cstddef>
#include <functional>
#include <vector>

namespace zoral::chop
{

/** [any] The transients of a sample, strongest first, at most config::maxOnsets.

    Works on 5 ms blocks of the mono mix: a level that weighs the signal's first difference four
    times as much as the signal, its rise over the lower of the two previous blocks, a peak pick
    over +-9 blocks against the local mean, then each hit moved back to the last quiet frame
    before it and hits closer than 45 ms merged into the stronger. Reads only the sample's
    channels, channel count, frame count and rate (every channel must hold numFrames values);
    keeps no state. A sample with no channel, fewer than 2 frames or fewer than 6 blocks gives
    an empty list. Allocates a few floats per block, never a copy of the audio. */
std::vector<Onset> detectOnsets (const SampleData& sample);

/** [any] The same detection on bare channels (numChannels pointers to numFrames values each),
    keeping the maxCount strongest: the stretch cuts and guards every hit of a long sample, far
    more than a sample's list keeps. 'stopRequested', when given, is asked on the calling thread
    every few milliseconds; once it answers true the detection gives up and returns nothing. */
std::vector<Onset> detectOnsets (const float* const* channels, int numChannels, int numFrames, double sampleRate,
                                 size_t maxCount, const std::function<bool()>& stopRequested = {});

} // namespace zoral::chop

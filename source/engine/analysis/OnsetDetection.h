// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/SampleData.h"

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

} // namespace zoral::chop

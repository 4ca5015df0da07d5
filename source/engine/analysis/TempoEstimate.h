// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/SampleData.h"

#include <functional>

namespace zoral::sync
{

/** [worker] The tempo of a sample in BPM, 60..200, or 0 when none stands out.

    Scores every tempo from 60 to 200 BPM in quarter steps by the autocorrelation of the level
    rises (10 ms blocks) at its beat period plus 0.6 times that at two, three and four periods,
    weighted towards 120 BPM; the winner must reach 1.6 times the average correlation. It is then
    folded by octaves into 70..180 BPM and, when the sample is within 4 % of a whole number of
    beats, snapped to exactly that number. Reads only the sample's channels, channel count, frame
    count and rate; keeps no state. Shorter than 0.8 s, fewer than 32 blocks or fewer than four
    rises of more than 3 dB give 0.

    The work is spread over every core. 'stopRequested', when given, is asked on the calling thread
    every few milliseconds; once it answers true the estimate gives up and returns 0. */
double estimateBpm (const SampleData& sample, const std::function<bool()>& stopRequested = {});

} // namespace zoral::sync

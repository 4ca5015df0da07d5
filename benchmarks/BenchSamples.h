// SPDX-License-Identifier: GPL-3.0-or-later
// Synthetic samples shared by the benchmarks.
#pragma once

#include "engine/SampleData.h"

#include <cmath>
#include <vector>

namespace zoral::bench
{

/** A stereo sample of 'seconds' at 'sampleRate': two tones with a little noise, so reads are not
    trivially predictable. */
inline SampleData makeStereoSample (double seconds, double sampleRate)
{
    SampleData s;
    s.sampleRate = sampleRate;
    s.numChannels = 2;
    s.numFrames = static_cast<int> (sampleRate * seconds);
    s.channels.assign (2, std::vector<float> (static_cast<size_t> (s.numFrames)));
    unsigned noise = 12345u;
    for (int n = 0; n < s.numFrames; ++n)
    {
        noise = noise * 1664525u + 1013904223u;
        const float jitter = static_cast<float> (noise >> 8) / 16777216.0f - 0.5f;
        s.channels[0][static_cast<size_t> (n)] = 0.5f * std::sin (0.0571f * static_cast<float> (n)) + 0.1f * jitter;
        s.channels[1][static_cast<size_t> (n)] = 0.5f * std::sin (0.0437f * static_cast<float> (n)) - 0.1f * jitter;
    }
    return s;
}

} // namespace zoral::bench

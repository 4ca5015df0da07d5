// SPDX-License-Identifier: GPL-3.0-or-later
// Tiny synthetic samples and feel settings whose effect on the output can be worked out by hand.
#pragma once

#include "engine/FeelSettings.h"
#include "engine/SampleData.h"

#include <cmath>
#include <memory>
#include <utility>
#include <vector>

namespace zoral::test
{

/** A sample holding the given channels (all of one length) at 'sampleRate'. */
inline std::shared_ptr<SampleData> makeSample (std::vector<std::vector<float>> channels, double sampleRate = 48000.0)
{
    auto sample = std::make_shared<SampleData>();
    sample->sampleRate = sampleRate;
    sample->numChannels = static_cast<int> (channels.size());
    sample->numFrames = channels.empty() ? 0 : static_cast<int> (channels[0].size());
    sample->channels = std::move (channels);
    return sample;
}

/** x[n] = start + n * step. */
inline std::vector<float> ramp (int frames, float start = 0.0f, float step = 1.0f)
{
    std::vector<float> x (static_cast<size_t> (frames));
    for (int n = 0; n < frames; ++n)
        x[static_cast<size_t> (n)] = start + static_cast<float> (n) * step;
    return x;
}

inline std::vector<float> constant (int frames, float value)
{
    return std::vector<float> (static_cast<size_t> (frames), value);
}

inline std::vector<float> sine (int frames, double hz, double sampleRate, float amplitude = 1.0f)
{
    std::vector<float> x (static_cast<size_t> (frames));
    for (int n = 0; n < frames; ++n)
        x[static_cast<size_t> (n)] =
            amplitude * static_cast<float> (std::sin (2.0 * 3.14159265358979323846 * hz * n / sampleRate));
    return x;
}

/** Frequency of a periodic signal from its rising zero crossings, measured over the middle three
    fifths (the edges of a stretched or faded signal are left out); 0 with fewer than two. */
inline double zeroCrossingHz (const std::vector<float>& x, double sampleRate)
{
    const size_t from = x.size() / 5, to = x.size() - x.size() / 5;
    size_t first = 0, last = 0;
    int crossings = 0;
    for (size_t i = from + 1; i < to; ++i)
        if (x[i - 1] < 0.0f && x[i] >= 0.0f)
        {
            if (crossings++ == 0)
                first = i;
            last = i;
        }
    return crossings < 2 ? 0.0 : (crossings - 1) * sampleRate / static_cast<double> (last - first);
}

/** Feel in which the speed knob is a straight line, rate = 2 x (2v - 1), and the rate is not
    smoothed: knob values for exact rates are easy to give and rates change on the next frame. */
inline FeelSettings linearFeel()
{
    FeelSettings feel;
    feel.zeroLinearMix = 1.0;
    feel.rateSmoothMs = 0.0;
    return feel;
}

/** Knob value that gives 'rate' under linearFeel(). */
inline double linearKnobFor (double rate)
{
    return 0.5 + rate / 4.0;
}

} // namespace zoral::test

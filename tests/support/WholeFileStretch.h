// SPDX-License-Identifier: GPL-3.0-or-later
// Rubber Band run once over a whole sample, on one thread, as its command line runs it: the
// reference the instrument's stretch is measured against, for sound in the tests and for speed in
// the benchmark. Header-only and free of the test framework.
#pragma once

#include "engine/SampleData.h"

#include <rubberband/RubberBandStretcher.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace zoral::test
{

/** The R3 ("finer") engine, channels together: what the instrument's stretch runs, and what its
    faults are measured against. */
inline constexpr RubberBand::RubberBandStretcher::Options finerEngine =
    RubberBand::RubberBandStretcher::OptionEngineFiner;
/** The R2 ("faster") engine, the speed reference. */
inline constexpr RubberBand::RubberBandStretcher::Options fasterEngine =
    RubberBand::RubberBandStretcher::OptionEngineFaster;

/** 'in' stretched by 'ratio' to nearest(numFrames x ratio) frames in one offline pass of Rubber
    Band with 'engine', on one thread, channels together. Frames the stretcher does not deliver stay
    silent. The copy keeps the source's rate and channel count. */
inline SampleData wholeFileStretch (const SampleData& in, double ratio, RubberBand::RubberBandStretcher::Options engine)
{
    using RubberBand::RubberBandStretcher;
    struct Quiet final : RubberBandStretcher::Logger
    {
        void log (const char*) override {}
        void log (const char*, double) override {}
        void log (const char*, double, double) override {}
    };

    const auto length = static_cast<int> (std::llround (in.numFrames * ratio));
    const auto channels = static_cast<size_t> (in.numChannels);
    RubberBandStretcher stretcher (static_cast<size_t> (in.sampleRate), channels, std::make_shared<Quiet>(),
                                   engine | RubberBandStretcher::OptionProcessOffline |
                                       RubberBandStretcher::OptionThreadingNever |
                                       RubberBandStretcher::OptionChannelsTogether,
                                   static_cast<double> (length) / in.numFrames);
    constexpr int block = 16384;
    stretcher.setExpectedInputDuration (static_cast<size_t> (in.numFrames));
    stretcher.setMaxProcessSize (block);

    SampleData out;
    out.sampleRate = in.sampleRate;
    out.numChannels = in.numChannels;
    out.numFrames = length;
    out.path = in.path;
    out.stretchRatio = ratio;
    out.channels.assign (channels, std::vector<float> (static_cast<size_t> (length) + block, 0.0f));

    std::vector<const float*> from (channels);
    std::vector<float*> to (channels);
    const auto at = [&] (int frame)
    {
        for (size_t c = 0; c < channels; ++c)
            from[c] = in.channels[c].data() + frame;
    };
    for (int start = 0; start < in.numFrames; start += block)
    {
        at (start);
        const int count = std::min (block, in.numFrames - start);
        stretcher.study (from.data(), static_cast<size_t> (count), start + count >= in.numFrames);
    }
    int written = 0;
    for (int start = 0; start < in.numFrames;)
    {
        const int count = std::min (
            {static_cast<int> (std::max<size_t> (1, stretcher.getSamplesRequired())), block, in.numFrames - start});
        at (start);
        start += count;
        stretcher.process (from.data(), static_cast<size_t> (count), start >= in.numFrames);
        while (stretcher.available() > 0 && written < length)
        {
            for (size_t c = 0; c < channels; ++c)
                to[c] = out.channels[c].data() + written;
            written += static_cast<int> (stretcher.retrieve (
                to.data(), static_cast<size_t> (std::min (stretcher.available(), length + block - written))));
        }
    }
    for (auto& channel : out.channels)
        channel.resize (static_cast<size_t> (length));
    return out;
}

} // namespace zoral::test

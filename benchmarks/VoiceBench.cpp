// SPDX-License-Identifier: GPL-3.0-or-later
// One playback voice rendering a stereo 48 kHz sample, in the modes that cost the most, frame by
// frame (renderFrame) and a block at a time (renderBlock, what the audio callback uses).
// Goal: under 25 ns per frame in the worst mode on one core.
#include "engine/ParameterCurves.h"
#include "engine/ZoralVoice.h"

#include "BenchRender.h"
#include "BenchSamples.h"

#include <benchmark/benchmark.h>

#include <string>
#include <utility>

namespace
{
using zoral::FeelSettings;
using zoral::SampleData;
using zoral::ZoralVoice;

constexpr double kRate = 48000.0;

/** Ten seconds of stereo audio. */
const SampleData& stereoSample()
{
    static const SampleData sample = zoral::bench::makeStereoSample (10.0, kRate);
    return sample;
}

/** Speed knob position that gives 'rate' through the speed curve of 'feel'. */
double knobFor (double rate, const FeelSettings& feel)
{
    double lo = 0.0, hi = 1.0;
    for (int i = 0; i < 60; ++i)
    {
        const double mid = 0.5 * (lo + hi);
        (zoral::speedCurve (mid, feel) < rate ? lo : hi) = mid;
    }
    return 0.5 * (lo + hi);
}

enum class Mode
{
    varispeed,
    varispeedRetrig20Hz,
    pitchLockHalf,
    microHold
};

/** How the frames are asked for. */
enum class Calls
{
    perFrame,
    perBlock
};

void renderVoice (benchmark::State& state, Mode mode, Calls calls)
{
    const auto blockSize = static_cast<int> (state.range (0));
    FeelSettings feel;
    double rate = 1.0;
    if (mode == Mode::pitchLockHalf)
        rate = 0.5;
    if (mode == Mode::microHold)
    {
        feel.zeroMode = 1.0;
        rate = 0.02;
    }

    ZoralVoice voice;
    voice.prepare (kRate);
    voice.setFeel (feel);
    voice.setSample (&stereoSample());
    voice.setSpeedKnob (knobFor (rate, feel));
    voice.setPitchLock (mode == Mode::pitchLockHalf);
    if (mode == Mode::varispeedRetrig20Hz)
        voice.setRetrigRate (20.0);
    voice.noteOn();

    zoral::bench::StereoBlock out (blockSize);
    for (auto _ : state)
    {
        // Keep the record inside the sample, as a player would.
        if (voice.getPlayhead() > 0.95)
            voice.noteOn();
        out.render (
            calls == Calls::perFrame, [&voice] (float* frame) { voice.renderFrame (frame, 2); },
            [&voice] (float* const* channels, int frames) { voice.renderBlock (channels, 2, 0, frames); });
    }
    zoral::bench::reportPerFrame (state, blockSize);
}

/** Each mode frame by frame (BM_Voice<mode>) and a block at a time (BM_VoiceBlock<mode>). */
const bool registered = []
{
    const std::pair<const char*, Mode> modes[] = {{"Varispeed", Mode::varispeed},
                                                  {"VarispeedRetrig20Hz", Mode::varispeedRetrig20Hz},
                                                  {"PitchLockHalfSpeed", Mode::pitchLockHalf},
                                                  {"MicroHold", Mode::microHold}};
    for (const auto& [name, mode] : modes)
        for (const auto calls : {Calls::perFrame, Calls::perBlock})
            benchmark::RegisterBenchmark (
                (std::string (calls == Calls::perBlock ? "BM_VoiceBlock" : "BM_Voice") + name).c_str(), renderVoice,
                mode, calls)
                ->RangeMultiplier (4)
                ->Range (32, 2048);
    return true;
}();
} // namespace

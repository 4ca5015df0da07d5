// SPDX-License-Identifier: GPL-3.0-or-later
// One playback voice rendering a stereo 48 kHz sample, in the modes that cost the most.
// Goal: under 25 ns per frame in the worst mode on one core.
#include "engine/ParameterCurves.h"
#include "engine/ZoralVoice.h"

#include "BenchSamples.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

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

void renderVoice (benchmark::State& state, Mode mode)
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

    std::vector<float> left (static_cast<size_t> (blockSize)), right (static_cast<size_t> (blockSize));
    for (auto _ : state)
    {
        // Keep the record inside the sample, as a player would.
        if (voice.getPlayhead() > 0.95)
            voice.noteOn();
        for (int i = 0; i < blockSize; ++i)
        {
            float frame[2];
            voice.renderFrame (frame, 2);
            left[static_cast<size_t> (i)] = frame[0];
            right[static_cast<size_t> (i)] = frame[1];
        }
        benchmark::DoNotOptimize (left.data());
        benchmark::DoNotOptimize (right.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed (state.iterations() * blockSize);
    // Seconds per frame, shown with an SI prefix ("15.2n" is 15.2 ns).
    state.counters["per_frame"] = benchmark::Counter (static_cast<double> (state.iterations()) * blockSize,
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_VoiceVarispeed (benchmark::State& state)
{
    renderVoice (state, Mode::varispeed);
}
void BM_VoiceVarispeedRetrig20Hz (benchmark::State& state)
{
    renderVoice (state, Mode::varispeedRetrig20Hz);
}
void BM_VoicePitchLockHalfSpeed (benchmark::State& state)
{
    renderVoice (state, Mode::pitchLockHalf);
}
void BM_VoiceMicroHold (benchmark::State& state)
{
    renderVoice (state, Mode::microHold);
}

BENCHMARK (BM_VoiceVarispeed)->RangeMultiplier (4)->Range (32, 2048);
BENCHMARK (BM_VoiceVarispeedRetrig20Hz)->RangeMultiplier (4)->Range (32, 2048);
BENCHMARK (BM_VoicePitchLockHalfSpeed)->RangeMultiplier (4)->Range (32, 2048);
BENCHMARK (BM_VoiceMicroHold)->RangeMultiplier (4)->Range (32, 2048);
} // namespace

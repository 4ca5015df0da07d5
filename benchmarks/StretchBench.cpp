// SPDX-License-Identifier: GPL-3.0-or-later
// BPM SYNC stretch of a one-minute stereo drum loop, as the pool thread runs it.
// Goal: under 6 s for 60 s of audio (ten times faster than real time) on one core.

#include "engine/analysis/Stretch.h"

#include "BenchFiles.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace
{
constexpr double pi = 3.14159265358979323846;

/** Four-on-the-floor at 100 BPM with snare, eighth hats and a sub bass line: transients over
    tonal content, the material BPM SYNC meets most. */
zoral::SampleData makeDrumLoop (double seconds, double rate)
{
    zoral::SampleData loop;
    loop.sampleRate = rate;
    loop.numChannels = 2;
    loop.numFrames = static_cast<int> (seconds * rate);
    loop.path = "/bench/loop 100.wav";
    loop.bpm = 100.0;
    loop.channels.assign (2, std::vector<float> (static_cast<size_t> (loop.numFrames), 0.0f));

    std::mt19937 rng (11);
    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
    const int eighth = static_cast<int> (rate * 0.3);
    for (int step = 0; step * eighth < loop.numFrames; ++step)
    {
        const int at = step * eighth;
        loop.onsets.push_back ({at, step % 2 == 0 ? 1.0f : 0.4f});
        for (int i = 0; at + i < loop.numFrames && i < eighth; ++i)
        {
            const double t = i / rate;
            float left = 0.25f * std::exp (-i / 400.0f) * noise (rng); // hat
            float right = 0.6f * left;
            if (step % 2 == 0) // kick, centred
            {
                const auto kick = static_cast<float> (0.7 * std::exp (-t * 12.0) * std::sin (2.0 * pi * 55.0 * t));
                left += kick;
                right += kick;
            }
            if (step % 4 == 2) // snare
            {
                const float snare = 0.4f * std::exp (-i / 2500.0f) * noise (rng);
                left += snare;
                right += snare;
            }
            const auto bass = static_cast<float> (0.2 * std::sin (2.0 * pi * (step % 8 < 4 ? 41.2 : 49.0) * t));
            loop.channels[0][static_cast<size_t> (at + i)] = left + bass;
            loop.channels[1][static_cast<size_t> (at + i)] = right + bass;
        }
    }
    return loop;
}

void StretchDrumLoop (benchmark::State& state)
{
    const double ratio = static_cast<double> (state.range (0)) / 10000.0;
    const zoral::SampleData loop = makeDrumLoop (60.0, 44100.0);
    const long before = zoral::bench::statusKilobytes ("VmRSS:");

    long peakKb = 0;
    for (auto _ : state)
    {
        zoral::bench::resetPeakResident();
        auto copy = zoral::stretch::stretchedCopy (loop, ratio);
        benchmark::DoNotOptimize (copy->channels.data());
        if (!isValid (*copy))
            state.SkipWithError ("the stretch failed");
        peakKb = std::max (peakKb, zoral::bench::statusKilobytes ("VmHWM:") - before);
    }
    state.counters["audioSeconds"] = 60.0;
    state.counters["peakExtraMB"] = static_cast<double> (peakKb) / 1024.0;
    state.counters["outputMB"] = static_cast<double> (std::llround (loop.numFrames * ratio)) * 2 * 4 / 1e6;
}

BENCHMARK (StretchDrumLoop)
    ->Arg (8333) // 100 BPM loop at 120 BPM
    ->Arg (12500)
    ->Unit (benchmark::kSecond)
    ->UseRealTime()
    ->Iterations (2);

} // namespace

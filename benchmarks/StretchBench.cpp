// SPDX-License-Identifier: GPL-3.0-or-later
// BPM SYNC stretch of a one-minute stereo drum loop (sixteenths at 100 BPM, every hit out of
// digital silence), as the pool thread runs it, at 0.8333 (100 to 120 BPM) and 1.25 (100 to 80).
// Goal: under 1.5 s each (40 times real time) with the hits kept crisp. Then a minute of tonal
// material (a pad with kicks), which has no quiet before its hits to join pieces in and so is
// stretched in one pass: what clean joins cost there.
//
// The machine is shared, so wall times are compared with a reference measured in the same run:
// Rubber Band's R2 engine on one thread over the whole file (what its command line does), and
// its R3 engine the same way (how this stretch ran before it went to pieces on every core).
// Each figure is printed as seconds, times real time and times the R2 reference. The quality
// counters are those the tests hold the stretch to: the share of the hits the onset detector
// finds again, and the loudest millisecond in the 12 ms before a hit (digital silence in the
// original). Last, how long the stretch takes to return once its stop request answers true.

#include "engine/analysis/Stretch.h"

#include "BenchFiles.h"
#include "BenchTiming.h"
#include "support/DrumLoops.h"
#include "support/TonalLoops.h"
#include "support/WholeFileStretch.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>
#include <utility>
#include <vector>

namespace
{
using zoral::bench::median;
using zoral::bench::secondsSince;

constexpr double loopSeconds = 60.0;
constexpr double rate = 44100.0;

const zoral::test::DrumLoop& loop()
{
    static const auto made = zoral::test::sixteenthsLoop (loopSeconds, rate, 100.0);
    return made;
}

/** Tonal material, which the stretch runs in one pass: a pad of detuned saws with a kick on every
    beat, as much of a full mix as the generated loops hold. */
const zoral::SampleData& tonalLoop()
{
    static const auto made = zoral::test::tonalLoop (zoral::test::Material::padAndKicks, loopSeconds, rate);
    return made.sample;
}

enum Material
{
    drums,
    tonal
};

const zoral::SampleData& sourceOf (Material material)
{
    return material == drums ? loop().sample : tonalLoop();
}

double ratioOf (const benchmark::State& state)
{
    return static_cast<double> (state.range (0)) / 10000.0;
}

/** The R2 reference's wall times of this run, by material and ratio argument. */
std::map<std::pair<Material, long>, double>& references()
{
    static std::map<std::pair<Material, long>, double> seconds;
    return seconds;
}

void report (benchmark::State& state, Material material, double seconds)
{
    state.counters["seconds"] = seconds;
    state.counters["x_realtime"] = loopSeconds / seconds;
    const auto reference = references().find ({material, state.range (0)});
    if (reference != references().end())
        state.counters["x_R2_reference"] = seconds / reference->second;
}

/** engine 0: R2 (the reference), 1: R3 (the stretch before it went to pieces, and what tonal
    material gets now). */
void WholeFileOneThread (benchmark::State& state, Material material, int engine)
{
    const auto options = engine == 0 ? zoral::test::fasterEngine : zoral::test::finerEngine;
    std::vector<double> times;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize (zoral::test::wholeFileStretch (sourceOf (material), ratioOf (state), options));
        times.push_back (secondsSince (start));
    }
    const double seconds = median (times);
    if (engine == 0)
        references()[{material, state.range (0)}] = seconds;
    report (state, material, seconds);
}
void ReferenceR2 (benchmark::State& state)
{
    WholeFileOneThread (state, drums, 0);
}
void BeforeR3OneThread (benchmark::State& state)
{
    WholeFileOneThread (state, drums, 1);
}
void ReferenceR2PadWithKicks (benchmark::State& state)
{
    WholeFileOneThread (state, tonal, 0);
}
void R3OneThreadPadWithKicks (benchmark::State& state)
{
    WholeFileOneThread (state, tonal, 1);
}
BENCHMARK (ReferenceR2)->Arg (8333)->Arg (12500)->Unit (benchmark::kSecond)->UseRealTime()->Iterations (3);
BENCHMARK (BeforeR3OneThread)->Arg (8333)->Arg (12500)->Unit (benchmark::kSecond)->UseRealTime()->Iterations (1);

/** The instrument's stretch of 'material': time, memory, and for drums the quality counters. */
void StretchLoop (benchmark::State& state, Material material)
{
    const double ratio = ratioOf (state);
    const auto& source = sourceOf (material);
    const long before = zoral::bench::statusKilobytes ("VmRSS:");

    long peakKb = 0;
    std::vector<double> times;
    std::shared_ptr<zoral::SampleData> copy;
    for (auto _ : state)
    {
        copy.reset();
        zoral::bench::resetPeakResident();
        const auto start = std::chrono::steady_clock::now();
        copy = zoral::stretch::stretchedCopy (source, ratio);
        times.push_back (secondsSince (start));
        if (!isValid (*copy))
            state.SkipWithError ("the stretch failed");
        peakKb = std::max (peakKb, zoral::bench::statusKilobytes ("VmHWM:") - before);
    }
    report (state, material, median (times));
    state.counters["peakExtraMB"] = static_cast<double> (peakKb) / 1024.0;
    state.counters["outputMB"] = static_cast<double> (copy->numFrames) * 2 * 4 / 1e6;

    if (material == drums && isValid (*copy))
    {
        state.counters["onset_recall"] =
            zoral::test::onsetRecall (source, *copy, loop().hits, ratio, zoral::test::detectorReachSeconds);
        state.counters["preEcho_dB"] = zoral::test::preEchoDb (*copy, loop().hits, ratio);
    }
}
void StretchDrumLoop (benchmark::State& state)
{
    StretchLoop (state, drums);
}
void StretchPadWithKicks (benchmark::State& state)
{
    StretchLoop (state, tonal);
}
BENCHMARK (StretchDrumLoop)->Arg (8333)->Arg (12500)->Unit (benchmark::kSecond)->UseRealTime()->Iterations (5);
BENCHMARK (ReferenceR2PadWithKicks)->Arg (8333)->Arg (12500)->Unit (benchmark::kSecond)->UseRealTime()->Iterations (3);
BENCHMARK (R3OneThreadPadWithKicks)->Arg (8333)->Arg (12500)->Unit (benchmark::kSecond)->UseRealTime()->Iterations (1);
BENCHMARK (StretchPadWithKicks)->Arg (8333)->Arg (12500)->Unit (benchmark::kSecond)->UseRealTime()->Iterations (3);

/** Time from the stop request answering true to the stretch returning, 300 ms into a stretch: of
    the pieces of drums, and of the one pass over tonal material. */
void StopLatencyOf (benchmark::State& state, Material material)
{
    const auto& source = sourceOf (material);
    std::vector<double> waits;
    for (auto _ : state)
    {
        const auto run = zoral::bench::runStoppedAfter (
            std::chrono::milliseconds (300), [&] (const std::function<bool()>& stopRequested)
            { return !isValid (*zoral::stretch::stretchedCopy (source, ratioOf (state), stopRequested)); });
        if (!run.stopped)
            state.SkipWithError ("the stretch ended before it was stopped");
        waits.push_back (run.wait);
        state.SetIterationTime (run.wait);
    }
    zoral::bench::reportStopWaits (state, waits);
}
void StopLatency (benchmark::State& state)
{
    StopLatencyOf (state, drums);
}
void StopLatencyPadWithKicks (benchmark::State& state)
{
    StopLatencyOf (state, tonal);
}
BENCHMARK (StopLatency)->Arg (12500)->Unit (benchmark::kMillisecond)->UseManualTime()->Iterations (7);
BENCHMARK (StopLatencyPadWithKicks)->Arg (12500)->Unit (benchmark::kMillisecond)->UseManualTime()->Iterations (7);

} // namespace

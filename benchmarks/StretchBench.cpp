// SPDX-License-Identifier: GPL-3.0-or-later
// BPM SYNC stretch of a one-minute stereo drum loop (sixteenths at 100 BPM, every hit out of
// digital silence), as the pool thread runs it, at 0.8333 (100 to 120 BPM) and 1.25 (100 to 80).
// Goal: under 1.5 s each (40 times real time) with the hits kept crisp.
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
#include "support/WholeFileStretch.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>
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

double ratioOf (const benchmark::State& state)
{
    return static_cast<double> (state.range (0)) / 10000.0;
}

/** The R2 reference's wall times of this run, by ratio argument. */
std::map<long, double>& references()
{
    static std::map<long, double> seconds;
    return seconds;
}

void report (benchmark::State& state, double seconds)
{
    state.counters["seconds"] = seconds;
    state.counters["x_realtime"] = loopSeconds / seconds;
    const auto reference = references().find (state.range (0));
    if (reference != references().end())
        state.counters["x_R2_reference"] = seconds / reference->second;
}

/** engine 0: R2 (the reference), 1: R3 (the stretch before). */
void WholeFileOneThread (benchmark::State& state, int engine)
{
    const auto options = engine == 0 ? zoral::test::fasterEngine : zoral::test::finerEngine;
    std::vector<double> times;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize (zoral::test::wholeFileStretch (loop().sample, ratioOf (state), options));
        times.push_back (secondsSince (start));
    }
    const double seconds = median (times);
    if (engine == 0)
        references()[state.range (0)] = seconds;
    report (state, seconds);
}
void ReferenceR2 (benchmark::State& state)
{
    WholeFileOneThread (state, 0);
}
void BeforeR3OneThread (benchmark::State& state)
{
    WholeFileOneThread (state, 1);
}
BENCHMARK (ReferenceR2)->Arg (8333)->Arg (12500)->Unit (benchmark::kSecond)->UseRealTime()->Iterations (3);
BENCHMARK (BeforeR3OneThread)->Arg (8333)->Arg (12500)->Unit (benchmark::kSecond)->UseRealTime()->Iterations (1);

void StretchDrumLoop (benchmark::State& state)
{
    const double ratio = ratioOf (state);
    const auto& source = loop().sample;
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
    report (state, median (times));
    state.counters["peakExtraMB"] = static_cast<double> (peakKb) / 1024.0;
    state.counters["outputMB"] = static_cast<double> (copy->numFrames) * 2 * 4 / 1e6;

    if (isValid (*copy))
    {
        state.counters["onset_recall"] =
            zoral::test::onsetRecall (source, *copy, loop().hits, ratio, zoral::test::detectorReachSeconds);
        state.counters["preEcho_dB"] = zoral::test::preEchoDb (*copy, loop().hits, ratio);
    }
}
BENCHMARK (StretchDrumLoop)->Arg (8333)->Arg (12500)->Unit (benchmark::kSecond)->UseRealTime()->Iterations (5);

/** Time from the stop request answering true to the stretch returning, 300 ms into a stretch. */
void StopLatency (benchmark::State& state)
{
    const auto& source = loop().sample;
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
BENCHMARK (StopLatency)->Arg (12500)->Unit (benchmark::kMillisecond)->UseManualTime()->Iterations (7);

} // namespace

// SPDX-License-Identifier: GPL-3.0-or-later
// Loading a ten-minute stereo 44.1 kHz 24-bit WAV, as a dropped file loads: the whole load
// (decode, onset detection and tempo estimate) in a fresh process, against a command-line decoder
// converting the same file to 32-bit floats in the same run (SoX; the machine is shared, so only
// the ratio means much). Goal: the whole load at most 2.5 times the decoder's time, with its peak
// memory at most 1.1 times the sample's own float size, and stopped within 20 ms when its owner
// goes away. The parts (decode, onsets, tempo) are timed on their own as well. And a one-shot (one
// second, as drum hits come), whose load is mostly what a load costs besides its audio: threads,
// readers, header reads. Goal: under 5 ms.

#include "engine/analysis/OnsetDetection.h"
#include "engine/analysis/SampleLoading.h"
#include "engine/analysis/TempoEstimate.h"

#include "BenchFiles.h"
#include "BenchTiming.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

namespace
{
using zoral::bench::median;

constexpr double rate = 44100.0;
constexpr int frames = static_cast<int> (10 * 60 * rate);
constexpr double sampleBytes = 2.0 * frames * sizeof (float);

/** The test file, written once on first use and removed at exit. */
const juce::File& longWav()
{
    static const zoral::bench::TemporaryWav wav (frames, rate, 24);
    return wav.file();
}

double& referenceSeconds()
{
    static double seconds = 0.0;
    return seconds;
}

/** SoX converting the file to raw 32-bit floats in the temporary folder, the output removed. */
void ReferenceDecoder (benchmark::State& state)
{
    const auto output = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("tavo-bench.f32");
    std::vector<double> times;
    for (auto _ : state)
    {
        juce::ChildProcess sox;
        const auto start = std::chrono::steady_clock::now();
        if (!sox.start (juce::StringArray{"sox", longWav().getFullPathName(), "-t", "f32", output.getFullPathName()}))
        {
            state.SkipWithError ("SoX is not installed (scripts/setup.sh installs it)");
            return;
        }
        sox.waitForProcessToFinish (60000);
        times.push_back (zoral::bench::secondsSince (start));
        output.deleteFile();
        if (sox.getExitCode() != 0)
            state.SkipWithError ("SoX failed");
    }
    referenceSeconds() = median (times);
    state.counters["seconds"] = referenceSeconds();
}
BENCHMARK (ReferenceDecoder)->Unit (benchmark::kMillisecond)->Iterations (5)->UseRealTime();

// Each load in a fresh child process, as a plug-in's first load meets fresh memory, and before
// this process holds any decoded audio that the child would inherit.
void WholeLoad (benchmark::State& state)
{
    longWav();
    std::vector<double> times, peaks;
    for (auto _ : state)
    {
        const auto load = zoral::bench::measureInChild ([] {}, [] (double*)
                                                        { return zoral::loadSample (longWav()).sample != nullptr; });
        if (!load.ok)
            state.SkipWithError ("the load failed");
        times.push_back (load.seconds);
        peaks.push_back (load.peakAddedBytes);
    }
    const double seconds = median (times);
    state.counters["seconds"] = seconds;
    if (referenceSeconds() > 0.0)
        state.counters["x_reference"] = seconds / referenceSeconds();
    state.counters["peak_MB"] = *std::max_element (peaks.begin(), peaks.end()) / 1.0e6;
    state.counters["peak_x_sample"] = *std::max_element (peaks.begin(), peaks.end()) / sampleBytes;
}
BENCHMARK (WholeLoad)->Unit (benchmark::kMillisecond)->Iterations (5)->UseRealTime();

/** Time from the stop request answering true to the load returning, at points through a load. */
void LoadStopLatency (benchmark::State& state)
{
    longWav();
    std::vector<double> waits;
    int round = 0;
    for (auto _ : state)
    {
        const auto run = zoral::bench::runStoppedAfter (std::chrono::milliseconds (20 * (round++ % 10)),
                                                        [] (const std::function<bool()>& stopRequested)
                                                        { return zoral::loadSample (longWav(), stopRequested).sample == nullptr; });
        if (run.stopped)
            waits.push_back (run.wait);
        state.SetIterationTime (std::max (0.0, run.wait));
    }
    state.counters["stopped"] = static_cast<double> (waits.size());
    zoral::bench::reportStopWaits (state, waits);
}
BENCHMARK (LoadStopLatency)->Unit (benchmark::kMillisecond)->Iterations (20)->UseManualTime();

void OneShotLoad (benchmark::State& state)
{
    static const zoral::bench::TemporaryWav oneShot (static_cast<int> (rate), rate, 16);
    for (auto _ : state)
        benchmark::DoNotOptimize (zoral::loadSample (oneShot.file()));
}
BENCHMARK (OneShotLoad)->Unit (benchmark::kMillisecond)->UseRealTime();

std::shared_ptr<zoral::SampleData> decodeLongWav()
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (longWav()));
    return zoral::decodeSample (*reader, "bench.wav").sample;
}

/** The decoded sample for the analysis benchmarks, made on first use. */
const zoral::SampleData& decodedSample()
{
    static const auto sample = decodeLongWav();
    return *sample;
}

void Decode (benchmark::State& state)
{
    longWav();
    for (auto _ : state)
        benchmark::DoNotOptimize (decodeLongWav());
}
BENCHMARK (Decode)->Unit (benchmark::kMillisecond)->UseRealTime();

void DetectOnsets (benchmark::State& state)
{
    const auto& sample = decodedSample();
    for (auto _ : state)
        benchmark::DoNotOptimize (zoral::chop::detectOnsets (sample));
}
BENCHMARK (DetectOnsets)->Unit (benchmark::kMillisecond)->UseRealTime();

void EstimateBpm (benchmark::State& state)
{
    const auto& sample = decodedSample();
    for (auto _ : state)
        benchmark::DoNotOptimize (zoral::sync::estimateBpm (sample));
}
BENCHMARK (EstimateBpm)->Unit (benchmark::kMillisecond)->UseRealTime();

} // namespace

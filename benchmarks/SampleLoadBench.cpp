// SPDX-License-Identifier: GPL-3.0-or-later
// Loading a ten-minute stereo 44.1 kHz 24-bit WAV: decode, onset detection and tempo estimate
// timed separately, and the peak memory of a whole load against the sample's own float size.

#include "engine/analysis/OnsetDetection.h"
#include "engine/analysis/SampleLoading.h"
#include "engine/analysis/TempoEstimate.h"

#include "BenchFiles.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace
{
constexpr double rate = 44100.0;
constexpr int frames = static_cast<int> (10 * 60 * rate);

/** The test file, written once on first use and removed at exit. */
const juce::File& longWav()
{
    static const zoral::bench::TemporaryWav wav (frames, rate, 24);
    return wav.file();
}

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

// First, before this process holds any decoded audio that a forked child would inherit.
void BM_LoadPeakMemory (benchmark::State& state)
{
    longWav();
    const double sampleBytes = 2.0 * frames * sizeof (float);
    double peak = 0.0;
    for (auto _ : state)
    {
        const auto load = zoral::bench::measureInChild ([] {}, [] (double*)
                                                        { return zoral::loadSample (longWav()).sample != nullptr; });
        peak = load.ok ? load.peakAddedBytes : -1.0;
    }
    state.counters["peak_MB"] = peak / 1.0e6;
    state.counters["sample_MB"] = sampleBytes / 1.0e6;
    state.counters["peak_x_sample"] = peak / sampleBytes;
}
BENCHMARK (BM_LoadPeakMemory)->Unit (benchmark::kMillisecond)->Iterations (1)->UseRealTime();

void BM_Decode (benchmark::State& state)
{
    longWav();
    for (auto _ : state)
        benchmark::DoNotOptimize (decodeLongWav());
}
BENCHMARK (BM_Decode)->Unit (benchmark::kMillisecond)->UseRealTime();

void BM_DetectOnsets (benchmark::State& state)
{
    const auto& sample = decodedSample();
    for (auto _ : state)
        benchmark::DoNotOptimize (zoral::chop::detectOnsets (sample));
}
BENCHMARK (BM_DetectOnsets)->Unit (benchmark::kMillisecond)->UseRealTime();

void BM_EstimateBpm (benchmark::State& state)
{
    const auto& sample = decodedSample();
    for (auto _ : state)
        benchmark::DoNotOptimize (zoral::sync::estimateBpm (sample));
}
BENCHMARK (BM_EstimateBpm)->Unit (benchmark::kMillisecond)->UseRealTime();

} // namespace

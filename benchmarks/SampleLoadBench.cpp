// SPDX-License-Identifier: GPL-3.0-or-later
// Loading a ten-minute stereo 44.1 kHz 24-bit WAV: decode, onset detection and tempo estimate
// timed separately, and the peak memory of a whole load against the sample's own float size.

#include "engine/analysis/OnsetDetection.h"
#include "engine/analysis/SampleLoading.h"
#include "engine/analysis/TempoEstimate.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
constexpr double rate = 44100.0;
constexpr int frames = static_cast<int> (10 * 60 * rate);

/** The test file, written once in chunks (so the writing process stays small) and removed at exit. */
class LongWav
{
public:
    static const juce::File& file()
    {
        static LongWav instance;
        return instance.path;
    }

private:
    LongWav()
        : path (
              juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("tavo-bench", ".wav"))
    {
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (path.createOutputStream().release(), rate, 2, 24, {}, 0));
        // A 120 BPM pattern: a decaying 60 Hz kick every beat, a noise hit on every eighth, over
        // a quiet noise floor, panned a little differently per channel.
        constexpr int chunk = 65536;
        std::vector<float> left (chunk), right (chunk);
        uint32_t noise = 1;
        const int eighth = static_cast<int> (rate * 0.25);
        for (int start = 0; start < frames; start += chunk)
        {
            const int n = std::min (chunk, frames - start);
            for (int i = 0; i < n; ++i)
            {
                const int f = start + i;
                const int sinceEighth = f % eighth;
                const int sinceBeat = f % (2 * eighth);
                noise = noise * 1664525u + 1013904223u;
                const float white = static_cast<float> (noise >> 8) / 8388608.0f - 1.0f;
                const float kick = std::exp (-sinceBeat / 2600.0f) *
                                   std::sin (6.2831853f * 60.0f * sinceBeat / static_cast<float> (rate));
                const float hit = std::exp (-sinceEighth / 900.0f) * white;
                left[(size_t)i] = 0.6f * kick + 0.3f * hit + 0.003f * white;
                right[(size_t)i] = 0.5f * kick + 0.4f * hit + 0.003f * white;
            }
            const float* channels[] = {left.data(), right.data()};
            writer->writeFromFloatArrays (channels, 2, n);
        }
    }

    ~LongWav() { path.deleteFile(); }

    juce::File path;
};

std::shared_ptr<zoral::SampleData> decodeLongWav()
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (LongWav::file()));
    return zoral::decodeSample (*reader, "bench.wav").sample;
}

/** The decoded sample for the analysis benchmarks, made on first use. */
const zoral::SampleData& decodedSample()
{
    static const auto sample = decodeLongWav();
    return *sample;
}

long statusKilobytes (const char* key)
{
    std::ifstream status ("/proc/self/status");
    std::string line;
    while (std::getline (status, line))
        if (line.rfind (key, 0) == 0)
            return std::stol (line.substr (std::string (key).size()));
    return -1;
}

/** Peak resident memory added by one whole load (decode and analysis), in bytes, measured in a
    child process whose peak is reset just before the load. */
double peakBytesOfOneLoad()
{
    int fds[2];
    if (pipe (fds) != 0)
        return -1.0;
    const pid_t child = fork();
    if (child == 0)
    {
        close (fds[0]);
        std::ofstream ("/proc/self/clear_refs") << "5"; // resets VmHWM to the current resident size
        const long before = statusKilobytes ("VmRSS:");
        const auto result = zoral::loadSample (LongWav::file());
        const long peak = statusKilobytes ("VmHWM:");
        const double added = result.sample != nullptr ? 1024.0 * static_cast<double> (peak - before) : -1.0;
        [[maybe_unused]] const auto written = write (fds[1], &added, sizeof (added));
        _exit (0);
    }
    close (fds[1]);
    double added = -1.0;
    if (read (fds[0], &added, sizeof (added)) != static_cast<ssize_t> (sizeof (added)))
        added = -1.0;
    close (fds[0]);
    waitpid (child, nullptr, 0);
    return added;
}

// First, before this process holds any decoded audio that a forked child would inherit.
void BM_LoadPeakMemory (benchmark::State& state)
{
    LongWav::file();
    const double sampleBytes = 2.0 * frames * sizeof (float);
    double peak = 0.0;
    for (auto _ : state)
        peak = peakBytesOfOneLoad();
    state.counters["peak_MB"] = peak / 1.0e6;
    state.counters["sample_MB"] = sampleBytes / 1.0e6;
    state.counters["peak_x_sample"] = peak / sampleBytes;
}
BENCHMARK (BM_LoadPeakMemory)->Unit (benchmark::kMillisecond)->Iterations (1)->UseRealTime();

void BM_Decode (benchmark::State& state)
{
    LongWav::file();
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

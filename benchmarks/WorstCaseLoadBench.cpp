// SPDX-License-Identifier: GPL-3.0-or-later
// The largest file the instrument accepts, 30,000,000 stereo frames (11 min 20 s at 44.1 kHz), on
// the worker's road: the whole load (decode, onsets, tempo) and the BPM SYNC stretch of the loaded
// sample at a few ratios, for drums (cut into pieces between hits, stretched on every core) and for
// tonal material (a pad with kicks, stretched in one pass over the whole file, on one thread). Each
// runs once in a child process; a failure is reported as an error.
// Figures: wall time, the peak resident memory the step added, and the sample's own float size.

#include "engine/EngineConfig.h"
#include "engine/analysis/SampleLoading.h"
#include "engine/analysis/Stretch.h"

#include "BenchFiles.h"
#include "support/TonalLoops.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace
{
constexpr double rate = 44100.0;
constexpr int frames = zoral::config::maxSampleFrames;
constexpr double sampleMegabytes = 2.0 * frames * sizeof (float) / 1.0e6;

/** The test file (16-bit, 120 MB), written once on first use and removed at exit. */
const juce::File& largestWav()
{
    static const zoral::bench::TemporaryWav wav (frames, rate, 16);
    return wav.file();
}

void report (benchmark::State& state, const zoral::bench::ChildMeasurement& m, const char* failure)
{
    if (!m.ok)
    {
        state.SkipWithError (failure);
        return;
    }
    state.SetIterationTime (m.seconds);
    state.counters["seconds"] = m.seconds;
    state.counters["peak_MB"] = m.peakAddedBytes / 1.0e6;
    state.counters["sample_MB"] = sampleMegabytes;
}

void BM_WorstCaseLoad (benchmark::State& state)
{
    largestWav();
    for (auto _ : state)
    {
        const auto m = zoral::bench::measureInChild ([] {},
                                                     [] (double* figures)
                                                     {
                                                         const auto result = zoral::loadSample (largestWav());
                                                         if (result.sample == nullptr)
                                                             return false;
                                                         figures[0] = result.sample->numFrames;
                                                         figures[1] =
                                                             static_cast<double> (result.sample->onsets.size());
                                                         figures[2] = result.sample->bpm;
                                                         return result.sample->numFrames == frames;
                                                     });
        report (state, m, "the largest accepted file did not load");
        state.counters["frames"] = m.figures[0];
        state.counters["onsets"] = m.figures[1];
        state.counters["bpm"] = m.figures[2];
    }
}
BENCHMARK (BM_WorstCaseLoad)->Unit (benchmark::kSecond)->Iterations (1)->UseManualTime();

/** The same length of tonal material: a minute of detuned saws with a kick on every beat, over and
    over. Nothing in it rises out of quiet, so its stretch is one pass over the whole file. */
const juce::File& largestTonalWav()
{
    static const auto minute = zoral::test::tonalLoop (zoral::test::Material::padAndKicks, 60.0, rate);
    static const zoral::bench::TemporaryWav wav (frames, rate, 16, minute.sample.channels);
    return wav.file();
}

/** Stretch ratio (stretched over unstretched length) in ten-thousandths, as the benchmark arg:
    0.8333 takes a 100 BPM sample to 120 BPM, 1.5 a 180 BPM one to 120, 2.5 a 300 BPM one to 120. */
void worstCaseStretch (benchmark::State& state, const juce::File& file)
{
    const double ratio = static_cast<double> (state.range (0)) / 10000.0;
    for (auto _ : state)
    {
        std::shared_ptr<zoral::SampleData> source;
        const auto m = zoral::bench::measureInChild ([&source, &file] { source = zoral::loadSample (file).sample; },
                                                     [&source, ratio] (double* figures)
                                                     {
                                                         if (source == nullptr)
                                                             return false;
                                                         const auto copy =
                                                             zoral::stretch::stretchedCopy (*source, ratio);
                                                         figures[0] = copy->numFrames;
                                                         return zoral::isValid (*copy);
                                                     });
        report (state, m, "the largest accepted file did not stretch");
        state.counters["frames"] = m.figures[0];
    }
}

void BM_WorstCaseStretch (benchmark::State& state)
{
    worstCaseStretch (state, largestWav());
}

void BM_WorstCaseStretchTonal (benchmark::State& state)
{
    worstCaseStretch (state, largestTonalWav());
}

void atStretchRatios (benchmark::internal::Benchmark* b)
{
    b->Arg (8333)->Arg (15000)->Arg (25000)->Unit (benchmark::kSecond)->Iterations (1)->UseManualTime();
}
BENCHMARK (BM_WorstCaseStretch)->Apply (atStretchRatios);
BENCHMARK (BM_WorstCaseStretchTonal)->Apply (atStretchRatios);

} // namespace

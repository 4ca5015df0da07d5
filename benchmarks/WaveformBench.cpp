// SPDX-License-Identifier: GPL-3.0-or-later
// The waveform strip at the window's size (818 x 83) over a ten-minute stereo sample at 48 kHz.
//
// RebuildPeaks scans every frame once. Goal: within 2x of reading the sample's floats once from
// memory; that read is timed in the same run, interleaved with the rebuilds, and each result
// prints both ("read_ms") and the ratio ("x_read").
// Paint draws the cached picture and what lies over it, and never reads the sample. Goal: under
// 0.5 ms on one core for CHOP with 64 slices and for SCRATCH with the retrigger readout.
#include "BenchSamples.h"
#include "editor/SkinPlaces.h"
#include "editor/WaveformView.h"
#include "engine/EngineConfig.h"
#include "plugin/PluginProcessor.h"
#include "plugin/ProcessorHost.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <chrono>
#include <functional>
#include <memory>
#include <stdexcept>

namespace
{
namespace geometry = zoral::skin::geometry;
using zoral::SampleData;
using zoral::WaveformView;
using zoral::ZoralAudioProcessor;

constexpr double kRate = 48000.0;

const std::shared_ptr<SampleData>& tenMinutes()
{
    static const auto sample = std::make_shared<SampleData> (zoral::bench::makeStereoSample (600.0, kRate));
    return sample;
}

/** A processor holding the ten-minute sample and a strip on it, at the window's size. */
struct Stage
{
    Stage()
    {
        processor.setPlayConfigDetails (0, 2, kRate, 512);
        processor.prepareToPlay (kRate, 512);
        processor.deliverSample (tenMinutes());
        run (1);
        processor.dispatchPendingMessages();
        strip = std::make_unique<WaveformView> (processor);
        strip->setBounds (geometry::rectangleOf (geometry::stripBox).withZeroOrigin());
    }

    void set (const char* id, float value) { zoral::test::setParameter (processor, id, value); }

    /** The strip draws with JUCE's fonts and images; the processor wants its timer and pool. Started
        per run: a static one would be shut down after the statics JUCE's shutdown uses. */
    const juce::ScopedJuceInitialiser_GUI juceRuntime;

    /** 'blocks' blocks of 512 frames, with a note-on of 'key' in the first when it is 0 or more. */
    void run (int blocks, int key = -1)
    {
        juce::AudioBuffer<float> buffer (2, 512);
        for (int b = 0; b < blocks; ++b)
        {
            juce::MidiBuffer midi;
            if (key >= 0 && b == 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, key, 0.8f), 0);
            buffer.clear();
            processor.processBlock (buffer, midi);
        }
    }

    ZoralAudioProcessor processor;
    std::unique_ptr<WaveformView> strip;
};

/** Reads every float of the sample once, as fast as plain code can: eight independent sums per
    channel, which the compiler keeps in vector registers. */
float readOnce (const SampleData& s)
{
    float total = 0.0f;
    for (const auto& channel : s.channels)
    {
        float sums[8] = {};
        const size_t n = channel.size() & ~size_t{7};
        for (size_t i = 0; i < n; i += 8)
            for (size_t k = 0; k < 8; ++k)
                sums[k] += channel[i + k];
        for (const float v : sums)
            total += v;
    }
    return total;
}

double millisecondsOf (const std::function<void()>& f)
{
    const auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count();
}

void rebuildPeaks (benchmark::State& state)
{
    Stage stage;
    double peaksMs = 0.0;
    double readMs = 0.0;
    for (auto _ : state)
    {
        readMs += millisecondsOf ([] { benchmark::DoNotOptimize (readOnce (*tenMinutes())); });
        const double ms = millisecondsOf ([&] { stage.strip->rebuildPeaks(); });
        benchmark::DoNotOptimize (stage.strip->peaks);
        peaksMs += ms;
        state.SetIterationTime (ms * 0.001);
    }
    const auto n = static_cast<double> (state.iterations());
    state.counters["read_ms"] = readMs / n;
    state.counters["x_read"] = peaksMs / readMs;
}
BENCHMARK (rebuildPeaks)->UseManualTime()->Unit (benchmark::kMillisecond)->MinTime (2.0);

void paintStrip (benchmark::State& state, const std::function<void (Stage&)>& setUp)
{
    Stage stage;
    setUp (stage);
    stage.strip->updateSlices();
    juce::Image canvas (juce::Image::ARGB, geometry::stripBox.width, geometry::stripBox.height, true);
    juce::Graphics g (canvas);
    stage.strip->paint (g); // the first paint fills the font and glyph caches: not what a frame costs
    for (auto _ : state)
        stage.strip->paint (g);
    benchmark::DoNotOptimize (canvas);
}

void paintChop64 (benchmark::State& state)
{
    paintStrip (state,
                [] (Stage& s)
                {
                    s.set ("playMode", 1.0f);
                    s.set ("chopSliceMode", 1.0f); // EVEN
                    s.set ("chopSlices", 1.0f);    // 64
                    s.set ("chopVoices", 1.0f);    // OVERLAP: several slices sound at once
                    for (const int slice : {3, 17, 40, 63})
                        s.run (2, zoral::config::firstChopKey + slice);
                    s.strip->hoveredCut = 20;
                    s.strip->updateSlices();
                    if (s.strip->slices.count != 64)
                        throw std::runtime_error ("expected 64 slices");
                });
}
BENCHMARK (paintChop64)->Unit (benchmark::kMicrosecond);

void paintScratchReadout (benchmark::State& state)
{
    paintStrip (state,
                [] (Stage& s)
                {
                    s.set ("retrigMode", 1.0f); // HZ
                    s.set ("retrig", 0.4f);
                    s.set ("retrigPoint", 0.3f);
                    s.set ("selStart", 0.1f);
                    s.set ("selEnd", 0.9f);
                    s.run (20, 60);
                    if (s.processor.retrigPeriodSeconds.load() <= 0.0f || !s.processor.mainVoiceAudible.load())
                        throw std::runtime_error ("expected a running retrigger and a playing record");
                });
}
BENCHMARK (paintScratchReadout)->Unit (benchmark::kMicrosecond);

} // namespace

// SPDX-License-Identifier: GPL-3.0-or-later
// The instrument's window at its 16 ms refresh, rendered in software at 965 x 724.
//
//   BM_EditorIdleTick   one refresh tick of a window where nothing moves (records standing still,
//                       silence, no transport). Goal: under 50 us.
//   BM_EditorFrame      one tick plus the repaint it causes, drawn into a software image clipped to
//                       what the tick invalidated, with both records spinning, both meters moving and
//                       the strip's playhead moving. Goal: under 4 ms (a quarter of a core at 60 frames
//                       a second). "core_pct" is the share of one core that 60 such frames take;
//                       "repainted_kpx" the thousands of pixels one frame repaints.
//   BM_EditorFirstPaint the whole window painted once right after it was built, the skin's images
//                       already decoded (a second window in a session).
//   BM_EditorOpen       building the window and its first whole paint with nothing decoded yet (the
//                       first window in a session).
#include "BenchRender.h"
#include "BenchSamples.h"
#include "editor/ZoralEditor.h"
#include "plugin/PluginProcessor.h"
#include "plugin/ProcessorHost.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

namespace
{
using zoral::ZoralAudioProcessor;
using zoral::ZoralEditor;

constexpr double frameSeconds = 1.0 / 60.0;
constexpr int blockSize = 512;

/** Collects what the window asks to repaint, as a screen would before it draws the next frame. */
class DirtyRegion : public juce::CachedComponentImage
{
public:
    juce::RectangleList<int> region;

    void paint (juce::Graphics&) override {}
    bool invalidateAll() override
    {
        region.add ({0, 0, ZoralEditor::windowWidth, ZoralEditor::windowHeight});
        return true;
    }
    bool invalidate (const juce::Rectangle<int>& area) override
    {
        region.add (area);
        return true;
    }
    void releaseResources() override {}
};

/** A processor with a 10 s sample loaded and one block rendered, as in a host between blocks. */
struct Instrument
{
    Instrument()
    {
        processor.setPlayConfigDetails (0, 2, 48000.0, blockSize);
        processor.prepareToPlay (48000.0, blockSize);
        processor.deliverSample (
            std::make_shared<zoral::SampleData> (zoral::bench::makeStereoSample (10.0, 48000.0)));
        render();
    }

    void render()
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        processor.processBlock (buffer, midi);
    }

    void set (const char* id, float value) { zoral::test::setParameter (processor, id, value); }

    ZoralAudioProcessor processor;
};

/** A window on 'instrument' as a host shows it, its own timer stopped so the benchmark ticks it. */
std::unique_ptr<ZoralEditor> openWindow (Instrument& instrument)
{
    auto editor = std::make_unique<ZoralEditor> (instrument.processor);
    editor->stopTimer();
    editor->setVisible (true);
    instrument.processor.dispatchPendingMessages();
    return editor;
}

void paintWhole (ZoralEditor& editor, juce::Image& frame)
{
    juce::Graphics g (frame);
    editor.paintEntireComponent (g, true);
}

void BM_EditorIdleTick (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juceRuntime;
    Instrument instrument;
    instrument.set ("speed", 0.5f);
    instrument.render();
    auto editor = openWindow (instrument);
    for (int i = 0; i < 4; ++i)
        editor->timerCallback();

    auto* dirty = new DirtyRegion();
    editor->setCachedComponentImage (dirty);
    dirty->region.clear();
    for (auto _ : state)
        editor->timerCallback();
    state.counters["repaints"] = static_cast<double> (dirty->region.getNumRectangles());
}

void BM_EditorFrame (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juceRuntime;
    Instrument instrument;
    instrument.set ("speed", 0.72f);
    instrument.set ("retrigMode", 1.0f);
    instrument.set ("retrig", 0.4f);
    instrument.render();
    auto editor = openWindow (instrument);
    juce::Image frame (juce::Image::ARGB, ZoralEditor::windowWidth, ZoralEditor::windowHeight, true,
                       juce::SoftwareImageType());
    paintWhole (*editor, frame);

    auto* dirty = new DirtyRegion();
    editor->setCachedComponentImage (dirty);
    auto& p = instrument.processor;
    p.mainVoiceAudible = true;
    p.retrigHz = 4.0f;

    double pixels = 0.0;
    int n = 0;
    for (auto _ : state)
    {
        // What the audio thread publishes between two frames: the playhead on, the peaks dancing.
        ++n;
        p.playheadPosition = static_cast<float> (std::fmod (n * 0.003, 1.0));
        p.outputPeakLeft = 0.5f + 0.45f * static_cast<float> (std::sin (n * 0.31));
        p.outputPeakRight = 0.5f + 0.45f * static_cast<float> (std::cos (n * 0.23));

        dirty->region.clear();
        editor->lastTickMs = juce::Time::getMillisecondCounterHiRes() - 1000.0 * frameSeconds;
        editor->timerCallback();

        dirty->region.clipTo (editor->getLocalBounds());
        for (const auto& r : dirty->region)
            pixels += r.getWidth() * r.getHeight();
        juce::Graphics g (frame);
        g.reduceClipRegion (dirty->region);
        editor->paintEntireComponent (g, true);
        benchmark::DoNotOptimize (frame.getPixelAt (475, 400));
    }
    state.counters["repainted_kpx"] = pixels / 1000.0 / static_cast<double> (n);
    zoral::bench::reportCorePercent (state, frameSeconds);
}

void BM_EditorFirstPaint (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juceRuntime;
    Instrument instrument;
    juce::Image frame (juce::Image::ARGB, ZoralEditor::windowWidth, ZoralEditor::windowHeight, true,
                       juce::SoftwareImageType());
    auto keepDecoded = openWindow (instrument);
    paintWhole (*keepDecoded, frame);

    for (auto _ : state)
    {
        state.PauseTiming();
        auto editor = openWindow (instrument);
        editor->timerCallback();
        state.ResumeTiming();
        paintWhole (*editor, frame);
        benchmark::DoNotOptimize (frame.getPixelAt (475, 400));
        state.PauseTiming();
        editor.reset();
        state.ResumeTiming();
    }
}

void BM_EditorOpen (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juceRuntime;
    Instrument instrument;
    juce::Image frame (juce::Image::ARGB, ZoralEditor::windowWidth, ZoralEditor::windowHeight, true,
                       juce::SoftwareImageType());
    for (auto _ : state)
    {
        state.PauseTiming();
        juce::ImageCache::releaseUnusedImages();
        state.ResumeTiming();
        auto editor = openWindow (instrument);
        editor->timerCallback();
        paintWhole (*editor, frame);
        benchmark::DoNotOptimize (frame.getPixelAt (475, 400));
        state.PauseTiming();
        editor.reset();
        state.ResumeTiming();
    }
}
} // namespace

BENCHMARK (BM_EditorIdleTick)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_EditorFrame)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK (BM_EditorFirstPaint)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK (BM_EditorOpen)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (10);

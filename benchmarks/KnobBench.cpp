// SPDX-License-Identifier: GPL-3.0-or-later
// One spinning record knob at its window size (424 x 424), repainted whole into a software image
// as the window's 60 frames a second repaint it. The time per iteration is one frame; "core_pct" is
// the share of one core that 60 such frames a second cost.
// Goal: the skinned knob at scale 1 under 1.5 ms per frame (two knobs under 20 % of a core).
// The argument is the display scale (2 for a high-density screen: 848 x 848 pixels).
#include "BenchRender.h"
#include "editor/Skin.h"
#include "editor/SkinGeometry.h"
#include "editor/ZoralKnob.h"
#include "plugin/PluginProcessor.h"

#include <benchmark/benchmark.h>

namespace
{
using zoral::ZoralKnob;
namespace geometry = zoral::skin::geometry;

constexpr int knobSize = geometry::speedKnobBox.width;
constexpr double frameSeconds = 1.0 / 60.0;

void spinFrames (benchmark::State& state, bool skinned)
{
    // The image cache and the processor's timer want JUCE running, as it is inside any host. It is
    // started per run: a static one would be shut down after the statics JUCE's shutdown uses.
    const juce::ScopedJuceInitialiser_GUI juceRuntime;
    const auto scale = static_cast<float> (state.range (0));
    zoral::ZoralAudioProcessor processor;
    auto& speed = *processor.apvts.getParameter ("speed");
    speed.setValueNotifyingHost (0.72f); // a long lit arc: the ring is drawn too
    ZoralKnob knob (speed, ZoralKnob::Mode::bipolar, zoral::skin::pink, "PLAYBACK SPEED", 7);
    if (skinned)
        knob.setSkin (ZoralKnob::Skin::fromFiles ("record_speed.png", "label_speed.png", "ring_speed.png",
                                                  geometry::ringFillSpeed, zoral::skin::pink));
    knob.marker = 0.72f;
    knob.spinSpeed = 0.5556;
    knob.setBounds (0, 0, knobSize, knobSize);

    const auto pixels = juce::roundToInt (knobSize * scale);
    juce::Image frame (juce::Image::ARGB, pixels, pixels, true, juce::SoftwareImageType());
    juce::Graphics g (frame);
    g.addTransform (juce::AffineTransform::scale (scale));

    for (auto _ : state)
    {
        knob.advanceSpin (frameSeconds);
        g.fillAll (juce::Colour (0xFF0A0A0C));
        knob.paintEntireComponent (g, false);
        benchmark::DoNotOptimize (frame.getPixelAt (pixels / 2, pixels / 2));
    }
    zoral::bench::reportCorePercent (state, frameSeconds);
}

void BM_KnobSkinned (benchmark::State& state)
{
    spinFrames (state, true);
}

void BM_KnobFallback (benchmark::State& state)
{
    spinFrames (state, false);
}
} // namespace

BENCHMARK (BM_KnobSkinned)->Arg (1)->Arg (2)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK (BM_KnobFallback)->Arg (1)->Unit (benchmark::kMillisecond)->UseRealTime();

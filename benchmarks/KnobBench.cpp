// SPDX-License-Identifier: GPL-3.0-or-later
// One spinning record knob at its window size (424 x 424), repainted whole into a software image
// as the window's 60 frames a second repaint it. The time per iteration is one frame; "core_pct" is
// the share of one core that 60 such frames a second cost.
// Goal: the skinned knob at scale 1 under 1.5 ms per frame (two knobs under 20 % of a core).
// The arguments: the display scale in % (200 for a high-density screen: 848 x 848 pixels), and
// where the knob sits: at the image's corner (0) or at the speed knob's place in the window (1),
// whose corner (45, 164) falls between the screen's pixels at 125 and 150 %.
#include "BenchRender.h"
#include "editor/Skin.h"
#include "editor/SkinGeometry.h"
#include "editor/SkinPlaces.h"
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
    const auto scale = static_cast<float> (state.range (0)) / 100.0f;
    const auto place = state.range (1) != 0 ? geometry::rectangleOf (geometry::speedKnobBox).getPosition() : juce::Point<int>();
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

    const auto pixels = juce::roundToInt (static_cast<float> (knobSize + juce::jmax (place.x, place.y)) * scale);
    juce::Image frame (juce::Image::ARGB, pixels, pixels, true, juce::SoftwareImageType());
    juce::Graphics g (frame);
    g.addTransform (juce::AffineTransform::scale (scale));
    g.setOrigin (place);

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

BENCHMARK (BM_KnobSkinned)
    ->ArgsProduct ({{100, 125, 150, 200}, {0, 1}})
    ->ArgNames ({"scale_pct", "window_place"})
    ->Unit (benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK (BM_KnobFallback)->Args ({100, 0})->ArgNames ({"scale_pct", "window_place"})->Unit (benchmark::kMillisecond)->UseRealTime();

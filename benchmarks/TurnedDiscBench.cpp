// SPDX-License-Identifier: GPL-3.0-or-later
// The loop that turns a record picture, alone, as a spinning knob runs it every frame.
#include "editor/Skin.h"
#include "editor/TurnedDisc.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

namespace
{
/** The turning loop alone: a record picture of the side the window's knob shows at display scale
    1 (355 px) or 2 (709 px), turned a little further each frame, by the plain loop (kernel 0), the
    SSE2 one (1) or the AVX2 one (2), with the picture in the caches or gone from them (as between a
    window's frames). "per_pixel" is the time per pixel of the disc. */
void BM_TurnedDisc (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juceRuntime;
    const auto side = static_cast<int> (state.range (0));
    const auto kernel = static_cast<zoral::TurnedDisc::Kernel> (state.range (1));
    const auto cold = state.range (2) != 0;
    zoral::TurnedDisc disc;
    const auto kernels = zoral::TurnedDisc::availableKernels();
    if (std::find (kernels.begin(), kernels.end(), kernel) == kernels.end())
    {
        state.SkipWithError ("this processor does not run that loop");
        for (auto _ : state)
        {
        }
        return;
    }
    disc.kernel = kernel;

    juce::Image picture (juce::Image::ARGB, side, side, true);
    {
        juce::Graphics g (picture);
        g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
        g.drawImage (zoral::skin::image ("record_speed.png"), picture.getBounds().reduced (1).toFloat());
    }
    disc.setPicture (picture);

    float angle = 0.0f;
    const juce::Point<float> centre (static_cast<float> (side) * 0.5f + 40.3f, static_cast<float> (side) * 0.5f + 20.6f);
    // In a window the picture goes cold between frames: 16 ms of other work pass over the caches.
    std::vector<char> otherWork (cold ? 64 << 20 : 0);
    for (auto _ : state)
    {
        if (cold)
        {
            state.PauseTiming();
            for (size_t i = 0; i < otherWork.size(); i += 64)
                ++otherWork[i];
            state.ResumeTiming();
        }
        angle += 0.0582f; // a frame at 33 1/3 rpm
        disc.render (centre, angle);
        benchmark::DoNotOptimize (disc.frame().getPixelAt (side / 2, side / 2));
    }
    const auto discPixels = juce::MathConstants<double>::pi * side * side / 4.0;
    state.counters["per_pixel"] = benchmark::Counter (static_cast<double> (state.iterations()) * discPixels,
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

} // namespace

BENCHMARK (BM_TurnedDisc)->ArgsProduct ({{355, 709}, {0, 1, 2}, {0, 1}})->ArgNames ({"side", "kernel", "cold"})->Unit (benchmark::kMicrosecond)->UseRealTime();

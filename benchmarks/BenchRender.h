// SPDX-License-Identifier: GPL-3.0-or-later
// The render loop shared by the voice benchmarks (one stereo output block, asked for frame by frame
// or all at once) and the figures the rendering benchmarks report: time per output frame, and the
// share of a core that drawing the window's frames takes.
#pragma once

#include <benchmark/benchmark.h>

#include <cstddef>
#include <vector>

namespace zoral::bench
{

/** Two channels of one output block of a fixed size. */
class StereoBlock
{
public:
    explicit StereoBlock (int frames)
        : left (static_cast<size_t> (frames))
        , right (static_cast<size_t> (frames))
    {
    }

    /** Renders the block: frame by frame through 'renderFrame' (float frame[2], which it fills),
        or all at once through 'renderBlock' (float* const* channels, int frames); then keeps the
        compiler from dropping what was rendered. */
    template <typename RenderFrame, typename RenderBlock>
    void render (bool frameByFrame, RenderFrame&& renderFrame, RenderBlock&& renderBlock)
    {
        const int frames = static_cast<int> (left.size());
        if (frameByFrame)
        {
            for (int i = 0; i < frames; ++i)
            {
                float frame[2];
                renderFrame (frame);
                left[static_cast<size_t> (i)] = frame[0];
                right[static_cast<size_t> (i)] = frame[1];
            }
        }
        else
        {
            renderBlock (channels, frames);
        }
        benchmark::DoNotOptimize (left.data());
        benchmark::DoNotOptimize (right.data());
        benchmark::ClobberMemory();
    }

private:
    std::vector<float> left, right;
    float* const channels[2] = {left.data(), right.data()};
};

/** Counts 'blockSize' frames per iteration and reports "per_frame": seconds per output frame,
    shown with an SI prefix ("15.2n" is 15.2 ns). */
inline void reportPerFrame (benchmark::State& state, int blockSize)
{
    state.SetItemsProcessed (state.iterations() * blockSize);
    state.counters["per_frame"] = benchmark::Counter (static_cast<double> (state.iterations()) * blockSize,
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

/** Reports "core_pct": the share of one core, in %, that one iteration every 'frameSeconds' (a
    drawn frame at that rate) takes. */
inline void reportCorePercent (benchmark::State& state, double frameSeconds)
{
    state.counters["core_pct"] = benchmark::Counter (static_cast<double> (state.iterations()) * frameSeconds / 100.0,
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

} // namespace zoral::bench

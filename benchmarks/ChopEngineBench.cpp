// SPDX-License-Identifier: GPL-3.0-or-later
// The chop engine with all sixteen voices sounding, frame by frame (renderFrameAdd) and a block at
// a time (renderBlockAdd, what the audio callback uses), and the slice choice it makes on the audio
// thread. Goals: under 400 ns per output frame; one choose() with 512 onsets and 64 slices under
// 20 microseconds.
#include "engine/ChopEngine.h"
#include "engine/EngineConfig.h"
#include "engine/Slicing.h"

#include "BenchRender.h"
#include "BenchSamples.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

namespace
{
using zoral::ChopEngine;
using zoral::Onset;
using zoral::SampleData;

constexpr double kRate = 48000.0;
constexpr int kFirstKey = zoral::config::firstChopKey;

/** Thirty seconds of stereo audio: long slices, so voices mostly sound instead of restarting. */
const SampleData& stereoSample()
{
    static const SampleData sample = zoral::bench::makeStereoSample (30.0, kRate);
    return sample;
}

/** 512 onsets spread over 30 s at 48 kHz, strongest first, all above any threshold. */
std::vector<Onset> manyOnsets()
{
    std::vector<Onset> onsets;
    unsigned seed = 2024u;
    for (int i = 0; i < zoral::config::maxOnsets; ++i)
    {
        seed = seed * 1664525u + 1013904223u;
        onsets.push_back ({static_cast<int> (seed % 1440000u), 1.0f - static_cast<float> (i) / 1024.0f});
    }
    return onsets;
}

bool keySounds (const ChopEngine& engine, int key)
{
    for (int v = 0; v < ChopEngine::numVoices; ++v)
        if (engine.getVoiceNote (v) == key && engine.getVoice (v).isAudible())
            return true;
    return false;
}

void renderSixteenVoices (benchmark::State& state, bool inBlocks)
{
    const auto blockSize = static_cast<int> (state.range (0));
    ChopEngine engine;
    engine.prepare (kRate);
    engine.setOverlap (true);
    engine.setPitchLock (true);
    engine.setSpeedKnob (0.8); // about +0.73x with the built-in feel
    engine.setSlicing (16, 0.5, true);
    engine.setSample (&stereoSample());
    for (int key = kFirstKey; key < kFirstKey + ChopEngine::numVoices; ++key)
        engine.noteOn (key);

    zoral::bench::StereoBlock out (blockSize);
    for (auto _ : state)
    {
        // A slice that has played out is struck again, so all sixteen keep sounding.
        for (int key = kFirstKey; key < kFirstKey + ChopEngine::numVoices; ++key)
            if (!keySounds (engine, key))
            {
                engine.noteOff (key);
                engine.noteOn (key);
            }
        // The engine adds into its output: each frame and each block starts from silence.
        out.render (
            !inBlocks,
            [&engine] (float* frame)
            {
                frame[0] = frame[1] = 0.0f;
                engine.renderFrameAdd (frame, 2);
            },
            [&engine] (float* const* channels, int frames)
            {
                std::fill_n (channels[0], frames, 0.0f);
                std::fill_n (channels[1], frames, 0.0f);
                engine.renderBlockAdd (channels, 2, 0, frames);
            });
    }
    zoral::bench::reportPerFrame (state, blockSize);
    state.counters["voices"] = engine.getVoicesSounding();
}

void BM_ChopEngineSixteenVoicesPitchLock (benchmark::State& state)
{
    renderSixteenVoices (state, false);
}
void BM_ChopEngineBlockSixteenVoicesPitchLock (benchmark::State& state)
{
    renderSixteenVoices (state, true);
}
BENCHMARK (BM_ChopEngineSixteenVoicesPitchLock)->RangeMultiplier (4)->Range (32, 2048);
BENCHMARK (BM_ChopEngineBlockSixteenVoicesPitchLock)->RangeMultiplier (4)->Range (32, 2048);

void BM_ChooseTransient512Onsets64Slices (benchmark::State& state)
{
    const auto onsets = manyOnsets();
    zoral::chop::SliceSet out;
    for (auto _ : state)
    {
        zoral::chop::choose (1440000, kRate, onsets, 64, 1.0, false, out, 0, 1440000);
        benchmark::DoNotOptimize (out);
    }
    state.counters["slices"] = out.count;
}
BENCHMARK (BM_ChooseTransient512Onsets64Slices)->Unit (benchmark::kMicrosecond);

void BM_ChooseEven64Slices (benchmark::State& state)
{
    const std::vector<Onset> none;
    zoral::chop::SliceSet out;
    for (auto _ : state)
    {
        zoral::chop::choose (1440000, kRate, none, 64, 1.0, true, out, 0, 1440000);
        benchmark::DoNotOptimize (out);
    }
}
BENCHMARK (BM_ChooseEven64Slices)->Unit (benchmark::kMicrosecond);
} // namespace

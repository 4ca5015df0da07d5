// SPDX-License-Identifier: GPL-3.0-or-later
// The whole audio callback at 48 kHz, stereo, as a host calls it. Each result's "core_pct" is the
// share of one core that real-time playback costs: CPU time / audio time x 100 (the library
// prints the inverted rate with an "s" after it; the number is the percentage).
// Goals at 512-frame blocks: SCRATCH at +1x under 0.3 %, CHOP with 16 overlapping pitch-locked
// voices under 3 %.
#include "BenchSamples.h"
#include "plugin/PluginProcessor.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include <memory>

namespace
{
using zoral::SampleData;
using zoral::ZoralAudioProcessor;

constexpr double kRate = 48000.0;

/** The processor's timer and pool want JUCE running, as it is inside any host. */
const juce::ScopedJuceInitialiser_GUI juceRuntime;

/** A host's play head that runs its transport at 120 BPM, one block at a time. */
class RunningHost : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm (120.0);
        info.setIsPlaying (true);
        info.setPpqPosition (ppq);
        return info;
    }

    void advance (int numSamples) { ppq += numSamples * 2.0 / kRate; }

private:
    double ppq = 0.0;
};

enum class Scenario
{
    scratchVarispeed,
    scratchPitchLockSyncedRetrig,
    chop16PitchLocked
};

void set (ZoralAudioProcessor& p, const char* id, float value)
{
    auto* parameter = p.apvts.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

void processBlock (benchmark::State& state, Scenario scenario)
{
    const int blockSize = static_cast<int> (state.range (0));
    // Thirty seconds: sixteen slices of almost two seconds each.
    const auto sample = std::make_shared<SampleData> (zoral::bench::makeStereoSample (30.0, kRate));
    RunningHost host;
    auto processor = std::make_unique<ZoralAudioProcessor>();
    auto& p = *processor;
    p.setPlayHead (&host);
    p.setPlayConfigDetails (0, 2, kRate, blockSize);
    p.prepareToPlay (kRate, blockSize);
    p.deliverSample (sample);

    const bool chop = scenario == Scenario::chop16PitchLocked;
    if (scenario == Scenario::scratchPitchLockSyncedRetrig)
    {
        set (p, "speedMode", 1.0f);
        set (p, "retrig", 9.0f / 12.0f); // SYNC 1/32
    }
    if (chop)
    {
        set (p, "playMode", 1.0f);
        set (p, "chopSliceMode", 1.0f); // EVEN
        set (p, "chopSlices", 0.6f);    // 16 slices of almost two seconds each
        set (p, "chopVoices", 1.0f);    // OVERLAP
        set (p, "speedMode", 1.0f);
    }

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi, empty;
    midi.ensureSize (1024);
    // Every chop key again each second, so all sixteen voices always sound.
    const int retriggerEvery = juce::jmax (1, static_cast<int> (kRate) / blockSize);
    long long block = 0;
    for (auto _ : state)
    {
        midi.clear();
        if (chop && block % retriggerEvery == 0)
            for (int key = 36; key < 52; ++key)
                midi.addEvent (juce::MidiMessage::noteOn (1, key, juce::uint8 (100)), key - 36);
        p.processBlock (buffer, chop ? midi : empty);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
        host.advance (blockSize);
        ++block;
    }

    if (chop && p.chopVoicesSounding.load() != 16)
        state.SkipWithError ("not every chop voice was sounding");
    if (!chop && !p.mainVoiceAudible.load())
        state.SkipWithError ("the main voice was not sounding");

    // Audio seconds per iteration, /100 and inverted as a rate: CPU seconds / audio seconds x 100.
    state.counters["core_pct"] = benchmark::Counter (
        blockSize / kRate / 100.0, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.SetItemsProcessed (state.iterations() * blockSize);
    p.setPlayHead (nullptr);
}

void BM_ProcessBlockScratchVarispeed (benchmark::State& state)
{
    processBlock (state, Scenario::scratchVarispeed);
}
void BM_ProcessBlockScratchPitchLockSync32 (benchmark::State& state)
{
    processBlock (state, Scenario::scratchPitchLockSyncedRetrig);
}
void BM_ProcessBlockChop16PitchLocked (benchmark::State& state)
{
    processBlock (state, Scenario::chop16PitchLocked);
}

BENCHMARK (BM_ProcessBlockScratchVarispeed)->Arg (32)->Arg (512)->Arg (2048);
BENCHMARK (BM_ProcessBlockScratchPitchLockSync32)->Arg (32)->Arg (512)->Arg (2048);
BENCHMARK (BM_ProcessBlockChop16PitchLocked)->Arg (32)->Arg (512)->Arg (2048);
} // namespace

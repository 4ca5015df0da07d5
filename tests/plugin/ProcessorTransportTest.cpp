// SPDX-License-Identifier: GPL-3.0-or-later
// The transport through the processor: host tempo, PLAY against the host, mode changes and the
// play gate counted beside MIDI notes.

#include "plugin/ProcessorRig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>

namespace
{
using zoral::test::noteOffAt;
using zoral::test::noteOnAt;
using zoral::test::ProcessorRig;
using zoral::test::toneSample;

struct HostTempoCase
{
    const char* name;
    std::optional<double> hostBpm;
    float parameter;
    float expected;
    bool expectedValid;
};

const HostTempoCase kHostTempoCases[] = {
    {"host 20 BPM gives 40", 20.0, 120.0f, 40.0f, true},
    {"host 400 BPM gives 300", 400.0, 120.0f, 300.0f, true},
    {"host 133.5 BPM is used as is", 133.5, 90.0f, 133.5f, true},
    {"no host tempo: the bpm parameter", std::nullopt, 87.25f, 87.25f, false},
    {"host tempo 0: the bpm parameter", 0.0, 140.0f, 140.0f, false},
};

TEST (ProcessorTransportTest, TempoInUseIsTheClampedHostTempoOrTheParameter)
{
    for (const auto& c : kHostTempoCases)
    {
        SCOPED_TRACE (c.name);
        ProcessorRig rig;
        rig.playHead.bpm = c.hostBpm;
        rig.set ("bpm", c.parameter);
        rig.block (64);
        EXPECT_EQ (rig.processor.tempoInUse.load(), c.expected);
        EXPECT_EQ (rig.processor.hostTempoValid.load(), c.expectedValid);
    }
}

TEST (ProcessorTransportTest, WithoutAPlayHeadOnlyTheInternalClockPlays)
{
    ProcessorRig rig;
    rig.load (toneSample());
    rig.processor.setPlayHead (nullptr);
    rig.set ("bpm", 100.0f);
    rig.block (64);
    EXPECT_EQ (rig.processor.tempoInUse.load(), 100.0f);
    EXPECT_FALSE (rig.processor.hostPlaying.load());
    EXPECT_FALSE (rig.processor.transportPlaying.load());

    rig.processor.pressPlay();
    rig.block (64);
    EXPECT_TRUE (rig.processor.transportPlaying.load());
    EXPECT_TRUE (rig.processor.mainVoiceAudible.load());
}

TEST (ProcessorTransportTest, PlayFromStoppedStartsTheClockAtBeatZeroAndTheGridFiresAtOnce)
{
    // 1/16 at 120 BPM: one line every 6000 samples, the first at the clock's beat 0.
    ProcessorRig rig;
    rig.load (toneSample());
    rig.set ("retrig", 7.0f / 12.0f);
    rig.block (512);
    ASSERT_EQ (rig.processor.diagRetrigCount.load(), 0);

    rig.processor.pressPlay();
    const auto first = rig.block (512);
    EXPECT_TRUE (rig.processor.transportPlaying.load());
    EXPECT_TRUE (rig.processor.retrigOnGrid.load());
    EXPECT_EQ (rig.processor.diagRetrigCount.load(), 1);
    EXPECT_NE (first.getSample (0, 0), 0.0f);

    // The next line is 6000 samples after the first: within blocks 11 and 12 (5632..6143).
    rig.run (512 * 10);
    EXPECT_EQ (rig.processor.diagRetrigCount.load(), 1);
    rig.block (512);
    EXPECT_EQ (rig.processor.diagRetrigCount.load(), 2);
}

TEST (ProcessorTransportTest, PlayWhileFollowingPausesForAsLongAsTheHostRuns)
{
    ProcessorRig rig;
    rig.load (toneSample());
    rig.playHead.playing = true;
    rig.playHead.ppq = 0.0;
    rig.block (512);
    ASSERT_TRUE (rig.processor.transportPlaying.load());
    ASSERT_TRUE (rig.processor.mainVoiceAudible.load());

    rig.processor.pressPlay();
    for (int b = 0; b < 40; ++b)
    {
        rig.playHead.ppq = *rig.playHead.ppq + 512.0 / 24000.0;
        rig.block (512);
        ASSERT_FALSE (rig.processor.transportPlaying.load()) << b;
    }
    EXPECT_FALSE (rig.processor.mainVoiceAudible.load());
    EXPECT_TRUE (rig.processor.transportRequests.userPausedHost.load());

    // The host stops: STOPPED; the next PLAY starts the internal clock.
    rig.playHead.playing = false;
    rig.block (512);
    EXPECT_FALSE (rig.processor.transportRequests.userPausedHost.load());
    rig.processor.pressPlay();
    rig.block (512);
    EXPECT_TRUE (rig.processor.transportPlaying.load());
    EXPECT_TRUE (rig.processor.transportRequests.internalPlayRequested.load());
}

TEST (ProcessorTransportTest, PlayAsksAControllableHostToStartAndStop)
{
    ProcessorRig rig;
    rig.playHead.controllable = true;
    rig.block (64);
    rig.processor.pressPlay();
    rig.block (64);
    rig.processor.pressPlay();
    EXPECT_EQ (rig.playHead.playRequests, std::vector<bool> ({true, false}));
}

TEST (ProcessorTransportTest, EnteringChopReleasesTheScratchNotesAndGate)
{
    ProcessorRig rig;
    rig.load (toneSample());
    rig.processor.pressPlay();
    rig.block (512, {noteOnAt (0)});
    ASSERT_EQ (rig.processor.mainVoice.getHeldNotes(), 2); // the play gate and the MIDI note

    rig.set ("playMode", 1.0f);
    rig.block (512);
    EXPECT_EQ (rig.processor.mainVoice.getHeldNotes(), 0);
    EXPECT_FALSE (rig.processor.transportPlaying.load());
    rig.run (4800);
    EXPECT_FALSE (rig.processor.mainVoiceAudible.load());

    // Back in SCRATCH the internal clock, still requested, opens the gate again; the MIDI note
    // stays forgotten.
    rig.set ("playMode", 0.0f);
    rig.block (512);
    EXPECT_EQ (rig.processor.mainVoice.getHeldNotes(), 1);
    EXPECT_TRUE (rig.processor.mainVoiceAudible.load());
}

TEST (ProcessorTransportTest, LeavingChopReleasesEveryChopNote)
{
    ProcessorRig rig;
    rig.load (toneSample());
    rig.set ("playMode", 1.0f);
    rig.set ("chopSliceMode", 1.0f);
    rig.set ("chopVoices", 1.0f);
    rig.block (512, {noteOnAt (0, 36), noteOnAt (0, 38)});
    ASSERT_EQ (rig.processor.chopVoicesSounding.load(), 2);

    rig.set ("playMode", 0.0f);
    rig.block (512);
    for (int v = 0; v < 16; ++v)
        EXPECT_EQ (rig.processor.chopEngine.getVoiceNote (v), -1) << v;
    rig.run (4800);
    EXPECT_EQ (rig.processor.chopVoicesSounding.load(), 0);
}

TEST (ProcessorTransportTest, ANoteHeldAcrossPlayOpenAndCloseSoundsUntilReleased)
{
    ProcessorRig rig;
    rig.load (toneSample());
    rig.block (512, {noteOnAt (0)});
    rig.processor.pressPlay();
    rig.block (512);
    ASSERT_EQ (rig.processor.mainVoice.getHeldNotes(), 2);
    rig.processor.pressPlay();
    rig.block (512);
    EXPECT_EQ (rig.processor.mainVoice.getHeldNotes(), 1);

    rig.run (4800);
    EXPECT_TRUE (rig.processor.mainVoiceAudible.load());
    rig.block (512, {noteOffAt (0)});
    rig.run (4800);
    EXPECT_FALSE (rig.processor.mainVoiceAudible.load());
}

TEST (ProcessorTransportTest, ANewSampleUnderAnOpenGateStartsPlayingAtOnce)
{
    for (const bool followHost : {false, true})
    {
        SCOPED_TRACE (followHost ? "following the host" : "internal clock");
        ProcessorRig rig;
        rig.load (toneSample());
        if (followHost)
            rig.playHead.playing = true;
        else
            rig.processor.pressPlay();
        rig.block (512, {noteOnAt (0)});
        ASSERT_EQ (rig.processor.mainVoice.getHeldNotes(), 2);

        // The MIDI note is forgotten with the old sample; the gate, still open, counts again.
        rig.load (toneSample (48000));
        const auto out = rig.block (512);
        EXPECT_EQ (rig.processor.mainVoice.getHeldNotes(), 1);
        EXPECT_TRUE (rig.processor.transportPlaying.load());
        EXPECT_TRUE (rig.processor.mainVoiceAudible.load());
        EXPECT_NE (out.getSample (0, 0), 0.0f);
        EXPECT_NEAR (rig.processor.playheadPosition.load(), 512.0f / 47999.0f, 1e-4f);
    }
}

} // namespace

namespace
{
/** A copy of 'source' as BPM SYNC makes one: the same path and tones at 'ratio' times the length
    (a pure tone stretched keeps its pitch), carrying the ratio. */
std::shared_ptr<zoral::SampleData> stretchedCopy (const zoral::SampleData& source, double ratio)
{
    const int frames = static_cast<int> (std::lround (source.numFrames * ratio));
    auto left = zoral::test::sine (frames, 220.0, source.sampleRate, 0.5f);
    auto right = zoral::test::sine (frames, 330.0, source.sampleRate, 0.5f);
    auto copy = zoral::test::makeSample ({std::move (left), std::move (right)}, source.sampleRate);
    copy->path = source.path;
    copy->stretchRatio = ratio;
    return copy;
}

std::shared_ptr<zoral::SampleData> namedTone (const char* path)
{
    auto tone = zoral::test::makeSample (
        {zoral::test::sine (96000, 220.0, 48000.0, 0.5f), zoral::test::sine (96000, 330.0, 48000.0, 0.5f)});
    tone->path = path;
    return tone;
}
} // namespace

TEST (ProcessorTransportTest, AKeyHeldAcrossANewSampleNeverTakesThePlayGatesNote)
{
    // A file dropped, a take stopping or a BPM SYNC copy while a key is held: releasing the key
    // used to close the gate under PLAY (transportPlaying 1, no note held, silence).
    struct Case
    {
        const char* name;
        bool followHost;
        bool stretchedCopy;
    };
    for (const auto& c :
         {Case{"new file, internal clock", false, false}, Case{"new file, following the host", true, false},
          Case{"stretched copy, internal clock", false, true}, Case{"stretched copy, following the host", true, true}})
    {
        SCOPED_TRACE (c.name);
        ProcessorRig rig;
        const auto source = namedTone ("/samples/a.wav");
        rig.load (source);
        if (c.followHost)
            rig.playHead.playing = true;
        else
            rig.processor.pressPlay();
        rig.block (512, {noteOnAt (0)});
        rig.load (c.stretchedCopy ? stretchedCopy (*source, 1.25) : namedTone ("/samples/b.wav"));
        rig.block (512);
        rig.block (512, {noteOffAt (100)});
        const auto out = rig.run (4800);
        EXPECT_TRUE (rig.processor.transportPlaying.load());
        EXPECT_EQ (rig.processor.mainVoice.getHeldNotes(), 1);
        EXPECT_TRUE (rig.processor.mainVoiceAudible.load());
        EXPECT_GT (*std::max_element (out.begin(), out.end()), 0.4f);
    }
}

TEST (ProcessorTransportTest, ADeliveryLeavesTheBeatClockRunning)
{
    // Every delivery restarted the internal clock (0.20 beats fell back to 0.02), moving the
    // SYNC grid whenever a BPM SYNC copy landed.
    ProcessorRig rig;
    const auto source = namedTone ("/samples/a.wav");
    rig.load (source);
    rig.processor.pressPlay();
    rig.run (512 * 8);
    const double before = rig.processor.internalBeat;
    ASSERT_GT (before, 0.15);
    for (const auto& next : {stretchedCopy (*source, 0.8), namedTone ("/samples/b.wav")})
    {
        const double at = rig.processor.internalBeat;
        rig.load (next);
        rig.block (512);
        EXPECT_NEAR (rig.processor.internalBeat, at + 512 * 2.0 / 48000.0, 1e-9);
    }
}

TEST (ProcessorTransportTest, AStretchedCopyPlaysOnFromTheSamePlaceInTheMusic)
{
    ProcessorRig rig;
    const auto source = namedTone ("/samples/a.wav");
    rig.load (source);
    rig.block (512, {noteOnAt (0)});
    rig.run (512 * 19);
    const float playhead = rig.processor.playheadPosition.load();
    ASSERT_NEAR (playhead, 512.0f * 20.0f / 95999.0f, 1e-4f);

    rig.load (stretchedCopy (*source, 0.8));
    rig.block (512);
    // The same fraction of the music, moved on by one block at the sample's own speed.
    EXPECT_NEAR (rig.processor.playheadPosition.load(), playhead + 512.0f / (0.8f * 96000.0f - 1.0f), 1e-4f);
    EXPECT_EQ (rig.processor.mainVoice.getHeldNotes(), 1);
    EXPECT_EQ (rig.processor.diagRetrigCount.load(), 0);
}

namespace
{
struct LoopCase
{
    const char* name;
    int division; // index into the SYNC divisions
    double loopStart, loopEnd, startPpq;
    int firstPass, laterPasses; // retriggers expected in each pass of the loop
};

// At 120 BPM in 512-frame blocks. Every pass fires once on each grid line inside the loop, the
// first from where playback started.
const LoopCase kLoopCases[] = {
    {"a bar of 4/4 at 1/4", 3, 0.0, 4.0, 0.0, 4, 4},
    {"a bar of 4/4 at 1/16", 7, 0.0, 4.0, 0.0, 16, 16},
    {"a bar of 3/4 at 1/1", 1, 0.0, 3.0, 0.0, 1, 1},
    {"a bar of 5/4 at 1/1", 1, 0.0, 5.0, 0.0, 2, 2},
    {"a bar of 7/8 at 1/4T", 4, 0.0, 3.5, 0.0, 6, 6},
    {"the second bar of 6/8 at 1/8", 5, 3.0, 6.0, 3.0, 6, 6},
    {"half a bar at 1/1", 1, 0.0, 2.0, 0.0, 1, 1},
    {"one beat at 1/2", 2, 0.0, 1.0, 0.0, 1, 1},
    {"started in the middle of the bar", 3, 0.0, 4.0, 2.5, 1, 4},
    {"after a bar of pre-roll", 3, 0.0, 4.0, -4.0, 8, 4},
    {"a loop off the grid never fires", 1, 1.0, 3.0, 1.0, 0, 0},
};
} // namespace

TEST (ProcessorTransportTest, SyncedRetriggerFollowsAHostLoopingOnTheGrid)
{
    for (const auto& c : kLoopCases)
    {
        SCOPED_TRACE (c.name);
        std::vector<float> played[2];
        int frames = 0;
        for (const bool cutsBlocks : {true, false})
        {
            ProcessorRig rig;
            rig.load (toneSample());
            rig.set ("retrig", static_cast<float> (c.division) / 12.0f);
            zoral::test::LoopingHost host (rig, c.loopStart, c.loopEnd, c.startPpq, cutsBlocks);
            std::vector<int> passes;
            int counted = 0;
            auto& out = played[cutsBlocks ? 0 : 1];
            while (cutsBlocks ? passes.size() < 4 : static_cast<int> (out.size()) < frames)
            {
                const auto b = host.block (cutsBlocks ? 512 : std::min (512, frames - static_cast<int> (out.size())));
                out.insert (out.end(), b.getReadPointer (0), b.getReadPointer (0) + b.getNumSamples());
                if (cutsBlocks && host.wrapped)
                {
                    const int fired = rig.processor.diagRetrigCount.load();
                    passes.push_back (fired - counted);
                    counted = fired;
                }
            }
            if (cutsBlocks)
            {
                EXPECT_EQ (passes, (std::vector<int>{c.firstPass, c.laterPasses, c.laterPasses, c.laterPasses}));
                frames = static_cast<int> (out.size());
            }
        }
        // A host that runs its blocks on through the loop's end plays the same music: the jump
        // back lands on the same frame.
        ASSERT_EQ (played[0].size(), played[1].size());
        float largest = 0.0f;
        for (size_t i = 0; i < played[0].size(); ++i)
            largest = std::max (largest, std::abs (played[0][i] - played[1][i]));
        EXPECT_LT (largest, 1e-5f);
    }
}

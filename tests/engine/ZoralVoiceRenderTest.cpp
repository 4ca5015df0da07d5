// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/ZoralVoice.h"

#include "engine/VoiceRig.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace zoral
{
namespace
{
using test::makeSample;
using test::VoiceRig;

constexpr double kPi = 3.14159265358979323846;

// ---- envelope and silence --------------------------------------------------------------------------

struct EnvelopeCase
{
    double hostRate;
    int attackFrames;  // 1 ms
    int releaseFrames; // 15 ms
};

TEST (ZoralVoiceEnvelope, AttackTakesOneMillisecondAndReleaseFifteen)
{
    const EnvelopeCase cases[] = {{48000.0, 48, 720}, {96000.0, 96, 1440}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.hostRate);
        VoiceRig rig (makeSample ({test::constant (4000, 0.5f)}), test::linearFeel(), c.hostRate);
        rig.voice.noteOn();
        rig.run (c.attackFrames - 1);
        EXPECT_NEAR (rig.voice.getEnv(), (c.attackFrames - 1.0) / c.attackFrames, 1e-5);
        rig.frame();
        // The per-frame step is 1 / attackFrames rounded to float, so the sum may stop a hair below 1 here.
        EXPECT_NEAR (rig.voice.getEnv(), 1.0f, 1e-6f);
        rig.frame();
        EXPECT_EQ (rig.voice.getEnv(), 1.0f);

        rig.voice.releaseNote();
        rig.run (c.releaseFrames - 1);
        EXPECT_GT (rig.voice.getEnv(), 0.0f);
        EXPECT_LT (rig.voice.getEnv(), 2.0f / c.releaseFrames);
        rig.frame();
        EXPECT_EQ (rig.voice.getEnv(), 0.0f);
    }
}

TEST (ZoralVoiceEnvelope, NoteDuringAReleaseRisesFromWhereItGot)
{
    VoiceRig rig (makeSample ({test::constant (4000, 0.5f)}));
    rig.voice.noteOn();
    rig.run (100);
    rig.voice.releaseNote();
    rig.run (360);
    const float halfway = rig.voice.getEnv();
    EXPECT_NEAR (halfway, 0.5f, 1e-4f);
    rig.voice.noteOn();
    rig.frame();
    EXPECT_NEAR (rig.voice.getEnv(), halfway + 1.0f / 48.0f, 1e-6f);
}

TEST (ZoralVoiceEnvelope, FullReleaseStopsTheHeadsAndLeavesTheDcBlockersTail)
{
    VoiceRig rig (makeSample ({test::constant (48000, 0.5f)}));
    rig.voice.setSpeedKnob (test::linearKnobFor (1.0));
    rig.voice.noteOn();
    rig.run (200);
    rig.voice.releaseNote();
    rig.run (719);
    EXPECT_TRUE (rig.voice.getRecordPlayer().isPlaying());
    EXPECT_TRUE (rig.voice.isAudible());

    rig.frame(); // the envelope reaches 0 on this frame
    EXPECT_FALSE (rig.voice.getRecordPlayer().isPlaying());
    EXPECT_FALSE (rig.voice.isAudible());

    // From here the input is 0, so each output is the last one times the pole 1 - 30 pi / 48000.
    const auto pole = static_cast<float> (1.0 - 30.0 * kPi / 48000.0);
    float previous = rig.frame();
    ASSERT_NE (previous, 0.0f);
    for (int i = 0; i < 100; ++i)
    {
        const float next = rig.frame();
        EXPECT_EQ (next, pole * previous);
        previous = next;
    }
}

// ---- DC blocker -----------------------------------------------------------------------------------

TEST (ZoralVoiceDcBlocker, RemovesAConstantAndPassesAudio)
{
    VoiceRig dc (makeSample ({test::constant (48000, 0.5f)}));
    dc.voice.setSpeedKnob (test::linearKnobFor (1.0));
    dc.voice.noteOn();
    dc.run (12000); // 0.25 s: 0.5 x exp(-2 pi 15 x 0.25) is about 3e-11
    EXPECT_LT (std::abs (dc.frame()), 1e-9f);

    VoiceRig tone (makeSample ({test::sine (48000, 1000.0, 48000.0)}));
    tone.voice.setSpeedKnob (test::linearKnobFor (1.0));
    tone.voice.noteOn();
    tone.run (4800);
    float peak = 0.0f;
    for (int i = 0; i < 480; ++i)
        peak = std::max (peak, std::abs (tone.frame()));
    EXPECT_NEAR (peak, 1.0f, 0.01f);
}

TEST (ZoralVoiceDcBlocker, TailIsFlushedToZeroInsteadOfGoingDenormal)
{
    VoiceRig rig (makeSample ({test::constant (4000, 1.0f)}));
    rig.voice.noteOn();
    rig.run (100);
    rig.voice.releaseNote();
    for (int i = 0; i < 48000; ++i)
    {
        const float y = rig.frame();
        ASSERT_NE (std::fpclassify (y), FP_SUBNORMAL) << "frame " << i;
    }
    EXPECT_EQ (rig.voice.getDcOut (0), 0.0f);
    EXPECT_EQ (rig.voice.getDcOut (1), 0.0f);
}

// ---- pitch lock ------------------------------------------------------------------------------------

/** Frames (1-based) on which the grain player's current head started, and where it started. */
struct GrainStarts
{
    std::vector<int> frames;
    std::vector<double> positions;
};

GrainStarts watchGrains (VoiceRig& rig, int frames)
{
    GrainStarts starts;
    const auto& grains = rig.voice.getGrainPlayer();
    double before = grains.getPosition();
    bool wasPlaying = grains.isPlaying();
    for (int i = 1; i <= frames; ++i)
    {
        rig.frame();
        // Grains run at rate 1 while the record crawls at 0.5, so a new grain jumps back.
        const double now = grains.getPosition();
        if (grains.isPlaying() && (!wasPlaying || now < before + 0.5))
        {
            starts.frames.push_back (i);
            starts.positions.push_back (now - 1.0); // where it started, before its first step
        }
        before = now;
        wasPlaying = grains.isPlaying();
    }
    return starts;
}

TEST (ZoralVoicePitchLock, GrainStartsOnTheNextFrameThenEveryHop)
{
    VoiceRig rig (makeSample ({test::constant (48000, 0.5f)}));
    rig.voice.setSpeedKnob (test::linearKnobFor (0.5));
    rig.voice.noteOn();
    rig.run (100); // the record is at frame 50
    EXPECT_FALSE (rig.voice.getGrainPlayer().isPlaying());

    rig.voice.setPitchLock (true);
    rig.frame();
    const auto& head = rig.voice.getGrainPlayer().getHead (0);
    ASSERT_TRUE (head.active);
    EXPECT_DOUBLE_EQ (head.position, 51.0);                       // started at the record head, then moved 1
    EXPECT_FLOAT_EQ (head.gainStep, 1.0f / 96.0f);                // the short 2 ms crossfade
    EXPECT_FLOAT_EQ (rig.voice.getPitchLockMix(), 1.0f / 480.0f); // the 10 ms mix ramp has begun

    const auto starts = watchGrains (rig, 3000);
    ASSERT_EQ (starts.frames, (std::vector<int>{1200, 2400}));
    // Each periodic grain starts at the record head (at 50 when the first grain started) and
    // crossfades over the whole hop.
    EXPECT_DOUBLE_EQ (starts.positions[0], 50.0 + 0.5 * 1200);
    EXPECT_DOUBLE_EQ (starts.positions[1], 50.0 + 0.5 * 2400);
    EXPECT_FLOAT_EQ (head.gainStep, 1.0f / 1200.0f);
    EXPECT_EQ (rig.voice.getPitchLockMix(), 1.0f);
}

TEST (ZoralVoicePitchLock, KeepsThePitchWhileVarispeedDropsIt)
{
    // A 1 kHz tone at half speed: VARISPEED sounds at 500 Hz, PITCH LOCK stays at 1 kHz.
    auto crossingsPerSecond = [] (bool pitchLock)
    {
        VoiceRig rig (makeSample ({test::sine (96000, 1000.0, 48000.0)}));
        rig.voice.setSpeedKnob (test::linearKnobFor (0.5));
        rig.voice.setPitchLock (pitchLock);
        rig.voice.noteOn();
        rig.run (4800);
        int crossings = 0;
        float previous = rig.frame();
        for (int i = 0; i < 48000; ++i)
        {
            const float now = rig.frame();
            crossings += (previous < 0.0f) != (now < 0.0f) ? 1 : 0;
            previous = now;
        }
        return crossings;
    };
    EXPECT_NEAR (crossingsPerSecond (false), 1000, 20);
    EXPECT_NEAR (crossingsPerSecond (true), 2000, 60);
}

TEST (ZoralVoicePitchLock, SwitchingOffLetsGrainsRunOutWithTheMix)
{
    VoiceRig rig (makeSample ({test::constant (48000, 0.5f)}));
    rig.voice.setSpeedKnob (test::linearKnobFor (0.5));
    rig.voice.setPitchLock (true);
    rig.voice.noteOn();
    rig.run (1000);
    ASSERT_EQ (rig.voice.getPitchLockMix(), 1.0f);

    rig.voice.setPitchLock (false);
    rig.run (479);
    EXPECT_GT (rig.voice.getPitchLockMix(), 0.0f);
    EXPECT_TRUE (rig.voice.getGrainPlayer().isPlaying());
    rig.run (2);
    EXPECT_EQ (rig.voice.getPitchLockMix(), 0.0f);
    EXPECT_FALSE (rig.voice.getGrainPlayer().isPlaying());
}

TEST (ZoralVoicePitchLock, DirectionFlipsOnlyAtTheNextGrain)
{
    VoiceRig rig (makeSample ({test::constant (48000, 0.5f)}));
    rig.voice.setRetrigPoint (0.5);
    rig.voice.setSpeedKnob (test::linearKnobFor (0.5));
    rig.voice.setPitchLock (true);
    rig.voice.noteOn();
    rig.run (10); // the first grain started on frame 1

    rig.voice.setSpeedKnob (test::linearKnobFor (-0.5));
    rig.run (1190);
    EXPECT_EQ (rig.voice.getGrainPlayer().getCurrentRate(), 1.0);
    rig.frame(); // 1200 frames after the first grain the next one starts
    EXPECT_EQ (rig.voice.getGrainPlayer().getCurrentRate(), -1.0);
}

TEST (ZoralVoicePitchLock, DrainFadesGrainsOutBelowTheThreshold)
{
    VoiceRig rig (makeSample ({test::constant (48000, 0.5f)})); // zeroMode 0: DRAIN
    rig.voice.setSpeedKnob (test::linearKnobFor (0.5));
    rig.voice.setPitchLock (true);
    rig.voice.noteOn();
    rig.run (1000);
    ASSERT_EQ (rig.voice.getGrainGain(), 1.0f);

    rig.voice.setSpeedKnob (test::linearKnobFor (0.03)); // below the 0.04 threshold
    rig.run (240);
    EXPECT_NEAR (rig.voice.getGrainGain(), 0.5f, 1e-3f);
    const double crawlFrom = rig.voice.getRecordPlayer().getPosition();
    rig.run (240);
    EXPECT_EQ (rig.voice.getGrainGain(), 0.0f);
    EXPECT_TRUE (rig.voice.getRecordPlayer().isPlaying());
    EXPECT_NEAR (rig.voice.getRecordPlayer().getPosition() - crawlFrom, 240 * 0.03, 1e-9);
}

// ---- micro-hold ------------------------------------------------------------------------------------

TEST (ZoralVoiceMicroHold, LoopFadesInRestartsEveryWindowAndFadesOut)
{
    auto feel = test::linearFeel();
    feel.zeroMode = 1.0; // MICRO-HOLD, threshold 0.04, window 60 ms = 2880 frames
    VoiceRig rig (makeSample ({test::constant (48001, 0.5f)}), feel);
    rig.voice.setRetrigPoint (0.5);
    rig.voice.setSpeedKnob (test::linearKnobFor (0.03));
    rig.voice.noteOn();

    rig.frame();
    const auto& hold = rig.voice.getHoldPlayer();
    ASSERT_TRUE (hold.isPlaying());
    // Half a window behind the record head, which had moved to 24000.03 on this frame.
    EXPECT_NEAR (hold.getPosition(), 24000.03 - 1440.0 + 1.0, 1e-6);
    EXPECT_FLOAT_EQ (hold.getHead (0).gainStep, 1.0f / 1008.0f); // 35 % of the window

    rig.run (239);
    EXPECT_NEAR (rig.voice.getHoldMix(), 0.5f, 1e-3f);
    rig.run (240);
    EXPECT_EQ (rig.voice.getHoldMix(), 1.0f);

    // Restarts: watch the loop head jump back, one window after another.
    std::vector<int> restarts;
    std::vector<double> recordAtRestart, loopAtRestart;
    double before = hold.getPosition();
    for (int i = 481; i <= 9000; ++i)
    {
        rig.frame();
        if (hold.getPosition() < before)
        {
            restarts.push_back (i);
            recordAtRestart.push_back (rig.voice.getRecordPlayer().getPosition());
            loopAtRestart.push_back (hold.getPosition() - 1.0);
        }
        before = hold.getPosition();
    }
    ASSERT_EQ (restarts.size(), 3u);
    EXPECT_EQ (restarts[1] - restarts[0], 2880);
    EXPECT_EQ (restarts[2] - restarts[1], 2880);
    for (size_t k = 0; k < restarts.size(); ++k)
        EXPECT_NEAR (loopAtRestart[k], recordAtRestart[k] - 1440.0, 1e-6);

    rig.voice.setSpeedKnob (test::linearKnobFor (0.05));
    rig.run (240);
    EXPECT_NEAR (rig.voice.getHoldMix(), 0.5f, 1e-3f);
    EXPECT_EQ (rig.voice.getHoldTarget(), 0.0f);
    rig.run (240);
    EXPECT_EQ (rig.voice.getHoldMix(), 0.0f);
    EXPECT_FALSE (hold.isPlaying());
}

TEST (ZoralVoiceMicroHold, WindowIsCountedInOutputSamplesAndPlacedInSampleFrames)
{
    // A 96 kHz sample on a 48 kHz host: the 2880-sample window spans 5760 sample frames, so the
    // loop starts 2880 frames behind the record head and moves 2 frames per output sample.
    auto feel = test::linearFeel();
    feel.zeroMode = 1.0;
    VoiceRig rig (makeSample ({test::constant (96001, 0.5f)}, 96000.0), feel);
    rig.voice.setRetrigPoint (0.5);
    rig.voice.setSpeedKnob (test::linearKnobFor (0.03));
    rig.voice.noteOn();
    rig.frame();
    EXPECT_NEAR (rig.voice.getHoldPlayer().getPosition(), 48000.06 - 2880.0 + 2.0, 1e-6);
}

TEST (ZoralVoiceMicroHold, DrainNeverStartsTheLoop)
{
    VoiceRig rig (makeSample ({test::constant (48001, 0.5f)}));
    rig.voice.setSpeedKnob (test::linearKnobFor (0.01));
    rig.voice.noteOn();
    rig.run (5000);
    EXPECT_FALSE (rig.voice.getHoldPlayer().isPlaying());
    EXPECT_EQ (rig.voice.getHoldMix(), 0.0f);
}

TEST (ZoralVoiceMicroHold, FullPitchLockStopsTheLoop)
{
    auto feel = test::linearFeel();
    feel.zeroMode = 1.0;
    VoiceRig rig (makeSample ({test::constant (48001, 0.5f)}), feel);
    rig.voice.setSpeedKnob (test::linearKnobFor (0.02));
    rig.voice.noteOn();
    rig.run (1000);
    ASSERT_EQ (rig.voice.getHoldMix(), 1.0f);

    rig.voice.setPitchLock (true);
    rig.run (481);
    EXPECT_FALSE (rig.voice.getHoldPlayer().isPlaying());
    EXPECT_EQ (rig.voice.getHoldMix(), 0.0f);
    EXPECT_EQ (rig.voice.getGrainGain(), 1.0f); // with pitch lock the grains keep full gain instead
}

// ---- slice end -------------------------------------------------------------------------------------

struct SliceEndCase
{
    const char* name;
    double rate;
};

TEST (ZoralVoiceSliceEnd, ReleaseEndsAtTheSliceEdge)
{
    // Frames 1000..5000 are the slice and hold 0; every frame outside it holds 1. At rate +-1 the
    // head sits on whole frames, so any read outside the slice with the envelope open would show.
    constexpr int first = 1000, last = 5000;
    std::vector<float> x (48000, 1.0f);
    for (int n = first; n <= last; ++n)
        x[static_cast<size_t> (n)] = 0.0f;
    const auto sample = makeSample ({x});

    const SliceEndCase cases[] = {{"forward", 1.0}, {"backward", -1.0}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        VoiceRig rig (sample);
        rig.voice.setSpeedKnob (test::linearKnobFor (c.rate));
        rig.voice.playSlice (first, last);
        EXPECT_DOUBLE_EQ (rig.voice.getRecordPlayer().getPosition(), c.rate > 0 ? first : last);

        double closedAt = -1.0;
        for (int i = 0; i < 6000; ++i)
        {
            EXPECT_EQ (rig.frame(), 0.0f) << "frame " << i;
            if (closedAt < 0.0 && rig.voice.getGate() <= 0.0f)
                closedAt = rig.voice.getRecordPlayer().getPosition();
        }
        // One full 15 ms release (720 frames) before the edge; the float step makes it 719.99998.
        const double distance = c.rate > 0 ? last - closedAt : closedAt - first;
        EXPECT_GE (distance, 719.0);
        EXPECT_LE (distance, 720.0);
        EXPECT_FALSE (rig.voice.isAudible());
    }
}

TEST (ZoralVoiceSliceEnd, SliceBoundsAreClampedToTheSample)
{
    const auto sample = makeSample ({test::ramp (100)});
    VoiceRig rig (sample);
    rig.voice.playSlice (250, 400);
    EXPECT_DOUBLE_EQ (rig.voice.getSliceStart(), 99.0);
    EXPECT_DOUBLE_EQ (rig.voice.getSliceEnd(), 99.0);
    rig.voice.playSlice (-20, 10);
    EXPECT_DOUBLE_EQ (rig.voice.getSliceStart(), 0.0);
    EXPECT_DOUBLE_EQ (rig.voice.getSliceEnd(), 10.0);
    rig.voice.playSlice (40, 12); // an end before the start gives a two-frame slice
    EXPECT_DOUBLE_EQ (rig.voice.getSliceStart(), 40.0);
    EXPECT_DOUBLE_EQ (rig.voice.getSliceEnd(), 41.0);
}

// ---- real time -------------------------------------------------------------------------------------

TEST (ZoralVoiceRealTime, NothingOnTheAudioPathAllocates)
{
    const auto first = makeSample ({test::sine (48000, 440.0, 48000.0), test::sine (48000, 660.0, 48000.0)});
    const auto second = makeSample ({test::ramp (3000, 0.0f, 0.001f)});
    auto feel = test::linearFeel();
    feel.zeroMode = 1.0;
    ZoralVoice voice;
    voice.prepare (48000.0);

    test::ScopedAllocationCounter allocations;
    float out[2];
    voice.setFeel (feel);
    voice.setSample (first.get());
    voice.setSelection (0.1, 0.9);
    voice.setRetrigKnob (0.6);
    voice.noteOn();
    for (double rate : {1.0, 0.5, 0.02, -0.7})
    {
        voice.setSpeedKnob (test::linearKnobFor (rate));
        voice.setPitchLock (rate == 0.5);
        for (int i = 0; i < 5000; ++i)
            voice.renderFrame (out, 2);
    }
    voice.clearRetrigFromKnob();
    voice.setRetrigRate (2.0);
    voice.syncRetrig (0.25, 1.0 / 24000.0, 3.5);
    voice.setSample (second.get());
    voice.noteOn();
    voice.playSlice (100, 2000);
    for (int i = 0; i < 5000; ++i)
        voice.renderFrame (out, 1);
    float left[512] = {}, right[512] = {};
    float* const channels[2] = {left, right};
    voice.renderBlock (channels, 2, 0, 512);
    voice.releaseAll();
    for (int i = 0; i < 2000; ++i)
        voice.renderFrame (out, 2);
    voice.renderBlockAdd (channels, 1, 12, 500);
    EXPECT_EQ (allocations.count(), 0);
}

} // namespace
} // namespace zoral

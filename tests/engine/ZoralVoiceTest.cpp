// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/ZoralVoice.h"

#include "engine/ParameterCurves.h"
#include "engine/VoiceRig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace zoral
{
namespace
{
using test::makeSample;
using test::VoiceRig;

// ---- knobs ----------------------------------------------------------------------------------------

struct SpeedCase
{
    const char* name;
    double maxReverse, maxForward;
    double knob;
    double expectedRate;
};

// Each case builds a fresh voice, so no rate smoothing or earlier knob carries over; the target
// rate is read at once, with no frame rendered. A knob of 0.5 always gives rate 0, and the ends
// reach maxForward or maxReverse separately, so the two sides of the curve scale on their own.
// Knobs outside 0..1 are clamped before the curve is applied.
TEST (ZoralVoiceKnobs, SpeedKnobFollowsTheSpeedCurve)
{
    const SpeedCase cases[] = {
        {"centre stands still", 2.0, 2.0, 0.5, 0.0},
        {"full forward", 2.0, 2.0, 1.0, 2.0},
        {"full reverse", 2.0, 2.0, 0.0, -2.0},
        {"above 1 acts as 1", 2.0, 2.0, 1.7, 2.0},
        {"negative acts as full reverse", 2.0, 2.0, -0.2, -2.0},
        // t = 0.5: (0.3 * 0.5 + 0.7 * 0.125) * 2
        {"three quarters", 2.0, 2.0, 0.75, 0.475},
        {"ends follow maxForward", 1.5, 3.0, 1.0, 3.0},
        {"ends follow maxReverse", 1.5, 3.0, 0.0, -1.5},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        FeelSettings feel;
        feel.maxReverse = c.maxReverse;
        feel.maxForward = c.maxForward;
        ZoralVoice voice;
        voice.setFeel (feel);
        voice.setSpeedKnob (c.knob);
        EXPECT_NEAR (voice.getRecordPlayer().getTargetRate(), c.expectedRate, 1e-12);
    }
}

TEST (ZoralVoiceKnobs, DefaultSpeedKnobPlaysAtOwnSpeed)
{
    ZoralVoice voice;
    // The tolerance is looser than in the table above, so the default knob only needs to land near
    // rate 1, not on it exactly.
    voice.setSpeedKnob (defaultSpeedKnob());
    EXPECT_NEAR (voice.getRecordPlayer().getTargetRate(), 1.0, 1e-6);
}

struct RetrigKnobCase
{
    const char* name;
    double knob;
    bool enabled;
    double expectedHz;
};

// The expected fade period is one clock period in host frames. For example, a full turn gives
// 48000 / 100 = 480 frames, and a disabled clock reports 0.
TEST (ZoralVoiceKnobs, RetrigKnobFollowsTheRetriggerCurve)
{
    // Built-in feel: off below 0.03, 0.5 Hz at 0.03 rising exponentially to 100 Hz at 1.
    const RetrigKnobCase cases[] = {
        {"exactly at the threshold runs at the minimum", 0.03, true, 0.5},
        {"just below the threshold is off", 0.0299, false, 0.0},
        {"zero is off", 0.0, false, 0.0},
        {"full turn", 1.0, true, 100.0},
        {"half turn: 0.5 x 200^(0.47 / 0.97)", 0.5, true, 6.514814646688418},
        {"a tenth: 0.5 x 200^(0.07 / 0.97)", 0.1, true, 0.7328645513184879},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ZoralVoice voice;
        // Preparing is needed here because the fade period is derived from the host rate.
        voice.prepare (48000.0);
        voice.setRetrigKnob (c.knob);
        EXPECT_EQ (voice.isRetrigEnabled(), c.enabled);
        EXPECT_NEAR (voice.getRetrigHz(), c.expectedHz, 1e-9);
        EXPECT_DOUBLE_EQ (voice.getRetrigFadePeriod(), c.enabled ? 48000.0 / c.expectedHz : 0.0);
    }
}

TEST (ZoralVoiceKnobs, RetrigPointIsClampedToTheUnitRange)
{
    // A 101-frame ramp has frames 0..100, so a point p restarts at frame p * 100: 0.25 gives 25.
    // Points below 0 clamp to frame 0 and points above 1 clamp to frame 100. The position is read
    // straight after noteOn, before any frame advances it.
    const auto sample = makeSample ({test::ramp (101)});
    const double points[][2] = {{-0.5, 0.0}, {0.25, 25.0}, {1.0, 100.0}, {3.0, 100.0}};
    for (const auto& [point, expectedFrame] : points)
    {
        VoiceRig rig (sample);
        rig.voice.setRetrigPoint (point);
        rig.voice.noteOn();
        EXPECT_DOUBLE_EQ (rig.voice.getRecordPlayer().getPosition(), expectedFrame) << "point " << point;
    }
}

TEST (ZoralVoiceKnobs, PitchLockRequestsAGrainOnlyWhenSwitchedOn)
{
    VoiceRig rig (makeSample ({test::constant (48000, 0.5f)}));
    rig.voice.setSpeedKnob (test::linearKnobFor (0.5));
    rig.voice.noteOn();
    rig.voice.setPitchLock (true);
    rig.frame();
    // Switching pitch lock on must start a grain within the first rendered frame.
    ASSERT_TRUE (rig.voice.getGrainPlayer().isPlaying());
    const double grainStart = rig.voice.getGrainPlayer().getPosition();

    // Asking again for what is already on must not restart the grain.
    rig.voice.setPitchLock (true);
    rig.frame();
    // The grain moved exactly one frame from where it started, so the second request kept the
    // running grain instead of starting a new one.
    EXPECT_DOUBLE_EQ (rig.voice.getGrainPlayer().getPosition(), grainStart + 1.0);
}

// ---- feel ------------------------------------------------------------------------------------------

TEST (ZoralVoiceFeel, SanitisesAndRescalesAtTheHostRate)
{
    FeelSettings feel;
    feel.stretchHopMs = std::numeric_limits<double>::quiet_NaN(); // default 25 ms
    feel.holdWindowMs = 1000.0;                                   // clamped to 200 ms
    feel.crossfadeMs = 0.0;                                       // clamped to 0.1 ms
    feel.rateSmoothMs = -4.0;                                     // clamped to 0: no smoothing

    ZoralVoice voice;
    voice.prepare (96000.0);
    voice.setFeel (feel);
    EXPECT_DOUBLE_EQ (voice.getFeel().stretchHopMs, 25.0);
    // Both sample counts are scaled at 96 kHz: the 25 ms hop gives 2400 frames, and the 200 ms
    // hold window gives 19200.
    EXPECT_DOUBLE_EQ (voice.getGrainPeriod(), 2400.0);
    EXPECT_DOUBLE_EQ (voice.getHoldWindow(), 19200.0);
    EXPECT_DOUBLE_EQ (voice.getRecordPlayer().getFadeMs(), 0.1);
    // The 0.1 ms minimum fade is 9.6 samples at 96 kHz, so fractional fade lengths are kept rather
    // than rounded.
    EXPECT_NEAR (voice.getRecordPlayer().getFadeSamples(), 9.6, 1e-12);
    EXPECT_EQ (voice.getRecordPlayer().getSmoothCoeff(), 0.0f);
    EXPECT_EQ (voice.getHoldPlayer().getSmoothCoeff(), 0.0f);
}

// Both knobs are set before the feel changes. setFeel then maps the stored knob values through the
// new curves, so speed 1.0 lands on the new maxForward and retrigger 1.0 lands on the new
// retrigMaxHz.
TEST (ZoralVoiceFeel, RecomputesTheCurvesFromTheLastKnobs)
{
    ZoralVoice voice;
    voice.prepare (48000.0);
    voice.setSpeedKnob (1.0);
    voice.setRetrigKnob (1.0);

    FeelSettings feel;
    feel.maxForward = 3.0;
    feel.retrigMaxHz = 50.0;
    voice.setFeel (feel);
    EXPECT_DOUBLE_EQ (voice.getRecordPlayer().getTargetRate(), 3.0);
    EXPECT_DOUBLE_EQ (voice.getRetrigHz(), 50.0);

    // In SYNC mode the rate comes from the tempo, and a feel change must leave it alone.
    voice.clearRetrigFromKnob();
    voice.setRetrigRate (2.0);
    // If the knob still drove the clock, resetting the feel would send the rate back through the
    // knob curve.
    voice.setFeel (FeelSettings{});
    EXPECT_DOUBLE_EQ (voice.getRetrigHz(), 2.0);
}

// ---- retrigger clock -------------------------------------------------------------------------------

/** A voice playing a short sample at rate 1 with a note held: every retrigger that fires counts. */
struct ClockRig : VoiceRig
{
    // The 1000-frame ramp and a speed of 1 keep the record playing through every window these
    // tests render. The note is already held when the constructor returns, so the clock counts
    // from the note.
    explicit ClockRig (double hostRate = 48000.0)
        : VoiceRig (makeSample ({test::ramp (1000)}), test::linearFeel(), hostRate)
    {
        voice.setSpeedKnob (test::linearKnobFor (1.0));
        voice.noteOn();
    }

    /** Renders 'frames' frames; returns the 1-based frame numbers on which the clock fired. */
    std::vector<int> firingFrames (int frames)
    {
        std::vector<int> fired;
        for (int i = 1; i <= frames; ++i)
        {
            const auto before = voice.getRetrigCount();
            frame();
            // Only the change in count is checked, so several firings inside one frame would show
            // up as a single entry.
            if (voice.getRetrigCount() != before)
                fired.push_back (i);
        }
        return fired;
    }
};

struct FreeClockCase
{
    const char* name;
    double hostRate, hz;
    std::vector<int> expected;
};

// The first firing comes one full period after the note, not on it. For example, 48000 / 4 = 12000
// and 44100 / 3 = 14700. A rate above the host rate is treated as firing on every frame.
TEST (ZoralVoiceClock, FreeClockFiresOncePerPeriodCountedFromTheNote)
{
    const FreeClockCase cases[] = {
        {"4 Hz at 48 kHz", 48000.0, 4.0, {12000, 24000, 36000}},
        {"3 Hz at 44.1 kHz", 44100.0, 3.0, {14700, 29400}},
        {"above the host rate fires every frame", 48000.0, 96000.0, {1, 2, 3, 4, 5}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ClockRig rig (c.hostRate);
        rig.voice.setRetrigRate (c.hz);
        // The render runs one period past the last expected firing, minus one frame. For 4 Hz that
        // is 36000 + 12000 - 1 = 47999, so the next firing at 48000 stays just outside while any
        // stray firing inside would be caught. A single expected firing gets no extra frames.
        const int frames = c.expected.back() + (c.expected.size() > 1 ? c.expected[1] - c.expected[0] : 1) - 1;
        EXPECT_EQ (rig.firingFrames (frames), c.expected);
    }
}

TEST (ZoralVoiceClock, NoteRestartsTheFreePeriod)
{
    ClockRig rig;
    rig.voice.setRetrigRate (4.0);
    rig.run (10000);
    rig.voice.noteOn();
    // A new note restarts the count, so the clock fires 12000 frames after it, not 2000 frames
    // after it as the old period would have.
    EXPECT_EQ (rig.firingFrames (12000), std::vector<int>{12000});
}

TEST (ZoralVoiceClock, ShorterPeriodNeverLeavesTheCounterBeyondIt)
{
    ClockRig rig;
    rig.voice.setRetrigRate (4.0);
    rig.run (10000);
    rig.voice.setRetrigRate (10.0); // period 4800, counter was 10000
    EXPECT_DOUBLE_EQ (rig.voice.getRetrigCounter(), 4800.0);
    // The counter is clamped to the new 4800-frame period, so the clock is already due and fires
    // on the very next frame, then once more at 4800.
    EXPECT_EQ (rig.firingFrames (4800), (std::vector<int>{1, 4800}));
}

TEST (ZoralVoiceClock, SwitchingOffClearsCounterAndFadePeriod)
{
    ClockRig rig;
    // Knob 0.5 turns the clock on at about 6.5 Hz, which is too slow to fire within 500 frames, so
    // only the counter grows.
    rig.voice.setRetrigKnob (0.5);
    rig.run (500);
    EXPECT_GT (rig.voice.getRetrigCounter(), 0.0);
    rig.voice.setRetrigKnob (0.0299);
    EXPECT_FALSE (rig.voice.isRetrigEnabled());
    EXPECT_EQ (rig.voice.getRetrigCounter(), 0.0);
    EXPECT_EQ (rig.voice.getRetrigFadePeriod(), 0.0);
    EXPECT_TRUE (rig.firingFrames (50000).empty());

    // An infinite or negative rate leaves the clock off rather than turning it on.
    rig.voice.setRetrigRate (std::numeric_limits<double>::infinity());
    EXPECT_FALSE (rig.voice.isRetrigEnabled());
    rig.voice.setRetrigRate (-3.0);
    EXPECT_FALSE (rig.voice.isRetrigEnabled());
}

TEST (ZoralVoiceClock, DeadRecordIsNeverRestarted)
{
    ClockRig rig;
    rig.voice.setRetrigRate (4.0);
    rig.run (1000);
    rig.voice.releaseNote(); // the release runs out long before the clock's first period
    // Nothing fires before the release either, because 1000 frames is well short of the
    // 12000-frame period.
    EXPECT_TRUE (rig.firingFrames (40000).empty());
    EXPECT_FALSE (rig.voice.getRecordPlayer().isPlaying());
    EXPECT_EQ (rig.voice.getRetrigCount(), 0);
}

// Synced at 1/4 (one beat), 120 BPM, 48 kHz: 24000 frames per beat.
constexpr double kBeatsPerFrame = 120.0 / 60.0 / 48000.0;

TEST (ZoralVoiceClock, SyncedBlockStartingOnABeatFiresOnItsFirstFrame)
{
    ClockRig rig;
    rig.voice.clearRetrigFromKnob();
    // At 120 BPM, 2 Hz equals one beat, 24000 frames. The fade period here matches both the free
    // rate and the synced division.
    rig.voice.setRetrigRate (2.0);
    rig.voice.syncRetrig (1.0, kBeatsPerFrame, 8.0);
    EXPECT_TRUE (rig.voice.isRetrigSynced());
    EXPECT_DOUBLE_EQ (rig.voice.getRetrigFadePeriod(), 24000.0);
    // The block starts exactly on beat 8, which lies on the one-beat grid, so the clock fires on
    // frame 1 and again one beat later at 24001.
    EXPECT_EQ (rig.firingFrames (30000), (std::vector<int>{1, 24001}));
}

TEST (ZoralVoiceClock, SyncedBlocksInARowFireOncePerBeat)
{
    ClockRig rig;
    rig.voice.clearRetrigFromKnob();
    rig.voice.setRetrigRate (2.0);
    std::vector<int> fired;
    double beat = 4.25;
    // Each block is 6000 frames, a quarter beat, and starts exactly where the previous block
    // ended. The host position never jumps, so the grid anchor is kept from block to block.
    for (int block = 0; block < 10; ++block, beat += 6000 * kBeatsPerFrame)
    {
        rig.voice.syncRetrig (1.0, kBeatsPerFrame, beat);
        for (int frame : rig.firingFrames (6000))
            fired.push_back (block * 6000 + frame);
    }
    // Beats 5 and 6 fall on frames 18001 and 42001 (0.75 and 1.75 beats after 4.25).
    EXPECT_EQ (fired, (std::vector<int>{18001, 42001}));
}

TEST (ZoralVoiceClock, JumpOfMoreThanHalfADivisionReanchorsWithoutFiring)
{
    ClockRig rig;
    rig.voice.clearRetrigFromKnob();
    rig.voice.setRetrigRate (2.0);
    rig.voice.syncRetrig (1.0, kBeatsPerFrame, 4.0);
    rig.run (24000); // the block ends at beat 5.0 (its last frame sits one frame before it)
    const auto before = rig.voice.getRetrigCount();

    // The previous block ended near beat 5.0, but this block starts at 8.3, a gap much larger than
    // half a one-beat division.
    rig.voice.syncRetrig (1.0, kBeatsPerFrame, 8.3);
    // Beat 9 is 0.7 beats = 16800 frames after the block's first frame.
    EXPECT_EQ (rig.firingFrames (24000), std::vector<int>{16801});
    // Exactly one firing comes from the jump block, so the jump itself did not trigger a restart.
    EXPECT_EQ (rig.voice.getRetrigCount(), before + 1);
}

TEST (ZoralVoiceClock, DivisionChangeReanchorsAndBackwardsMovesDoNotFire)
{
    ClockRig rig;
    rig.voice.clearRetrigFromKnob();
    rig.voice.setRetrigRate (2.0);
    rig.voice.syncRetrig (1.0, kBeatsPerFrame, 2.6);
    // 2400 frames is 0.1 beat, which ends the block at beat 2.7.
    rig.run (2400); // up to beat 2.7

    // Half a beat from beat 2.7: inside division 5 (2.5..3.0), so it waits for 3.0, 7200 frames on.
    rig.voice.setRetrigRate (4.0);
    // The start beat continues exactly from where the rendered frames ended.
    rig.voice.syncRetrig (0.5, kBeatsPerFrame, 2.6 + 2400 * kBeatsPerFrame);
    EXPECT_EQ (rig.firingFrames (7201), std::vector<int>{7201});

    // A small step back (less than half a division) keeps the grid and does not fire; crossing
    // beat 3.0 again does.
    rig.voice.syncRetrig (0.5, kBeatsPerFrame, 2.9);
    EXPECT_TRUE (rig.firingFrames (2400).empty());
    EXPECT_EQ (rig.firingFrames (1), std::vector<int>{1});
}

TEST (ZoralVoiceClock, UnsyncAndPrepareDropToTheFreeClock)
{
    ClockRig rig;
    rig.voice.clearRetrigFromKnob();
    rig.voice.setRetrigRate (2.0);
    rig.voice.syncRetrig (0.5, kBeatsPerFrame, 0.0);
    // In sync mode the fade period follows the division: half a beat at 120 BPM is 12000 frames.
    // The free 2 Hz rate gives 24000.
    EXPECT_DOUBLE_EQ (rig.voice.getRetrigFadePeriod(), 12000.0);
    rig.voice.unsyncRetrig();
    EXPECT_FALSE (rig.voice.isRetrigSynced());
    EXPECT_DOUBLE_EQ (rig.voice.getRetrigFadePeriod(), 24000.0);

    rig.voice.syncRetrig (0.5, kBeatsPerFrame, 0.0);
    // Preparing again drops sync but keeps the free clock rate that was set before.
    rig.voice.prepare (48000.0);
    EXPECT_FALSE (rig.voice.isRetrigSynced());
    EXPECT_TRUE (rig.voice.isRetrigEnabled());
    EXPECT_DOUBLE_EQ (rig.voice.getRetrigFadePeriod(), 24000.0);
}

struct FadeCase
{
    const char* name;
    double hz; // 0 = clock off
    double expected;
};

// The base crossfade is 96 samples at 48 kHz, and it is limited to half the clock period. At 100
// Hz the period is 480, and half of it (240) exceeds 96, so 96 stands. At 400 Hz half of 120 gives
// 60. At 48 kHz half of one sample would be 0.5, which is raised to the one-sample minimum.
TEST (ZoralVoiceClock, EffectiveCrossfadeIsLimitedToHalfThePeriod)
{
    const FadeCase cases[] = {
        {"clock off: the 2 ms crossfade", 0.0, 96.0},
        {"100 Hz: half of 480 is longer", 100.0, 96.0},
        {"400 Hz: half of 120", 400.0, 60.0},
        {"48 kHz: at least one sample", 48000.0, 1.0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ZoralVoice voice;
        voice.prepare (48000.0);
        voice.setRetrigRate (c.hz);
        EXPECT_DOUBLE_EQ (voice.getEffectiveRetrigFade(), c.expected);
    }
}

TEST (ZoralVoiceClock, RetriggerJumpsBackWithTheLimitedCrossfade)
{
    ClockRig rig;
    rig.voice.setRetrigPoint (0.1); // frame 99.9 of 0..999
    rig.voice.setRetrigRate (400.0);
    // At 400 Hz the period is 120 frames, so the clock fires once on the last rendered frame.
    rig.run (120);
    EXPECT_EQ (rig.voice.getRetrigCount(), 1);
    // The restart lands on 99.9, and the same frame then advances it by one at rate 1.
    EXPECT_DOUBLE_EQ (rig.voice.getRecordPlayer().getPosition(), 99.9 + 1.0);
    // A gain step of 1/60 per sample means the crossfade runs over 60 samples, half the 120-frame
    // period, rather than over the full base crossfade.
    EXPECT_FLOAT_EQ (rig.voice.getRecordPlayer().getHead (0).gainStep, 1.0f / 60.0f);
}

// ---- notes, selection, sample ----------------------------------------------------------------------

struct RestartCase
{
    const char* name;
    double retrigPoint, selectionStart, selectionEnd;
    double expectedFrame;
};

TEST (ZoralVoiceNotes, RestartPointIsClampedToTheSelection)
{
    const RestartCase cases[] = {
        {"point before the selection starts at its start", 0.5, 0.6, 0.9, 60.0},
        {"point after the selection starts at its end", 0.95, 0.6, 0.9, 90.0},
        {"point inside the selection", 0.7, 0.6, 0.9, 70.0},
        {"whole sample", 0.25, 0.0, 1.0, 25.0},
    };
    // Selection fractions map onto frames 0..100, so 0.6..0.9 covers frames 60..90. The restart
    // point is clamped into that range.
    const auto sample = makeSample ({test::ramp (101)});
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        VoiceRig rig (sample);
        rig.voice.setSelection (c.selectionStart, c.selectionEnd);
        rig.voice.setRetrigPoint (c.retrigPoint);
        rig.voice.noteOn();
        EXPECT_NEAR (rig.voice.getRecordPlayer().getPosition(), c.expectedFrame, 1e-9);
    }
}

TEST (ZoralVoiceNotes, EveryHeldNoteNeedsItsOwnRelease)
{
    VoiceRig rig (makeSample ({test::constant (1000, 0.5f)}));
    rig.voice.noteOn();
    rig.voice.noteOn();
    EXPECT_EQ (rig.voice.getHeldNotes(), 2);
    rig.voice.releaseNote();
    // The gate stays open while at least one note is still held.
    EXPECT_EQ (rig.voice.getGate(), 1.0f);
    rig.voice.releaseNote();
    EXPECT_EQ (rig.voice.getGate(), 0.0f);
    rig.voice.releaseNote(); // a stray release does not go negative
    EXPECT_EQ (rig.voice.getHeldNotes(), 0);

    rig.voice.noteOn();
    rig.voice.noteOn();
    // releaseAll clears every held note in one call, however many were held.
    rig.voice.releaseAll();
    EXPECT_EQ (rig.voice.getHeldNotes(), 0);
    EXPECT_EQ (rig.voice.getGate(), 0.0f);
}

TEST (ZoralVoiceNotes, NoteWithoutASampleOnlyOpensTheGate)
{
    ZoralVoice voice;
    voice.prepare (48000.0);
    voice.noteOn();
    EXPECT_EQ (voice.getGate(), 1.0f);
    EXPECT_FALSE (voice.getRecordPlayer().isPlaying());
    float out[2];
    // A single frame is rendered into two output channels, and without a sample the first one
    // stays silent.
    voice.renderFrame (out, 2);
    EXPECT_EQ (out[0], 0.0f);
    EXPECT_FALSE (voice.isAudible());
}

TEST (ZoralVoiceNotes, SelectionBecomesTheRegionOfAllThreePlayers)
{
    VoiceRig rig (makeSample ({test::ramp (201)}));
    // On a 201-frame sample, 0.25..0.5 maps to frames 50..100 in all three players.
    rig.voice.setSelection (0.25, 0.5);
    for (const auto* player : {&rig.voice.getRecordPlayer(), &rig.voice.getHoldPlayer(), &rig.voice.getGrainPlayer()})
    {
        EXPECT_TRUE (player->isRegionActive());
        EXPECT_DOUBLE_EQ (player->getRegionStart(), 50.0);
        EXPECT_DOUBLE_EQ (player->getRegionEnd(), 100.0);
    }
    // A selection that spans the whole sample turns the regions off rather than setting a
    // full-length region.
    rig.voice.setSelection (0.0, 1.0);
    for (const auto* player : {&rig.voice.getRecordPlayer(), &rig.voice.getHoldPlayer(), &rig.voice.getGrainPlayer()})
        EXPECT_FALSE (player->isRegionActive());
}

TEST (ZoralVoiceNotes, NewSampleSilencesAtOnceAndKeepsTheSelection)
{
    VoiceRig rig (makeSample ({test::constant (1000, 0.5f)}));
    rig.voice.setSelection (0.5, 1.0);
    rig.voice.noteOn();
    rig.voice.noteOn();
    rig.run (100);

    const auto next = makeSample ({test::ramp (101)});
    // Loading the sample drops both held notes, closes the gate and zeroes the envelope and the DC
    // state at once, with no release tail.
    rig.voice.setSample (next.get());
    EXPECT_EQ (rig.voice.getHeldNotes(), 0);
    EXPECT_EQ (rig.voice.getGate(), 0.0f);
    EXPECT_EQ (rig.voice.getEnv(), 0.0f);
    EXPECT_EQ (rig.voice.getDcOut (0), 0.0f);
    EXPECT_FALSE (rig.voice.getRecordPlayer().isPlaying());
    // The 0.5..1.0 selection is mapped again onto the new 101-frame sample, giving frames 50..100.
    EXPECT_DOUBLE_EQ (rig.voice.getRecordPlayer().getRegionStart(), 50.0);
    // The hold loop and the grains stay inside the selection too, without a new setSelection.
    for (const auto* player : {&rig.voice.getHoldPlayer(), &rig.voice.getGrainPlayer()})
    {
        EXPECT_TRUE (player->isRegionActive());
        EXPECT_DOUBLE_EQ (player->getRegionStart(), 50.0);
        EXPECT_DOUBLE_EQ (player->getRegionEnd(), 100.0);
    }
    EXPECT_EQ (rig.frame(), 0.0f);
}

TEST (ZoralVoiceNotes, PlayheadIsThePositionOverTheLastFrame)
{
    VoiceRig rig (makeSample ({test::ramp (201)}));
    rig.voice.setRetrigPoint (0.5);
    rig.voice.setSpeedKnob (test::linearKnobFor (1.0));
    rig.voice.noteOn();
    rig.run (20);
    // The restart frame is 0.5 * 200 = 100, and 20 frames at rate 1 bring it to 120. The playhead
    // divides by the last frame index, 200, not by the length, 201.
    EXPECT_DOUBLE_EQ (rig.voice.getPlayhead(), 120.0 / 200.0);

    ZoralVoice empty;
    // A voice with no sample reports a playhead of 0.
    EXPECT_EQ (empty.getPlayhead(), 0.0);
}

} // namespace
} // namespace zoral

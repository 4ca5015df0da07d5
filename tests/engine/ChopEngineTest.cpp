// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/ChopEngine.h"

#include "engine/SampleFixtures.h"
#include "support/AllocationCounter.h"
#include "support/SliceFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace zoral
{
namespace
{
using test::makeSample;

/** An engine at 48 kHz playing a sample cut into equal slices, at rate 1 unless told otherwise. */
struct ChopRig
{
    explicit ChopRig (std::shared_ptr<SampleData> s, int slices = 8, double rate = 1.0)
        : sample (std::move (s))
    {
        engine.prepare (48000.0);
        engine.setFeel (test::linearFeel());
        engine.setSpeedKnob (test::linearKnobFor (rate));
        engine.setSlicing (slices, 0.5, true);
        engine.setSample (sample.get());
    }

    void run (int frames)
    {
        for (int i = 0; i < frames; ++i)
        {
            float out[2] = {0.0f, 0.0f};
            engine.renderFrameAdd (out, 2);
        }
    }

    /** OVERLAP with keys 36..51 held, 10 frames apart: voice v holds key 36 + v, the oldest first. */
    void holdSixteenKeys()
    {
        engine.setOverlap (true);
        for (int key = 36; key < 52; ++key)
        {
            engine.noteOn (key);
            run (10);
        }
    }

    std::shared_ptr<SampleData> sample;
    ChopEngine engine;
};

std::shared_ptr<SampleData> constantSample (int frames = 48000)
{
    return makeSample ({test::constant (frames, 0.5f)});
}

TEST (ChopEngineKeys, KeysFrom36PlayTheSlices)
{
    // A full selection ends at frame 47999 (exclusive), so the eight slices start at multiples of
    // 47999 / 8 = 5999.875, rounded down.
    ChopRig rig (makeSample ({test::ramp (48000)}));
    ASSERT_EQ (rig.engine.getSliceCount(), 8);

    rig.engine.noteOn (43);
    EXPECT_EQ (rig.engine.getVoiceSlice (0), 7);
    EXPECT_EQ (rig.engine.getVoiceNote (0), 43);
    EXPECT_DOUBLE_EQ (rig.engine.getVoice (0).getRecordPlayer().getPosition(), 41999.0);
    EXPECT_DOUBLE_EQ (rig.engine.getVoice (0).getSliceEnd(), 47998.0);

    const auto age = rig.engine.getVoiceAge (0);
    rig.engine.noteOn (44); // one past the last slice
    rig.engine.noteOn (35); // below the first chop key
    EXPECT_EQ (rig.engine.getVoiceNote (0), 43);
    EXPECT_EQ (rig.engine.getVoiceAge (0), age);
}

TEST (ChopEngineKeys, WithoutASampleNothingPlays)
{
    ChopEngine engine;
    engine.prepare (48000.0);
    engine.noteOn (36);
    EXPECT_EQ (engine.getLastVoice(), -1);
    EXPECT_EQ (engine.getSliceCount(), 0);
}

TEST (ChopEngineOneAtATime, EveryKeyCrossfadesOnVoiceZero)
{
    ChopRig rig (constantSample());
    rig.engine.noteOn (36);
    rig.run (200);
    rig.engine.noteOn (37);
    EXPECT_EQ (rig.engine.getVoiceNote (0), 37);
    EXPECT_EQ (rig.engine.getVoiceSlice (0), 1);
    const auto& record = rig.engine.getVoice (0).getRecordPlayer();
    // The first chop fades out over the 2 ms record crossfade while the second fades in.
    EXPECT_TRUE (record.getHead (1).active);
    EXPECT_FLOAT_EQ (record.getHead (1).gainStep, 1.0f / 96.0f);
    EXPECT_DOUBLE_EQ (record.getPosition(), 5999.0);
    for (int v = 1; v < ChopEngine::numVoices; ++v)
        EXPECT_TRUE (rig.engine.getVoice (v).isIdle());

    rig.engine.noteOff (36); // its voice now belongs to 37
    EXPECT_EQ (rig.engine.getVoice (0).getGate(), 1.0f);
    rig.engine.noteOff (37);
    EXPECT_EQ (rig.engine.getVoice (0).getGate(), 0.0f);
    EXPECT_EQ (rig.engine.getVoiceNote (0), -1);
    EXPECT_EQ (rig.engine.getVoiceSlice (0), 1); // still shown as sounding while it releases
}

TEST (ChopEngineOverlap, SeventeenthHeldKeyStealsTheOldest)
{
    ChopRig rig (constantSample(), 32);
    rig.holdSixteenKeys();
    for (int v = 0; v < ChopEngine::numVoices; ++v)
        ASSERT_EQ (rig.engine.getVoiceNote (v), 36 + v);

    rig.engine.noteOn (52);
    EXPECT_EQ (rig.engine.getVoiceNote (0), 52);
    EXPECT_EQ (rig.engine.getLastVoice(), 0);
    rig.engine.noteOn (53);
    EXPECT_EQ (rig.engine.getVoiceNote (1), 53);
}

TEST (ChopEngineOverlap, ReleasedVoiceIsTakenBeforeAnOlderHeldOne)
{
    ChopRig rig (constantSample(), 32);
    rig.holdSixteenKeys();
    rig.engine.noteOff (45); // voice 9: released but still fading
    rig.engine.noteOff (41); // voice 5: released, older than voice 9
    rig.run (10);
    ASSERT_FALSE (rig.engine.getVoice (5).isIdle());

    rig.engine.noteOn (60);
    EXPECT_EQ (rig.engine.getVoiceNote (5), 60);
    rig.engine.noteOn (61);
    EXPECT_EQ (rig.engine.getVoiceNote (9), 61);
    rig.engine.noteOn (62); // none released any more: the oldest held voice, voice 0
    EXPECT_EQ (rig.engine.getVoiceNote (0), 62);
}

TEST (ChopEngineOverlap, DcTailKeepsAVoiceBusy)
{
    ChopRig rig (constantSample());
    rig.engine.setOverlap (true);
    rig.engine.noteOn (36);
    rig.run (1000);
    rig.engine.noteOff (36);
    rig.run (800); // the 720-frame release is over and the heads have stopped
    const auto& first = rig.engine.getVoice (0);
    ASSERT_FALSE (first.getRecordPlayer().isPlaying());
    ASSERT_GT (std::abs (first.getDcOut (0)), 1e-6f);
    EXPECT_FALSE (first.isIdle());

    rig.engine.noteOn (37);
    EXPECT_EQ (rig.engine.getVoiceNote (1), 37);
    EXPECT_EQ (rig.engine.getVoiceNote (0), -1);

    // Once the tail has died the voice is free again, and the lowest free voice wins.
    rig.engine.noteOff (37);
    rig.run (48000);
    ASSERT_TRUE (first.isIdle());
    rig.engine.noteOn (38);
    EXPECT_EQ (rig.engine.getVoiceNote (0), 38);
}

TEST (ChopEngineOverlap, VoiceModeChangeReleasesEverything)
{
    ChopRig rig (constantSample());
    rig.engine.setOverlap (true);
    for (int key : {36, 38, 40})
        rig.engine.noteOn (key);
    rig.run (10);
    ASSERT_EQ (rig.engine.getVoicesSounding(), 3);

    rig.engine.setOverlap (false);
    EXPECT_FALSE (rig.engine.isOverlap());
    for (int v = 0; v < 3; ++v)
    {
        EXPECT_EQ (rig.engine.getVoiceNote (v), -1);
        EXPECT_EQ (rig.engine.getVoice (v).getGate(), 0.0f);
    }
    rig.run (800);
    EXPECT_EQ (rig.engine.getVoicesSounding(), 0);

    rig.engine.setOverlap (false); // no change, nothing released
    rig.engine.noteOn (36);
    rig.engine.setOverlap (false);
    EXPECT_EQ (rig.engine.getVoiceNote (0), 36);
}

TEST (ChopEngineRelease, SliceEdgeEndsEachChopInEitherDirection)
{
    struct Direction
    {
        const char* name;
        double rate;
        double start;        // frame the slice starts from
        double releaseAfter; // frame within one release of which the gate must close
    };
    // Slice 2 of 8 on 48000 frames covers 11999..17998.
    const Direction directions[] = {{"forward", 1.0, 11999.0, 17998.0 - 720.0},
                                    {"backward", -1.0, 17998.0, 11999.0 + 720.0}};
    for (const auto& d : directions)
    {
        SCOPED_TRACE (d.name);
        ChopRig rig (constantSample(), 8, d.rate);
        rig.engine.noteOn (38);
        const auto& voice = rig.engine.getVoice (0);
        EXPECT_DOUBLE_EQ (voice.getRecordPlayer().getPosition(), d.start);

        double closedAt = -1.0;
        for (int i = 0; i < 7000 && closedAt < 0.0; ++i)
        {
            rig.run (1);
            if (voice.getGate() <= 0.0f)
                closedAt = voice.getRecordPlayer().getPosition();
        }
        EXPECT_NEAR (closedAt, d.releaseAfter, 1.0);
        EXPECT_EQ (rig.engine.getVoiceNote (0), 38); // the key is still held: it simply played once
        rig.run (720);
        EXPECT_FALSE (voice.isAudible());
    }
}

TEST (ChopEngineRelease, ASliceShorterThanTwoReleasesOpensAndFadesOutOnItsEdge)
{
    // The gate closed one full release (720 frames at 48 kHz) before the edge, so on a shorter
    // slice it closed on the first frame: the envelope never opened and the key was silent (a
    // half-second sample cut into 64, or a second of it at twice the speed).
    struct ShortSlice
    {
        const char* name;
        int frames;
        double sampleRate;
        double rate;
    };
    const ShortSlice cases[] = {
        {"0.5 s in 64 slices", 24000, 48000.0, 1.0},
        {"0.5 s in 64 slices, backwards", 24000, 48000.0, -1.0},
        {"1 s in 64 slices at twice the speed", 48000, 48000.0, 2.0},
        {"0.25 s in 64 slices", 12000, 48000.0, 1.0},
        {"0.5 s at 96 kHz in 64 slices", 48000, 96000.0, 1.0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ChopRig rig (makeSample ({test::constant (c.frames, 0.5f)}, c.sampleRate), 64, c.rate);
        ASSERT_EQ (rig.engine.getSliceCount(), 64);
        rig.engine.noteOn (40);
        const auto& voice = rig.engine.getVoice (0);
        const double edge = c.rate > 0.0 ? voice.getSliceEnd() : voice.getSliceStart();
        float widest = 0.0f;
        for (int i = 0; i < 4000 && voice.isAudible(); ++i)
        {
            rig.run (1);
            widest = std::max (widest, voice.getEnv());
        }
        EXPECT_GE (widest, 0.95f);
        EXPECT_FALSE (voice.isAudible());
        // The fade ends on the edge, within a frame's travel.
        EXPECT_NEAR (voice.getRecordPlayer().getPosition(), edge, std::abs (c.rate) * c.sampleRate / 48000.0 + 1e-9);
    }
}

TEST (ChopEngineSample, ACopyAtAnotherLengthPlaysOnWhereItWas)
{
    // A BPM SYNC copy of what sounds: the chop goes on at the same place in the music, its key
    // still held, its slice edges and limits scaled with it.
    ChopRig rig (makeSample ({test::ramp (48000, 0.0f, 1.0f / 48000.0f)}));
    rig.engine.noteOn (37); // slice 1: frames 5999..11998
    rig.run (1000);
    const double before = rig.engine.getVoice (0).getRecordPlayer().getPosition();
    const double endBefore = rig.engine.getVoice (0).getSliceEnd();
    ASSERT_NEAR (before, 6999.0, 1.0);

    const auto copy = makeSample ({test::ramp (36000, 0.0f, 1.0f / 36000.0f)});
    rig.engine.continueWithSample (copy.get(), 35999.0 / 47999.0);
    const auto& voice = rig.engine.getVoice (0);
    EXPECT_NEAR (voice.getRecordPlayer().getPosition(), before * 35999.0 / 47999.0, 1e-6);
    EXPECT_TRUE (voice.isAudible());
    EXPECT_EQ (rig.engine.getVoiceNote (0), 37);
    EXPECT_EQ (rig.engine.getSlices().bounds[1], 4499); // the copy's own slices
    EXPECT_NEAR (voice.getSliceEnd(), endBefore * 35999.0 / 47999.0, 1e-6);

    // It releases at its scaled edge rather than at the old one.
    rig.run (8000);
    EXPECT_FALSE (voice.isAudible());
    EXPECT_LE (voice.getRecordPlayer().getPosition(), voice.getSliceEnd());
}

TEST (ChopEngineSample, SampleChangeForgetsKeyOwnership)
{
    ChopRig rig (constantSample());
    rig.engine.setOverlap (true);
    rig.engine.noteOn (36);
    rig.run (10);

    const auto next = constantSample (24000);
    rig.engine.setSample (next.get());
    EXPECT_EQ (rig.engine.getVoiceNote (0), -1);
    EXPECT_EQ (rig.engine.getLastVoice(), -1);
    EXPECT_TRUE (rig.engine.getVoice (0).isIdle());

    rig.engine.noteOn (37); // takes voice 0 again
    rig.engine.noteOff (36);
    EXPECT_EQ (rig.engine.getVoice (0).getGate(), 1.0f);
    EXPECT_EQ (rig.engine.getVoiceAge (0), 2u); // stamps keep counting across samples
}

TEST (ChopEngineSample, HandPlacedCutsFromALongerSampleStayInside)
{
    ChopRig rig (makeSample ({test::ramp (8000)}));
    rig.engine.setOverlap (true);
    rig.engine.setFreeSlices (test::sliceSet ({0, 5000, 12000, 20000}));
    // The last slice would end with the selection, at frame 7999; it starts past that.
    EXPECT_EQ (rig.engine.getSlices().bounds[3], 12000);

    rig.engine.noteOn (37);
    rig.engine.noteOn (38);
    EXPECT_DOUBLE_EQ (rig.engine.getVoice (0).getSliceEnd(), 7999.0);
    EXPECT_DOUBLE_EQ (rig.engine.getVoice (1).getSliceStart(), 7999.0);
    for (int i = 0; i < 4000; ++i)
    {
        float out[2] = {0.0f, 0.0f};
        rig.engine.renderFrameAdd (out, 2);
        ASSERT_TRUE (std::isfinite (out[0]) && std::isfinite (out[1]));
        for (int v = 0; v < 2; ++v)
            ASSERT_LE (rig.engine.getVoice (v).getRecordPlayer().getPosition(), 7999.0);
    }
}

TEST (ChopEngineSlicing, RecomputesOnlyWhenAnInputChanges)
{
    // Two onsets; the weaker sits exactly on the threshold of sensitivity 0.5.
    auto sample = constantSample (100000);
    const auto atThreshold = static_cast<float> (0.9 * std::pow (0.5, 1.5));
    sample->onsets = {{60000, 1.0f}, {30000, atThreshold}};
    ChopRig rig (sample);
    rig.engine.setSlicing (8, 0.5, false);
    ASSERT_EQ (rig.engine.getSliceCount(), 3);

    rig.engine.setSlicing (8, 0.5 - 5e-7, false); // too small a change to count: kept
    EXPECT_EQ (rig.engine.getSliceCount(), 3);
    rig.engine.setSlicing (8, 0.5 - 2e-6, false); // the threshold rises past the weaker onset
    EXPECT_EQ (rig.engine.getSliceCount(), 2);

    rig.engine.setSlicing (8, 0.5 - 2e-6, true);
    EXPECT_EQ (rig.engine.getSliceCount(), 8);
    rig.engine.setSlicing (4, 0.5 - 2e-6, true);
    EXPECT_EQ (rig.engine.getSliceCount(), 4);

    rig.engine.setSelection (0.5, 1.0);
    EXPECT_EQ (rig.engine.getSlices().bounds[0], 50000); // lround (0.5 x 99999)
    EXPECT_EQ (rig.engine.getSlices().bounds[4], 99999);
    EXPECT_TRUE (rig.engine.getVoice (7).getRecordPlayer().isRegionActive());
}

TEST (ChopEngineSlicing, HandPlacedSlicesHoldUntilCleared)
{
    ChopRig rig (constantSample());
    rig.engine.setFreeSlices (test::sliceSet ({0, 1000, 0})); // the last is replaced by the selection's end
    EXPECT_EQ (rig.engine.getSlices().bounds[2], 47999);
    rig.engine.setSlicing (16, 0.2, true);
    rig.engine.setSelection (0.25, 0.75);
    EXPECT_EQ (rig.engine.getSliceCount(), 2);
    EXPECT_EQ (rig.engine.getSlices().bounds[1], 1000);
    EXPECT_EQ (rig.engine.getSlices().bounds[2], 35999) << "where the selection now ends: lround (0.75 x 47999)";

    rig.engine.clearFreeSlices();
    EXPECT_FALSE (rig.engine.isFreeSlicing());
    EXPECT_EQ (rig.engine.getSliceCount(), 16);
    EXPECT_EQ (rig.engine.getSlices().bounds[0], 12000); // lround (0.25 x 47999)
}

TEST (ChopEngineReports, SoundingSlicesVoicesAndPlayhead)
{
    ChopRig rig (constantSample());
    EXPECT_EQ (rig.engine.getSoundingMask(), 0u);
    EXPECT_EQ (rig.engine.getChopPlayhead(), -1.0);

    rig.engine.setOverlap (true);
    rig.engine.noteOn (38);
    rig.engine.noteOn (41);
    rig.run (100);
    EXPECT_EQ (rig.engine.getSoundingMask(), (1u << 2) | (1u << 5));
    EXPECT_EQ (rig.engine.getVoicesSounding(), 2);
    EXPECT_DOUBLE_EQ (rig.engine.getChopPlayhead(), (29999.0 + 100.0) / 47999.0);

    rig.engine.allNotesOff();
    rig.run (100);
    EXPECT_EQ (rig.engine.getSoundingMask(), (1u << 2) | (1u << 5)); // releasing still sounds
    rig.run (700);
    EXPECT_EQ (rig.engine.getSoundingMask(), 0u);
    EXPECT_EQ (rig.engine.getVoicesSounding(), 0);
    EXPECT_EQ (rig.engine.getChopPlayhead(), -1.0);
}

TEST (ChopEngineReports, SlicesCutAgainShowTheSliceEachHeadIsIn)
{
    // Keys 38 and 43 play frames 11999.. and 41999.. of eight slices. Cut again while they sound,
    // the report went on naming slices 2 and 7 of the new cuts: other stretches of the sample than
    // the ones heard, or none at all.
    struct Recut
    {
        const char* name;
        void (*apply) (ChopEngine&);
        std::uint64_t sounding;
    };
    const Recut cases[] = {
        {"sixteen slices", [] (ChopEngine& e) { e.setSlicing (16, 0.5, true); }, (1ull << 4) | (1ull << 14)},
        {"two slices", [] (ChopEngine& e) { e.setSlicing (2, 0.5, true); }, (1ull << 0) | (1ull << 1)},
        {"transient, no onsets: one slice", [] (ChopEngine& e) { e.setSlicing (8, 0.5, false); }, 1ull},
        {"cut by hand", [] (ChopEngine& e) { e.setFreeSlices (test::sliceSet ({0, 40000, 48000})); },
         (1ull << 0) | (1ull << 1)},
        {"selection leaving the first behind", [] (ChopEngine& e) { e.setSelection (0.5, 1.0); }, 1ull << 6},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ChopRig rig (constantSample());
        rig.engine.setOverlap (true);
        rig.engine.noteOn (38);
        rig.engine.noteOn (43);
        rig.run (100);
        ASSERT_EQ (rig.engine.getSoundingMask(), (1ull << 2) | (1ull << 7));
        c.apply (rig.engine);
        EXPECT_EQ (rig.engine.getSoundingMask(), c.sounding);
    }
}

TEST (ChopEngineRender, IdleVoicesAddNothingAndNoChannelsStillAdvance)
{
    ChopRig rig (constantSample());
    float out[2] = {0.25f, -0.25f};
    rig.engine.renderFrameAdd (out, 2);
    EXPECT_EQ (out[0], 0.25f);
    EXPECT_EQ (out[1], -0.25f);

    rig.engine.noteOn (36);
    for (int i = 0; i < 50; ++i)
        rig.engine.renderFrameAdd (out, 0);
    EXPECT_EQ (out[0], 0.25f);
    EXPECT_DOUBLE_EQ (rig.engine.getVoice (0).getRecordPlayer().getPosition(), 50.0);

    float mono[1] = {0.0f};
    rig.engine.renderFrameAdd (mono, 1);
    EXPECT_NE (mono[0], 0.0f);
}

TEST (ChopEngineRender, NothingOnTheAudioPathAllocates)
{
    auto sample = makeSample ({test::sine (48000, 220.0, 48000.0), test::sine (48000, 330.0, 48000.0)});
    for (int i = 0; i < 40; ++i)
        sample->onsets.push_back ({1000 + i * 1150, 1.0f - 0.01f * static_cast<float> (i)});
    const auto other = constantSample (9000);
    ChopEngine engine;
    engine.prepare (48000.0);

    test::ScopedAllocationCounter allocations;
    float out[2] = {};
    engine.setSample (sample.get());
    engine.setOverlap (true);
    engine.setSlicing (32, 0.8, false);
    engine.setSelection (0.1, 0.9);
    engine.setPitchLock (true);
    engine.setSpeedKnob (0.8);
    for (int key = 36; key < 60; ++key)
    {
        engine.noteOn (key);
        for (int i = 0; i < 200; ++i)
            engine.renderFrameAdd (out, 2);
    }
    engine.setFeel (FeelSettings{});
    engine.setSlicing (64, 0.3, true);
    engine.setFreeSlices (engine.getSlices());
    engine.clearFreeSlices();
    engine.allNotesOff();
    float left[512] = {}, right[512] = {};
    float* const channels[2] = {left, right};
    engine.renderBlockAdd (channels, 2, 0, 512);
    engine.setSample (other.get());
    engine.noteOn (36);
    for (int i = 0; i < 2000; ++i)
        engine.renderFrameAdd (out, 2);
    engine.noteOn (37);
    engine.renderBlockAdd (channels, 2, 10, 500);
    EXPECT_EQ (allocations.count(), 0);
}

} // namespace
} // namespace zoral

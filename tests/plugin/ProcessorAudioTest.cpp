// SPDX-License-Identifier: GPL-3.0-or-later
// The audio callback driven as a host drives it: sample-accurate MIDI, channels, gain, retrigger
// rates, slicing modes, audition, selection, feel, and the snapshot it publishes.

#include "plugin/ProcessorRig.h"
#include "support/NamedCases.h"
#include "support/SliceFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

namespace
{
using zoral::test::CaseName;
using zoral::test::NamedCaseTest;
using zoral::FeelSettings;
using zoral::test::MidiAt;
using zoral::test::noteOffAt;
using zoral::test::noteOnAt;
using zoral::test::ProcessorRig;
using zoral::test::sliceSet;
using zoral::test::toneSample;

/** Index of the first frame of channel 0 that is not exactly 0, or -1. */
int firstNonZero (const juce::AudioBuffer<float>& b)
{
    for (int i = 0; i < b.getNumSamples(); ++i)
        if (b.getSample (0, i) != 0.0f)
            return i;
    return -1;
}

float peak (const juce::AudioBuffer<float>& b, int channel)
{
    float p = 0.0f;
    for (int i = 0; i < b.getNumSamples(); ++i)
        p = std::max (p, std::abs (b.getSample (channel, i)));
    return p;
}

/** Sets CHOP mode with two EVEN slices of a 2-second tone: slice 0 lasts a second, long enough
    that no test here reaches its edge. */
void useChop (ProcessorRig& rig)
{
    rig.set ("playMode", 1.0f);
    rig.set ("chopSliceMode", 1.0f);
    rig.set ("chopSlices", 0.0f);
}

//==================================================================================================
// Sample accuracy

struct AccuracyCase
{
    const char* name;
    bool chop;
    int position;
};

using SampleAccuracyTest = NamedCaseTest<AccuracyCase>;

TEST_P (SampleAccuracyTest, ANoteSoundsFromItsOwnFrame)
{
    const auto& c = GetParam();
    ProcessorRig rig;
    rig.load (toneSample());
    if (c.chop)
        useChop (rig);
    rig.block (512);

    const auto out = rig.block (512, {noteOnAt (c.position, 36)});
    EXPECT_EQ (firstNonZero (out), c.position);
}

INSTANTIATE_TEST_SUITE_P (ProcessorAudio, SampleAccuracyTest,
                          testing::Values (AccuracyCase{"scratch_at_100", false, 100},
                                           AccuracyCase{"scratch_at_0", false, 0},
                                           AccuracyCase{"scratch_at_511", false, 511},
                                           AccuracyCase{"chop_at_100", true, 100},
                                           AccuracyCase{"chop_at_337", true, 337}),
                          CaseName{});

TEST (ProcessorAudioTest, EventsOutsideTheBlockActAtItsEdges)
{
    ProcessorRig early, late;
    for (auto* rig : {&early, &late})
    {
        rig->load (toneSample());
        rig->block (512);
    }
    const auto a = early.block (512, {noteOnAt (-40)});
    EXPECT_EQ (firstNonZero (a), 0);

    // A note stamped past the end acts after the last frame: silent now, sounding from the next
    // block's first frame.
    EXPECT_EQ (firstNonZero (late.block (256, {noteOnAt (9000)})), -1);
    EXPECT_EQ (firstNonZero (late.block (256)), 0);
}

//==================================================================================================
// MIDI events: what releases, what changes nothing

enum class Expect
{
    sameAsNoteOff, // output identical to releasing the held notes with note-offs
    sameAsNothing  // output identical to sending no event at all
};

struct EventCase
{
    const char* name;
    std::vector<juce::MidiMessage> events; // all sent at frame 200 of the second block
    bool twoNotes;                         // keys 36 and 37 are held, not 36 alone
    Expect expect;
};

const std::vector<EventCase> kEventCases = {
    {"note-off", {juce::MidiMessage::noteOff (1, 36)}, false, Expect::sameAsNoteOff},
    {"note-on velocity 0", {juce::MidiMessage::noteOn (1, 36, juce::uint8 (0))}, false, Expect::sameAsNoteOff},
    {"note-off on another channel", {juce::MidiMessage::noteOff (9, 36)}, false, Expect::sameAsNoteOff},
    {"all notes off (123), channel 16", {juce::MidiMessage::controllerEvent (16, 123, 0)}, true, Expect::sameAsNoteOff},
    {"all sound off (120), channel 3", {juce::MidiMessage::controllerEvent (3, 120, 0)}, true, Expect::sameAsNoteOff},
    {"pitch bend", {juce::MidiMessage::pitchWheel (1, 12000)}, false, Expect::sameAsNothing},
    {"modulation wheel", {juce::MidiMessage::controllerEvent (1, 1, 90)}, false, Expect::sameAsNothing},
    {"sustain pedal", {juce::MidiMessage::controllerEvent (1, 64, 127)}, false, Expect::sameAsNothing},
    {"program change", {juce::MidiMessage::programChange (1, 5)}, false, Expect::sameAsNothing},
    {"channel pressure", {juce::MidiMessage::channelPressureChange (1, 80)}, false, Expect::sameAsNothing},
    {"system exclusive",
     {juce::MidiMessage::createSysExMessage ("\x01\x02\x03\x04\x05\x06\x07\x08\x09", 9)},
     false,
     Expect::sameAsNothing},
};

/** Holds the notes from frame 0 of block 2, sends 'events' at frame 200 of block 3, then renders
    two more blocks; returns channel 0 of blocks 3 to 5. */
std::vector<float> playEvents (bool chop, bool twoNotes, const std::vector<MidiAt>& events)
{
    ProcessorRig rig;
    rig.load (toneSample());
    if (chop)
    {
        useChop (rig);
        rig.set ("chopVoices", 1.0f);
    }
    rig.block (512);
    std::vector<MidiAt> notes = {noteOnAt (0, 36)};
    if (twoNotes)
        notes.push_back (noteOnAt (0, 37));
    rig.block (512, notes);

    std::vector<float> out;
    for (int b = 0; b < 3; ++b)
    {
        const auto buffer = rig.block (512, b == 0 ? events : std::vector<MidiAt>{});
        out.insert (out.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + 512);
    }
    return out;
}

TEST (ProcessorAudioTest, ReleasesAndIgnoredEventsInBothModes)
{
    for (const bool chop : {false, true})
    {
        for (const auto& c : kEventCases)
        {
            SCOPED_TRACE (std::string (chop ? "CHOP, " : "SCRATCH, ") + c.name);
            std::vector<MidiAt> events;
            for (const auto& m : c.events)
                events.push_back ({200, m});

            std::vector<MidiAt> reference;
            if (c.expect == Expect::sameAsNoteOff)
            {
                reference.push_back (noteOffAt (200, 36));
                if (c.twoNotes)
                    reference.push_back (noteOffAt (200, 37));
            }
            const auto expected = playEvents (chop, c.twoNotes, reference);
            const auto actual = playEvents (chop, c.twoNotes, events);
            ASSERT_EQ (actual, expected);

            // The reference itself must differ from doing nothing, or the rows prove nothing.
            if (c.expect == Expect::sameAsNoteOff)
            {
                EXPECT_NE (actual, playEvents (chop, c.twoNotes, {}));
            }
        }
    }
}

TEST (ProcessorAudioTest, AKeyStruckAgainOnTheFrameItEndsSoundsOnInEitherOrder)
{
    // Two notes of one key back to back: at the frame where one ends and the next begins, hosts
    // send the note-off and the note-on in either order. In CHOP the note-off after the note-on
    // released the new note too, so the slice died 15 ms after it started.
    struct Mode
    {
        const char* name;
        bool chop;
        bool overlap;
    };
    for (const auto& m : {Mode{"SCRATCH", false, false}, Mode{"CHOP one at a time", true, false},
                          Mode{"CHOP overlapping", true, true}})
    {
        SCOPED_TRACE (m.name);
        const auto play = [&m] (const std::vector<MidiAt>& atTheJoin)
        {
            ProcessorRig rig;
            rig.load (toneSample());
            if (m.chop)
            {
                useChop (rig);
                rig.set ("chopVoices", m.overlap ? 1.0f : 0.0f);
            }
            rig.block (512, {noteOnAt (0, 36)});
            rig.block (512, atTheJoin);
            return rig.run (4800);
        };
        const auto offThenOn = play ({noteOffAt (200, 36), noteOnAt (200, 36)});
        const auto onThenOff = play ({noteOnAt (200, 36), noteOffAt (200, 36)});
        EXPECT_GT (*std::max_element (offThenOn.end() - 480, offThenOn.end()), 0.4f);
        EXPECT_EQ (onThenOff, offThenOn);
    }
}

TEST (ProcessorAudioTest, ANoteOffReleasesOnlyOneOfTwoHeldScratchNotes)
{
    ProcessorRig rig;
    rig.load (toneSample());
    rig.block (512, {noteOnAt (0, 60), noteOnAt (10, 64)});
    rig.block (512, {noteOffAt (0, 60)});
    rig.run (4800);
    EXPECT_TRUE (rig.processor.mainVoiceAudible.load());
    rig.block (512, {noteOffAt (0, 64)});
    rig.run (4800);
    EXPECT_FALSE (rig.processor.mainVoiceAudible.load());
}

//==================================================================================================
// Channels

TEST (ProcessorAudioTest, EmptyBlockRendersNothingButStillAppliesAndPublishes)
{
    ProcessorRig rig;
    rig.load (toneSample());
    rig.processor.startTake();
    ASSERT_TRUE (rig.processor.recording.load());
    rig.block (512, {noteOnAt (0)});
    ASSERT_EQ (rig.processor.diagBlockSize.load(), 512);
    ASSERT_FALSE (rig.processor.chopModeActive.load());
    const double recorded = rig.processor.takeSeconds.load();
    ASSERT_DOUBLE_EQ (recorded, 512.0 / 48000.0);

    rig.set ("playMode", 1.0f);
    rig.set ("bpm", 90.0f);
    rig.playHead.bpm.reset();
    const auto empty = rig.block (0);
    EXPECT_EQ (empty.getNumSamples(), 0);
    EXPECT_EQ (rig.processor.diagBlockSize.load(), 0);
    EXPECT_TRUE (rig.processor.chopModeActive.load());
    EXPECT_EQ (rig.processor.tempoInUse.load(), 90.0f);
    // Entering CHOP released the SCRATCH note even though no frame was rendered.
    EXPECT_EQ (rig.processor.mainVoice.getHeldNotes(), 0);
    EXPECT_EQ (rig.processor.takeSeconds.load(), recorded);
    rig.processor.stopTake();
}

TEST (ProcessorAudioTest, MonoOutputWritesOneChannelAndMirrorsItsPeak)
{
    ProcessorRig mono (1);
    mono.load (toneSample());
    const auto out = mono.block (512, {noteOnAt (0)});
    EXPECT_GT (peak (out, 0), 0.1f);
    EXPECT_EQ (mono.processor.outputPeakLeft.load(), peak (out, 0));
    EXPECT_EQ (mono.processor.outputPeakRight.load(), mono.processor.outputPeakLeft.load());
}

TEST (ProcessorAudioTest, StereoPeaksArePerChannel)
{
    ProcessorRig rig;
    rig.load (toneSample());
    const auto out = rig.block (2048, {noteOnAt (0)});
    EXPECT_EQ (rig.processor.outputPeakLeft.load(), peak (out, 0));
    EXPECT_EQ (rig.processor.outputPeakRight.load(), peak (out, 1));
    EXPECT_NE (peak (out, 0), peak (out, 1)); // 220 Hz and 330 Hz do not peak alike in 2048 frames
}

TEST (ProcessorAudioTest, ChannelsBeyondTheSecondAreSilencedAndTheFirstTwoOverwritten)
{
    ProcessorRig rig (4);
    rig.load (toneSample());
    juce::AudioBuffer<float> buffer (4, 512);
    for (int ch = 0; ch < 4; ++ch)
        juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), 0.75f, 512);

    rig.render (buffer); // no note: the instrument is silent
    for (int ch = 0; ch < 4; ++ch)
    {
        SCOPED_TRACE (ch);
        EXPECT_EQ (peak (buffer, ch), 0.0f);
    }

    for (int ch = 0; ch < 4; ++ch)
        juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), 0.75f, 512);
    rig.render (buffer, {noteOnAt (0)});
    EXPECT_GT (peak (buffer, 0), 0.0f);
    EXPECT_EQ (peak (buffer, 2), 0.0f);
    EXPECT_EQ (peak (buffer, 3), 0.0f);
}

TEST (ProcessorAudioTest, NoChannelsStillAdvancesTheEngine)
{
    ProcessorRig none (0), stereo;
    for (auto* rig : {&none, &stereo})
    {
        rig->load (toneSample());
        rig->block (512, {noteOnAt (0)});
        rig->block (512);
    }
    EXPECT_EQ (none.processor.outputPeakLeft.load(), 0.0f);
    EXPECT_EQ (none.processor.outputPeakRight.load(), 0.0f);
    EXPECT_EQ (none.processor.playheadPosition.load(), stereo.processor.playheadPosition.load());
    EXPECT_GT (none.processor.playheadPosition.load(), 0.0f);
}

//==================================================================================================
// Output gain

struct GainCase
{
    const char* name;
    float fromDb;
    float toDb;
    float fromGain; // hand-computed 10^(dB / 20), 0 for silence
    float toGain;
};

const GainCase kGainCases[] = {
    {"0 dB to -6 dB", 0.0f, -6.0f, 1.0f, 0.501187234f},
    {"0 dB to silence", 0.0f, -60.0f, 1.0f, 0.0f},
    {"silence to +6 dB", -60.0f, 6.0f, 0.0f, 1.995262315f},
    {"-59.95 dB is silence", 0.0f, -59.95f, 1.0f, 0.0f},
    {"-59.9 dB is not", 0.0f, -59.9f, 1.0f, 0.00101158585f},
    {"unchanged -12 dB", -12.0f, -12.0f, 0.251188643f, 0.251188643f},
};

/** A note playing on two rigs, one held at unity gain to give the ungained signal frame by frame;
    the other has played a block at the case's first volume and has just been set to its second. */
struct GainTwins
{
    explicit GainTwins (const GainCase& c)
    {
        for (auto* rig : {&unity, &gained})
        {
            rig->load (toneSample());
            rig->block (512, {noteOnAt (0)});
        }
        gained.set ("volume", c.fromDb);
        gained.block (512);
        unity.block (512);
        gained.set ("volume", c.toDb);
    }

    ProcessorRig unity, gained;
};

TEST (ProcessorAudioTest, VolumeRampsLinearlyOverOneBlockThenHolds)
{
    for (const auto& c : kGainCases)
    {
        SCOPED_TRACE (c.name);
        GainTwins twins (c);
        auto& unity = twins.unity;
        auto& gained = twins.gained;
        const auto ramp = gained.block (512);
        const auto ref = unity.block (512);
        for (int i = 0; i < 512; i += 37)
        {
            const float g = c.fromGain + (c.toGain - c.fromGain) * static_cast<float> (i) / 512.0f;
            ASSERT_NEAR (ramp.getSample (0, i), ref.getSample (0, i) * g, 1e-5f) << i;
            ASSERT_NEAR (ramp.getSample (1, i), ref.getSample (1, i) * g, 1e-5f) << i;
        }

        const auto held = gained.block (512);
        const auto ref2 = unity.block (512);
        for (int i = 0; i < 512; i += 37)
            ASSERT_NEAR (held.getSample (0, i), ref2.getSample (0, i) * c.toGain, 1e-5f) << i;
        if (c.toGain == 0.0f)
        {
            EXPECT_EQ (peak (held, 0) + peak (held, 1), 0.0f);
        }
    }
}

TEST (ProcessorAudioTest, AVolumeChangeInShortBlocksRampsOverFiveMillisecondsAcrossThem)
{
    // A host that splits its buffer at every automation point hands over a few frames at a time:
    // the ramp goes on across them for 5 ms (240 frames at 48 kHz), then holds the new gain.
    constexpr int block = 16;
    constexpr int rampFrames = 240;
    for (const auto& c : kGainCases)
    {
        SCOPED_TRACE (c.name);
        GainTwins twins (c);
        auto& unity = twins.unity;
        auto& gained = twins.gained;
        for (int at = 0; at < rampFrames + 4 * block; at += block)
        {
            const auto out = gained.block (block);
            const auto ref = unity.block (block);
            for (int i = 0; i < block; ++i)
            {
                const float done = std::min (1.0f, static_cast<float> (at + i) / rampFrames);
                const float g = c.fromGain + (c.toGain - c.fromGain) * done;
                ASSERT_NEAR (out.getSample (0, i), ref.getSample (0, i) * g, 1e-5f) << at + i;
                ASSERT_NEAR (out.getSample (1, i), ref.getSample (1, i) * g, 1e-5f) << at + i;
            }
        }
    }
}

TEST (ProcessorAudioTest, AVolumeChangeInAnEmptyBlockStillRampsInTheNextBlock)
{
    // Hosts flush parameter changes with blocks of 0 frames; the gain must not step there.
    ProcessorRig unity, gained;
    for (auto* rig : {&unity, &gained})
    {
        rig->load (toneSample());
        rig->block (512, {noteOnAt (0)});
    }
    gained.set ("volume", -60.0f);
    gained.block (0);
    unity.block (0);
    const auto ramp = gained.block (512);
    const auto ref = unity.block (512);
    EXPECT_NEAR (ramp.getSample (0, 1), ref.getSample (0, 1) * (511.0f / 512.0f), 1e-6f);
    EXPECT_NEAR (ramp.getSample (0, 256), ref.getSample (0, 256) * 0.5f, 1e-6f);
}

//==================================================================================================
// Retrigger rates

struct RetrigCase
{
    const char* name;
    float mode; // 0 SYNC, 1 HZ
    float knob;
    bool hostPlaying;
    std::optional<double> hostPpq;
    float expectedHz;
    bool expectedOnGrid;
};

const RetrigCase kRetrigCases[] = {
    {"SYNC just below 1/24: OFF", 0.0f, 1.0f / 24.0f - 1e-4f, true, 8.0, 0.0f, false},
    {"SYNC at 1/24: 1/1 at 120 BPM", 0.0f, 1.0f / 24.0f, true, 8.0, 0.5f, true},
    {"SYNC 1/16 following a host with ppq", 0.0f, 7.0f / 12.0f, true, 8.0, 8.0f, true},
    {"SYNC 1/16 following a host without ppq runs free", 0.0f, 7.0f / 12.0f, true, std::nullopt, 8.0f, false},
    {"SYNC 1/16 with the gate closed runs free", 0.0f, 7.0f / 12.0f, false, 8.0, 8.0f, false},
    // A position so far out that a frame no longer moves it (or past any grid index) has no
    // grid to lock to: the clock stood still there, or worse.
    {"SYNC 1/16 with the host at ppq 1e15 runs free", 0.0f, 7.0f / 12.0f, true, 1e15, 8.0f, false},
    {"SYNC 1/16 with the host at ppq 1e300 runs free", 0.0f, 7.0f / 12.0f, true, 1e300, 8.0f, false},
    {"SYNC 1/16 with the host at ppq -1e300 runs free", 0.0f, 7.0f / 12.0f, true, -1e300, 8.0f, false},
    {"SYNC 1/4T", 0.0f, 4.0f / 12.0f, true, 8.0, 3.0f, true},
    {"SYNC 1/128 at full knob", 0.0f, 1.0f, true, 8.0, 64.0f, true},
    {"HZ at 0.5: never on the grid", 1.0f, 0.5f, true, 8.0, 6.5148146f, false},
    {"HZ below the off threshold", 1.0f, 0.02f, true, 8.0, 0.0f, false},
};

TEST (ProcessorAudioTest, RetriggerRateAndGridFollowModeKnobAndTransport)
{
    for (const auto& c : kRetrigCases)
    {
        SCOPED_TRACE (c.name);
        ProcessorRig rig;
        rig.load (toneSample());
        rig.playHead.bpm = 120.0;
        rig.playHead.playing = c.hostPlaying;
        rig.playHead.ppq = c.hostPpq;
        rig.set ("retrigMode", c.mode);
        rig.set ("retrig", c.knob);
        rig.block (512);
        auto& p = rig.processor;
        EXPECT_NEAR (p.retrigHz.load(), c.expectedHz, 1e-4f);
        EXPECT_EQ (p.retrigOnGrid.load(), c.expectedOnGrid);
        // Free or synced, one period at these rates is 48000 / Hz samples.
        EXPECT_NEAR (p.retrigPeriodSeconds.load(), c.expectedHz > 0.0f ? 1.0f / c.expectedHz : 0.0f, 1e-4f);
    }
}

TEST (ProcessorAudioTest, SyncedRetriggerFiresOnTheHostsGrid)
{
    // 1/16 at 120 BPM is 6000 samples; a host at ppq 0.125 is half a division before the next line.
    ProcessorRig rig;
    rig.load (toneSample());
    rig.set ("retrig", 7.0f / 12.0f);
    rig.playHead.playing = true;
    rig.playHead.ppq = 0.125;
    rig.block (512);
    const int anchored = rig.processor.diagRetrigCount.load();
    // Next line at ppq 0.25: 3000 samples after the first block's start.
    int fired = -1;
    for (int b = 1; b < 12 && fired < 0; ++b)
    {
        rig.playHead.ppq = 0.125 + b * 512.0 / 24000.0;
        rig.block (512);
        if (rig.processor.diagRetrigCount.load() > anchored)
            fired = b;
    }
    EXPECT_EQ (fired, 3000 / 512);
}

//==================================================================================================
// Slicing modes, audition, selection

TEST (ProcessorAudioTest, FreeSlicesAreTakenOverAndComeBackAfterTransient)
{
    ProcessorRig rig;
    rig.load (toneSample()); // no onsets: TRANSIENT gives one slice
    rig.set ("playMode", 1.0f);
    rig.set ("chopSliceMode", 0.0f);
    rig.block (64);
    EXPECT_EQ (rig.processor.chopSliceCount.load(), 1);

    rig.processor.publishFreeSlices (sliceSet ({0, 1000, 5000, 20000})); // hand-placed, as the strip publishes them
    rig.block (64);
    EXPECT_EQ (rig.processor.chopSliceCount.load(), 1); // published, but not in FREE

    rig.set ("chopSliceMode", 2.0f);
    rig.block (64);
    EXPECT_EQ (rig.processor.chopSliceCount.load(), 3);
    // The last slice ends where the selection does, on the last frame of the whole sample.
    EXPECT_EQ (rig.processor.chopEngine.getSlices().bounds[3], 95999);

    rig.set ("chopSliceMode", 0.0f);
    rig.block (64);
    EXPECT_EQ (rig.processor.chopSliceCount.load(), 1);

    // Back to FREE: the same publication is read again although its sequence did not move.
    rig.set ("chopSliceMode", 2.0f);
    rig.block (64);
    EXPECT_EQ (rig.processor.chopSliceCount.load(), 3);
}

TEST (ProcessorAudioTest, AuditionPlaysOnlyInChopAndIsReleasedWhenLeavingIt)
{
    ProcessorRig rig;
    rig.load (toneSample());
    rig.set ("chopSliceMode", 1.0f);
    rig.set ("chopSlices", 0.0f);

    rig.processor.previewSlice.store (0);
    const auto scratch = rig.block (512);
    EXPECT_EQ (peak (scratch, 0), 0.0f);
    EXPECT_EQ (rig.processor.chopVoicesSounding.load(), 0);

    rig.set ("playMode", 1.0f);
    const auto chop = rig.block (512);
    EXPECT_GT (peak (chop, 0), 0.0f);
    EXPECT_EQ (rig.processor.chopVoicesSounding.load(), 1);
    EXPECT_EQ (rig.processor.soundingSliceMask.load(), 1u);

    // Leaving CHOP with the slice still clicked: its note is released and the release runs out.
    rig.set ("playMode", 0.0f);
    rig.run (48000 / 20);
    EXPECT_EQ (rig.processor.chopVoicesSounding.load(), 0);
    EXPECT_EQ (rig.processor.chopEngine.getVoiceNote (0), -1);

    // Back in CHOP the still-clicked slice is auditioned again; un-clicking releases it.
    rig.set ("playMode", 1.0f);
    rig.block (512);
    EXPECT_EQ (rig.processor.chopVoicesSounding.load(), 1);
    rig.processor.previewSlice.store (-1);
    rig.run (48000 / 20);
    EXPECT_EQ (rig.processor.chopVoicesSounding.load(), 0);
}

struct SelectionCase
{
    const char* name;
    float start;
    float end;
    bool regionActive;
};

const SelectionCase kSelectionCases[] = {
    {"whole sample", 0.0f, 1.0f, false},
    {"first half", 0.0f, 0.5f, true},
    {"middle", 0.25f, 0.75f, true},
    {"collapsed to a point", 0.5f, 0.5f, false},
    {"end before start counts as collapsed", 0.6f, 0.4f, false},
    {"shorter than a frame", 0.5f, 0.5f + 1e-6f, false},
};

TEST (ProcessorAudioTest, SelectionSetsOrClearsEveryPlayersRegion)
{
    for (const auto& c : kSelectionCases)
    {
        SCOPED_TRACE (c.name);
        ProcessorRig rig;
        rig.load (toneSample());
        rig.set ("selStart", 0.3f);
        rig.set ("selEnd", 0.6f);
        rig.block (64);
        ASSERT_TRUE (rig.processor.mainVoice.getRecordPlayer().isRegionActive());

        rig.set ("selStart", c.start);
        rig.set ("selEnd", c.end);
        rig.block (64);
        EXPECT_EQ (rig.processor.mainVoice.getRecordPlayer().isRegionActive(), c.regionActive);
        EXPECT_EQ (rig.processor.chopEngine.getVoice (15).getRecordPlayer().isRegionActive(), c.regionActive);
        if (c.regionActive)
        {
            EXPECT_NEAR (rig.processor.mainVoice.getRecordPlayer().getRegionStart(), c.start * 95999.0, 0.1);
            EXPECT_NEAR (rig.processor.mainVoice.getRecordPlayer().getRegionEnd(), c.end * 95999.0, 0.1);
        }
    }
}

TEST (ProcessorAudioTest, ANoteStartsAtTheRetriggerPointInsideTheSelection)
{
    ProcessorRig rig;
    rig.load (toneSample());
    rig.set ("retrigPoint", 0.1f);
    rig.set ("selStart", 0.5f);
    rig.block (64);
    rig.block (1, {noteOnAt (0)});
    EXPECT_NEAR (rig.processor.playheadPosition.load(), 0.5f, 1e-4f);

    rig.set ("selStart", 0.0f);
    rig.block (1, {noteOnAt (0)});
    EXPECT_NEAR (rig.processor.playheadPosition.load(), 0.1f, 1e-4f);
}

//==================================================================================================
// Feel and snapshot

TEST (ProcessorAudioTest, FeelChangesReachEveryVoiceAtTheNextBlock)
{
    ProcessorRig rig;
    rig.block (64);
    EXPECT_FLOAT_EQ (rig.processor.diagEffectiveCrossfadeMs.load(), 2.0f);

    FeelSettings feel;
    feel.crossfadeMs = 5.0;
    feel.maxForward = 4.0;
    rig.processor.setFeel (feel);
    EXPECT_EQ (rig.processor.chopEngine.getVoice (7).getFeel().crossfadeMs, 2.0); // not before the block
    rig.block (64);
    EXPECT_FLOAT_EQ (rig.processor.diagEffectiveCrossfadeMs.load(), 5.0f);
    for (int v : {0, 7, 15})
    {
        SCOPED_TRACE (v);
        const auto& voice = rig.processor.chopEngine.getVoice (v);
        EXPECT_EQ (voice.getFeel().crossfadeMs, 5.0);
        EXPECT_EQ (voice.getFeel().maxForward, 4.0);
        EXPECT_FALSE (voice.isRetrigEnabled());
    }
}

TEST (ProcessorAudioTest, SnapshotDescribesWhatPlays)
{
    ProcessorRig rig;
    // The chop voices take their speed when the sample arrives: give them +1x first.
    rig.block (64);
    rig.load (toneSample());
    auto& p = rig.processor;
    rig.block (4800, {noteOnAt (0)}); // 0.1 s at +1x into a 2 s sample

    EXPECT_NEAR (p.playheadPosition.load(), 4800.0f / 95999.0f, 1e-4f);
    EXPECT_NEAR (p.engineRate.load(), 1.0f, 1e-5f);
    EXPECT_TRUE (p.mainVoiceAudible.load());
    EXPECT_FALSE (p.chopModeActive.load());
    EXPECT_EQ (p.chopVoicesSounding.load(), 0);
    EXPECT_EQ (p.chopPlayheadPosition.load(), -1.0f);
    EXPECT_EQ (p.diagSampleRate.load(), 48000.0f);
    EXPECT_EQ (p.diagBlockSize.load(), 4800);

    useChop (rig);
    rig.set ("chopVoices", 1.0f);
    rig.block (2400, {noteOnAt (0, 37), noteOnAt (0, 36)});
    EXPECT_TRUE (p.chopModeActive.load());
    EXPECT_EQ (p.chopSliceCount.load(), 2);
    EXPECT_EQ (p.soundingSliceMask.load(), 3u);
    EXPECT_EQ (p.chopVoicesSounding.load(), 2);
    // The last voice triggered plays slice 0 from frame 0.
    EXPECT_NEAR (p.chopPlayheadPosition.load(), 2400.0f / 95999.0f, 1e-4f);
}

TEST (ProcessorAudioTest, PrepareToPlayKeepsTheSampleAndRestartsTheEngine)
{
    ProcessorRig rig;
    rig.load (toneSample());
    rig.block (512, {noteOnAt (0)});
    rig.processor.prepareToPlay (44100.0, 256);
    EXPECT_EQ (rig.processor.mainVoice.getHeldNotes(), 0);
    const auto silent = rig.block (256);
    EXPECT_EQ (peak (silent, 0), 0.0f);
    EXPECT_EQ (rig.processor.diagSampleRate.load(), 44100.0f);

    // The sample stays: a note plays it, now at 48000 / 44100 of a frame per output frame.
    rig.block (4410, {noteOnAt (0)});
    EXPECT_NEAR (rig.processor.playheadPosition.load(), 4800.0f / 95999.0f, 1e-4f);
}

TEST (ProcessorAudioTest, PrepareToPlayWithoutARealRateKeepsTheRateInUse)
{
    // A host that prepares before its device is open passes 0: the engine turned every output
    // sample into NaN, the retrigger clock included.
    for (const double bad : {0.0, -44100.0, std::nan (""), std::numeric_limits<double>::infinity()})
    {
        SCOPED_TRACE (bad);
        ProcessorRig rig (2, 44100.0, 512);
        rig.load (toneSample());
        rig.set ("retrig", 7.0f / 12.0f);
        rig.processor.prepareToPlay (bad, 512);
        rig.processor.pressPlay();
        const auto out = rig.block (4410, {noteOnAt (0)});
        EXPECT_EQ (rig.processor.diagSampleRate.load(), 44100.0f);
        EXPECT_NEAR (rig.processor.playheadPosition.load(), 4800.0f / 95999.0f, 1e-4f);
        EXPECT_NEAR (rig.processor.retrigPeriodSeconds.load(), 0.125f, 1e-4f);
        for (int i = 0; i < out.getNumSamples(); ++i)
            ASSERT_TRUE (std::isfinite (out.getSample (0, i))) << i;
        EXPECT_GT (peak (out, 0), 0.5f);
    }
}

} // namespace

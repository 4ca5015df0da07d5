// SPDX-License-Identifier: GPL-3.0-or-later
// What a player hears when the engine jumps: restarts that land on top of each other, chops in
// both directions, pitch-locked slices next to loud neighbours, a selection moved away from what
// sounds, the last hand-placed slice under a shortened selection. Driven through processBlock with
// the built-in feel (rate smoothing on).
//
// A click is measured as the largest change between two adjacent output samples around the
// event, against the same figure in steady playback of the same sound.

#include "engine/ParameterCurves.h"
#include "plugin/ProcessorRig.h"
#include "support/NamedCases.h"
#include "support/SliceFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace
{
using zoral::test::CaseName;
using zoral::test::NamedCaseTest;
using zoral::FeelSettings;
using zoral::SampleData;
using zoral::test::MidiAt;
using zoral::test::noteOffAt;
using zoral::test::noteOnAt;
using zoral::test::ProcessorRig;

constexpr double hostRates[] = {44100.0, 48000.0, 96000.0};

/** 'seconds' of the test tone at 'rate' from the file 'path' (see toneSample). */
std::shared_ptr<SampleData> toneAt (double rate, double seconds = 4.0, const char* path = "/samples/tone.wav",
                                    double stretchRatio = 1.0)
{
    return zoral::test::toneSample (static_cast<int> (seconds * rate), rate, path, stretchRatio);
}

/** Speed knob position for 'rate' under 'feel' (the built-in feel by default). */
float speedKnob (double rate, const FeelSettings& feel = {})
{
    return zoral::speedKnobFor (rate, feel);
}

/** Everything a rig rendered, both channels, with helpers to play on and to measure. */
struct Performance
{
    explicit Performance (ProcessorRig& r)
        : rig (r)
    {
    }

    /** Renders 'frames' in blocks of at most 'blockSize'; 'events' belong to the first block
        (positions from 0) and must fall inside it. Returns the index of the first frame rendered. */
    int play (int frames, const std::vector<MidiAt>& events = {}, int blockSize = 512)
    {
        const int start = length();
        bool first = true;
        while (frames > 0)
        {
            const int n = std::min (frames, blockSize);
            append (rig.block (n, first ? events : std::vector<MidiAt>{}));
            frames -= n;
            first = false;
        }
        return start;
    }

    /** Adds a block rendered elsewhere. */
    void append (const juce::AudioBuffer<float>& b)
    {
        for (int ch = 0; ch < 2; ++ch)
            out[ch].insert (out[ch].end(), b.getReadPointer (ch), b.getReadPointer (ch) + b.getNumSamples());
    }

    int ms (double milliseconds) const { return static_cast<int> (milliseconds * 0.001 * rig.rate); }
    int length() const { return static_cast<int> (out[0].size()); }

    /** Largest change between adjacent samples in frames from..to (exclusive), either channel. */
    float largestStep (int from, int to) const
    {
        float step = 0.0f;
        for (const auto& channel : out)
            for (int i = std::max (from, 1); i < std::min (to, length()); ++i)
                step =
                    std::max (step, std::abs (channel[static_cast<size_t> (i)] - channel[static_cast<size_t> (i) - 1]));
        return step;
    }

    float peak (int from, int to) const
    {
        float p = 0.0f;
        for (const auto& channel : out)
            for (int i = std::max (from, 0); i < std::min (to, length()); ++i)
                p = std::max (p, std::abs (channel[static_cast<size_t> (i)]));
        return p;
    }

    ProcessorRig& rig;
    std::vector<float> out[2];
};

/** A rig at 'rate' holding the tone, its first block rendered. */
struct ToneRig
{
    explicit ToneRig (double rate)
        : rig (2, rate, 512)
        , played (rig)
    {
        rig.load (toneAt (rate));
    }

    ProcessorRig rig;
    Performance played;
};

/** CHOP with two EVEN slices of 'sample'. */
void useTwoChops (ProcessorRig& rig, bool overlap, bool pitchLock)
{
    rig.set ("playMode", 1.0f);
    rig.set ("chopSliceMode", 1.0f);
    rig.set ("chopSlices", 0.0f);
    rig.set ("chopVoices", overlap ? 1.0f : 0.0f);
    rig.set ("speedMode", pitchLock ? 1.0f : 0.0f);
}

/** The steady figure and the largest step around the events of one performance. */
struct Clicks
{
    float steady = 0.0f;
    float atEvents = 0.0f;
};

struct ClickCase
{
    const char* name;
    Clicks (*perform) (double rate);
};

// Each performance sets its sound up, plays it steadily (measured), then lands its events, each
// measured from the frame before it to 30 ms after it.

Clicks scratchChord (double rate)
{
    ToneRig t (rate);
    auto& p = t.played;
    p.play (p.ms (300), {noteOnAt (0, 60)});
    Clicks c;
    c.steady = p.largestStep (p.ms (100), p.length());
    // Three keys of a chord on one frame, twice (the second chord lands inside the first's fade).
    const int at = p.play (p.ms (40), {noteOnAt (100, 64), noteOnAt (100, 67), noteOnAt (100, 71)}) + 100;
    const int again = p.play (p.ms (40), {noteOnAt (30, 62), noteOnAt (30, 65)}) + 30;
    p.play (p.ms (40));
    c.atEvents = std::max (p.largestStep (at - 1, at + p.ms (30)), p.largestStep (again - 1, again + p.ms (30)));
    return c;
}

Clicks pitchLockSecondNote (double rate)
{
    ToneRig t (rate);
    auto& p = t.played;
    t.rig.set ("speedMode", 1.0f);
    p.play (p.ms (300), {noteOnAt (0, 60)});
    Clicks c;
    c.steady = p.largestStep (p.ms (100), p.length());
    // A second key at eight phases of the 25 ms grain, each a few grains after the last restart.
    const int grain = p.ms (25);
    for (int phase = 0; phase < 8; ++phase)
    {
        const int wait = 3 * grain + phase * grain / 8;
        p.play (wait - 200);
        const int at = p.play (200 + p.ms (40), {noteOnAt (200, 62 + phase)}) + 200;
        c.atEvents = std::max (c.atEvents, p.largestStep (at - 1, at + p.ms (30)));
        p.play (p.ms (10));
    }
    return c;
}

Clicks chopOneAtATimeTwoKeys (double rate)
{
    ToneRig t (rate);
    auto& p = t.played;
    t.rig.set ("playMode", 1.0f);
    t.rig.set ("chopSliceMode", 1.0f); // EVEN: eight half-second slices
    p.play (p.ms (300), {noteOnAt (0, 36)});
    Clicks c;
    c.steady = p.largestStep (p.ms (100), p.length());
    const int at = p.play (p.ms (60), {noteOnAt (64, 37), noteOnAt (64, 38)}) + 64;
    c.atEvents = p.largestStep (at - 1, at + p.ms (30));
    return c;
}

/** PITCH LOCK with the retrigger at 7 Hz: the whole second is the event, against the same sound
    without the retrigger. */
Clicks pitchLockRetrigger (double rate)
{
    const auto lockedSecond = [rate] (bool retrigger)
    {
        ToneRig t (rate);
        auto& p = t.played;
        t.rig.set ("speedMode", 1.0f);
        t.rig.set ("retrigMode", 1.0f); // HZ
        t.rig.set ("retrig", retrigger ? zoral::retrigKnobFor (7.0, FeelSettings{}) : 0.0f);
        p.play (p.ms (1100), {noteOnAt (0, 60)});
        return p.largestStep (p.ms (100), p.length());
    };
    return {lockedSecond (false), lockedSecond (true)};
}

/** MICRO-HOLD at 0.02x: a note 10 ms after the hold loop restarts, six times. */
Clicks microHoldNoteAfterLoopRestart (double rate)
{
    FeelSettings feel;
    feel.zeroMode = 1.0;
    ToneRig t (rate);
    auto& p = t.played;
    t.rig.processor.setFeel (feel);
    t.rig.set ("speed", speedKnob (0.02, feel));
    p.play (p.ms (400), {noteOnAt (0, 60)});
    Clicks c;
    c.steady = p.largestStep (p.ms (150), p.length());
    for (int n = 0; n < 6; ++n)
    {
        const auto& voice = t.rig.processor.mainVoice;
        // The loop restarts on the frame its phase reaches the window.
        const int toRestart =
            static_cast<int> (std::ceil (voice.getHoldWindow() - voice.getHoldPhase())) - 1 + p.ms (10) + n * 7;
        p.play (toRestart - 50);
        const int at = p.play (50 + p.ms (40), {noteOnAt (50, 61 + n)}) + 50;
        c.atEvents = std::max (c.atEvents, p.largestStep (at - 1, at + p.ms (30)));
    }
    return c;
}

/** A sample delivered under a held note, or (with 'chopVoices') while both EVEN slices of the tone
    sound on overlapping CHOP voices: a BPM SYNC copy plays on from the same place, another file
    replaces the sound at once. */
Clicks sampleSwap (double rate, const std::shared_ptr<SampleData>& next, bool chopVoices)
{
    ToneRig t (rate);
    auto& p = t.played;
    std::vector<MidiAt> notes = {noteOnAt (0, 60)};
    if (chopVoices)
    {
        t.rig.set ("playMode", 1.0f);
        t.rig.set ("chopSliceMode", 1.0f);
        t.rig.set ("chopSlices", 0.0f);
        t.rig.set ("chopVoices", 1.0f);
        notes = {noteOnAt (0, 36), noteOnAt (0, 37)};
    }
    // Not a whole number of cycles of either tone: the swap lands mid-wave.
    p.play (p.ms (300) + p.ms (1.3), notes);
    Clicks c;
    c.steady = p.largestStep (p.ms (100), p.length());
    t.rig.load (next);
    const int at = p.play (p.ms (60));
    c.atEvents = p.largestStep (at - 1, at + p.ms (30));
    return c;
}

std::shared_ptr<SampleData> stretchedCopy (double rate)
{
    return toneAt (rate, 3.2, "/samples/tone.wav", 0.8);
}

std::shared_ptr<SampleData> otherFile (double rate)
{
    return toneAt (rate, 4.0, "/samples/other.wav");
}

Clicks stretchedCopyUnderANote (double rate)
{
    return sampleSwap (rate, stretchedCopy (rate), false);
}

Clicks otherFileUnderANote (double rate)
{
    return sampleSwap (rate, otherFile (rate), false);
}

Clicks stretchedCopyUnderChopVoices (double rate)
{
    return sampleSwap (rate, stretchedCopy (rate), true);
}

Clicks otherFileUnderChopVoices (double rate)
{
    return sampleSwap (rate, otherFile (rate), true);
}

/** The selection moved (to 'selStart'..'selEnd') under a held SCRATCH note, or under CHOP 'keys'
    held on eight EVEN slices, so that the sounding heads lie outside it. */
Clicks selectionMovedUnder (double rate, std::vector<int> keys, bool overlap, float selStart, float selEnd)
{
    ToneRig t (rate);
    auto& p = t.played;
    const bool chop = !keys.empty();
    std::vector<MidiAt> notes = {noteOnAt (0, 60)};
    if (chop)
    {
        t.rig.set ("playMode", 1.0f);
        t.rig.set ("chopSliceMode", 1.0f);
        t.rig.set ("chopVoices", overlap ? 1.0f : 0.0f);
        notes.clear();
        for (const int key : keys)
            notes.push_back (noteOnAt (0, key));
    }
    p.play (p.ms (300) + p.ms (1.3), notes);
    Clicks c;
    c.steady = p.largestStep (p.ms (100), p.length());
    t.rig.set ("selStart", selStart);
    t.rig.set ("selEnd", selEnd);
    const int at = p.play (p.ms (60));
    c.atEvents = p.largestStep (at - 1, at + p.ms (30));
    return c;
}

// 300 ms into the four-second tone the heads stand near 0.075 of it (slice 0), 0.325 (slice 2)
// and 0.575 (slice 4).

Clicks selectionStartPassesTheHeadUnderANote (double rate)
{
    return selectionMovedUnder (rate, {}, false, 0.5f, 1.0f);
}

Clicks selectionStartPassesASoundingChop (double rate)
{
    return selectionMovedUnder (rate, {36}, false, 0.5f, 1.0f);
}

Clicks selectionStartCutsIntoASoundingChop (double rate)
{
    return selectionMovedUnder (rate, {36}, false, 0.1f, 1.0f);
}

Clicks selectionEndFallsBehindOverlappingChops (double rate)
{
    return selectionMovedUnder (rate, {36, 38, 40}, true, 0.0f, 0.05f);
}

/** SYNC at 1/1 under a host looping half a bar at 300 BPM: every pass jumps the record back to
    where it started. */
Clicks hostLoopJumpingBack (double rate)
{
    ToneRig t (rate);
    auto& p = t.played;
    t.rig.playHead.bpm = 300.0;
    t.rig.set ("retrig", 1.0f / 12.0f);
    zoral::test::LoopingHost host (t.rig, 0.0, 2.0, 0.0);
    std::vector<int> jumps;
    while (jumps.size() < 4 || p.length() < jumps.back() + p.ms (40))
    {
        p.append (host.block (512));
        if (host.wrapped && jumps.size() < 4)
            jumps.push_back (p.length());
    }
    Clicks c;
    c.steady = p.largestStep (p.ms (100), jumps.front());
    for (const int at : jumps)
        c.atEvents = std::max (c.atEvents, p.largestStep (at - 1, at + p.ms (30)));
    return c;
}

/** The worse of two performances: the one whose events step furthest beyond its steady figure. */
Clicks worse (const Clicks& a, const Clicks& b)
{
    return a.atEvents * b.steady >= b.atEvents * a.steady ? a : b;
}

/** The speed knob swept between -1x and +1x through standstill at 2, 5 and 10 Hz under a held
    note, in VARISPEED, PITCH LOCK and with the MICRO-HOLD zero mode: a second of the sweep is the
    event. The record drag delivers a value once per 16 ms frame ('dragged', blocks of 512) or the
    host automates it once per block of 128. */
Clicks scratchThroughZero (double rate, bool dragged)
{
    constexpr double pi = 3.14159265358979323846;
    Clicks worst{1.0f, 0.0f};
    for (const double hz : {2.0, 5.0, 10.0})
    {
        for (const int sound : {0, 1, 2}) // VARISPEED, PITCH LOCK, MICRO-HOLD
        {
            FeelSettings feel;
            feel.zeroMode = sound == 2 ? 1.0 : 0.0;
            ToneRig t (rate);
            auto& p = t.played;
            t.rig.processor.setFeel (feel);
            t.rig.set ("speedMode", sound == 1 ? 1.0f : 0.0f);
            p.play (p.ms (300), {noteOnAt (0, 60)});
            Clicks c;
            c.steady = p.largestStep (p.ms (100), p.length());
            const double depth = speedKnob (1.0, feel) - 0.5;
            const int block = dragged ? 512 : 128;
            const int start = p.length();
            int nextValue = 0;
            for (int frame = 0; frame < p.ms (1000); frame += block)
            {
                if (frame >= nextValue)
                {
                    t.rig.set ("speed", static_cast<float> (0.5 + depth * std::sin (2.0 * pi * hz * frame / rate)));
                    nextValue = dragged ? nextValue + p.ms (16) : frame + block;
                }
                p.play (block);
            }
            c.atEvents = p.largestStep (start - 1, p.length());
            worst = worse (worst, c);
        }
    }
    return worst;
}

Clicks scratchDraggedThroughZero (double rate)
{
    return scratchThroughZero (rate, true);
}

Clicks scratchAutomatedThroughZero (double rate)
{
    return scratchThroughZero (rate, false);
}

/** The speed thrown from +1x to -1x for one block and back, three times, under a SCRATCH note or
    a CHOP slice, varispeed and pitch-locked. */
Clicks speedThrownBackForOneBlock (double rate)
{
    Clicks worst{1.0f, 0.0f};
    for (const bool chop : {false, true})
    {
        for (const bool pitchLock : {false, true})
        {
            ToneRig t (rate);
            auto& p = t.played;
            if (chop)
                useTwoChops (t.rig, false, pitchLock);
            else
                t.rig.set ("speedMode", pitchLock ? 1.0f : 0.0f);
            p.play (p.ms (300), {noteOnAt (0, chop ? 36 : 60)});
            Clicks c;
            c.steady = p.largestStep (p.ms (100), p.length());
            const int at = p.length();
            for (int n = 0; n < 3; ++n)
            {
                t.rig.set ("speed", speedKnob (-1.0));
                p.play (512);
                t.rig.set ("speed", speedKnob (1.0));
                p.play (p.ms (50));
            }
            c.atEvents = p.largestStep (at - 1, p.length());
            worst = worse (worst, c);
        }
    }
    return worst;
}

/** VARISPEED and PITCH LOCK swapped six times under a SCRATCH note and under a CHOP slice. */
Clicks pitchLockFlippedUnderANote (double rate)
{
    Clicks worst{1.0f, 0.0f};
    for (const bool chop : {false, true})
    {
        ToneRig t (rate);
        auto& p = t.played;
        if (chop)
            useTwoChops (t.rig, false, false);
        p.play (p.ms (300) + p.ms (1.3), {noteOnAt (0, chop ? 36 : 60)});
        Clicks c;
        c.steady = p.largestStep (p.ms (100), p.length());
        const int at = p.length();
        for (int n = 0; n < 6; ++n)
        {
            t.rig.set ("speedMode", n % 2 == 0 ? 1.0f : 0.0f);
            p.play (p.ms (37));
        }
        c.atEvents = p.largestStep (at - 1, p.length());
        worst = worse (worst, c);
    }
    return worst;
}

/** The HZ retrigger turned on, through 7, 23, 3, 100 and 1 Hz and off twice while it runs, in
    VARISPEED and PITCH LOCK: the whole run is the event, against the same note without it. */
Clicks retriggerTurnedWhileItRuns (double rate)
{
    const auto played = [rate] (bool pitchLock, bool turned)
    {
        ToneRig t (rate);
        auto& p = t.played;
        t.rig.set ("speedMode", pitchLock ? 1.0f : 0.0f);
        t.rig.set ("retrigMode", 1.0f);
        p.play (p.ms (300), {noteOnAt (0, 60)});
        const int at = p.length();
        for (const double hz : {7.0, 23.0, 0.0, 3.0, 100.0, 1.0, 0.0})
        {
            if (turned)
                t.rig.set ("retrig", hz > 0.0 ? zoral::retrigKnobFor (hz, FeelSettings{}) : 0.0f);
            p.play (p.ms (233));
        }
        return p.largestStep (turned ? at - 1 : p.ms (100), p.length());
    };
    return worse ({played (false, false), played (false, true)}, {played (true, false), played (true, true)});
}

/** SCRATCH to CHOP under a held note and back under a held slice, then again. */
Clicks playModeSwitchedWithNotesSounding (double rate)
{
    ToneRig t (rate);
    auto& p = t.played;
    t.rig.set ("chopSliceMode", 1.0f);
    t.rig.set ("chopSlices", 0.0f);
    p.play (p.ms (300) + p.ms (1.3), {noteOnAt (0, 60)});
    Clicks c;
    c.steady = p.largestStep (p.ms (100), p.length());
    for (const float mode : {1.0f, 0.0f, 1.0f})
    {
        t.rig.set ("playMode", mode);
        const int at = p.play (p.ms (100), {noteOnAt (200, mode > 0.5f ? 37 : 61)});
        c.atEvents = std::max (c.atEvents, p.largestStep (at - 1, at + p.ms (50)));
    }
    return c;
}

/** The slice count turned through 2, 64, 6 and 24 while two overlapping EVEN slices sound: each
    voice plays on where it is. */
Clicks sliceCountTurnedUnderSoundingChops (double rate)
{
    ToneRig t (rate);
    auto& p = t.played;
    t.rig.set ("playMode", 1.0f);
    t.rig.set ("chopSliceMode", 1.0f);
    t.rig.set ("chopVoices", 1.0f);
    p.play (p.ms (100) + p.ms (1.3), {noteOnAt (0, 37), noteOnAt (0, 39)});
    Clicks c;
    c.steady = p.largestStep (p.ms (50), p.length());
    const int at = p.length();
    for (const float knob : {0.0f, 1.0f, 0.3f, 0.6f})
    {
        t.rig.set ("chopSlices", knob);
        p.play (p.ms (20));
    }
    c.atEvents = p.largestStep (at - 1, p.length());
    return c;
}

/** A selection of 0.3 to 0.6 cleared back to the whole sample under a SCRATCH note and under a
    CHOP slice inside it. */
Clicks selectionClearedUnderANote (double rate)
{
    Clicks worst{1.0f, 0.0f};
    for (const bool chop : {false, true})
    {
        ToneRig t (rate);
        auto& p = t.played;
        t.rig.set ("selStart", 0.3f);
        t.rig.set ("selEnd", 0.6f);
        if (chop)
            useTwoChops (t.rig, false, false);
        p.play (p.ms (300) + p.ms (1.3), {noteOnAt (0, chop ? 36 : 60)});
        Clicks c;
        c.steady = p.largestStep (p.ms (100), p.length());
        t.rig.set ("selStart", 0.0f);
        t.rig.set ("selEnd", 1.0f);
        const int at = p.play (p.ms (60));
        c.atEvents = p.largestStep (at - 1, at + p.ms (30));
        worst = worse (worst, c);
    }
    return worst;
}

/** Volume thrown from +6 dB to silence and back, each in one block, under a held note, while the
    host hands over 8, 16 or 64 frames at a time (as one that splits its buffer at every
    automation point does). Steady playback is measured at +6 dB. */
Clicks volumeThrownInShortBlocks (double rate)
{
    ToneRig t (rate);
    auto& p = t.played;
    t.rig.set ("volume", 6.0f);
    p.play (p.ms (300) + p.ms (1.3), {noteOnAt (0, 60)});
    Clicks c;
    c.steady = p.largestStep (p.ms (100), p.length());
    for (const int block : {8, 16, 64})
    {
        for (const float volume : {-60.0f, 6.0f})
        {
            t.rig.set ("volume", volume);
            const int at = p.play (p.ms (40), {}, block);
            c.atEvents = std::max (c.atEvents, p.largestStep (at - 1, at + p.ms (30)));
        }
    }
    return c;
}

using RestartClickTest = NamedCaseTest<ClickCase>;

TEST_P (RestartClickTest, JumpsNoMoreThanTwiceTheSteadyStep)
{
    for (const double rate : hostRates)
    {
        SCOPED_TRACE (rate);
        const Clicks c = GetParam().perform (rate);
        EXPECT_GT (c.steady, 0.001f);
        EXPECT_LE (c.atEvents, 2.0f * c.steady) << "steady " << c.steady;
    }
}

// Each reproduced a click: of 0.07 to 0.75 where a restart overwrote a fade that still sounded,
// of up to the whole signal where a delivered sample cut the sounding one off, of 0.49 to 1.0
// where a selection moved away from the sounding heads made them jump to its edge, of 2.7 to 5.6
// times the steady step where a volume change ramped over a block of only 8 or 16 frames. The
// host loop holds the jump back that every pass of a loop shorter than the division makes; the
// scratches, thrown speeds and switches hold what a player's hands do while notes sound.
INSTANTIATE_TEST_SUITE_P (
    ProcessorSound, RestartClickTest,
    testing::Values (ClickCase{"ScratchChordOnOneFrame", scratchChord},
                     ClickCase{"PitchLockSecondNoteAtEveryGrainPhase", pitchLockSecondNote},
                     ClickCase{"ChopOneAtATimeTwoKeysAtOnce", chopOneAtATimeTwoKeys},
                     ClickCase{"PitchLockRetriggerAtSevenHz", pitchLockRetrigger},
                     ClickCase{"MicroHoldNoteJustAfterALoopRestart", microHoldNoteAfterLoopRestart},
                     ClickCase{"StretchedCopyArrivingUnderANote", stretchedCopyUnderANote},
                     ClickCase{"OtherFileArrivingUnderANote", otherFileUnderANote},
                     ClickCase{"StretchedCopyArrivingUnderChopVoices", stretchedCopyUnderChopVoices},
                     ClickCase{"OtherFileArrivingUnderChopVoices", otherFileUnderChopVoices},
                     ClickCase{"SelectionStartPassingTheHeadUnderANote", selectionStartPassesTheHeadUnderANote},
                     ClickCase{"SelectionStartPassingASoundingChop", selectionStartPassesASoundingChop},
                     ClickCase{"SelectionStartCuttingIntoASoundingChop", selectionStartCutsIntoASoundingChop},
                     ClickCase{"SelectionEndFallingBehindOverlappingChops", selectionEndFallsBehindOverlappingChops},
                     ClickCase{"HostLoopJumpingBackOnTheGrid", hostLoopJumpingBack},
                     ClickCase{"ScratchDraggedThroughZeroEvery16Ms", scratchDraggedThroughZero},
                     ClickCase{"ScratchAutomatedThroughZeroEveryBlock", scratchAutomatedThroughZero},
                     ClickCase{"SpeedThrownBackForOneBlock", speedThrownBackForOneBlock},
                     ClickCase{"PitchLockFlippedUnderANote", pitchLockFlippedUnderANote},
                     ClickCase{"RetriggerTurnedWhileItRuns", retriggerTurnedWhileItRuns},
                     ClickCase{"PlayModeSwitchedWithNotesSounding", playModeSwitchedWithNotesSounding},
                     ClickCase{"SliceCountTurnedUnderSoundingChops", sliceCountTurnedUnderSoundingChops},
                     ClickCase{"SelectionClearedUnderANote", selectionClearedUnderANote},
                     ClickCase{"VolumeThrownInShortBlocks", volumeThrownInShortBlocks}),
    CaseName{});

//==================================================================================================
// Chops

struct DirectionCase
{
    const char* name;
    double first;
    double second;
    bool overlap;
};

TEST (ProcessorSoundChops, TheFirstChopInANewDirectionSounds)
{
    // The second chop was silent (peak 0.0004): its voice kept the old direction's rate while idle.
    const DirectionCase cases[] = {
        {"forward then reverse, one at a time", 1.0, -1.0, false},
        {"reverse then forward, one at a time", -1.0, 1.0, false},
        {"forward then reverse, overlapping", 1.0, -1.0, true},
        {"reverse then forward, overlapping", -1.0, 1.0, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ProcessorRig rig;
        Performance p (rig);
        rig.load (toneAt (48000.0));
        useTwoChops (rig, c.overlap, false);
        rig.set ("speed", speedKnob (c.first));
        p.play (p.ms (200), {noteOnAt (0, 36), noteOffAt (p.ms (100), 36)});
        ASSERT_GT (p.peak (0, p.length()), 0.5f);
        p.play (p.ms (300));
        ASSERT_EQ (rig.processor.chopVoicesSounding.load(), 0);

        rig.set ("speed", speedKnob (c.second));
        const int at = p.play (p.ms (200), {noteOnAt (0, 37)});
        EXPECT_GT (p.peak (at, p.length()), 0.5f);
    }
}

struct LeakCase
{
    const char* name;
    double rate;
    bool pitchLock;
};

TEST (ProcessorSoundChops, ASliceSoundsOnlyItsOwnFrames)
{
    // A silent slice beside a loud tone: played pitch-locked it sounded the tone at 0.46 to 0.51,
    // the grains reading past the slice's edge.
    const LeakCase cases[] = {
        {"pitch lock +0.25x", 0.25, true}, {"pitch lock +0.5x", 0.5, true}, {"pitch lock -0.25x", -0.25, true},
        {"pitch lock +1x", 1.0, true},     {"varispeed +0.5x", 0.5, false}, {"varispeed -0.5x", -0.5, false},
        {"varispeed +1.5x", 1.5, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The silent half is the one the head runs through towards the tone: first going forward,
        // second going backwards.
        const bool forward = c.rate > 0.0;
        const int half = 24000;
        auto tone = zoral::test::sine (2 * half, 220.0, 48000.0, 0.5f);
        std::fill_n (tone.begin() + (forward ? 0 : half), half, 0.0f);
        ProcessorRig rig;
        Performance p (rig);
        rig.load (zoral::test::makeSample ({tone, tone}));
        useTwoChops (rig, true, c.pitchLock);
        rig.set ("speed", speedKnob (c.rate));
        p.play (512, {noteOnAt (0, forward ? 36 : 37)});
        // Held until the slice has played out and released.
        while (rig.processor.chopVoicesSounding.load() > 0 && p.length() < 10 * half)
            p.play (512);
        EXPECT_EQ (rig.processor.chopVoicesSounding.load(), 0);
        // Reading between the slice's first two frames, the four-point interpolation still weighs
        // the neighbour's last frame a little (0.011 here): nothing like the tone itself.
        EXPECT_LT (p.peak (0, p.length()), 0.02f);
    }
}

TEST (ProcessorSoundChops, EveryKeySoundsAtEverySliceCountOfAShortSample)
{
    // Half a second cut into 48 or 64 equal slices, or by hand every 10 ms: the gate closed a
    // full release before each slice's edge, on its first frame, and every key was silent.
    const int frames = 24000;
    for (const double rate : {44100.0, 96000.0})
    {
        for (int knob = 0; knob <= 11; ++knob)
        {
            const bool byHand = knob == 11;
            SCOPED_TRACE (std::to_string (rate) +
                          (byHand ? " Hz, cut every 10 ms" : " Hz, slices knob " + std::to_string (knob)));
            ProcessorRig rig (2, rate, 512);
            Performance p (rig);
            rig.load (toneAt (48000.0, frames / 48000.0));
            rig.set ("playMode", 1.0f);
            rig.set ("chopVoices", 1.0f);
            if (byHand)
            {
                std::vector<int> bounds;
                for (int b = 0; b < frames && bounds.size() <= 64; b += 480)
                    bounds.push_back (b);
                rig.set ("chopSliceMode", 2.0f);
                rig.processor.publishFreeSlices (zoral::test::sliceSet (bounds));
            }
            else
            {
                rig.set ("chopSliceMode", 1.0f);
                rig.set ("chopSlices", static_cast<float> (knob) / 10.0f);
            }
            p.play (512);
            const int count = rig.processor.chopSliceCount.load();
            ASSERT_EQ (count, byHand ? 49 : zoral::chop::kSliceCounts[knob]);
            for (int key = 36; key < 36 + count; ++key)
            {
                const int at = p.play (512, {noteOnAt (0, key), noteOffAt (511, key)});
                while (rig.processor.chopVoicesSounding.load() > 0)
                    p.play (512);
                EXPECT_GT (p.peak (at, p.length()), 0.3f) << "key " << key;
            }
            p.play (512, {noteOnAt (0, 36 + count)});
            EXPECT_EQ (rig.processor.chopVoicesSounding.load(), 0) << "the key past the last slice";
        }
    }
}

TEST (ProcessorSoundChops, TheLastHandPlacedSliceEndsWhereTheSelectionEnds)
{
    // The last hand-placed cut is the sample's end, beyond a selection that ends at 60 %: the head
    // parked on the selection's end and the slice sounded (and showed) for as long as the key was
    // held.
    ProcessorRig rig;
    Performance p (rig);
    const auto tone = toneAt (48000.0);
    rig.load (tone);
    rig.set ("playMode", 1.0f);
    rig.set ("chopSliceMode", 2.0f);
    rig.set ("selEnd", 0.6f);
    const int n = tone->numFrames;
    rig.processor.publishFreeSlices (zoral::test::sliceSet ({0, n / 2, n}));
    p.play (512);
    ASSERT_EQ (rig.processor.chopSliceCount.load(), 2);

    for (const double rate : {1.0, -1.0})
    {
        SCOPED_TRACE (rate);
        rig.set ("speed", speedKnob (rate));
        const int at = p.play (512, {noteOnAt (0, 37)});
        EXPECT_GT (p.peak (at, p.length()), 0.5f);
        // The slice holds 0.1 of the sample inside the selection: 0.4 s at 1x, held for a second.
        p.play (p.ms (1000));
        EXPECT_EQ (rig.processor.soundingSliceMask.load(), 0u);
        EXPECT_LT (p.peak (p.length() - p.ms (100), p.length()), 1e-4f);
        p.play (512, {noteOffAt (0, 37)});
    }
}

//==================================================================================================
// A host that prepares again at another rate

TEST (ProcessorSoundPrepare, PlayingOnAtANewRateKeepsPitchAndTempoAndStartsWithoutAClick)
{
    // 44.1 kHz, then 96 kHz with larger blocks, then 22.05 kHz with smaller ones than rendered:
    // PLAY goes on (from the sample's start, the engine being restarted) at the sample's own
    // pitch and pace.
    for (const bool pitchLock : {false, true})
    {
        ProcessorRig rig (2, 44100.0, 512);
        rig.load (toneAt (48000.0, 10.0));
        rig.set ("speedMode", pitchLock ? 1.0f : 0.0f);
        rig.processor.pressPlay();
        for (const double rate : {44100.0, 96000.0, 22050.0})
        {
            SCOPED_TRACE (std::string (pitchLock ? "PITCH LOCK at " : "VARISPEED at ") + std::to_string (rate));
            if (rate != rig.rate)
            {
                rig.processor.releaseResources();
                rig.processor.prepareToPlay (rate, rate > 48000.0 ? 1024 : 256);
                rig.rate = rate;
            }
            Performance p (rig);
            p.play (p.ms (600));
            EXPECT_LE (p.largestStep (0, p.ms (50)), 2.0f * p.largestStep (p.ms (200), p.length()));
            EXPECT_NEAR (zoral::test::zeroCrossingHz (p.out[0], rate), 220.0, 2.2);
            const double sampleSeconds = rig.processor.playheadPosition.load() * (10.0 * 48000.0 - 1.0) / 48000.0;
            EXPECT_NEAR (sampleSeconds, p.length() / rate, 0.002);
        }
    }
}

//==================================================================================================
// The host's bypass switch

TEST (ProcessorSoundBypass, BothEdgesFadeAndAKeyReleasedMeanwhileStaysReleased)
{
    // The output stopped and came back on a frame (steps of 0.48 against a steady 0.02 to 0.05),
    // and a key released while bypassed went on sounding once the bypass ended.
    for (const double rate : hostRates)
    {
        for (const bool chop : {false, true})
        {
            SCOPED_TRACE (std::string (chop ? "CHOP at " : "SCRATCH at ") + std::to_string (rate));
            ToneRig t (rate);
            auto& p = t.played;
            const int key = chop ? 36 : 60;
            if (chop)
                useTwoChops (t.rig, false, false);
            p.play (p.ms (300) + p.ms (1.3), {noteOnAt (0, key)});
            const float steady = p.largestStep (p.ms (100), p.length());

            // Bypassed while the key is held, then back while it still is.
            t.rig.bypassed = true;
            const int off = p.play (p.ms (100));
            EXPECT_EQ (p.peak (off + 512, p.length()), 0.0f) << "silent once the first bypassed block faded out";
            t.rig.bypassed = false;
            const int on = p.play (p.ms (100));
            EXPECT_GT (p.peak (on + 512, p.length()), 0.3f) << "the held key sounds again";
            const float edges =
                std::max (p.largestStep (off - 1, off + p.ms (30)), p.largestStep (on - 1, on + p.ms (30)));
            EXPECT_LE (edges, 2.0f * steady) << "steady " << steady;

            // Released while bypassed: nothing sounds afterwards.
            t.rig.bypassed = true;
            p.play (p.ms (100), {noteOffAt (100, key)});
            t.rig.bypassed = false;
            const int after = p.play (p.ms (300));
            EXPECT_LT (p.peak (after, p.length()), 1e-4f);
        }
    }
}

} // namespace

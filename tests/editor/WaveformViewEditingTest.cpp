// SPDX-License-Identifier: GPL-3.0-or-later
// The waveform strip under the pointer: what real mouse events do to the parameters (and the
// gestures the host sees), to the cuts the audio thread plays and to the slice it auditions, and
// what the drag chip hands to the system.

#include "editor/StripRig.h"
#include "engine/EngineConfig.h"
#include "plugin/ProcessorFixtures.h"
#include "support/NamedCases.h"
#include "support/FileSizeLimit.h"
#include "support/SliceFixtures.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

namespace zoral::test
{
namespace
{

/** An aligned sample (100 frames per pixel, frame = 100 x column) that sounds: a 220 Hz tone. */
std::shared_ptr<SampleData> tone()
{
    auto s = makeSample ({sine ((stripWidth - 1) * 100 + 1, 220.0, 48000.0, 0.5f)});
    s->path = "/samples/tone.wav";
    return s;
}

/** The cuts of eight EVEN slices of tone(): columns 102.1, 204.3, 306.4, 408.5, 510.6, 612.8, 714.9. */
const int evenEight[] = {0, 10212, 20425, 30637, 40850, 51062, 61275, 71487, 81700};

juce::RangedAudioParameter& parameter (StripRig& s, const char* id)
{
    return *s.processor().apvts.getParameter (id);
}

/** A strip showing tone() with its middle half selected: handles at columns 204 and 612. */
struct SelectedStrip : StripRig
{
    SelectedStrip()
    {
        show (tone());
        set ("selStart", 0.25f);
        set ("selEnd", 0.75f);
    }
};

/** A strip in CHOP with tone() cut into eight EVEN slices. */
struct ChopStrip : StripRig
{
    ChopStrip()
    {
        show (tone());
        set ("chopSliceMode", 1.0f);
        chopMode();
    }
};

//==================================================================================================
// SCRATCH: the retrigger point

TEST (WaveformViewPoint, PressAndDragMoveThePointInsideOneGesture)
{
    StripRig s;
    s.show (tone());
    ParameterLog point (parameter (s, "retrigPoint"));

    s.pointer.press (200.0f, 40.0f);
    s.pointer.drag (300.0f, 40.0f);
    s.pointer.drag (1000.0f, 40.0f); // beyond the strip: the end of the sample
    s.pointer.release (1000.0f, 40.0f);

    EXPECT_EQ (point.text(), "begin 0.245 0.367 1.000 end");
    EXPECT_FLOAT_EQ (s.processor().retrigPointParam->load(), 1.0f);
}

TEST (WaveformViewPoint, DoubleClickIsTwoPressesEachInItsOwnGesture)
{
    StripRig s;
    s.show (tone());
    ParameterLog point (parameter (s, "retrigPoint"));
    ParameterLog mode (parameter (s, "chopSliceMode"));

    s.pointer.doubleClick (400.0f, 40.0f);

    EXPECT_EQ (point.text(), "begin 0.490 end begin 0.490 end");
    EXPECT_TRUE (mode.events.empty());
    EXPECT_EQ (s.processor().freeSliceMailbox.currentSequence(), 0u); // no cut published
}

TEST (WaveformViewPoint, NothingHappensWithoutSample)
{
    StripRig s;
    ParameterLog point (parameter (s, "retrigPoint"));
    s.pointer.click (400.0f, 40.0f);
    s.pointer.doubleClick (400.0f, 40.0f);
    EXPECT_TRUE (point.events.empty());
}

//==================================================================================================
// Selection handles

struct HandleCase
{
    const char* name;
    float start;
    float end;
    int x;
    int handle;
};

using WaveformViewHandleHit = NamedCaseTest<HandleCase>;

TEST_P (WaveformViewHandleHit, ReachEightPixelsAndTheStartWinsTies)
{
    const auto& c = GetParam();
    StripRig s;
    s.show (tone());
    // Set as a host would, so the two may even meet.
    s.rig.set ("selStart", c.start);
    s.rig.set ("selEnd", c.end);
    EXPECT_EQ (s.strip.selectionHandleAt (c.x), c.handle);
}

// Handles at 204.25 and 612.75 for 0.25 .. 0.75.
INSTANTIATE_TEST_SUITE_P (Cases, WaveformViewHandleHit,
                          testing::Values (HandleCase{"onStart", 0.25f, 0.75f, 204, 1},
                                           HandleCase{"startRightEdge", 0.25f, 0.75f, 212, 1},
                                           HandleCase{"pastStartRight", 0.25f, 0.75f, 213, 0},
                                           HandleCase{"startLeftEdge", 0.25f, 0.75f, 197, 1},
                                           HandleCase{"pastStartLeft", 0.25f, 0.75f, 196, 0},
                                           HandleCase{"endLeftEdge", 0.25f, 0.75f, 605, 2},
                                           HandleCase{"pastEndLeft", 0.25f, 0.75f, 604, 0},
                                           HandleCase{"endRightEdge", 0.25f, 0.75f, 620, 2},
                                           HandleCase{"between", 0.25f, 0.75f, 400, 0},
                                           HandleCase{"tieGoesToStart", 0.5f, 0.5f, 408, 1},
                                           HandleCase{"closerToEnd", 0.5f, 0.502f, 410, 2},
                                           HandleCase{"wholeSampleEnd", 0.0f, 1.0f, 817, 2}),
                          CaseName{});

TEST (WaveformViewHandles, NoHandlesWithoutSample)
{
    StripRig s;
    EXPECT_EQ (s.strip.selectionHandleAt (0), 0);
    EXPECT_EQ (s.strip.selectionHandleAt (817), 0);
}

struct HandleDragCase
{
    const char* name;
    float pressX;
    float dragX;
    const char* moved;  ///< the parameter the handle sets
    const char* other;  ///< the one it must keep away from
    const char* log;    ///< what the host sees of 'moved'
    float finalValue;
};

using WaveformViewHandleDrag = NamedCaseTest<HandleDragCase>;

TEST_P (WaveformViewHandleDrag, FollowsThePointerKeepingClearOfTheOtherHandle)
{
    const auto& c = GetParam();
    SelectedStrip s;
    ParameterLog moved (parameter (s, c.moved));
    ParameterLog other (parameter (s, c.other));
    ParameterLog point (parameter (s, "retrigPoint"));

    s.pointer.press (c.pressX, 40.0f);
    EXPECT_EQ (s.strip.draggingHandle, c.moved == std::string ("selStart") ? 1 : 2);
    s.pointer.drag (c.dragX, 40.0f);
    s.pointer.release (c.dragX, 40.0f);

    EXPECT_EQ (moved.text(), c.log);
    EXPECT_TRUE (other.events.empty());
    EXPECT_TRUE (point.events.empty()); // the handle comes before the retrigger point
    EXPECT_NEAR (s.processor().apvts.getRawParameterValue (c.moved)->load(), c.finalValue, 1e-6);
    EXPECT_EQ (s.strip.draggingHandle, 0);
}

INSTANTIATE_TEST_SUITE_P (
    Cases, WaveformViewHandleDrag,
    testing::Values (
        HandleDragCase{"start", 206.0f, 300.0f, "selStart", "selEnd", "begin 0.252 0.367 end", 300.0f / 817.0f},
        HandleDragCase{"startPastEnd", 206.0f, 800.0f, "selStart", "selEnd", "begin 0.252 0.748 end", 0.748f},
        HandleDragCase{"startPastLeftEdge", 206.0f, -50.0f, "selStart", "selEnd", "begin 0.252 0.000 end", 0.0f},
        HandleDragCase{"end", 610.0f, 500.0f, "selEnd", "selStart", "begin 0.747 0.612 end", 500.0f / 817.0f},
        HandleDragCase{"endPastStart", 610.0f, 10.0f, "selEnd", "selStart", "begin 0.747 0.252 end", 0.252f}),
    CaseName{});

TEST (WaveformViewHandles, DoubleClickOnAHandleSelectsTheWholeSampleWithoutGesture)
{
    SelectedStrip s;
    ParameterLog start (parameter (s, "selStart"));
    ParameterLog end (parameter (s, "selEnd"));

    s.pointer.doubleClick (612.0f, 40.0f);

    // The first click is an ordinary (empty) drag of the end handle; the second resets both.
    EXPECT_EQ (start.text(), "0.000");
    EXPECT_EQ (end.text(), "begin 0.749 end 1.000");
}

TEST (WaveformViewHandles, InChopADoubleClickOnAHandleAlsoAddsACut)
{
    ChopStrip s;
    s.pointer.doubleClick (5.0f, 40.0f); // the start handle at 0; frame 500, clear of every bound

    EXPECT_FLOAT_EQ (s.processor().selStartParam->load(), 0.0f);
    EXPECT_FLOAT_EQ (s.processor().selEndParam->load(), 1.0f);
    EXPECT_EQ (std::lround (s.processor().chopSliceModeParam->load()), 2);
    ASSERT_EQ (s.strip.slices.count, 9);
    EXPECT_EQ (s.strip.slices.bounds[1], 500);
}

TEST (WaveformViewHandles, HandleZoneComesBeforeACut)
{
    ChopStrip s;
    s.freeCutsAtColumns ({0, 103, 300, 817});
    s.set ("selStart", 100.0f / 817.0f); // the start handle 3 px from cut 1
    ParameterLog mode (parameter (s, "chopSliceMode"));

    s.pointer.press (101.0f, 40.0f);
    EXPECT_EQ (s.strip.draggingHandle, 1);
    EXPECT_EQ (s.strip.draggingCut, -1);
    s.pointer.drag (90.0f, 40.0f);
    s.pointer.release (90.0f, 40.0f);
    EXPECT_EQ (s.strip.slices.bounds[1], 10300);
    EXPECT_NEAR (s.processor().selStartParam->load(), 90.0f / 817.0f, 1e-6);
}

//==================================================================================================
// CHOP: audition

TEST (WaveformViewAudition, PressPlaysTheSliceUnderThePointerAndDragWalksTheSlices)
{
    ChopStrip s;
    s.set ("chopVoices", 1.0f); // OVERLAP: each slice auditioned keeps its own voice for a moment
    std::vector<int> previews;
    const auto played = [&]
    {
        const int slice = s.processor().previewSlice.load();
        previews.push_back (slice);
        s.rig.block (256);
        // What the engine plays: the slice named rings on a chop voice.
        if (slice >= 0)
        {
            EXPECT_NE (s.processor().soundingSliceMask.load() & (std::uint64_t{1} << slice), 0u) << slice;
        }
    };

    s.pointer.press (250.0f, 40.0f); // slice 2
    played();
    for (const float x : {300.0f, 320.0f, 420.0f, 260.0f})
    {
        s.pointer.drag (x, 40.0f);
        played();
    }
    s.pointer.release (260.0f, 40.0f);
    played();

    EXPECT_EQ (previews, (std::vector<int>{2, 2, 3, 4, 2, -1}));
    EXPECT_EQ (s.strip.pressedSlice, -1);
    s.rig.run (48000); // the released slices fade out
    EXPECT_EQ (s.processor().soundingSliceMask.load(), 0u);
}

TEST (WaveformViewAudition, SecondClickDoesNotAudition)
{
    ChopStrip s;
    s.pointer.press (250.0f, 40.0f, Pointer::left(), 2);
    EXPECT_FALSE (s.strip.auditioning);
    EXPECT_EQ (s.processor().previewSlice.load(), -1);
    s.pointer.release (250.0f, 40.0f);
}

TEST (WaveformViewAudition, ScratchPressNeverAuditions)
{
    StripRig s;
    s.show (tone());
    s.set ("chopSliceMode", 1.0f);
    s.pointer.press (250.0f, 40.0f);
    EXPECT_EQ (s.processor().previewSlice.load(), -1);
    s.pointer.release (250.0f, 40.0f);
}

//==================================================================================================
// CHOP: cuts

struct FreeSwitchCase
{
    const char* name;
    float mode;
};

using WaveformViewCutPress = NamedCaseTest<FreeSwitchCase>;

/** The cuts the processor holds at the moment slicing turns FREE, which is when the audio thread
    may first look for them. */
class CutsWhenFree : private juce::AudioProcessorParameter::Listener
{
public:
    explicit CutsWhenFree (ZoralAudioProcessor& p)
        : processor (p)
    {
        processor.apvts.getParameter ("chopSliceMode")->addListener (this);
    }
    ~CutsWhenFree() override { processor.apvts.getParameter ("chopSliceMode")->removeListener (this); }

    std::vector<int> cuts;

private:
    void parameterValueChanged (int, float) override { cuts = boundsOf (processor.freeSlices); }
    void parameterGestureChanged (int, bool) override {}

    ZoralAudioProcessor& processor;
};

TEST_P (WaveformViewCutPress, SwitchesToFreeWithExactlyTheCutsShown)
{
    StripRig s;
    auto sample = tone();
    for (const int p : {15000, 33000, 52000, 70000})
        sample->onsets.push_back ({p, 1.0f - static_cast<float> (p) / 100000.0f});
    s.show (std::move (sample));
    s.set ("chopSliceMode", GetParam().mode);
    s.chopMode();
    const auto shown = boundsOf (s.strip.slices);
    ASSERT_GE (shown.size(), 3u);
    ParameterLog mode (parameter (s, "chopSliceMode"));
    CutsWhenFree published (s.processor());

    const float cutX = static_cast<float> (shown[2]) / 100.0f;
    s.pointer.press (cutX + 3.0f, 40.0f);
    EXPECT_EQ (s.strip.draggingCut, 2);
    EXPECT_EQ (mode.text(), "begin 1.000 end");
    EXPECT_EQ (published.cuts, shown); // already there when the mode changed
    EXPECT_EQ (boundsOf (s.processor().freeSlices), shown);

    s.rig.block (64); // the audio thread enters FREE with the published cuts
    EXPECT_EQ (boundsOf (s.processor().chopEngine.getSlices()), shown);
    s.pointer.release (cutX + 3.0f, 40.0f);
}

INSTANTIATE_TEST_SUITE_P (Cases, WaveformViewCutPress,
                          testing::Values (FreeSwitchCase{"transient", 0.0f}, FreeSwitchCase{"even", 1.0f}), CaseName{});

TEST (WaveformViewCuts, DragMovesTheCutBetweenItsNeighboursAndPublishesEveryMove)
{
    ChopStrip s;
    const int gap = 480; // 10 ms at 48 kHz
    s.pointer.press (306.0f, 40.0f); // cut 3
    ASSERT_EQ (s.strip.draggingCut, 3);

    struct
    {
        float x;
        int bound;
    } const moves[] = {{350.0f, 35000}, {100.0f, evenEight[2] + gap}, {500.0f, evenEight[4] - gap}, {333.0f, 33300}};
    for (const auto& m : moves)
    {
        SCOPED_TRACE (m.x);
        s.pointer.drag (m.x, 40.0f);
        EXPECT_EQ (s.strip.slices.bounds[3], m.bound);
        EXPECT_EQ (s.processor().freeSlices.bounds[3], m.bound);
        s.rig.block (64);
        EXPECT_EQ (s.processor().chopEngine.getSlices().bounds[3], m.bound);
    }
    s.pointer.release (333.0f, 40.0f);
    EXPECT_EQ (s.strip.draggingCut, -1);
}

struct CutLimitCase
{
    const char* name;
    int previous, cut, next; ///< frames of cuts 1, 2 and 3 of tone(), 100 frames to a column
    float toX;
    int expected;
};

using WaveformViewCutLimits = NamedCaseTest<CutLimitCase>;

TEST_P (WaveformViewCutLimits, ACutNeverPassesItsNeighbours)
{
    // Neighbours closer than one gap (480 frames) swapped limits that lay beyond them: the cut
    // jumped over its neighbour, the cuts no longer ascended and the key between them fell silent.
    const auto& c = GetParam();
    StripRig s;
    s.show (tone());
    s.chopMode();
    s.processor().publishFreeSlices (sliceSet ({0, c.previous, c.cut, c.next, 81700}));
    s.set ("chopSliceMode", 2.0f);

    WindowPointer pointer (s.strip);
    const float cutX = static_cast<float> (c.cut) / 100.0f;
    pointer.press (cutX, 40.0f);
    ASSERT_EQ (s.strip.draggingCut, 2);
    pointer.drag (c.toX, 40.0f);
    pointer.release (c.toX, 40.0f);
    s.rig.block (64);

    const std::vector<int> expected{c.previous, c.expected, c.next};
    const auto cuts = [] (const chop::SliceSet& set) { return std::vector<int> (set.bounds + 1, set.bounds + 4); };
    EXPECT_EQ (cuts (s.strip.slices), expected);
    EXPECT_EQ (cuts (s.processor().freeSlices), expected);
    EXPECT_EQ (cuts (s.processor().chopEngine.getSlices()), expected);
}

INSTANTIATE_TEST_SUITE_P (
    Cases, WaveformViewCutLimits,
    testing::Values (CutLimitCase{"roomStopsOneGapBeforeTheNext", 10000, 20000, 30000, 800.0f, 30000 - 480},
                     CutLimitCase{"roomStopsOneGapAfterThePrevious", 10000, 20000, 30000, 10.0f, 10000 + 480},
                     // Less than two gaps apart: the limits swap and still lie between them.
                     CutLimitCase{"swappedLimitsLeft", 10000, 10500, 10800, 10.0f, 10800 - 480},
                     CutLimitCase{"swappedLimitsRight", 10000, 10500, 10800, 800.0f, 10000 + 480},
                     // Less than one gap apart: no place is a gap from both, so the cut stays.
                     CutLimitCase{"noRoomRight", 10000, 10200, 10400, 800.0f, 10200},
                     CutLimitCase{"noRoomLeft", 10000, 10200, 10400, 10.0f, 10200}),
    CaseName{});

TEST (WaveformViewCuts, ACutAmongSlicesNarrowerThanAGapStaysAndItsKeyPlaysItsSlice)
{
    // One second cut into 64 EVEN slices of a 5 % selection: 37 or 38 frames each. Cut 32, dragged
    // right, landed on 20842, past cut 33 at 20437.
    StripRig s;
    auto second = makeSample ({sine (48000, 220.0, 48000.0, 0.5f)});
    second->path = "/samples/second.wav";
    s.show (std::move (second));
    s.set ("chopSliceMode", 1.0f);
    s.set ("chopSlices", 1.0f);
    s.set ("selStart", 0.40f);
    s.set ("selEnd", 0.45f);
    s.chopMode();
    ASSERT_EQ (s.strip.slices.count, 64);
    const std::vector<int> around{20362, 20400, 20437};
    ASSERT_EQ (std::vector<int> (s.strip.slices.bounds + 31, s.strip.slices.bounds + 34), around);

    WindowPointer pointer (s.strip);
    const float cutX = 20400.0f * 817.0f / 47999.0f;
    pointer.press (cutX, 40.0f);
    ASSERT_EQ (s.strip.draggingCut, 32);
    pointer.drag (cutX + 40.0f, 40.0f);
    pointer.release (cutX + 40.0f, 40.0f);
    s.rig.block (64);

    const auto& played = s.processor().chopEngine.getSlices();
    EXPECT_EQ (std::vector<int> (played.bounds + 31, played.bounds + 34), around);
    EXPECT_EQ (boundsOf (played), boundsOf (s.strip.slices));
    EXPECT_TRUE (std::is_sorted (played.bounds, played.bounds + played.count + 1));

    // Key 68 reads the 37 frames of slice 32 (too short to be heard for more than a tick).
    s.rig.block (512, {noteOnAt (0, 68)});
    EXPECT_EQ (s.processor().chopEngine.getVoice (0).getSliceStart(), 20400.0);
    EXPECT_EQ (s.processor().chopEngine.getVoice (0).getSliceEnd(), 20436.0);
}

TEST (WaveformViewCuts, DoubleClickOnACutRemovesIt)
{
    ChopStrip s;
    s.pointer.doubleClick (309.0f, 40.0f); // 2.6 px from cut 3

    EXPECT_EQ (boundsOf (s.strip.slices), (std::vector<int>{0, 10212, 20425, 40850, 51062, 61275, 71487, 81700}));
    EXPECT_EQ (boundsOf (s.processor().freeSlices), boundsOf (s.strip.slices));
    EXPECT_EQ (std::lround (s.processor().chopSliceModeParam->load()), 2);
    s.rig.block (64);
    EXPECT_EQ (s.processor().chopEngine.getSlices().count, 7);
}

struct AddCase
{
    const char* name;
    float x;
    bool added;
};

using WaveformViewCutAdd = NamedCaseTest<AddCase>;

TEST_P (WaveformViewCutAdd, DoubleClickOnAnEmptySpotAddsACutClearOfEveryBound)
{
    const auto& c = GetParam();
    // 10 frames per column: the 480-frame gap is 48 columns, wider than a cut's 7 px reach.
    StripRig s;
    s.show (makeSample ({sine (8171, 220.0, 48000.0, 0.5f)}));
    s.set ("selStart", 0.1f);
    s.set ("selEnd", 0.9f);
    s.set ("chopSliceMode", 1.0f);
    s.set ("chopSlices", 0.2f); // 4 slices
    s.chopMode();
    const auto before = boundsOf (s.strip.slices); // 817, 2451, 4085, 5719, 7353: columns 81.7 .. 735.3
    ASSERT_EQ (before.size(), 5u);

    s.pointer.doubleClick (c.x, 40.0f);

    const int frame = static_cast<int> (c.x) * 10;
    auto expected = before;
    if (c.added)
        expected.insert (std::lower_bound (expected.begin() + 1, expected.end() - 1, frame), frame);
    EXPECT_EQ (boundsOf (s.strip.slices), expected);
    // Slicing becomes FREE and the cuts are published either way.
    EXPECT_EQ (std::lround (s.processor().chopSliceModeParam->load()), 2);
    EXPECT_EQ (boundsOf (s.processor().freeSlices), expected);
}

INSTANTIATE_TEST_SUITE_P (Cases, WaveformViewCutAdd,
                          testing::Values (AddCase{"clearOfBounds", 320.0f, true},
                                           AddCase{"withinAGapOfACut", 280.0f, false},
                                           AddCase{"withinAGapOfTheRegionStart", 120.0f, false},
                                           AddCase{"outsideTheRegion", 30.0f, false},
                                           AddCase{"pastTheRegionEnd", 780.0f, false}),
                          CaseName{});

TEST (WaveformViewCuts, NoCutIsAddedToSixtyFourSlices)
{
    StripRig s;
    s.show (tone());
    s.chopMode();
    std::vector<int> cuts;
    for (int i = 0; i < 64; ++i)
        cuts.push_back (i * 500); // 63 cuts packed into the first 32000 frames
    cuts.push_back (81700);
    s.processor().publishFreeSlices (sliceSet (cuts));
    s.set ("chopSliceMode", 2.0f);
    const auto before = s.processor().freeSliceMailbox.currentSequence();

    s.pointer.doubleClick (600.0f, 40.0f);

    EXPECT_EQ (s.strip.slices.count, 64);
    EXPECT_GT (s.processor().freeSliceMailbox.currentSequence(), before); // published all the same
}

TEST (WaveformViewCuts, WithoutSlicesADoubleClickChangesNothingButPublishes)
{
    StripRig s;
    s.show (makeSample ({sine (1000, 220.0, 48000.0, 0.5f)}));
    s.set ("chopSliceMode", 1.0f);
    s.set ("selStart", 0.5f);
    s.set ("selEnd", 0.5f); // a region of no frames: no slices
    s.chopMode();
    ASSERT_EQ (s.strip.slices.count, 0);
    ParameterLog mode (parameter (s, "chopSliceMode"));

    s.pointer.doubleClick (300.0f, 40.0f);

    EXPECT_EQ (s.strip.slices.count, 0);
    EXPECT_TRUE (mode.events.empty()); // no cuts to make FREE
    EXPECT_GT (s.processor().freeSliceMailbox.currentSequence(), 0u);
}

//==================================================================================================
// Drags that go on without changing what they set

/** Counts what the processor tells the host beside the parameters (updateHostDisplay). */
struct HostDisplayCount : juce::AudioProcessorListener
{
    explicit HostDisplayCount (ZoralAudioProcessor& p)
        : processor (p)
    {
        processor.addListener (this);
    }
    ~HostDisplayCount() override { processor.removeListener (this); }
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override { ++changes; }

    ZoralAudioProcessor& processor;
    int changes = 0;
};

struct StillDragCase
{
    const char* name;
    bool chop;
    float pressX;
    const char* id;  ///< the parameter the drag sets, or nullptr (a cut)
    float dragX[4];  ///< drag steps, each a wobble up and down and by fractions of a pixel
    const char* log; ///< what the host sees of 'id', press to release
    int publishes;   ///< cut sets published after the press
};

using WaveformViewStillDrag = NamedCaseTest<StillDragCase>;

TEST_P (WaveformViewStillDrag, TellsTheHostAndTheAudioThreadOnlyOfChanges)
{
    // A hand never drags quite straight, and a mouse sends 500 to 1000 events a second: most of a
    // drag's events are up-and-down wobble or sub-pixel moves that land on the column before.
    const auto& c = GetParam();
    SelectedStrip s;
    s.set ("chopSliceMode", 1.0f);
    if (c.chop)
        s.chopMode();
    std::optional<ParameterLog> log;
    if (c.id != nullptr)
        log.emplace (parameter (s, c.id));
    WindowPointer pointer (s.strip);
    pointer.press (c.pressX, 40.0f);
    HostDisplayCount host (s.processor());

    for (const float x : c.dragX)
        for (const float y : {10.0f, 25.0f, 40.0f, 55.0f, 70.0f, 40.3f})
            for (const float wobble : {0.0f, 0.2f, 0.4f})
                pointer.drag (x + wobble, y);
    pointer.release (c.dragX[3], 40.0f);

    if (c.id != nullptr)
    {
        EXPECT_EQ (log->text(), c.log);
    }
    // Each set of cuts published marks the project changed: once for every move, not every event.
    EXPECT_EQ (host.changes, c.publishes);
}

INSTANTIATE_TEST_SUITE_P (
    Cases, WaveformViewStillDrag,
    testing::Values (
        // The point, first where it was pressed, then a step right, then past the end twice.
        StillDragCase{
            "retriggerPoint", false, 100.0f, "retrigPoint", {100, 150, 1000, 1200}, "begin 0.122 0.184 1.000 end", 0},
        StillDragCase{
            "selectionStart", false, 206.0f, "selStart", {206, 300, 900, 950}, "begin 0.252 0.367 0.748 end", 0},
        StillDragCase{"selectionEnd", false, 610.0f, "selEnd", {610, 500, -40, -80}, "begin 0.747 0.612 0.252 end", 0},
        // Cut 3 of eight EVEN slices (at column 306.4): onto the pressed column, a step right,
        // then held against cut 4.
        StillDragCase{"cut", true, 306.0f, nullptr, {306, 350, 700, 760}, "", 3}),
    CaseName{});

//==================================================================================================
// Hover

struct HoverCase
{
    const char* name;
    float x;
    float y;
    bool recording;
    juce::MouseCursor::StandardCursorType cursor;
    int handle;
    int cut;
    bool chip;
};

using WaveformViewHover = NamedCaseTest<HoverCase>;

TEST_P (WaveformViewHover, CursorAndHoverFollowWhatIsUnderThePointer)
{
    const auto& c = GetParam();
    ChopStrip s;
    if (c.recording)
        s.processor().recording.store (true); // what a running take shows the strip

    s.pointer.move (c.x, c.y);

    EXPECT_TRUE (s.strip.getMouseCursor() == c.cursor);
    EXPECT_EQ (s.strip.hoveredHandle, c.handle);
    EXPECT_EQ (s.strip.hoveredCut, c.cut);
    EXPECT_EQ (s.strip.chipHovered, c.chip);
    s.processor().recording.store (false);
}

// The chip spans columns 698 to 809 and rows 31 to 52.
INSTANTIATE_TEST_SUITE_P (
    Cases, WaveformViewHover,
    testing::Values (HoverCase{"handle", 4.0f, 40.0f, false, juce::MouseCursor::LeftRightResizeCursor, 1, -1, false},
                     HoverCase{"cut", 208.0f, 40.0f, false, juce::MouseCursor::LeftRightResizeCursor, 0, 2, false},
                     HoverCase{"slice", 250.0f, 40.0f, false, juce::MouseCursor::NormalCursor, 0, -1, false},
                     HoverCase{"chip", 760.0f, 40.0f, false, juce::MouseCursor::DraggingHandCursor, 0, -1, true},
                     HoverCase{"chipWhileRecording", 760.0f, 40.0f, true, juce::MouseCursor::NormalCursor, 0, -1, false},
                     HoverCase{"cutInsideTheChipWhileRecording", 714.0f, 40.0f, true, juce::MouseCursor::LeftRightResizeCursor, 0, 7, false},
                     HoverCase{"belowTheChip", 760.0f, 60.0f, false, juce::MouseCursor::NormalCursor, 0, -1, false}),
    CaseName{});

TEST (WaveformViewHover, LeavingForgetsTheCut)
{
    ChopStrip s;
    s.pointer.move (208.0f, 40.0f);
    ASSERT_EQ (s.strip.hoveredCut, 2);
    s.pointer.exit (900.0f, 40.0f);
    EXPECT_EQ (s.strip.hoveredCut, -1);
    EXPECT_TRUE (s.strip.getMouseCursor() == juce::MouseCursor::NormalCursor);
}

//==================================================================================================
// The drag chip

class WaveformViewChip : public TakeFolderTest
{
};

TEST_F (WaveformViewChip, DragOfSevenPixelsExportsTheSelectionAndDragsItOut)
{
    // Stereo at 44.1 kHz under a host at 48 kHz: the file is the sample's own audio, as it is.
    StripRig s;
    const auto sample = rampSample ((stripWidth - 1) * 100 + 1, 2, 44100.0);
    s.show (sample);
    s.set ("selStart", 0.25f);
    s.set ("selEnd", 0.75f);

    s.pointer.press (750.0f, 40.0f);
    EXPECT_TRUE (s.strip.chipPressed);
    s.pointer.drag (756.0f, 40.0f); // 6 px: still a press
    EXPECT_TRUE (s.dragged.empty());
    EXPECT_FALSE (takefiles::folder().exists());

    s.pointer.drag (757.0f, 40.0f); // 7 px
    ASSERT_EQ (s.dragged.size(), 1u);
    const auto file = s.dragged[0];
    EXPECT_TRUE (file.existsAsFile());
    EXPECT_EQ (file.getParentDirectory(), takefiles::folder());
    {
        const auto reader = openWav (file);
        ASSERT_NE (reader, nullptr);
        EXPECT_EQ (reader->sampleRate, 44100.0);
        EXPECT_EQ (reader->numChannels, 2u);
        EXPECT_EQ (reader->bitsPerSample, 24u);
    }
    const auto audio = readWav (file);
    ASSERT_EQ (audio.getNumSamples(), 61275 - 20425);
    for (const int i : {0, 20000, 61275 - 20425 - 1})
        for (int ch = 0; ch < 2; ++ch)
            EXPECT_NEAR (audio.getSample (ch, i), sample->channels[static_cast<size_t> (ch)][static_cast<size_t> (20425 + i)],
                         1e-6f)
                << "channel " << ch << ", frame " << 20425 + i;

    s.pointer.drag (790.0f, 40.0f); // one drag-out per press
    s.pointer.release (790.0f, 40.0f);
    EXPECT_EQ (s.dragged.size(), 1u);
    EXPECT_FALSE (s.strip.chipPressed);
    EXPECT_TRUE (s.revealed.empty());
}

TEST_F (WaveformViewChip, DragsAndARevealOfOneSelectionShareOneFile)
{
    // Each gesture wrote the selection again: five drags and a reveal left six files in the
    // folder, and a long selection held the window up each time.
    SelectedStrip s;
    WindowPointer pointer (s.strip);
    for (int drag = 0; drag < 5; ++drag)
    {
        pointer.press (750.0f, 40.0f);
        pointer.drag (750.0f, 60.0f);
        pointer.release (750.0f, 60.0f);
    }
    pointer.click (750.0f, 40.0f, Pointer::right());

    ASSERT_EQ (s.dragged.size(), 5u);
    ASSERT_EQ (s.revealed.size(), 1u);
    for (const auto& file : s.dragged)
        EXPECT_EQ (file, s.revealed[0]);
    EXPECT_EQ (takefiles::folder().getNumberOfChildFiles (juce::File::findFiles), 1);

    // Other frames are another file.
    s.set ("selEnd", 0.5f);
    pointer.click (750.0f, 40.0f, Pointer::right());
    ASSERT_EQ (s.revealed.size(), 2u);
    EXPECT_NE (s.revealed[1], s.revealed[0]);
    EXPECT_EQ (readWav (s.revealed[1]).getNumSamples(), 40850 - 20425);
}

/** A take recorded over tone(), then another sample loaded in its place; the take's file. */
juce::File takeBehindAnotherSample (StripRig& s)
{
    s.show (tone());
    s.processor().startTake();
    s.rig.run (4800);
    s.processor().stopTake();
    const auto take = s.processor().takeFile;
    EXPECT_TRUE (take.existsAsFile());
    s.show (tone());
    return take;
}

TEST_F (WaveformViewChip, WholeSelectionDragsTheLastTakeItself)
{
    StripRig s;
    const auto take = takeBehindAnotherSample (s); // the whole selection still means the take

    s.pointer.press (750.0f, 40.0f);
    s.pointer.drag (750.0f, 50.0f);
    s.pointer.release (750.0f, 50.0f);

    ASSERT_EQ (s.dragged.size(), 1u);
    EXPECT_EQ (s.dragged[0], take);
    EXPECT_EQ (takefiles::folder().getNumberOfChildFiles (juce::File::findFiles), 1); // no copy written
}

TEST_F (WaveformViewChip, RightClickRevealsTheExportedFile)
{
    StripRig s;
    s.show (tone());
    s.set ("selStart", 0.5f);
    s.pointer.click (750.0f, 40.0f, Pointer::right());

    ASSERT_EQ (s.revealed.size(), 1u);
    EXPECT_TRUE (s.revealed[0].existsAsFile());
    EXPECT_TRUE (s.dragged.empty());
    EXPECT_FALSE (s.strip.chipPressed);
}

TEST_F (WaveformViewChip, NothingToExportDragsNothingButARightClickStillAsks)
{
    StripRig s;
    s.show (makeSample ({sine (2000, 220.0, 48000.0, 0.5f)}));
    s.set ("selStart", 0.5f);
    s.set ("selEnd", 0.502f); // 4 frames: too short to export, and no take yet

    s.pointer.press (750.0f, 40.0f);
    s.pointer.drag (750.0f, 60.0f);
    s.pointer.release (750.0f, 60.0f);
    EXPECT_TRUE (s.dragged.empty());

    s.pointer.click (750.0f, 40.0f, Pointer::right());
    ASSERT_EQ (s.revealed.size(), 1u);
    EXPECT_EQ (s.revealed[0], juce::File());
}

// The chip reads DRAG SELECTION: what it drags is the selection or nothing, never the last take,
// which holds other audio (the take it fell back on went into the host as if it were the selection).
TEST_F (WaveformViewChip, ASelectionThatCannotBeWrittenDragsNothingEvenWithATakeBehind)
{
    struct Case
    {
        const char* name;
        float start, end;
        rlim_t room; ///< bytes a file may grow to while the chip is used; 0 for no limit
    };
    const Case cases[] = {
        {"too short to export", 0.5f, 0.5001f, 0},
        {"more than the disk holds", 0.0f, 0.9f, 65536},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        takefiles::folder().deleteRecursively();
        StripRig s;
        const auto take = takeBehindAnotherSample (s);
        s.set ("selStart", c.start);
        s.set ("selEnd", c.end);
        {
            std::optional<FileSizeLimit> full;
            if (c.room > 0)
                full.emplace (c.room);
            s.pointer.press (750.0f, 40.0f);
            s.pointer.drag (750.0f, 50.0f);
            s.pointer.release (750.0f, 50.0f);
            s.pointer.click (750.0f, 40.0f, Pointer::right());
        }

        EXPECT_TRUE (s.dragged.empty()) << "dragged " << s.dragged.front().getFileName();
        ASSERT_EQ (s.revealed.size(), 1u);
        EXPECT_NE (s.revealed[0], take);
        EXPECT_FALSE (s.revealed[0].existsAsFile());
        EXPECT_EQ (takefiles::folder().getNumberOfChildFiles (juce::File::findFiles), 1) << "the take alone";
    }
}

TEST_F (WaveformViewChip, WhileRecordingTheChipIsNotThere)
{
    StripRig s;
    s.show (tone());
    s.processor().startTake();
    ParameterLog point (parameter (s, "retrigPoint"));

    s.pointer.press (750.0f, 40.0f);
    s.pointer.drag (750.0f, 60.0f);
    s.pointer.release (750.0f, 60.0f);
    s.pointer.click (750.0f, 40.0f, Pointer::right());

    EXPECT_FALSE (s.strip.chipPressed);
    EXPECT_TRUE (s.dragged.empty());
    EXPECT_TRUE (s.revealed.empty());
    EXPECT_FALSE (point.events.empty()); // the press reached the record beneath
    s.processor().stopTake();
}

} // namespace
} // namespace zoral::test

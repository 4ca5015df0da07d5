// SPDX-License-Identifier: GPL-3.0-or-later
// The window's 16 ms refresh: record spin, the +1x place of the speed knob, the meters, every text
// the window writes at run time, the tempo box's states, the control set and toggles following the
// parameters whoever changed them, and that nothing is repainted that did not change.

#include "editor/EditorRig.h"
#include "engine/ParameterCurves.h"
#include "plugin/ProcessorFixtures.h"
#include "support/NamedCases.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace zoral::test
{
namespace
{

// Drives the editor window through EditorRig ticks, each one pass of the 16 ms refresh, after
// setting parameters or the processor's published fields by hand, and checks what the window then
// shows or asks to have repainted. Repaint cases start watching only after a settle, so that the
// recorded rectangles hold just what the change under test caused. One case also renders the
// window before and after and requires every changed pixel to lie inside a recorded rectangle.
// Other groups check the records' spin speeds, the meters' dB mapping and fall, the readout and
// status texts, the tempo box's states, and the toggles after host automation or a restored state.
// Every table row and parameterised case builds its own EditorRig, so no window state passes from
// one case to the next.
constexpr double twoPi = 6.283185307179586;
// The only rectangle a meter repaint may fall in; the meter case below allows nothing outside it.
const juce::Rectangle<int> meterArea{462, 289, 39, 202};

// The parameter's present value as the parameter itself formats it, so expected readouts follow
// that format instead of restating it.
juce::String valueText (EditorRig& r, const char* id)
{
    return r.processor().apvts.getParameter (id)->getCurrentValueAsText();
}

/** A window whose records stand still (speed knob at standstill, retrigger off), ticked until
    everything it had to draw once is drawn. */
void settle (EditorRig& r)
{
    // Speed 0.5 is the standstill place: the spin table below expects zero revolutions per second
    // there. The block lets the audio side publish that value before the ticks.
    r.rig.set ("speed", 0.5f);
    r.block();
    // Three ticks let anything the window draws once, after opening or loading, be drawn before a
    // test starts watching repaints.
    for (int i = 0; i < 3; ++i)
        r.tick();
}

//==================================================================================================
// Repaints

TEST (ZoralEditorRepaint, AWindowWithNothingMovingRepaintsNothing)
{
    EditorRig r;
    settle (r);
    // Watching starts after the settle, so areas holds only what the next five ticks ask for, and
    // any entry at all is a failure.
    auto& repaints = r.watchRepaints();
    for (int i = 0; i < 5; ++i)
        r.tick();
    EXPECT_TRUE (repaints.areas.empty()) << repaints.areas.size() << " repaints, first " << repaints.areas[0].toString();
}

TEST (ZoralEditorRepaint, TheFirstTickDrawsTheStripOnceWithItsCuts)
{
    EditorRig r;
    r.rig.load (toneSample());
    // The block and the dispatch run without a tick, so the tick below is the first one to see the
    // loaded tone and the one that computes the cuts.
    r.block();
    r.processor().dispatchPendingMessages();
    auto& repaints = r.watchRepaints();
    // Counts only repaints equal to the whole strip's bounds; smaller areas inside the strip are
    // not counted.
    const auto stripRepaints = [&repaints, &r]
    { return std::count (repaints.areas.begin(), repaints.areas.end(), r.window().waveform.getBounds()); };

    r.tick();
    EXPECT_GT (r.window().waveform.slices.count, 0) << "the first tick computes the cuts";
    EXPECT_EQ (stripRepaints(), 1);
    // Nothing moved since: the cuts it computed are already drawn.
    r.tick();
    EXPECT_EQ (stripRepaints(), 1);
}

TEST (ZoralEditorRepaint, EachMovingThingRepaintsOnlyItsOwnArea)
{
    using Areas = std::vector<juce::Rectangle<int>>;
    // One moving thing per case: move changes it, areas lists the rectangles its repaints may lie
    // in, and before sets up state that must already be drawn when watching starts.
    struct Case
    {
        const char* name;
        std::function<void (EditorRig&)> move;
        std::function<Areas (ZoralEditor&)> areas; ///< every repaint lies in one; some repaint in the first
        std::function<void (EditorRig&)> before = [] (EditorRig&) {}; ///< what stands before the move
    };
    const Case cases[] = {
        {"meter", [] (EditorRig& r) { r.processor().outputPeakRight = 0.5f; }, [] (ZoralEditor&) { return Areas{meterArea}; }},
        {"strip playhead",
         [] (EditorRig& r)
         {
             r.processor().mainVoiceAudible = true;
             r.processor().playheadPosition = 0.25f;
         },
         [] (ZoralEditor& e) { return Areas{e.waveform.playheadArea (0.25) + e.waveform.getPosition()}; }},
        {"speed record and its readout", [] (EditorRig& r) { r.rig.set ("speed", 0.9f); },
         [] (ZoralEditor& e) { return Areas{e.speedKnob.getBounds(), e.speedReadout.getBounds()}; }},

        {"transport",
         [] (EditorRig& r)
         {
             r.processor().transportPlaying = true;
             r.processor().hostPlaying = true;
         },
         [] (ZoralEditor& e) { return Areas{e.statusLabel.getBounds(), e.playButton.getBounds()}; }},
        // The strip's "RECORDING  <seconds>s" counts on while nothing else on it moves.
        {"recording counter", [] (EditorRig& r) { r.processor().takeSeconds = 2.5; },
         [] (ZoralEditor& e) { return Areas{e.waveform.getBounds(), e.recButton.getBounds()}; },
         [] (EditorRig& r)
         {
             // The take starts at 2.4 s before the settle, so the move to 2.5 s is the only new
             // thing the watched tick sees.
             r.processor().recording = true;
             r.processor().takeSeconds = 2.4;
         }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EditorRig r;
        r.show (toneSample());
        // before runs ahead of the settle so that its own changes are drawn, and not counted
        // against the case.
        c.before (r);
        settle (r);
        auto& repaints = r.watchRepaints();
        c.move (r);
        r.tick();
        const auto allowed = c.areas (r.window());
        // Builds, for one outer rectangle, a predicate that is true of areas lying wholly inside
        // it.
        const auto inside = [] (const juce::Rectangle<int>& outer) { return [outer] (const auto& area) { return outer.contains (area); }; };
        // At least one repaint must lie in the first allowed area, so a move that repaints
        // nothing, or only a secondary area, fails.
        EXPECT_TRUE (std::any_of (repaints.areas.begin(), repaints.areas.end(), inside (allowed.front())));
        // Each repaint must lie wholly within one allowed rectangle; a repaint that spans two of
        // them fails too.
        for (const auto& area : repaints.areas)
            EXPECT_TRUE (std::any_of (allowed.begin(), allowed.end(), [&area] (const auto& a) { return a.contains (area); })) << area.toString();
    }
}

struct StripDragCase
{
    const char* name;
    bool chop;
    // Outside CHOP, 2.0 lands on the selection-start handle and 100.0 on the point; in CHOP the
    // value is replaced by the first cut's place.
    float pressX; ///< strip x of a selection handle or the point's place; in CHOP, on the first cut
};

using ZoralEditorStripDrag = NamedCaseTest<StripDragCase>;

/** The window showing a sample in the case's mode (EVEN slices in CHOP); where in the window the
    case's drag starts. */
juce::Point<float> startOfDrag (EditorRig& r, const StripDragCase& c)
{
    r.show (toneSample());
    // EVEN slicing is set for every case, so in CHOP the cuts sit at places known before the drag.
    r.hostSets ("chopSliceMode", 1.0f);
    if (c.chop)
        r.hostSets ("playMode", 1.0f);
    const auto& waveform = r.window().waveform;
    const auto strip = waveform.getBounds();
    auto pressX = c.pressX;
    if (c.chop)
    {
        EXPECT_GE (waveform.slices.count, 2);
        // Maps the first cut's frame to a strip x as frame * (width - 1) / (numFrames - 1); with a
        // strip 801 pixels wide and 8001 frames, a cut at frame 1000 lands at x 100.
        pressX = static_cast<float> (waveform.slices.bounds[1]) * static_cast<float> (strip.getWidth() - 1) /
                 static_cast<float> (waveform.sample->numFrames - 1);
    }
    // The press goes 40 pixels below the strip's top, in window coordinates.
    return {static_cast<float> (strip.getX()) + pressX, 40.0f + static_cast<float> (strip.getY())};
}

TEST_P (ZoralEditorStripDrag, RepaintsTheStripOnceAFrameHoweverManyEventsMoveIt)
{
    // A 1000 Hz mouse sends 16 events a frame. The strip asked for its repaint on each, and JUCE
    // flushes repaints every 10 ms: the whole strip was drawn up to 100 times a second, not 60.
    const auto& c = GetParam();
    EditorRig r;
    const auto start = startOfDrag (r, c);
    const auto strip = r.window().waveform.getBounds();
    auto& pointer = r.pointer();
    auto& repaints = r.watchRepaints();
    const auto stripRepaints = [&] { return std::count (repaints.areas.begin(), repaints.areas.end(), strip); };

    pointer.press (start.x, start.y);
    // A tick after the press takes the press's own repaint out of the frames counted below.
    r.tick();
    for (int frame = 1; frame <= 3; ++frame)
    {
        SCOPED_TRACE (frame);
        // Each frame's repaints are cleared first, so the count below is for that one frame.
        repaints.areas.clear();
        for (int event = 1; event <= 16; ++event)
            pointer.drag (pointer.position().x + 1.0f, pointer.position().y + (event % 2 == 0 ? 1.0f : -1.0f));
        r.tick();
        // Exactly one whole-strip repaint per tick, however many events arrived between ticks.
        EXPECT_EQ (stripRepaints(), 1);
    }
    pointer.release (pointer.position().x, pointer.position().y);
}

TEST_P (ZoralEditorStripDrag, AWindowClosedMidDragEndsItAsLettingGoWould)
{
    // The drag's repaints wait for the refresh, and a host hears only of changes: closing the
    // window between ticks must still close the gesture once and keep where the hand went.
    const auto& c = GetParam();
    EditorRig r;
    const auto start = startOfDrag (r, c);
    const auto& waveform = r.window().waveform;
    HostLog host (r.processor());
    // The first cut's place before the drag; the CHOP case later requires it to have moved.
    const auto firstCut = waveform.slices.bounds[1];
    auto& pointer = r.pointer();
    pointer.press (start.x, start.y);
    // Thirty moves with no tick in between, so the close below comes while the drag's changes have
    // not yet been through a refresh.
    for (int event = 1; event <= 30; ++event)
        pointer.drag (pointer.position().x + 1.0f, pointer.position().y);
    const auto movedCut = waveform.slices.bounds[1];
    if (c.chop)
    {
        ASSERT_GT (movedCut, firstCut) << "the drag did not move the cut";
    }
    r.closeWindow();

    if (c.chop)
    {
        ASSERT_GE (r.processor().placedFreeSlices.count, 2);
        // After the close, the processor's free slices hold the cut where the drag left it, as a
        // release would have placed it.
        EXPECT_EQ (r.processor().placedFreeSlices.bounds[1], movedCut);
    }
    else
    {
        // A press at 2 pixels drags the selection start; the press at 100 pixels drags the
        // retrigger point.
        const auto* id = c.pressX < 50.0f ? "selStart" : "retrigPoint";
        const auto shape = host.shapeOf (id);
        // The gesture opens exactly once, and the well-formedness check then requires that it also
        // closes.
        EXPECT_EQ (std::count (shape.begin(), shape.end(), 'b'), 1) << shape;
        expectWellFormedGestures (shape);
        // The parameter has left its place near zero, so the hand's movement was kept and not lost
        // with the window.
        EXPECT_GT (parameterValue (r.processor(), id), 0.01f) << host.text();
    }
    releaseInAnotherWindow();
}

INSTANTIATE_TEST_SUITE_P (Cases, ZoralEditorStripDrag,
                          testing::Values (StripDragCase{"selectionStart", false, 2.0f},
                                           StripDragCase{"retriggerPoint", false, 100.0f},
                                           StripDragCase{"cut", true, 0.0f}),
                          CaseName{});

TEST (ZoralEditorRepaint, AMovingPlayheadIsOneRectangleWhereItsAreasMeet)
{
    // Every rectangle of a repaint is a transfer to the screen of its own: the playhead's old and
    // new areas go as one where they overlap or touch, and as two where they lie apart.
    struct Case
    {
        const char* name;
        float to;
        size_t rectangles;
    };
    // 0.2512 and 0.2610 lie close enough to 0.25 for the old and new playhead areas to meet, so
    // one rectangle is expected; 0.6 lies far off and gives two.
    const Case cases[] = {{"a pixel on", 0.2512f, 1}, {"a glow's width on", 0.2610f, 1}, {"far on", 0.6f, 2}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EditorRig r;
        r.show (toneSample());
        settle (r);
        r.processor().mainVoiceAudible = true;
        r.processor().playheadPosition = 0.25f;
        r.tick();
        auto& repaints = r.watchRepaints();
        r.processor().playheadPosition = c.to;
        r.tick();

        const auto& strip = r.window().waveform;
        const auto from = strip.playheadArea (0.25) + strip.getPosition();
        const auto to = strip.playheadArea (c.to) + strip.getPosition();
        // The count of rectangles is checked exactly, since each one is a transfer of its own.
        ASSERT_EQ (repaints.areas.size(), c.rectangles);
        juce::RectangleList<int> repainted;
        for (const auto& area : repaints.areas)
            repainted.add (area);
        juce::RectangleList<int> expected (from);
        expected.add (to);
        EXPECT_TRUE (repainted.containsRectangle (from) && repainted.containsRectangle (to));
        // The repaints cover both areas and reach no further than the bounds of the two together.
        EXPECT_EQ (repainted.getBounds(), expected.getBounds());
    }
}

TEST (ZoralEditorRepaint, EveryPixelThatPlayingChangesLiesInTheRepaints)
{
    // A tick that only moves a playhead, lights and darkens slices or moves the meters repaints
    // those areas alone: nothing it changes may be left out of them.
    using Step = std::function<void (ZoralAudioProcessor&)>;
    struct Case
    {
        const char* name;
        bool chop;
        Step before, move;
    };
    // A negative position marks the main voice silent and puts the playhead at 0, so playheadAt
    // (-1) means no playhead is shown.
    const auto playheadAt = [] (float position) -> Step
    {
        return [position] (ZoralAudioProcessor& p)
        {
            p.mainVoiceAudible = position >= 0.0f;
            p.playheadPosition = std::max (position, 0.0f);
        };
    };
    // Sets which slices sound, as bits of the mask, together with the CHOP playhead's place.
    const auto sounding = [] (std::uint64_t mask, float head) -> Step
    {
        return [mask, head] (ZoralAudioProcessor& p)
        {
            p.soundingSliceMask = mask;
            p.chopPlayheadPosition = head;
        };
    };
    const auto meters = [] (float left, float right) -> Step
    {
        return [left, right] (ZoralAudioProcessor& p)
        {
            p.outputPeakLeft = left;
            p.outputPeakRight = right;
        };
    };
    // Each case applies before, ticks, then applies move; with eight EVEN slices, 0xF0 sets the
    // top four of the eight bits, the last slices as the case name says.
    const Case cases[] = {
        {"meters rise", false, meters (0.0f, 0.0f), meters (0.3f, 0.6f)},
        {"meters rise a little", false, meters (0.2f, 0.2f), meters (0.25f, 0.21f)},
        {"meters to full scale", false, meters (0.5f, 0.0f), meters (1.0f, 1.5f)},
        {"one meter falls, the other rises", false, meters (1.0f, 0.01f), meters (0.0f, 0.2f)},
        {"playhead appears", false, playheadAt (-1.0f), playheadAt (0.25f)},
        {"playhead moves", false, playheadAt (0.25f), playheadAt (0.6f)},
        {"playhead at the strip's end", false, playheadAt (0.98f), playheadAt (1.0f)},
        {"playhead stops sounding", false, playheadAt (0.25f), playheadAt (-1.0f)},
        {"a slice sounds", true, sounding (0, -1.0f), sounding (0b100, 0.3f)},
        {"one falls silent, another sounds", true, sounding (0b110, 0.3f), sounding (0b1010, 0.4f)},
        {"the last slices", true, sounding (0, -1.0f), sounding (0xF0, 0.95f)},
        {"all fall silent", true, sounding (0xFF, 0.5f), sounding (0, -1.0f)},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EditorRig r;
        r.show (toneSample());
        if (c.chop)
        {
            // CHOP with EVEN slicing, which the comment gives as eight slices, so every mask bit
            // used below has a slice.
            r.rig.set ("playMode", 1.0f);
            r.rig.set ("chopSliceMode", 1.0f); // EVEN: eight slices
        }
        settle (r);
        c.before (r.processor());
        r.tick();
        // The baseline is rendered after before has been ticked in, so it already shows the before
        // state.
        const auto before = r.render();

        auto& repaints = r.watchRepaints();
        c.move (r.processor());
        r.tick();
        const auto areas = repaints.areas;
        const auto after = r.render();

        // A move that asked for no repaint at all fails even when no pixel changed.
        EXPECT_FALSE (areas.empty());
        int changed = 0, outside = 0;
        for (int y = 0; y < before.getHeight(); ++y)
            for (int x = 0; x < before.getWidth(); ++x)
                if (before.getPixelAt (x, y) != after.getPixelAt (x, y))
                {
                    ++changed;
                    // A changed pixel counts as outside when no recorded rectangle contains it;
                    // one such pixel fails the case.
                    if (std::none_of (areas.begin(), areas.end(), [x, y] (const auto& a) { return a.contains (x, y); }))
                        ++outside;
                }
        // Requires the move to have changed something visible, so an empty comparison cannot pass.
        EXPECT_GT (changed, 0);
        EXPECT_EQ (outside, 0) << "of " << changed << " changed pixels";
    }
}

TEST (ZoralEditorRepaint, ARecordTurningOnItsOwnRepaintsOnlyItsDisc)
{
    EditorRig r;
    r.show (toneSample());
    r.rig.set ("speed", 0.9f);
    // Until the engine's rate has settled on the new speed, the readouts and the strip move too.
    for (int i = 0; i < 100; ++i)
    {
        // A hundred blocks and ticks let the engine's rate settle on the new speed; before that
        // the readouts and the strip change as well.
        r.block();
        r.tick();
    }
    auto& repaints = r.watchRepaints();
    r.tick();
    const auto& knob = r.window().speedKnob;
    // Exactly one rectangle: the knob's disc area moved from knob to window coordinates.
    EXPECT_EQ (repaints.areas, std::vector<juce::Rectangle<int>>{knob.discArea() + knob.getPosition()});
}

//==================================================================================================
// Records

TEST (ZoralEditorSpin, RevolutionsPerSecond)
{
    struct Case
    {
        const char* name;
        const char* id;
        float value;
        float retrigHz;
        double speed, retrig, chop;
    };
    // 0.5556 revolutions per second is 33 1/3 rpm divided by 60, the speed record at +1x.
    const double unity = 0.5556;
    // Columns are the parameter set, its value, the retrigger rate, then the expected spin of the
    // speed, retrigger and chop records. At 8 Hz the retrigger record turns 8 * 0.03 + 0.15 = 0.39
    // revolutions per second, and the chop record turns 0.32 by default, 0.12 at two slices and
    // 0.62 at sixty-four.
    const Case cases[] = {
        {"default speed is 33 1/3 rpm", "speed", defaultSpeedKnob(), 0.0f, unity, 0.0, 0.32},
        {"standstill", "speed", 0.5f, 0.0f, 0.0, 0.0, 0.32},
        {"full reverse turns backwards at 2x", "speed", 0.0f, 0.0f, -2.0 * unity, 0.0, 0.32},
        {"retrigger at 8 Hz", "speed", 0.5f, 8.0f, 0.0, 8.0 * 0.03 + 0.15, 0.32},
        {"chop at 2 slices", "chopSlices", 0.0f, 0.0f, unity, 0.0, 0.12},
        {"chop at 64 slices", "chopSlices", 1.0f, 0.0f, unity, 0.0, 0.62},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EditorRig r;
        r.rig.set (c.id, c.value);
        // The retrigger rate is written to the processor directly, as the audio thread would
        // publish it.
        r.processor().retrigHz = c.retrigHz;
        r.tick();
        EXPECT_NEAR (r.window().speedKnob.spinSpeed, c.speed, 1e-6);
        EXPECT_NEAR (r.window().retrigKnob.spinSpeed, c.retrig, 1e-6);
        EXPECT_NEAR (r.window().chopKnob.spinSpeed, c.chop, 1e-6);
    }
}

TEST (ZoralEditorSpin, ATickAfterAStallTurnsTheRecordByATenthOfASecond)
{
    EditorRig r;
    r.tick();
    const double before = r.window().speedKnob.getSpinAngle();
    r.tickAfter (2000.0);
    // Adding 2 pi before the modulo keeps the difference in [0, 2 pi) when the angle wrapped. A
    // 2000 ms stall counts as 0.1 s: 0.1 * 0.5556 * 2 pi, about 0.349 radians.
    const double turned = std::fmod (r.window().speedKnob.getSpinAngle() - before + twoPi, twoPi);
    EXPECT_NEAR (turned, 0.1 * 0.5556 * twoPi, 1e-6);

    // A clock that went backwards turns nothing.
    const double now = r.window().speedKnob.getSpinAngle();
    // Negative elapsed time must leave the angle exactly where it was.
    r.tickAfter (-50.0);
    EXPECT_EQ (r.window().speedKnob.getSpinAngle(), now);
}

TEST (ZoralEditorUnity, DoubleClickAndMarkerFollowTheLiveFeel)
{
    EditorRig r;
    auto& e = r.window();
    r.tick();
    EXPECT_FLOAT_EQ (e.speedKnob.doubleClickValue, defaultSpeedKnob());
    EXPECT_EQ (e.retrigKnob.doubleClickValue, 0.0f);
    // A negative marker stands for no marker.
    EXPECT_LT (e.speedKnob.marker, 0.0f) << "no marker while the panel is closed";

    // The Pointer is built on the REC button, so (20, 10) is in its own coordinates; the
    // right-click opens the calibration panel, and the marker shows from the next tick.
    Pointer (e.recButton).click (20, 10, Pointer::right());
    r.tick();
    EXPECT_FLOAT_EQ (e.speedKnob.marker, defaultSpeedKnob());

    // A steeper curve puts +1x elsewhere: a double click goes there, not to the parameter default.
    FeelSettings feel;
    // A zeroCurvePower of 5 moves the knob place that gives +1x more than 0.005 away from the
    // parameter's default.
    feel.zeroCurvePower = 5.0;
    r.processor().setFeel (feel);
    r.tick();
    const float unity = e.speedKnob.marker;
    EXPECT_GT (std::abs (unity - defaultSpeedKnob()), 0.005f);
    // The marker is where the live speed curve gives 1.0, checked through speedCurve with the same
    // feel.
    EXPECT_NEAR (speedCurve (unity, feel), 1.0, 1e-4);
    r.rig.set ("speed", 0.2f);
    // Double-click in the knob's own coordinates; the value it sets must be the marker's place,
    // not the default.
    Pointer (e.speedKnob).doubleClick (212.0f, 212.0f);
    EXPECT_FLOAT_EQ (parameterValue (r.processor(), "speed"), unity);

    // A top speed below +1x: the place is the top of the knob.
    feel.maxForward = 0.5;
    r.processor().setFeel (feel);
    r.tick();
    // With maxForward at 0.5, +1x is out of reach, so the marker sits at the knob's top, 1.0.
    EXPECT_NEAR (e.speedKnob.marker, 1.0f, 1e-6f);
}

TEST (ZoralEditorUnity, FeelReachesTheKnobsDragAtOnce)
{
    EditorRig r;
    FeelSettings feel;
    feel.dragPixels = 640.0;
    feel.shiftFine = 0.25;
    r.processor().setFeel (feel);
    r.tick();
    // All three records take the new drag length and fine factor on the same tick.
    for (auto* knob : {&r.window().speedKnob, &r.window().retrigKnob, &r.window().chopKnob})
    {
        EXPECT_EQ (knob->pixelsPerRange, 640.0f);
        EXPECT_EQ (knob->fineMultiplier, 0.25f);
    }
}

//==================================================================================================
// Meters

TEST (ZoralEditorMeterLevels, PeaksShowOnA48dBScale)
{
    struct Case
    {
        const char* name;
        float peak;
        float level;
    };
    // The level is (dB + 48) / 48 held to [0, 1]: -24 dBFS gives 0.5, -48 and lower give 0, peaks
    // above full scale give 1, and NaN gives 0.
    const Case cases[] = {
        {"full scale", 1.0f, 1.0f},
        {"above full scale", 4.0f, 1.0f},
        {"-24 dBFS", std::pow (10.0f, -24.0f / 20.0f), 0.5f},
        {"-48 dBFS", std::pow (10.0f, -48.0f / 20.0f), 0.0f},
        {"-90 dBFS", std::pow (10.0f, -90.0f / 20.0f), 0.0f},
        {"silence", 0.0f, 0.0f},
        {"not a number", std::nanf (""), 0.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EditorRig r;
        r.processor().outputPeakLeft = c.peak;
        // The right channel stays at full scale, so each case also shows that the channels are
        // mapped apart.
        r.processor().outputPeakRight = 1.0f;
        r.tick();
        EXPECT_NEAR (r.window().meterLevelLeft, c.level, 1e-5f);
        EXPECT_EQ (r.window().meterLevelRight, 1.0f);
    }
}

TEST (ZoralEditorMeterLevels, FallWithATimeConstantOf300msThenGoDark)
{
    EditorRig r;
    settle (r);
    auto& e = r.window();
    r.processor().outputPeakLeft = 1.0f;
    r.processor().outputPeakRight = 1.0f;
    r.tick();
    r.processor().outputPeakLeft = 0.0f;
    r.processor().outputPeakRight = 0.0f;

    // The tick's own clock runs on while it works (slowly, under a sanitizer): 1e-4 is some 30
    // microseconds of fall, while another time constant would be off by a hundred times that.
    r.tickAfter (16.0);
    EXPECT_NEAR (e.meterLevelLeft, std::exp (-0.016 / 0.3), 1e-4);

    // A stall lets them fall by at most 0.1 s worth.
    r.tickAfter (1000.0);
    EXPECT_NEAR (e.meterLevelLeft, std::exp (-0.116 / 0.3), 1e-4);

    // Falling, never rising, until they are dark: within a second of silence.
    float previous = e.meterLevelLeft;
    int ticks = 0;
    // At most 200 ticks; each must lower the level, and the loop ends once it reaches zero.
    for (; ticks < 200 && e.meterLevelLeft > 0.0f; ++ticks)
    {
        r.tickAfter (16.0);
        EXPECT_LT (e.meterLevelLeft, previous);
        previous = e.meterLevelLeft;
    }
    // An exponential fall alone never reaches zero, so the level has to be cut to exactly 0.0 for
    // this to pass.
    EXPECT_EQ (e.meterLevelLeft, 0.0f);
    EXPECT_EQ (e.meterLevelRight, 0.0f);
    // Only the loop's own ticks are counted: darkness must come within 1000 ms of them.
    EXPECT_LT (ticks * 16, 1000);

    // Dark, they stay dark and draw nothing more.
    auto& repaints = r.watchRepaints();
    for (int i = 0; i < 10; ++i)
        r.tickAfter (16.0);
    EXPECT_EQ (e.meterLevelLeft, 0.0f);
    // Once dark, ten more ticks ask for no repaint.
    EXPECT_TRUE (repaints.areas.empty());
}

TEST (ZoralEditorMeterLevels, AQuietSignalStaysShownAfterALoudOne)
{
    EditorRig r;
    settle (r);
    auto& e = r.window();
    r.processor().outputPeakLeft = 1.0f;
    r.tick();
    // -44 dBFS: a twelfth of the scale, the bottom segment fully lit and the next a little.
    r.processor().outputPeakLeft = std::pow (10.0f, -44.0f / 20.0f);
    // 200 ticks, 3.2 s of fall from full scale; the level must then rest at the quiet signal's
    // place, (48 - 44) / 48 = 4/48, and not below it.
    for (int i = 0; i < 200; ++i)
        r.tickAfter (16.0);
    EXPECT_NEAR (e.meterLevelLeft, 4.0f / 48.0f, 1e-4f);

    // -47 dBFS, within the bottom segment.
    r.processor().outputPeakLeft = std::pow (10.0f, -47.0f / 20.0f);
    for (int i = 0; i < 200; ++i)
        r.tickAfter (16.0);
    // -47 dBFS gives (48 - 47) / 48 = 1/48.
    EXPECT_NEAR (e.meterLevelLeft, 1.0f / 48.0f, 1e-4f);
}

//==================================================================================================
// Texts

struct TextCase
{
    const char* name;
    std::function<void (EditorRig&)> setUp;
    // Each function gives the expected text of one line; an empty one leaves that line unchecked.
    std::function<juce::String (EditorRig&)> left, right, tempo, status;
};

// An expectation that ignores the rig and gives fixed text.
std::function<juce::String (EditorRig&)> is (const char* text)
{
    return [text] (EditorRig&) { return juce::String (text); };
}

std::function<juce::String (EditorRig&)> after (const char* id, const char* text)
{
    // An expectation read at check time: the parameter's own text with a suffix added.
    return [id, text] (EditorRig& r) { return valueText (r, id) + text; };
}

/** A sample is loaded; the snapshot holds what the audio thread would publish for 'count' slices. */
void chopWith (EditorRig& r, int count)
{
    r.show (toneSample());
    r.rig.set ("playMode", 1.0f);
    // Sets the processor's CHOP fields directly, as the audio thread would publish them for count
    // slices.
    r.processor().chopModeActive = true;
    r.processor().chopSliceCount = count;
}

using ZoralEditorTexts = NamedCaseTest<TextCase>;

TEST_P (ZoralEditorTexts, AfterOneTick)
{
    const auto& c = GetParam();
    EditorRig r;
    c.setUp (r);
    r.tick();
    auto& e = r.window();
    // Pairs each expectation with its label, in the same order as the TextCase fields.
    const std::pair<const std::function<juce::String (EditorRig&)>&, juce::Label&> lines[] = {
        {c.left, e.speedReadout}, {c.right, e.retrigReadout}, {c.tempo, e.tempoBox}, {c.status, e.statusLabel}};
    for (const auto& [expected, label] : lines)
    {
        // An empty std::function tests false, so a nullptr column is skipped.
        if (expected)
        {
            EXPECT_EQ (label.getText(), expected (r));
        }
    }
}

// Columns are setUp, then the speed readout, the retrigger readout, the tempo box and the status
// line.
const TextCase textCases[] = {
    {"EngineRateVarispeed", [] (EditorRig& r) { r.processor().engineRate = 0.998f; },
     after ("speed", "   (engine 0.998x)"), after ("retrig", ""), is ("120.0 BPM"), is ("")},
    {"EngineRatePitchLocked",
     [] (EditorRig& r)
     {
         r.rig.set ("speedMode", 1.0f);
         r.processor().engineRate = -1.5f;
     },
     after ("speed", "   (engine -1.500x, pitch locked)"), nullptr, nullptr, nullptr},
    {"BpmSyncStretching100To120",
     [] (EditorRig& r)
     {
         r.rig.set ("bpmSync", 1.0f);
         // A ratio of 100/120 reads as x1.200, the inverse, the 120 host tempo over the 100 sample
         // tempo.
         r.processor().syncRatio = 100.0f / 120.0f;
         r.processor().effectiveSampleBpm = 100.0f;
         r.processor().tempoInUse = 120.0f;
     },
     after ("speed", "   SYNCED  x1.200"), nullptr, is ("100.0  >  120.0"), nullptr},
    {"BpmSyncWhileTheStretchRuns",
     [] (EditorRig& r)
     {
         r.rig.set ("bpmSync", 1.0f);
         r.processor().syncRatio = 0.8f;
         r.processor().effectiveSampleBpm = 96.0f;
         r.processor().stretchBusy = true;
     },
     nullptr, nullptr, is ("STRETCHING"), nullptr},
    {"BpmSyncWithoutATempo", [] (EditorRig& r) { r.rig.set ("bpmSync", 1.0f); },
     after ("speed", "   SYNC: SET THE SAMPLE BPM"), nullptr, is ("NO TEMPO FOUND"), nullptr},
    {"BpmSyncRatioWithinToleranceOfOne",
     [] (EditorRig& r)
     {
         r.rig.set ("bpmSync", 1.0f);
         // A ratio this close to one is expected to read as not synced on the speed line, while
         // the tempo box still shows both tempos.
         r.processor().syncRatio = 1.0004f;
         r.processor().effectiveSampleBpm = 120.0f;
     },
     after ("speed", "   SYNC: SET THE SAMPLE BPM"), nullptr, is ("120.0  >  120.0"), nullptr},
    {"RetriggerOnTheGrid",
     [] (EditorRig& r)
     {
         // 7/12 on the retrigger rotary with a 125 ms period on the grid reads as 1/16.
         r.rig.set ("retrig", 7.0f / 12.0f);
         r.processor().retrigPeriodSeconds = 0.125f;
         r.processor().retrigOnGrid = true;
     },
     nullptr, is ("1/16   (125 ms, on grid)"), nullptr, nullptr},
    {"RetriggerFreeInHz",
     [] (EditorRig& r)
     {
         r.rig.set ("retrigMode", 1.0f);
         r.rig.set ("retrig", 0.5f);
         // Hz mode with a period of 1/12 s shows 83.3333 ms after the parameter's own text.
         r.processor().retrigPeriodSeconds = 1.0f / 12.0f;
     },
     nullptr, after ("retrig", "   (83.3333 ms)"), nullptr, nullptr},
    {"RetriggerOff", [] (EditorRig&) {}, nullptr, is ("OFF"), nullptr, nullptr},
    {"HostTempo",
     [] (EditorRig& r)
     {
         r.processor().hostTempoValid = true;
         r.processor().tempoInUse = 128.0f;
     },
     nullptr, nullptr, is ("128.0 HOST"), nullptr},
    {"TempoParameterWithoutHost", [] (EditorRig& r) { r.rig.set ("bpm", 98.5f); }, nullptr, nullptr,
     is ("98.5 BPM"), nullptr},
    {"ChopWithoutASample", [] (EditorRig& r) { r.rig.set ("playMode", 1.0f); }, nullptr,
     is ("LOAD A SAMPLE TO CHOP"), is ("-"), is ("CHOP  -  PLAY KEYS -")},
    {"ChopFewerTransientsThanAsked", [] (EditorRig& r) { chopWith (r, 5); }, nullptr,
     is ("5 SLICES  (8 asked)   ONE AT A TIME"), is ("C1 - E1"), is ("CHOP  -  PLAY KEYS C1 - E1")},
    {"ChopEvenNeverSaysAsked",
     [] (EditorRig& r)
     {
         chopWith (r, 5);
         r.rig.set ("chopSliceMode", 1.0f);
     },
     nullptr, is ("5 SLICES   ONE AT A TIME"), nullptr, nullptr},
    {"ChopFree",
     [] (EditorRig& r)
     {
         chopWith (r, 5);
         r.rig.set ("chopSliceMode", 2.0f);
     },
     nullptr, is ("5 SLICES  FREE   ONE AT A TIME"), nullptr, nullptr},
    {"ChopOneSliceOverlapping",
     [] (EditorRig& r)
     {
         // A single slice reads SLICE in the singular, with the one key C1 - C1.
         chopWith (r, 1);
         r.rig.set ("chopVoices", 1.0f);
     },
     nullptr, is ("1 SLICE  (8 asked)   OVERLAP"), is ("C1 - C1"), nullptr},
    {"ChopAsManyAsAsked", [] (EditorRig& r) { chopWith (r, 8); }, nullptr, is ("8 SLICES   ONE AT A TIME"),
     is ("C1 - G1"), nullptr},
    {"ChopSounding",
     [] (EditorRig& r)
     {
         chopWith (r, 8);
         r.processor().chopVoicesSounding = 3;
     },
     nullptr, nullptr, nullptr, is ("CHOP  -  3 PLAYING")},
    {"ChopWithBpmSync",
     [] (EditorRig& r)
     {
         chopWith (r, 8);
         r.rig.set ("bpmSync", 1.0f);
         r.processor().effectiveSampleBpm = 100.0f;
         r.processor().tempoInUse = 120.0f;
     },
     nullptr, is ("8 SLICES   ONE AT A TIME   C1 - G1"), is ("100.0  >  120.0"), nullptr},
    {"RecordingInChop",
     [] (EditorRig& r)
     {
         chopWith (r, 8);
         r.processor().recording = true;
         r.processor().takeSeconds = 12.34;
     },
     // The strip's recording frame says it where the status line would; the line leaves it to it.
     nullptr, nullptr, nullptr, is ("")},
};

INSTANTIATE_TEST_SUITE_P (Readouts, ZoralEditorTexts, testing::ValuesIn (textCases), CaseName{});

TEST (ZoralEditorTempoBoxState, ColourAndEditabilityPerState)
{
    struct Case
    {
        const char* name;
        std::function<void (EditorRig&)> setUp;
        juce::uint32 colour;
        bool editable;
    };
    // Per state: the expected ARGB text colour and whether a double-click opens the box for
    // typing.
    const Case cases[] = {
        {"tempo of its own", [] (EditorRig&) {}, 0xE6FFFFFF, true},
        {"host tempo", [] (EditorRig& r) { r.processor().hostTempoValid = true; }, 0x8CFFFFFF, false},
        {"bpm sync", [] (EditorRig& r) { r.rig.set ("bpmSync", 1.0f); }, 0xE6FFFFFF, true},
        {"bpm sync stretching",
         [] (EditorRig& r)
         {
             r.rig.set ("bpmSync", 1.0f);
             r.processor().stretchBusy = true;
         },
         0xE638D8FF, true},
        {"chop", [] (EditorRig& r) { r.rig.set ("playMode", 1.0f); }, 0xE6FFFFFF, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EditorRig r;
        c.setUp (r);
        r.tick();
        const auto& box = r.window().tempoBox;
        EXPECT_EQ (box.findColour (juce::Label::textColourId).getARGB(), c.colour);
        EXPECT_EQ (box.isEditableOnDoubleClick(), c.editable);
        // A single click never opens the box, in any state.
        EXPECT_FALSE (box.isEditableOnSingleClick());
        // Losing focus keeps what was typed.
        EXPECT_FALSE (box.doesLossOfFocusDiscardChanges());
    }
}

TEST (ZoralEditorTempoBoxState, LeftAloneWhileTypingExceptInChop)
{
    EditorRig r;
    auto& box = r.window().tempoBox;
    r.tick();
    // A double-click in the box's own coordinates opens its text editor.
    Pointer (box).doubleClick (40.0f, 14.0f);
    ASSERT_TRUE (r.window().tempoEditing);
    auto* typing = box.getCurrentTextEditor();
    ASSERT_NE (typing, nullptr);
    // The text is set without a change message, as a half-typed entry.
    typing->setText ("9", false);

    // Neither a new tempo nor BPM SYNC takes the box from under the user.
    r.rig.set ("bpm", 140.0f);
    r.tick();
    r.rig.set ("bpmSync", 1.0f);
    r.tick();
    // The same editor object is still open, so no tick closed and reopened it.
    ASSERT_EQ (box.getCurrentTextEditor(), typing);
    EXPECT_EQ (typing->getText(), "9");

    // In CHOP the box only shows the keys and is never typed in.
    r.rig.set ("bpmSync", 0.0f);
    r.rig.set ("playMode", 1.0f);
    r.tick();
    // CHOP closes the open editor even mid-typing and shows only "-".
    EXPECT_EQ (box.getCurrentTextEditor(), nullptr);
    EXPECT_EQ (box.getText(), "-");
    EXPECT_FALSE (box.isEditableOnDoubleClick());
}

TEST (ZoralEditorHover, ReadoutsNameTheRotaryUnderThePointer)
{
    struct Case
    {
        const char* name;
        bool chop;
        bool hostTempo;
        // A pointer to a member picks which rotary of the window the case hovers.
        Rotary ZoralEditor::*slider;
        bool left;
        std::function<juce::String (EditorRig&)> text;
    };
    const Case cases[] = {
        {"volume", false, false, &ZoralEditor::volumeSlider, true,
         [] (EditorRig& r) { return "VOLUME   " + valueText (r, "volume"); }},
        {"point", false, false, &ZoralEditor::retrigPointSlider, false,
         [] (EditorRig& r) { return "POINT   " + valueText (r, "retrigPoint"); }},
        {"tempo", false, false, &ZoralEditor::bpmSlider, false,
         [] (EditorRig& r) { return "TEMPO   " + valueText (r, "bpm"); }},
        {"tempo set by the host", false, true, &ZoralEditor::bpmSlider, false, is ("TEMPO   set by the DAW")},
        {"sensitivity", true, false, &ZoralEditor::chopSensSlider, false,
         [] (EditorRig& r) { return "SENSITIVITY   " + valueText (r, "chopSens"); }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EditorRig r;
        if (c.chop)
            chopWith (r, 8);
        // The host-tempo flag is set directly; with it the tempo rotary's readout reads "set by
        // the DAW".
        r.processor().hostTempoValid = c.hostTempo;
        r.tick();
        const auto centre = (r.window().*c.slider).getBounds().getCentre().toFloat();
        // Bounds are in the window's coordinates, so the centre is where the pointer goes.
        r.pointer().move (centre.x, centre.y);
        r.tick();
        EXPECT_EQ ((c.left ? r.window().speedReadout : r.window().retrigReadout).getText(), c.text (r));
        // (2000, 2000) lies outside the window; the readout must then go back to its usual text.
        r.pointer().move (2000.0f, 2000.0f);
        r.tick();
        EXPECT_NE ((c.left ? r.window().speedReadout : r.window().retrigReadout).getText(), c.text (r));
    }
}

TEST (ZoralEditorRecText, SecondsWhileRecordingAndDotsWhileTheTakeLoads)
{
    EditorRig r;
    auto& rec = r.window().recButton;
    r.processor().recording = true;
    r.processor().takeSeconds = 0.0;
    r.tick();
    // With no seconds recorded yet, the button still says REC while lit.
    EXPECT_EQ (rec.getButtonText(), "REC") << "no audio has reached the take yet: no time to show";
    EXPECT_TRUE (rec.getToggleState());
    r.processor().takeSeconds = 0.01;
    r.tick();
    // Seconds are shown with one decimal: 0.01 gives 0.0s and 12.34 gives 12.3s.
    EXPECT_EQ (rec.getButtonText(), "0.0s");
    r.processor().takeSeconds = 12.34;
    r.tick();
    EXPECT_EQ (rec.getButtonText(), "12.3s");

    r.processor().recording = false;
    r.processor().takeLoadPending = true;
    r.tick();
    // While the take loads, the button shows dots and is no longer lit.
    EXPECT_EQ (rec.getButtonText(), "...");
    EXPECT_FALSE (rec.getToggleState());
    r.processor().takeLoadPending = false;
    r.tick();
    EXPECT_EQ (rec.getButtonText(), "REC");
}

//==================================================================================================
// The window follows its parameters within one tick, whoever set them

void expectWindowShows (ZoralEditor& e, bool chop, bool pitchLock, bool hz, int sliceMode, bool bpmSync)
{
    EXPECT_EQ (e.chopLayoutShown, chop);
    EXPECT_EQ (e.chopButton.getToggleState(), chop);
    EXPECT_EQ (e.pitchLockButton.getToggleState(), pitchLock);
    // Each mode pair is exclusive: exactly one of its two buttons is lit.
    EXPECT_EQ (e.varispeedButton.getToggleState(), !pitchLock);
    EXPECT_EQ (e.hzButton.getToggleState(), hz);
    EXPECT_EQ (e.syncButton.getToggleState(), !hz);
    // The retrigger record has 13 detents in sync mode and none in Hz.
    EXPECT_EQ (e.retrigKnob.detents, hz ? 0 : 13);
    EXPECT_EQ (e.transientButton.getToggleState(), sliceMode == 0);
    EXPECT_EQ (e.evenButton.getToggleState(), sliceMode == 1);
    EXPECT_EQ (e.bpmSyncButton.getToggleState(), bpmSync);
    // The tempo rotary is usable only outside CHOP and with BPM SYNC off.
    EXPECT_EQ (e.bpmSlider.isEnabled(), !chop && !bpmSync);
}

TEST (ZoralEditorFollows, HostAutomation)
{
    EditorRig r;
    r.tick();
    expectWindowShows (r.window(), false, false, false, 0, false);

    r.rig.set ("speedMode", 1.0f);
    r.rig.set ("retrigMode", 1.0f);
    r.rig.set ("chopSliceMode", 1.0f);
    r.rig.set ("bpmSync", 1.0f);
    r.rig.set ("playMode", 1.0f);
    r.tick();
    // One tick after five host changes, the window shows every one of them.
    expectWindowShows (r.window(), true, true, true, 1, true);

    r.rig.set ("chopSliceMode", 2.0f);
    r.rig.set ("bpmSync", 0.0f);
    r.rig.set ("playMode", 0.0f);
    r.tick();
    // Slice mode 2 lights neither TRANSIENT nor EVEN, and leaving CHOP hides its controls.
    expectWindowShows (r.window(), false, true, true, 2, false);
}

TEST (ZoralEditorFollows, ARestoredState)
{
    juce::MemoryBlock saved;
    {
        ProcessorRig other;
        // The saved state comes from another processor with BPM SYNC left off, hence the false
        // below.
        other.set ("speedMode", 1.0f);
        other.set ("retrigMode", 1.0f);
        other.set ("chopSliceMode", 1.0f);
        other.set ("playMode", 1.0f);
        other.processor.getStateInformation (saved);
    }

    EditorRig r;
    r.tick();
    // The state is restored under an open window; one tick must bring every toggle in line.
    r.processor().setStateInformation (saved.getData(), static_cast<int> (saved.getSize()));
    r.tick();
    expectWindowShows (r.window(), true, true, true, 1, false);
}

TEST (ZoralEditorFollows, TheTempoRotaryIsOffWhileTheHostSetsTheTempo)
{
    EditorRig r;
    // The host tempo arrives through the play head; the block publishes it before the tick.
    r.rig.playHead.bpm = 128.0;
    r.block();
    r.tick();
    EXPECT_FALSE (r.window().bpmSlider.isEnabled());
    EXPECT_EQ (r.window().tempoBox.getText(), "128.0 HOST");

    // Without a host tempo, the box falls back to the tempo parameter's default of 120.
    r.rig.playHead.bpm.reset();
    r.block();
    r.tick();
    EXPECT_TRUE (r.window().bpmSlider.isEnabled());
    EXPECT_EQ (r.window().tempoBox.getText(), "120.0 BPM");
}

TEST (ZoralEditorFollows, AudioFromTheEngineReachesTheReadoutsAndMeters)
{
    EditorRig r;
    r.show (toneSample());
    r.rig.playHead.playing = true;
    r.rig.set ("retrig", 7.0f / 12.0f);
    r.rig.playHead.ppq = 0.0;
    // A 512-sample block on a playing host transport at ppq 0 puts real audio and the grid into
    // the snapshot.
    r.rig.block (512);
    r.tick();
    auto& e = r.window();
    EXPECT_EQ (e.statusLabel.getText(), "FOLLOWING DAW TRANSPORT");
    EXPECT_EQ (e.retrigReadout.getText(), "1/16   (125 ms, on grid)");
    EXPECT_GT (e.meterLevelLeft, 0.5f);
    EXPECT_GT (e.meterLevelRight, 0.5f);
    EXPECT_TRUE (e.speedReadout.getText().endsWith ("(engine 1.000x)")) << e.speedReadout.getText();
}

TEST (ZoralEditorFollows, TheStripsReadoutStaysClearOfTheStatusLine)
{
    EditorRig r;
    r.show (toneSample());
    r.rig.playHead.playing = true;
    r.rig.block (512);
    r.tick();
    auto& e = r.window();
    ASSERT_EQ (e.statusLabel.getText(), "FOLLOWING DAW TRANSPORT");

    // Where the status text really starts, as the label draws it.
    const auto text = e.statusLabel.createComponentSnapshot (e.statusLabel.getLocalBounds());
    int firstColumn = -1;
    // Scans columns left to right for the first with any pixel above 0x20 alpha, where the label's
    // text really begins.
    for (int x = 0; x < text.getWidth() && firstColumn < 0; ++x)
        for (int y = 0; y < text.getHeight(); ++y)
            if (text.getPixelAt (x, y).getAlpha() > 0x20)
            {
                firstColumn = x;
                break;
            }
    ASSERT_GE (firstColumn, 0);
    ASSERT_GE (e.waveform.readoutLimit, 0.0f);
    // The strip's readout limit, moved to window coordinates, must not pass that first drawn
    // column.
    EXPECT_LE (e.waveform.readoutLimit + static_cast<float> (e.waveform.getX()),
               static_cast<float> (e.statusLabel.getX() + firstColumn));

    // No status text, nothing to keep clear of.
    r.rig.playHead.playing = false;
    r.rig.block (512);
    r.tick();
    ASSERT_TRUE (e.statusLabel.getText().isEmpty());
    // A negative limit stands for nothing to keep clear of.
    EXPECT_LT (e.waveform.readoutLimit, 0.0f);
}

} // namespace
} // namespace zoral::test

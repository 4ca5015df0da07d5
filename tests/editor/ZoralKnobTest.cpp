// SPDX-License-Identifier: GPL-3.0-or-later
// The record knob under the mouse: what reaches the parameter (values and host gestures) from
// drags, shift, the wheel and double clicks; the record's spin; repainting only on change.

#include "SkinTestSupport.h"

#include "editor/Skin.h"
#include "editor/SkinGeometry.h"
#include "editor/ZoralKnob.h"
#include "support/NamedCases.h"

#include <cmath>
#include <limits>
#include <memory>

namespace zoral
{
namespace
{
using test::CaseName;
using test::NamedCaseTest;
using test::Pointer;

constexpr float tolerance = 1e-5f;

/** A knob of the window's size on a real parameter of a real processor, in a window of its own on
    the display, with a log of what the parameter tells the host, and the system's pointer on its
    vertical centre line. */
struct KnobRig
{
    explicit KnobRig (const char* parameterId = "speed", ZoralKnob::Mode mode = ZoralKnob::Mode::bipolar)
        : parameter (*processor.apvts.getParameter (parameterId))
        , log (parameter)
        , knob (makeKnob (parameter, mode))
        , pointer (*knob)
    {
    }

    static std::unique_ptr<ZoralKnob> makeKnob (juce::RangedAudioParameter& p, ZoralKnob::Mode mode)
    {
        auto k = std::make_unique<ZoralKnob> (p, mode, skin::pink, "PLAYBACK SPEED", 7);
        k->setBounds (0, 0, 424, 424);
        return k;
    }

    void set (float v)
    {
        parameter.setValueNotifyingHost (v);
        log.clear();
    }
    float value() const { return parameter.getValue(); }

    void press (float y, juce::ModifierKeys buttons = Pointer::left()) { pointer.press (212.0f, y, buttons); }
    void drag (float y) { pointer.drag (212.0f, y); }
    /** A drag step with 'buttons' (and keys) held from this step on. */
    void drag (float y, juce::ModifierKeys buttons) { pointer.drag (212.0f, y, buttons); }
    void release (float y) { pointer.release (212.0f, y); }
    void wheel (float deltaY, juce::ModifierKeys keys = {}) { pointer.wheel (212.0f, 212.0f, deltaY, keys); }
    void doubleClick() { pointer.doubleClick (212.0f, 212.0f); }

    ZoralAudioProcessor processor;
    juce::RangedAudioParameter& parameter;
    test::ParameterLog log;
    std::unique_ptr<ZoralKnob> knob;
    test::WindowPointer pointer;
};

//==================================================================================================
// Drags

TEST (ZoralKnobDrag, UpwardDragRaisesTheValueInsideOneGesture)
{
    KnobRig rig;
    rig.set (0.5f);
    std::vector<float> seen;
    rig.knob->onDrag = [&] (float v) { seen.push_back (v); };

    rig.press (200.0f);
    rig.drag (168.0f); // 32 px of the default 320 for the whole range
    rig.drag (232.0f); // back down past the anchor
    rig.release (232.0f);

    EXPECT_EQ (rig.log.shape(), "bvve");
    ASSERT_EQ (rig.log.values().size(), 2u);
    EXPECT_NEAR (rig.log.values()[0], 0.6f, tolerance);
    EXPECT_NEAR (rig.log.values()[1], 0.4f, tolerance);
    EXPECT_EQ (seen, rig.log.values()); // onDrag hears the value read back after each step
}

TEST (ZoralKnobDrag, ShiftReanchorsSoTheValueNeverJumps)
{
    KnobRig rig;
    rig.set (0.5f);
    rig.knob->fineMultiplier = 0.08f;

    rig.press (300.0f);
    rig.drag (268.0f);                   // coarse: +0.1
    EXPECT_NEAR (rig.value(), 0.6f, tolerance);
    rig.drag (267.0f, Pointer::leftWithShift());  // shift held from the next step: re-anchored there
    EXPECT_NEAR (rig.value(), 0.6f, tolerance);
    rig.drag (167.0f);                   // 100 px fine: +100 / 320 x 0.08
    EXPECT_NEAR (rig.value(), 0.625f, tolerance);
    rig.drag (136.0f, Pointer::left());  // shift released at 136: re-anchored there, then coarse
    EXPECT_NEAR (rig.value(), 0.625f, tolerance);
    rig.drag (104.0f);
    EXPECT_NEAR (rig.value(), 0.725f, tolerance);
    rig.release (104.0f);

    const auto shape = rig.log.shape();
    EXPECT_EQ (shape.front(), 'b');
    EXPECT_EQ (shape.back(), 'e');
    EXPECT_EQ (std::count (shape.begin(), shape.end(), 'b'), 1);
}

TEST (ZoralKnobDrag, StartedWithShiftDragsFine)
{
    KnobRig rig;
    rig.set (0.5f);
    rig.press (300.0f, Pointer::leftWithShift());
    rig.drag (140.0f, Pointer::leftWithShift()); // 160 px fine
    EXPECT_NEAR (rig.value(), 0.5f + 160.0f / 320.0f * 0.08f, tolerance);
}

struct DragCase
{
    const char* name;
    float pixelsPerRange;
    int detents;
    float start;
    float pixelsUp;
    float expected;
};

using ZoralKnobDragCases = NamedCaseTest<DragCase>;

TEST_P (ZoralKnobDragCases, ValueAfterOneDrag)
{
    const auto& c = GetParam();
    KnobRig rig ("retrig", ZoralKnob::Mode::unipolar);
    rig.set (c.start);
    rig.knob->pixelsPerRange = c.pixelsPerRange;
    rig.knob->detents = c.detents;
    rig.press (212.0f);
    rig.drag (212.0f - c.pixelsUp);
    rig.release (212.0f - c.pixelsUp);
    EXPECT_NEAR (rig.value(), c.expected, tolerance);
}

INSTANTIATE_TEST_SUITE_P (
    Cases, ZoralKnobDragCases,
    testing::Values (DragCase{"pixelsPerRangeBelowTenCountsAsTen", 2.0f, 0, 0.2f, 1.0f, 0.3f},
                     DragCase{"clampsAtOne", 320.0f, 0, 0.9f, 100.0f, 1.0f},
                     DragCase{"clampsAtZero", 320.0f, 0, 0.1f, -100.0f, 0.0f},
                     // 13 detents (SYNC): 0.3 x 12 = 3.6 snaps to the fourth division
                     DragCase{"snapsToTwelfths", 320.0f, 13, 0.0f, 96.0f, 4.0f / 12.0f},
                     // half way between two twelfths rounds away from zero
                     DragCase{"halfStepRoundsUp", 120.0f, 13, 0.0f, 5.0f, 1.0f / 12.0f}),
    CaseName{});

TEST (ZoralKnobDrag, MovingAndReleasingWithoutAPressSendNothing)
{
    KnobRig rig;
    rig.set (0.5f);
    rig.drag (100.0f); // no button held: a move
    rig.release (100.0f);
    EXPECT_TRUE (rig.log.events.empty());
    EXPECT_NEAR (rig.value(), 0.5f, tolerance);
}

TEST (ZoralKnobDrag, ClosingTheKnobMidDragEndsTheGesture)
{
    KnobRig rig;
    rig.set (0.5f);
    rig.press (200.0f);
    rig.drag (150.0f);
    rig.pointer.forgetWindow();
    rig.knob.reset();
    EXPECT_EQ (rig.log.shape(), "bve");
    test::releaseInAnotherWindow();
}

//==================================================================================================
// Presses in quick succession: scratching back and forth from one spot

struct RepeatCase
{
    const char* name;
    int msBetweenPresses;
    juce::Point<float> offset; ///< of the second press from the first
};

using ZoralKnobRepeatedPress = NamedCaseTest<RepeatCase>;

// JUCE counts a press within its double-click time and 8 px of the last one as a second click,
// even when the first press was a drag; the second drag must move the record all the same.
TEST_P (ZoralKnobRepeatedPress, TheSecondDragMovesTheRecordToo)
{
    const auto& c = GetParam();
    KnobRig rig;
    rig.set (0.5f);

    rig.pointer.wait (1000);
    rig.press (200.0f);
    rig.drag (168.0f);
    rig.release (168.0f);
    EXPECT_NEAR (rig.value(), 0.6f, tolerance);

    const auto at = juce::Point<float> (212.0f, 200.0f) + c.offset;
    rig.pointer.pressAfter (c.msBetweenPresses, at.x, at.y);
    rig.pointer.drag (at.x, at.y + 64.0f); // 64 px down: -0.2
    rig.pointer.release (at.x, at.y + 64.0f);

    EXPECT_NEAR (rig.value(), 0.4f, tolerance);
    EXPECT_EQ (rig.log.shape(), "bvebve");
}

INSTANTIATE_TEST_SUITE_P (Cases, ZoralKnobRepeatedPress,
                          testing::Values (RepeatCase{"after150msOnTheSpot", 150, {0.0f, 0.0f}},
                                           RepeatCase{"after150msThreeAndFourAway", 150, {3.0f, 4.0f}},
                                           RepeatCase{"after150msSevenAway", 150, {7.0f, -7.0f}},
                                           RepeatCase{"after250msOnTheSpot", 250, {0.0f, 0.0f}},
                                           RepeatCase{"after250msThreeAndFourAway", 250, {3.0f, 4.0f}},
                                           RepeatCase{"after250msSevenAway", 250, {7.0f, -7.0f}},
                                           RepeatCase{"after390msOnTheSpot", 390, {0.0f, 0.0f}},
                                           RepeatCase{"after390msThreeAndFourAway", 390, {3.0f, 4.0f}},
                                           RepeatCase{"after390msSevenAway", 390, {7.0f, -7.0f}},
                                           RepeatCase{"after450msOnTheSpot", 450, {0.0f, 0.0f}},
                                           RepeatCase{"after450msThreeAndFourAway", 450, {3.0f, 4.0f}},
                                           RepeatCase{"after450msSevenAway", 450, {7.0f, -7.0f}}),
                          CaseName{});

//==================================================================================================
// Double click and wheel

TEST (ZoralKnobDoubleClick, EachPressHoldsTheKnobAndTheDoubleClickIsAGestureOfItsOwn)
{
    KnobRig rig;
    rig.set (0.9f);
    rig.knob->doubleClickValue = 0.25f;
    rig.doubleClick();
    // Two presses that hold the knob without moving it, then the double click's own change.
    EXPECT_EQ (rig.log.shape(), "bebebve");
    EXPECT_NEAR (rig.value(), 0.25f, tolerance);
}

TEST (ZoralKnobDoubleClick, ASecondPressThatDragsIsNoDoubleClick)
{
    KnobRig rig;
    rig.set (0.5f);
    rig.knob->doubleClickValue = 0.25f;
    rig.pointer.click (212.0f, 200.0f);
    rig.pointer.pressAfter (100, 212.0f, 200.0f);
    rig.pointer.drag (212.0f, 168.0f);
    rig.pointer.release (212.0f, 168.0f);
    EXPECT_NEAR (rig.value(), 0.6f, tolerance);
    EXPECT_EQ (rig.log.shape(), "bebve");
}

TEST (ZoralKnobDoubleClick, NegativeValueReturnsToTheParameterDefault)
{
    KnobRig rig;
    rig.set (0.9f);
    rig.knob->doubleClickValue = -1.0f;
    rig.doubleClick();
    EXPECT_NEAR (rig.value(), rig.parameter.getDefaultValue(), tolerance);
}

TEST (ZoralKnobDoubleClick, DoubleClickOnTheDetentGridSnaps)
{
    KnobRig rig ("chopSlices", ZoralKnob::Mode::unipolar);
    rig.set (0.9f);
    rig.knob->detents = 11;
    rig.knob->doubleClickValue = 0.43f;
    rig.doubleClick();
    EXPECT_NEAR (rig.value(), 0.4f, tolerance);
}

struct WheelCase
{
    const char* name;
    int detents;
    bool shift;
    float deltaY;
    float start;
    float expected;
};

using ZoralKnobWheel = NamedCaseTest<WheelCase>;

TEST_P (ZoralKnobWheel, OneNotch)
{
    const auto& c = GetParam();
    KnobRig rig ("retrig", ZoralKnob::Mode::unipolar);
    rig.set (c.start);
    rig.knob->detents = c.detents;
    rig.wheel (c.deltaY, c.shift ? juce::ModifierKeys (juce::ModifierKeys::shiftModifier) : juce::ModifierKeys());
    EXPECT_NEAR (rig.value(), c.expected, tolerance);
    EXPECT_EQ (rig.log.shape(), c.expected == c.start ? "be" : "bve");
}

INSTANTIATE_TEST_SUITE_P (
    Cases, ZoralKnobWheel,
    testing::Values (WheelCase{"upMovesTwoHundredths", 0, false, 0.1f, 0.5f, 0.52f},
                     WheelCase{"downMovesBack", 0, false, -0.1f, 0.5f, 0.48f},
                     WheelCase{"shiftMovesTwoThousandths", 0, true, 0.1f, 0.5f, 0.502f},
                     WheelCase{"syncNotchIsOneTwelfth", 13, false, 0.1f, 2.0f / 12.0f, 3.0f / 12.0f},
                     WheelCase{"syncNotchIgnoresShift", 13, true, -0.1f, 2.0f / 12.0f, 1.0f / 12.0f},
                     WheelCase{"clampsAtOne", 0, false, 0.1f, 0.99f, 1.0f},
                     WheelCase{"atTheTopSendsNoValue", 0, false, 0.1f, 1.0f, 1.0f}),
    CaseName{});

/** A stream of wheel events, all alike, as the system sends them. */
struct WheelStreamCase
{
    const char* name;
    int detents;
    int events;
    float deltaY; ///< of each event
    bool smooth;
    bool reversed;
    float expected; ///< from 0.5
    const char* shape;
};

using ZoralKnobWheelStream = NamedCaseTest<WheelStreamCase>;

// A trackpad's small deltas add up to steps instead of each making one; a reversed ("natural")
// wheel turns the record the way the fingers or the wheel go, as JUCE's rotaries do.
TEST_P (ZoralKnobWheelStream, EndsWhereTheScrollingAddsUpTo)
{
    const auto& c = GetParam();
    KnobRig rig ("retrig", ZoralKnob::Mode::unipolar);
    rig.set (0.5f);
    rig.knob->detents = c.detents;
    juce::MouseWheelDetails details{};
    details.deltaY = c.deltaY;
    details.isSmooth = c.smooth;
    details.isReversed = c.reversed;
    for (int i = 0; i < c.events; ++i)
        rig.pointer.wheel (212.0f, 212.0f, details);
    EXPECT_NEAR (rig.value(), c.expected, tolerance);
    EXPECT_EQ (rig.log.shape(), c.shape);
}

constexpr float smoothNotch = 0.02f / 0.15f;

INSTANTIATE_TEST_SUITE_P (
    Streams, ZoralKnobWheelStream,
    testing::Values (
        // One notch's worth of scrolling in twenty small deltas: one step, not twenty.
        WheelStreamCase{"trackpadNotchInTwentyDeltasIsOneStep", 0, 20, smoothNotch / 19.9f, true, false, 0.52f, "bve"},
        WheelStreamCase{"trackpadBelowANotchSendsNothing", 0, 10, smoothNotch / 20.0f, true, false, 0.5f, ""},
        WheelStreamCase{"trackpadDownwards", 0, 40, -smoothNotch / 19.9f, true, false, 0.46f, "bvebve"},
        WheelStreamCase{"trackpadBigDeltaIsSeveralStepsInOneGesture", 0, 1, smoothNotch * 3.5f, true, false, 0.56f, "bve"},
        WheelStreamCase{"trackpadOnDetentsStepsADetentANotch", 13, 20, smoothNotch / 19.9f, true, false, 0.5f + 1.0f / 12.0f, "bve"},
        WheelStreamCase{"trackpadFarPastTheEndStopsThere", 0, 1, 1e30f, true, false, 1.0f, "bve"},
        WheelStreamCase{"trackpadDeltaThatIsNoNumberIsIgnored", 0, 1, std::numeric_limits<float>::quiet_NaN(), true,
                        false, 0.5f, ""},
        WheelStreamCase{"reversedNotchTurnsDown", 0, 1, 0.2f, false, true, 0.48f, "bve"},
        WheelStreamCase{"reversedTrackpadTurnsDown", 0, 20, smoothNotch / 19.9f, true, true, 0.48f, "bve"},
        // A wheel with notches steps once for each, however large or small its delta.
        WheelStreamCase{"hugeNotchIsOneStep", 0, 1, 1000.0f, false, false, 0.52f, "bve"},
        WheelStreamCase{"tinyNotchIsOneStep", 0, 1, 0.001f, false, false, 0.52f, "bve"}),
    CaseName{});

TEST (ZoralKnobWheelStream, TurningBackStartsTheTrackpadsCountAfresh)
{
    KnobRig rig;
    rig.set (0.5f);
    juce::MouseWheelDetails details{};
    details.isSmooth = true;
    details.deltaY = 0.9f * smoothNotch;
    rig.pointer.wheel (212.0f, 212.0f, details);
    details.deltaY = -0.9f * smoothNotch; // back: not the 0.1 of a notch left over the other way
    rig.pointer.wheel (212.0f, 212.0f, details);
    EXPECT_TRUE (rig.log.events.empty());
    rig.pointer.wheel (212.0f, 212.0f, details);
    EXPECT_NEAR (rig.value(), 0.48f, tolerance);
}

// A wheel step in the middle of a drag belongs to the drag: the host sees one gesture, and the
// drag goes on from where the wheel left the value instead of snapping back.
TEST (ZoralKnobWheel, DuringADragTheStepJoinsTheDragsGesture)
{
    KnobRig rig;
    rig.set (0.5f);
    rig.press (200.0f);
    rig.drag (168.0f); // +0.1
    rig.pointer.wheel (212.0f, 168.0f, 0.1f); // +0.02
    EXPECT_NEAR (rig.value(), 0.62f, tolerance);
    rig.drag (136.0f); // +0.1 more
    rig.release (136.0f);
    EXPECT_NEAR (rig.value(), 0.72f, tolerance);
    EXPECT_EQ (rig.log.shape(), "bvvve");
    test::expectWellFormedGestures (rig.log.shape());
}

TEST (ZoralKnobWheel, HorizontalScrollDoesNothing)
{
    KnobRig rig;
    rig.set (0.5f);
    rig.wheel (0.0f);
    EXPECT_TRUE (rig.log.events.empty());
}

TEST (ZoralKnobSend, ChangesOfAtMostOneTenMillionthAreNotSent)
{
    KnobRig rig;
    rig.set (0.5f);
    rig.knob->doubleClickValue = 0.5f + 5e-8f;
    rig.doubleClick();
    EXPECT_TRUE (rig.log.values().empty());

    rig.knob->doubleClickValue = 0.5f + 1e-6f;
    rig.doubleClick();
    EXPECT_EQ (rig.log.values().size(), 1u);
}

//==================================================================================================
// Spin

struct SpinCase
{
    const char* name;
    double speed;
    double seconds;
    double expectedAngle;
};

using ZoralKnobSpin = NamedCaseTest<SpinCase>;

TEST_P (ZoralKnobSpin, AngleAfterOneStep)
{
    const auto& c = GetParam();
    KnobRig rig;
    rig.knob->spinSpeed = c.speed;
    rig.knob->advanceSpin (c.seconds);
    EXPECT_NEAR (rig.knob->getSpinAngle(), c.expectedAngle, 1e-9);
}

constexpr double twoPi = juce::MathConstants<double>::twoPi;

INSTANTIATE_TEST_SUITE_P (
    Cases, ZoralKnobSpin,
    testing::Values (SpinCase{"thirtyThreeRpmForOneTick", 0.5556, 0.016, 0.5556 * 0.016 * twoPi},
                     SpinCase{"wrapsAfterAWholeTurn", 1.0, 1.25, 0.25 * twoPi},
                     SpinCase{"reverseTurnsBackwards", -0.5, 0.5, -0.25 * twoPi},
                     SpinCase{"belowTheThresholdStandsStill", 5e-10, 1000.0, 0.0}),
    CaseName{});

//==================================================================================================
// Repaint only on change

TEST (ZoralKnobRepaint, RepaintsOnlyWhenAngleValueDetentsOrMarkerMove)
{
    KnobRig rig ("retrig", ZoralKnob::Mode::unipolar);
    auto& knob = *rig.knob;
    // JUCE hands every repaint of a component to its cached image first.
    auto* log = new test::RepaintLog();
    knob.setCachedComponentImage (log);
    knob.setVisible (true);

    const auto repaintsAfter = [&] (auto&& change)
    {
        log->areas.clear();
        change();
        knob.repaintIfChanged();
        return log->areas;
    };
    using Areas = std::vector<juce::Rectangle<int>>;
    const Areas whole{{0, 0, 1 << 20, 1 << 20}}; // how the log records a repaint of everything

    EXPECT_EQ (repaintsAfter ([] {}), whole); // the first call always repaints
    EXPECT_EQ (repaintsAfter ([] {}), Areas{});
    EXPECT_EQ (repaintsAfter ([&] { rig.parameter.setValueNotifyingHost (0.3f); }), whole);
    EXPECT_EQ (repaintsAfter ([&] { knob.detents = 13; }), whole);
    EXPECT_EQ (repaintsAfter ([&] { knob.marker = 0.5f; }), whole);
    EXPECT_EQ (repaintsAfter ([&] { knob.spinSpeed = 0.0; knob.advanceSpin (0.016); }), Areas{});
    knob.marker = std::nanf ("");
    EXPECT_EQ (repaintsAfter ([] {}), whole);
    EXPECT_EQ (repaintsAfter ([] {}), whole); // a NaN never equals what was painted
}

TEST (ZoralKnobRepaint, ATurnAloneRepaintsOnlyTheDisc)
{
    KnobRig rig;
    auto& knob = *rig.knob;
    knob.setSkin (ZoralKnob::Skin::fromFiles ("record_speed.png", "label_speed.png", "ring_speed.png",
                                              skin::geometry::ringFillSpeed, skin::pink));
    auto* log = new test::RepaintLog();
    knob.setCachedComponentImage (log);
    knob.setVisible (true);
    knob.repaintIfChanged();

    log->areas.clear();
    knob.spinSpeed = 1.0;
    knob.advanceSpin (0.016);
    knob.repaintIfChanged();
    ASSERT_EQ (log->areas.size(), 1u);
    // The disc (radius 262 of the knob's 318 design units) with its soft edge, and no more.
    const auto disc = juce::Rectangle<float> (2.0f * 174.7f, 2.0f * 174.7f).withCentre ({212.0f, 212.0f});
    EXPECT_TRUE (log->areas[0].toFloat().contains (disc.expanded (1.0f)));
    EXPECT_TRUE (disc.expanded (3.0f).contains (log->areas[0].toFloat()));

    // A turn together with anything else repaints the whole knob.
    log->areas.clear();
    knob.advanceSpin (0.016);
    rig.parameter.setValueNotifyingHost (0.8f);
    knob.repaintIfChanged();
    EXPECT_EQ (log->areas, (std::vector<juce::Rectangle<int>>{{0, 0, 1 << 20, 1 << 20}}));
}

} // namespace
} // namespace zoral

// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/ParameterCurves.h"
#include "engine/Slicing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace
{
using zoral::FeelSettings;

// Used to check that divisionIndex maps infinite knobs of either sign to index 0, not to the
// clamped top.
constexpr double inf = std::numeric_limits<double>::infinity();

// One point on a curve: the label shown through SCOPED_TRACE on failure, the knob value fed in,
// and the output expected.
struct CurveCase
{
    const char* name;
    double knob;
    double expected;
};

// Hand-computed with the built-in feel (maxReverse 2, maxForward 2, linear mix 0.3, power 3):
// rate = (|t| x 0.3 + |t|^3 x 0.7) x 2 with t = 2 x knob - 1.
const CurveCase kSpeedCases[] = {
    {"full reverse", 0.0, -2.0},
    {"standstill", 0.5, 0.0},
    {"full forward", 1.0, 2.0},
    {"three quarters", 0.75, 0.475},
    {"one quarter", 0.25, -0.475},
    {"below the range is full reverse", -3.0, -2.0},
    {"above the range is full forward", 7.0, 2.0},
};

// N is deduced from the array, so a case table can grow without touching this helper. Each knob is
// run against a default-constructed FeelSettings, so the tables hold only while the built-in feel
// matches the comments above them.
template <size_t N>
void expectBuiltInCurve (double (*curve) (double, const FeelSettings&), const CurveCase (&cases)[N], double tolerance)
{
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Worked example for 0.75: t = 0.5, and (0.5 x 0.3 + 0.125 x 0.7) x 2 = 0.475. Knob 0.25
        // mirrors this to -0.475.
        EXPECT_NEAR (curve (c.knob, FeelSettings{}), c.expected, tolerance);
    }
}

TEST (SpeedCurve, BuiltInFeelAtHandComputedPoints)
{
    expectBuiltInCurve (zoral::speedCurve, kSpeedCases, 1e-12);
}

TEST (SpeedCurve, FollowsTheEndsAndShapeOfTheFeel)
{
    // With mix 1 the rate is t scaled by the end on its own side. Knob 0.75 gives 0.5 x maxForward
    // 3 = 1.5. Knob 0.25 gives -0.5 x maxReverse 1 = -0.5.
    FeelSettings linear;
    linear.maxReverse = 1.0;
    linear.maxForward = 3.0;
    linear.zeroLinearMix = 1.0;
    EXPECT_NEAR (zoral::speedCurve (0.75, linear), 1.5, 1e-12);
    EXPECT_NEAR (zoral::speedCurve (0.25, linear), -0.5, 1e-12);

    // A mix above 1 counts as 1 and a power below 1 as 1: the curve stays a straight line.
    FeelSettings outOfRange;
    outOfRange.zeroLinearMix = 5.0;
    outOfRange.zeroCurvePower = 0.2;
    // The mix is clamped to 1, so knob 0.75 gives 0.5 x the default maxForward 2 = 1.0.
    EXPECT_NEAR (zoral::speedCurve (0.75, outOfRange), 1.0, 1e-12);

    FeelSettings pureCurve;
    pureCurve.zeroLinearMix = -1.0; // counts as 0: the power share alone, 0.5^3 x 2
    EXPECT_NEAR (zoral::speedCurve (0.75, pureCurve), 0.25, 1e-12);
}

// Hand-computed with the built-in feel: off below 0.03, else 0.5 x 200^((v - 0.03) / 0.97).
const CurveCase kRetrigCases[] = {
    {"below the threshold is off", 0.02, 0.0},
    {"negative knob is off", -1.0, 0.0},
    {"at the threshold gives the minimum", 0.03, 0.5},
    {"0.1", 0.1, 0.7328645513184879},
    {"0.5", 0.5, 6.514814646688418},
    {"0.75", 0.75, 25.52413494457436},
    {"full turn gives the maximum", 1.0, 100.0},
    {"above the range is the maximum", 3.0, 100.0},
};

TEST (RetrigCurve, BuiltInFeelAtHandComputedPoints)
{
    expectBuiltInCurve (zoral::retrigCurveHz, kRetrigCases, 1e-9);
}

TEST (RetrigCurve, FollowsTheFeel)
{
    // Without a threshold, from 1 Hz to 16 Hz on a straight exponent: 16^0.25 = 2 Hz.
    FeelSettings f;
    // A zero threshold makes the exponent the knob itself: 1 x 16^knob. Knob 0 gives the minimum,
    // 1 Hz.
    f.retrigOff = 0.0;
    f.retrigMinHz = 1.0;
    f.retrigMaxHz = 16.0;
    EXPECT_NEAR (zoral::retrigCurveHz (0.25, f), 2.0, 1e-12);
    EXPECT_NEAR (zoral::retrigCurveHz (0.0, f), 1.0, 1e-12);

    f.retrigShape = 2.0; // 16^(0.5^2) = 2 Hz at the middle
    EXPECT_NEAR (zoral::retrigCurveHz (0.5, f), 2.0, 1e-12);

    // The threshold is capped at 0.5; a maximum below the minimum is raised to it.
    FeelSettings wide;
    // 0.9 is capped to 0.5. So 0.49 is off and 0.5 gives the default minimum of 0.5 Hz.
    wide.retrigOff = 0.9;
    EXPECT_EQ (zoral::retrigCurveHz (0.49, wide), 0.0);
    EXPECT_NEAR (zoral::retrigCurveHz (0.5, wide), 0.5, 1e-12);
    wide.retrigMaxHz = 0.1;
    EXPECT_NEAR (zoral::retrigCurveHz (1.0, wide), 0.5, 1e-12);
}

struct IndexCase
{
    double knob;
    int expected;
};

// A knob is scaled by 12 and rounded. 0.04 becomes 0.48 and rounds to 0, 0.05 becomes 0.6 and
// rounds to 1, and 0.125 becomes exactly 1.5 and rounds up to 2. Results are clamped to 0..12, and
// NaN and both infinities give 0.
TEST (KnobIndex, DivisionIndexRoundsTwelfthsHalfAwayFromZero)
{
    const IndexCase cases[] = {
        {0.0, 0},  {0.04, 0}, {0.05, 1}, {0.125, 2}, {0.5, 6},           {1.0, 12},
        {2.0, 12}, {-1.0, 0}, {inf, 0},  {-inf, 0},  {std::nan (""), 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.knob);
        EXPECT_EQ (zoral::divisionIndex (c.knob), c.expected);
    }
}

// Tenths give 0..10. Knob 0.05 is exactly half a step and rounds to 1, and 0.95 rounds to 10.
TEST (KnobIndex, SliceCountIndexRoundsTenthsHalfAwayFromZero)
{
    const IndexCase cases[] = {
        {0.0, 0}, {0.04, 0}, {0.05, 1}, {0.4, 4}, {0.95, 10}, {1.0, 10}, {5.0, 10}, {std::nan (""), 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.knob);
        EXPECT_EQ (zoral::sliceCountIndex (c.knob), c.expected);
    }
    // The index is used directly into kSliceCounts, so the table and the 0..10 range must agree.
    // Index 4 holds 8 slices.
    EXPECT_EQ (zoral::chop::kSliceCounts[zoral::sliceCountIndex (0.4)], 8);
}

TEST (DefaultSpeedKnob, IsTheUnityPointOfTheBuiltInCurve)
{
    const float knob = zoral::defaultSpeedKnob();
    std::uint32_t bits = 0;
    std::memcpy (&bits, &knob, sizeof (bits));
    // The returned float is pinned bit for bit. The next check allows 1e-6 because a float knob
    // cannot land on rate 1 exactly.
    EXPECT_EQ (bits, 0x3F5E37F1u);
    EXPECT_NEAR (zoral::speedCurve (knob, FeelSettings{}), 1.0, 1e-6);
}

TEST (UnitySpeedKnob, FollowsTheFeelAndStopsAtTheTopWhenFullForwardIsSlower)
{
    struct Case
    {
        const char* name;
        double zeroLinearMix;
        double maxForward;
        float expected;
    };
    // Under mix 1 with maxForward 4, rate 1 needs t = 0.25, so the knob is 0.625. When full
    // forward is 1x or slower, the result stops at the top, 1.0.
    const Case cases[] = {
        {"straight line to 2x: +1x at three quarters", 1.0, 2.0, 0.75f},
        {"straight line to 4x", 1.0, 4.0, 0.625f},
        {"full forward only 0.5x: the top of the knob", 0.3, 0.5, 1.0f},
        {"full forward exactly 1x", 1.0, 1.0, 1.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        FeelSettings feel;
        feel.zeroLinearMix = c.zeroLinearMix;
        feel.maxForward = c.maxForward;
        EXPECT_NEAR (zoral::unitySpeedKnob (feel), c.expected, 1e-6f);
    }
    // Exact equality: under the default feel the general search must give the same float as the
    // fixed default.
    EXPECT_EQ (zoral::unitySpeedKnob (FeelSettings{}), zoral::defaultSpeedKnob());
}
} // namespace

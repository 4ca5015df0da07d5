// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/ParameterCurves.h"

#include "engine/Slicing.h"
#include "engine/SyncDivisions.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace zoral
{
namespace
{
/** Nearest integer of 'scale' x v, v clamped to 0..1 (not finite counts as 0), halves away from zero. */
int knobIndex (double v, int scale) noexcept
{
    if (! std::isfinite (v))
        v = 0.0;
    v = std::clamp (v, 0.0, 1.0);
    return static_cast<int> (std::lround (scale * v));
}

/** The knob position in 0..1 where 'curve', rising with the knob, reaches 'target' (or the end it
    comes nearest to it): 60 bisection steps, the middle of the last interval. */
template <typename Curve>
double bisectKnob (double target, const Curve& curve) noexcept
{
    double lo = 0.0, hi = 1.0;
    for (int step = 0; step < 60; ++step)
    {
        const double mid = (lo + hi) / 2.0;
        if (curve (mid) < target)
            lo = mid;
        else
            hi = mid;
    }
    return (lo + hi) / 2.0;
}

/** The first knob value a parameter can hold (a float) at which 'curve' reaches 'target'; 1 when
    it never does. Rounding the bisected position to a float may land it just short: below the
    retrigger threshold, that is OFF. */
template <typename Curve>
float floatKnobReaching (double target, const Curve& curve) noexcept
{
    auto knob = static_cast<float> (bisectKnob (target, curve));
    while (knob < 1.0f && curve (knob) < target)
        knob = std::nextafter (knob, 2.0f);
    return knob;
}
} // namespace

double speedCurve (double knob, const FeelSettings& feel) noexcept
{
    const double t = knob < 0.0 ? -1.0 : 2.0 * std::min (1.0, knob) - 1.0;
    const double mix = std::clamp (feel.zeroLinearMix, 0.0, 1.0);
    const double power = std::max (feel.zeroCurvePower, 1.0);
    const double a = std::abs (t);
    const double rate = (a * mix + std::pow (a, power) * (1.0 - mix)) * (t < 0.0 ? -feel.maxReverse : feel.maxForward);
    return std::isfinite (rate) ? rate : 0.0;
}

double retrigCurveHz (double knob, const FeelSettings& feel) noexcept
{
    const double x = knob < 0.0 ? 0.0 : std::min (1.0, knob);
    const double off = feel.retrigOff < 0.0 ? 0.0 : std::min (0.5, feel.retrigOff);
    if (off > x)
        return 0.0;

    const double l = std::clamp ((x - off) / (1.0 - off), 0.0, 1.0);
    const double p = std::pow (l, std::max (feel.retrigShape, 0.05));
    const double lo = std::max (feel.retrigMinHz, 0.01);
    const double hi = std::max (feel.retrigMaxHz, lo);
    const double hz = lo * std::pow (hi / lo, p);
    return hz > 0.0 ? hz : 0.0;
}

// The indices address these tables, so the tables set their range.
int divisionIndex (double knob) noexcept
{
    return knobIndex (knob, sync::kNumDivisions - 1);
}

int sliceCountIndex (double knob) noexcept
{
    return knobIndex (knob, static_cast<int> (std::size (chop::kSliceCounts)) - 1);
}

float unitySpeedKnob (const FeelSettings& feel) noexcept
{
    return static_cast<float> (bisectKnob (std::clamp (1.0, -feel.maxReverse, feel.maxForward),
                                           [&feel] (double knob) { return speedCurve (knob, feel); }));
}

float speedKnobFor (double rate, const FeelSettings& feel) noexcept
{
    return floatKnobReaching (std::isnan (rate) ? 0.0 : rate,
                              [&feel] (double knob) { return speedCurve (knob, feel); });
}

float retrigKnobFor (double hz, const FeelSettings& feel) noexcept
{
    if (!(hz > 0.0))
        return 0.0f;
    return floatKnobReaching (hz, [&feel] (double knob) { return retrigCurveHz (knob, feel); });
}

float defaultSpeedKnob() noexcept
{
    return unitySpeedKnob (FeelSettings{});
}

} // namespace zoral

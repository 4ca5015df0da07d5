// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/FeelSettings.h"

namespace zoral
{

/** [any] Speed knob position (0 full reverse, 0.5 standstill, 1 full forward) to a signed rate,
    shaped by maxReverse, maxForward, zeroLinearMix and zeroCurvePower. A rate that is not finite
    is 0. */
double speedCurve (double knob, const FeelSettings& feel) noexcept;

/** [any] Retrigger knob position (HZ mode) to a rate in Hz, shaped by retrigOff, retrigMinHz,
    retrigMaxHz and retrigShape. Returns 0 when the retrigger is off (knob below the threshold, or
    a result that is not above 0). A knob exactly at the threshold gives the minimum rate. */
double retrigCurveHz (double knob, const FeelSettings& feel) noexcept;

/** [any] SYNC division index 0..12 of a retrigger knob value (0 = OFF). Not finite counts as 0. */
int divisionIndex (double knob) noexcept;

/** [any] Index 0..10 into chop::kSliceCounts of a CHOP SLICES knob value. Not finite counts as 0. */
int sliceCountIndex (double knob) noexcept;

/** [any] The speed knob position where the speed curve of 'feel' reaches +1.0x (or its full
    forward rate when that is below 1): 60 bisection steps on 0..1, rounded to float. */
float unitySpeedKnob (const FeelSettings& feel) noexcept;

/** [any] The speed knob position whose rate is 'rate' under 'feel': the first one a parameter can
    hold at which the speed curve reaches it, or the nearer end for a rate beyond the curve's (an
    infinite one too). A rate that is not a number is standstill. */
float speedKnobFor (double rate, const FeelSettings& feel) noexcept;

/** [any] The retrigger knob position (HZ mode) whose rate is 'hz' under 'feel': 0 (off) for a
    rate that is not above 0 (or not a number), the threshold for one at or below the minimum rate,
    1 above the maximum (an infinite one too). */
float retrigKnobFor (double hz, const FeelSettings& feel) noexcept;

/** [any] unitySpeedKnob of the built-in feel: the default of the speed parameter. */
float defaultSpeedKnob() noexcept;

} // namespace zoral

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/FeelSettings.h"

#include <array>

namespace zoral
{

/** A named choice of four feel values. */
struct FeelProfile
{
    const char* name;
    std::array<double, 4> values;
};

/** Three profiles over the same four feel values; a profile sets those four and leaves the rest. */
struct FeelProfileGroup
{
    std::array<double FeelSettings::*, 4> keys;
    std::array<FeelProfile, 3> profiles;
};

/** The speed curve's reach and its shape around standstill. */
inline constexpr FeelProfileGroup kPlaybackProfiles{
    {&FeelSettings::maxReverse, &FeelSettings::maxForward, &FeelSettings::zeroLinearMix, &FeelSettings::zeroCurvePower},
    {{{"DIRECT", {2.0, 2.0, 0.3, 3.0}}, {"DETAILED", {2.0, 2.0, 0.18, 4.0}}, {"EXTREME FINE", {2.0, 2.0, 0.1, 5.0}}}}};

/** The retrigger knob's off zone, its rate range and its curve. */
inline constexpr FeelProfileGroup kRetrigProfiles{
    {&FeelSettings::retrigOff, &FeelSettings::retrigMinHz, &FeelSettings::retrigMaxHz, &FeelSettings::retrigShape},
    {{{"EVEN", {0.03, 0.5, 100.0, 1.0}},
      {"PERFORMANCE", {0.03, 1.0, 60.0, 1.0}},
      {"EXTREME", {0.03, 1.0, 150.0, 0.65}}}}};

/** [any] Name of the first profile of 'group' whose four values 'feel' holds, each within 1e-6;
    "CUSTOM" when none matches. */
const char* matchProfile (const FeelSettings& feel, const FeelProfileGroup& group) noexcept;

/** [any] matchProfile for the playback group: "DIRECT", "DETAILED", "EXTREME FINE" or "CUSTOM". */
const char* matchPlaybackProfile (const FeelSettings& feel) noexcept;

/** [any] matchProfile for the retrigger group: "EVEN", "PERFORMANCE", "EXTREME" or "CUSTOM"
    (crossfadeMs plays no part). */
const char* matchRetrigProfile (const FeelSettings& feel) noexcept;

/** [any] 'feel' with the four values of profile 'which' (0..2; anything else is profile 0) of
    'group'. */
FeelSettings withProfile (FeelSettings feel, const FeelProfileGroup& group, int which) noexcept;

} // namespace zoral

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace zoral::sync
{

/** One tempo-locked retrigger division. */
struct Division
{
    const char* label; ///< "OFF", "1/1" .. "1/128"
    double beats;      ///< length of one retrigger period in quarter-note beats; 0 for OFF
};

inline constexpr int kNumDivisions = 13;

/** The thirteen SYNC divisions, indexed by the division index of the retrigger knob. */
inline constexpr Division kDivisions[kNumDivisions] = {
    { "OFF", 0.0 },          { "1/1", 4.0 },           { "1/2", 2.0 },
    { "1/4", 1.0 },          { "1/4T", 2.0 / 3 },      { "1/8", 0.5 },
    { "1/8T", 1.0 / 3 },     { "1/16", 0.25 },         { "1/16T", 1.0 / 6 },
    { "1/32", 0.125 },       { "1/32T", 1.0 / 12 },    { "1/64", 0.0625 },
    { "1/128", 0.03125 },
};

} // namespace zoral::sync

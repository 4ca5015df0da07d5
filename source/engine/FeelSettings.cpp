// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/FeelSettings.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <locale.h>

namespace zoral
{
namespace
{
// Row i describes the member at kMembers[i]. The group column decides which toText() line the
// value goes on, and sanitise() clamps to the min and max columns.
constexpr FeelSettings::Info kInfo[FeelSettings::numValues] = {
    { "maxReverse", "MAX REVERSE RATE (x)", 0.25, 4.0, 2.0, 0, 2 },
    { "maxForward", "MAX FORWARD RATE (x)", 0.25, 4.0, 2.0, 0, 2 },
    { "zeroLinearMix", "ZERO SHAPE: LINEAR MIX", 0.0, 1.0, 0.3, 0, 2 },
    { "zeroCurvePower", "ZERO SHAPE: CURVE POWER", 1.0, 8.0, 3.0, 0, 2 },
    { "rateSmoothMs", "RATE SMOOTHING (ms)", 0.0, 10.0, 1.0, 0, 2 },
    { "stretchHopMs", "PITCH LOCK GRAIN (ms)", 8.0, 80.0, 25.0, 0, 1 },
    { "zeroMode", "ZERO MODE (0 DRAIN / 1 MICRO-HOLD)", 0.0, 1.0, 0.0, 1, 0 },
    { "holdWindowMs", "MICRO-HOLD WINDOW (ms)", 10.0, 200.0, 60.0, 1, 0 },
    { "holdThreshold", "MICRO-HOLD BELOW RATE (x)", 0.005, 0.2, 0.04, 1, 3 },
    { "dragPixels", "DRAG PIXELS PER FULL RANGE", 100.0, 1200.0, 320.0, 2, 0 },
    { "shiftFine", "SHIFT FINE MULTIPLIER", 0.01, 0.5, 0.08, 2, 3 },
    { "retrigOff", "OFF THRESHOLD (knob)", 0.0, 0.2, 0.03, 3, 3 },
    { "retrigMinHz", "MIN RETRIGGER (Hz)", 0.1, 5.0, 0.5, 3, 2 },
    { "retrigMaxHz", "MAX RETRIGGER (Hz)", 10.0, 200.0, 100.0, 3, 1 },
    { "retrigShape", "CURVE SHAPE (<1 fast end, >1 slow end)", 0.3, 3.0, 1.0, 3, 2 },
    { "crossfadeMs", "RETRIGGER CROSSFADE (ms)", 0.1, 10.0, 2.0, 3, 2 },
};

// Must stay in the order of kInfo: get(), set(), sanitise() and toText() pair row i with member i
// by index alone.
constexpr double FeelSettings::* kMembers[FeelSettings::numValues] = {
    &FeelSettings::maxReverse,    &FeelSettings::maxForward,   &FeelSettings::zeroLinearMix,
    &FeelSettings::zeroCurvePower, &FeelSettings::rateSmoothMs, &FeelSettings::stretchHopMs,
    &FeelSettings::zeroMode,      &FeelSettings::holdWindowMs, &FeelSettings::holdThreshold,
    &FeelSettings::dragPixels,    &FeelSettings::shiftFine,    &FeelSettings::retrigOff,
    &FeelSettings::retrigMinHz,   &FeelSettings::retrigMaxHz,  &FeelSettings::retrigShape,
    &FeelSettings::crossfadeMs,
};

// Indexed by Info::group. toText() writes the group lines in this order.
constexpr const char* kGroupNames[4] = { "playback", "zero", "mouse", "retrigger" };

bool validIndex (int index) noexcept { return index >= 0 && index < FeelSettings::numValues; }

/** atof with the "C" locale whatever the process locale is: leading white space skipped, the
    longest number prefix taken, 0 when there is none. */
double atofC (const char* text)
{
    // Created on the first call and kept for the process's lifetime. strtod_l then parses with a
    // '.' decimal point even when the process locale uses ','.
    static const locale_t cLocale = newlocale (LC_NUMERIC_MASK, "C", static_cast<locale_t> (nullptr));
    return strtod_l (text, nullptr, cLocale);
}
} // namespace

const FeelSettings::Info& FeelSettings::info (int index) noexcept
{
    // Out-of-range indices read row 0 instead of failing, so callers always get a valid row.
    return kInfo[validIndex (index) ? index : 0];
}

const char* FeelSettings::groupName (int group) noexcept
{
    return (group >= 0 && group < 4) ? kGroupNames[group] : "";
}

double FeelSettings::get (int index) const noexcept
{
    return this->*kMembers[validIndex (index) ? index : 0];
}

void FeelSettings::set (int index, double value) noexcept
{
    if (validIndex (index))
        this->*kMembers[index] = value;
}

// The NaN test comes first because NaN compares false with both bounds and would otherwise pass
// the clamp unchanged. Infinities are clamped to the bounds. Example: retrigShape 5.0 becomes 3.0.
void FeelSettings::sanitise() noexcept
{
    for (int i = 0; i < numValues; ++i)
    {
        const auto& row = kInfo[i];
        double v = get (i);
        if (std::isnan (v))
            v = row.defaultValue;
        if (v < row.minValue)
            v = row.minValue;
        else if (v > row.maxValue)
            v = row.maxValue;
        set (i, v);
    }
}

std::string FeelSettings::toText() const
{
    std::string text = "ZORAL CALIBRATION v1\n";
    for (int group = 0; group < 4; ++group)
    {
        text += kGroupNames[group];
        text += ":";
        // Each group scans the whole table and keeps the table's order. For example, the defaults
        // give "zero: zeroMode=0.000 holdWindowMs=60.000 holdThreshold=0.040", since zeroMode's 0
        // decimals are raised to 3.
        for (int i = 0; i < numValues; ++i)
        {
            const auto& row = kInfo[i];
            if (row.group != group)
                continue;

            // " %s=%.*f" with at least three decimals, independent of the process locale.
            char number[64];
            const auto [end, ec] = std::to_chars (number, number + sizeof (number), get (i),
                                                  std::chars_format::fixed, std::max (3, row.decimals));
            text += " ";
            text += row.key;
            text += "=";
            // When to_chars reports an error, the empty range number..number is appended, so the
            // line carries "key=" with no digits.
            text.append (number, ec == std::errc() ? end : number);
        }
        text += "\n";
    }
    return text;
}

int FeelSettings::parseText (const std::string& text)
{
    int found = 0;
    for (int i = 0; i < numValues; ++i)
    {
        // The leading space and trailing '=' make the needle match only a whole key as toText()
        // writes it, not a key that ends in another key's name. Only the first occurrence is used.
        const std::string needle = std::string (" ") + kInfo[i].key + "=";
        const auto at = text.find (needle);
        if (at == std::string::npos)
            continue;

        // The value is stored unclamped: a missing number gives 0 and an out-of-range one stays as
        // read until sanitise() runs.
        set (i, atofC (text.c_str() + at + needle.size()));
        ++found;
    }
    // Counts keys whose needle was present, whether or not a number followed.
    return found;
}

} // namespace zoral

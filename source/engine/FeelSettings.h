// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

namespace zoral
{

/** The sixteen "feel" constants that tune the engine and the knobs.

    A plain value type: a default-constructed object holds the built-in defaults. Values are read
    and written by name or by their index 0..15 (the order of info()). Thread-agnostic; the
    processor keeps the live master copy in atomics and hands copies to the voices. */
struct FeelSettings
{
    static constexpr int numValues = 16;

    /** One row of the feel table. */
    struct Info
    {
        const char* key;
        const char* label;
        double minValue;
        double maxValue;
        double defaultValue;
        int group;    ///< 0 playback, 1 zero, 2 mouse, 3 retrigger
        int decimals; ///< decimals the calibration panel shows
    };

    /** [any] The table row for 0 <= index < 16; row 0 for any other index. */
    static const Info& info (int index) noexcept;

    /** [any] Name of a group: "playback", "zero", "mouse", "retrigger" ("" outside 0..3). */
    static const char* groupName (int group) noexcept;

    double maxReverse = 2.0;
    double maxForward = 2.0;
    double zeroLinearMix = 0.3;
    double zeroCurvePower = 3.0;
    double rateSmoothMs = 1.0;
    double stretchHopMs = 25.0;
    double zeroMode = 0.0;
    double holdWindowMs = 60.0;
    double holdThreshold = 0.04;
    double dragPixels = 320.0;
    double shiftFine = 0.08;
    double retrigOff = 0.03;
    double retrigMinHz = 0.5;
    double retrigMaxHz = 100.0;
    double retrigShape = 1.0;
    double crossfadeMs = 2.0;

    /** [any] Value by index (0..15; any other index reads value 0). */
    double get (int index) const noexcept;
    /** [any] Sets a value by index; an index outside 0..15 is ignored. */
    void set (int index, double value) noexcept;

    /** [any] NaN becomes the row's default, then every value is clamped to its row's range. */
    void sanitise() noexcept;

    /** [any] The feel-file text: the header line and one line per group, "\n" line ends. */
    std::string toText() const;

    /** [any] Reads every key found in the text (" key=" needle, first occurrence, atof value);
        keys not found keep their values. Returns how many keys were found (0..16). */
    int parseText (const std::string& text);
};

} // namespace zoral

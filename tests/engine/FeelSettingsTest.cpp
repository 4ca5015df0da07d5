// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/FeelSettings.h"
#include "engine/FeelFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace
{
using zoral::FeelSettings;

// Positive and negative infinity push every value past its range in the sanitise test.
constexpr double inf = std::numeric_limits<double>::infinity();

TEST (FeelSettings, DefaultTextIsByteExact)
{
    // The default object's text must equal the fixture byte for byte, with LF line ends and three
    // decimals for each value.
    EXPECT_EQ (FeelSettings{}.toText(), zoral::test::kBuiltInFeelText);
}

TEST (FeelSettings, TextRoundsToThreeDecimals)
{
    FeelSettings f;
    // 3.14159 and 1000/3 show the rounding to three decimals, giving 3.142 and 333.333.
    f.maxForward = 3.14159;
    f.dragPixels = 1000.0 / 3.0;
    const auto text = f.toText();
    // The search includes the spaces on both sides, so a longer number such as 3.1420 would fail
    // the check.
    EXPECT_NE (text.find (" maxForward=3.142 "), std::string::npos) << text;
    EXPECT_NE (text.find (" dragPixels=333.333 "), std::string::npos) << text;
}

TEST (FeelSettings, InfoOutsideTheTableIsRowZero)
{
    // An index below zero or at 16 falls back to row 0 rather than reading outside the table,
    // while 15 is the last real row.
    EXPECT_STREQ (FeelSettings::info (-1).key, "maxReverse");
    EXPECT_STREQ (FeelSettings::info (16).key, "maxReverse");
    EXPECT_STREQ (FeelSettings::info (15).key, "crossfadeMs");
    EXPECT_STREQ (FeelSettings::info (15).label, "RETRIGGER CROSSFADE (ms)");
    EXPECT_EQ (FeelSettings::info (8).decimals, 3);
}

TEST (FeelSettings, DefaultsColumnMatchesTheDefaultObject)
{
    const FeelSettings f;
    for (int i = 0; i < FeelSettings::numValues; ++i)
    {
        SCOPED_TRACE (FeelSettings::info (i).key);
        EXPECT_EQ (f.get (i), FeelSettings::info (i).defaultValue);
    }
}

TEST (FeelSettings, SanitiseTurnsNaNIntoDefaultsAndClampsTheRest)
{
    FeelSettings nan, plus, minus;
    for (int i = 0; i < FeelSettings::numValues; ++i)
    {
        // Every value is first set to NaN or to an infinity, so sanitise must replace NaN with
        // each row's default and clamp each infinity to that row's max or min.
        nan.set (i, std::nan (""));
        plus.set (i, inf);
        minus.set (i, -inf);
    }
    nan.sanitise();
    plus.sanitise();
    minus.sanitise();
    for (int i = 0; i < FeelSettings::numValues; ++i)
    {
        const auto& row = FeelSettings::info (i);
        SCOPED_TRACE (row.key);
        EXPECT_EQ (nan.get (i), row.defaultValue);
        EXPECT_EQ (plus.get (i), row.maxValue);
        EXPECT_EQ (minus.get (i), row.minValue);
    }
}

// Each parse case reads its text into a default object, compares the number of keys found,
// sanitises, and then checks one value by its index.
struct ParseCase
{
    const char* name;
    const char* text;
    int expectedFound;
    int index;       ///< value checked after parse and sanitise
    double expected; ///< its value
};

// Each case starts from the defaults, parses, then sanitises, as the feel file is read.
const ParseCase kParseCases[] = {
    {"clamped above the range", " maxForward=9", 1, 1, 4.0},
    {"clamped below the range", " retrigOff=-1", 1, 11, 0.0},
    {"in range stays", " zeroMode=0.7", 1, 6, 0.7},
    {"key at the start of the text is not found", "maxReverse=3", 0, 0, 2.0},
    {"key at the start of a line is not found", "ZORAL CALIBRATION v1\nmaxReverse=3\n", 0, 0, 2.0},
    {"key after a space on the header line is found", "ZORAL CALIBRATION v1 maxReverse=3\n", 1, 0, 3.0},
    {"key in another section is found", "mouse: maxReverse=3\n", 1, 0, 3.0},
    {"first occurrence wins", "playback: maxReverse=3 maxReverse=1", 1, 0, 3.0},
    {"white space after the equals sign is skipped", " holdWindowMs= 120", 1, 7, 120.0},
    {"key at the very end reads 0, then clamps", "zero: holdWindowMs=", 1, 7, 10.0},
    {"a non-number reads 0, then clamps", " maxReverse=x", 1, 0, 0.25},
    {"NaN becomes the default", " maxForward=nan", 1, 1, 2.0},
    {"infinity clamps", " retrigMaxHz=inf", 1, 13, 200.0},
    {"longest number prefix", " crossfadeMs=3.5ms", 1, 15, 3.5},
    {"exponent form", " dragPixels=1e3", 1, 9, 1000.0},
    {"key names are case-sensitive", " MaxReverse=3", 0, 0, 2.0},
    {"header alone finds nothing", "ZORAL CALIBRATION v1\r\n", 0, 0, 2.0},
    {"CR LF line ends", "ZORAL CALIBRATION v1\r\nzero: zeroMode=1.000 holdWindowMs=61.000\r\n", 2, 7, 61.0},
};

// The cases show that a key counts only when a space comes before it, that the first occurrence
// wins, and that a missing or non-numeric value reads as 0 and then clamps to the row minimum (10
// for holdWindowMs, 0.25 for maxReverse); reading stops at the longest number prefix.
TEST (FeelSettings, ParseTextEdgeCases)
{
    for (const auto& c : kParseCases)
    {
        SCOPED_TRACE (c.name);
        FeelSettings f;
        // A key that appears twice counts once, as the first-occurrence case shows.
        EXPECT_EQ (f.parseText (c.text), c.expectedFound);
        f.sanitise();
        EXPECT_DOUBLE_EQ (f.get (c.index), c.expected);
    }
}

TEST (FeelSettings, ParseKeepsValuesOfKeysNotFound)
{
    // Keys missing from the text keep whatever value the object already held, so a parse changes
    // only the keys it finds.
    FeelSettings f;
    f.maxReverse = 3.5;
    EXPECT_EQ (f.parseText (" maxForward=1.5"), 1);
    EXPECT_EQ (f.maxReverse, 3.5);
    EXPECT_EQ (f.maxForward, 1.5);
}

TEST (FeelSettings, TextReadsBackToThreeDecimals)
{
    FeelSettings saved;
    for (int i = 0; i < FeelSettings::numValues; ++i)
    {
        const auto& row = FeelSettings::info (i);
        // Row i takes the fraction (i+1)/17 of its span, so row 0 sits 1/17 above its minimum and
        // row 15 sits 16/17 of the way up, keeping every value strictly inside its bounds.
        saved.set (i, row.minValue + (row.maxValue - row.minValue) * (i + 1) / 17.0);
    }

    FeelSettings read;
    // Every key written by toText must be found again by the parser.
    EXPECT_EQ (read.parseText (saved.toText()), FeelSettings::numValues);
    for (int i = 0; i < FeelSettings::numValues; ++i)
    {
        SCOPED_TRACE (FeelSettings::info (i).key);
        // Only three decimals survive in the text, so the value read back equals the saved value
        // rounded to the nearest thousandth.
        EXPECT_DOUBLE_EQ (read.get (i), std::round (saved.get (i) * 1000.0) / 1000.0);
    }
}
} // namespace

// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/NumberFormat.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
struct FormatCase
{
    double x;
    int decimals;
    const char* expected;
};

class NumberFormatTest : public testing::TestWithParam<FormatCase>
{
};

TEST_P (NumberFormatTest, WritesTheShownText)
{
    const auto& c = GetParam();
    EXPECT_EQ (zoral::formatDecimals (c.x, c.decimals), c.expected);
}

// Half up on the scaled digits: the binary value of 0.475 lies just below 0.475, so printf's
// correctly rounded "%.2f" writes 0.47, but the shown text must be 0.48.
INSTANTIATE_TEST_SUITE_P (HalfUp, NumberFormatTest,
                          testing::Values (FormatCase{0.475, 2, "0.48"}, FormatCase{2.675, 2, "2.68"},
                                           FormatCase{0.005, 2, "0.01"}, FormatCase{0.05, 1, "0.1"},
                                           FormatCase{0.044, 1, "0.0"}, FormatCase{-1.25, 1, "-1.3"},
                                           FormatCase{1.0, 2, "1.00"}, FormatCase{25.52413, 1, "25.5"},
                                           FormatCase{6.5148, 2, "6.51"}, FormatCase{123456.789, 3, "123456.789"},
                                           FormatCase{0.0004, 3, "0.000"}, FormatCase{7.0, 3, "7.000"}));

// A negative value keeps its sign even when its digits round to zero; zero of either sign has none.
INSTANTIATE_TEST_SUITE_P (Signs, NumberFormatTest,
                          testing::Values (FormatCase{-0.001, 2, "-0.00"}, FormatCase{0.0, 2, "0.00"},
                                           FormatCase{-0.0, 2, "0.00"}, FormatCase{-12.0, 1, "-12.0"}));

// No fixed decimals: six significant digits, no trailing zeros, exponent form at the extremes.
INSTANTIATE_TEST_SUITE_P (DefaultNotation, NumberFormatTest,
                          testing::Values (FormatCase{1000.0 / 12.0, 0, "83.3333"}, FormatCase{125.0, 0, "125"},
                                           FormatCase{2000.0, 0, "2000"}, FormatCase{48000.0, 0, "48000"},
                                           FormatCase{2.5, 0, "2.5"}, FormatCase{-2.5, 0, "-2.5"},
                                           FormatCase{1.0e7, 0, "1e+07"}, FormatCase{0.0001, 0, "0.0001"},
                                           FormatCase{0.00001, 0, "1e-05"}, FormatCase{44100.0, -3, "44100"}));

INSTANTIATE_TEST_SUITE_P (NonFinite, NumberFormatTest,
                          testing::Values (FormatCase{std::numeric_limits<double>::infinity(), 2, "inf"},
                                           FormatCase{-std::numeric_limits<double>::infinity(), 1, "-inf"},
                                           FormatCase{std::nan (""), 3, "nan"}, FormatCase{std::nan (""), 0, "nan"}));

TEST (NumberFormat, MoreThanFifteenDecimalsAreCappedAtFifteen)
{
    EXPECT_EQ (zoral::formatDecimals (0.5, 20), "0.500000000000000");
}

} // namespace

// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/FreeSliceText.h"

#include "support/NamedCases.h"
#include "support/SliceFixtures.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace zoral::chop
{
namespace
{
using test::CaseName;
using test::NamedCaseTest;

// A reader case holds the comma-separated fractions, the sample length in frames, and the expected
// bounds.
struct ReadCase
{
    const char* name;
    const char* text;
    int numFrames;
    std::vector<int> bounds; ///< expected bounds 0..count; empty for no slices
};

using FreeSliceTextRead = NamedCaseTest<ReadCase>;

TEST_P (FreeSliceTextRead, GivesTheBoundsInTextOrder)
{
    const auto& c = GetParam();
    // Each piece's fraction is scaled by numFrames minus one, rounded half away from zero, and
    // clamped to 0..numFrames; for example, 0.5 at 1001 frames gives 500, 0.25 at 3 frames gives
    // 0.5 and so 1, and 1.5 clamps to 1001.
    EXPECT_EQ (test::boundsOf (freeSlicesFromText (juce::String::fromUTF8 (c.text), c.numFrames)), c.bounds);
}

// One piece or empty text gives no slices, so n pieces give n-1 slices; empty or non-numeric
// pieces read as 0, the order is kept unsorted, and a one-frame sample yields nothing.
INSTANTIATE_TEST_SUITE_P (Tokens, FreeSliceTextRead,
                          testing::Values (ReadCase{"ThreeCuts", "0,0.5,1", 1001, {0, 500, 1000}},
                                           ReadCase{"OnePieceIsConsumedWithoutSlices", "0.5", 1001, {}},
                                           ReadCase{"EmptyText", "", 1001, {}},
                                           ReadCase{"EmptyPieceCountsAsZero", "0,,1", 1001, {0, 0, 1000}},
                                           ReadCase{"LoneCommaIsTwoEmptyPieces", ",", 1001, {0, 0}},
                                           ReadCase{"TrailingCommaAddsAPiece", "0,1,", 1001, {0, 1000, 0}},
                                           ReadCase{"AboveOneClampsToTheLength", "0,1.5", 1001, {0, 1001}},
                                           ReadCase{"NegativeClampsToZero", "-0.2,1", 1001, {0, 1000}},
                                           ReadCase{"DescendingStaysDescending", "0.9,0.1", 1001, {900, 100}},
                                           ReadCase{"HalfFrameRoundsAwayFromZero", "0.25,1", 3, {1, 2}},
                                           ReadCase{"LeadingNumberOfAPiece", "0.25abc,x0.5,1", 1001, {250, 0, 1000}},
                                           ReadCase{"SpacesBeforeANumber", " 0.25, 1", 1001, {250, 1000}},
                                           ReadCase{"HugeValueClamps", "0,1e300,1e999", 1001, {0, 1001, 1001}},
                                           ReadCase{"HugeNegativeClamps", "-1e300,1", 1001, {0, 1000}},
                                           ReadCase{"NotANumberIsZero", "nan,1", 1001, {0, 1000}},
                                           ReadCase{"TooShortASample", "0,0.5,1", 1, {}}),
                          CaseName{});

TEST (FreeSliceText, SeventyPiecesGiveSixtyFourSlicesFromTheFirstSixtyFive)
{
    juce::StringArray pieces;
    for (int i = 0; i < 70; ++i)
        pieces.add (juce::String (i) + "e-3"); // piece i reads as i / 1000
    const SliceSet set = freeSlicesFromText (pieces.joinIntoString (","), 1001);
    ASSERT_EQ (set.count, 64);
    for (int i = 0; i <= 64; ++i)
        EXPECT_EQ (set.bounds[i], i) << i;
}

TEST (FreeSliceText, WritesSixDecimalsOfTheFraction)
{
    struct Case
    {
        const char* name;
        std::vector<int> bounds;
        int numFrames;
        const char* text;
    };
    // Each bound is written as bound / (numFrames - 1) with six decimals, so a bound at the length
    // writes as more than 1, and 2/7 rounds to 0.285714.
    const Case cases[] = {
        {"halves", {0, 500, 1000}, 1001, "0.000000,0.500000,1.000000"},
        {"small fraction", {0, 1, 999}, 1001, "0.000000,0.001000,0.999000"},
        {"sevenths round at the sixth decimal", {2, 5, 7}, 8, "0.285714,0.714286,1.000000"},
        {"thirds", {0, 1, 3}, 4, "0.000000,0.333333,1.000000"},
        {"bound at the length", {0, 1001}, 1001, "0.000000,1.001000"},
        {"descending kept", {900, 100}, 1001, "0.900000,0.100000"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (freeSlicesToText (test::sliceSet (c.bounds), c.numFrames), juce::String (c.text));
    }
}

TEST (FreeSliceText, RoundTripIsExactUpToAMillionFramesAndWithinFiveFramesAtTenMillion)
{
    // A fixed seed keeps the random bounds identical on every run.
    std::mt19937 rng (3);
    const struct
    {
        int numFrames;
        int tolerance;
    } cases[] = {{2, 0}, {1001, 0}, {1000001, 0}, {10000001, 5}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.numFrames);
        std::uniform_int_distribution<int> frame (0, c.numFrames);
        int worst = 0;
        for (int trial = 0; trial < 200; ++trial)
        {
            SliceSet set;
            // The counts cycle from 1 to 64, covering every count up to the 64-slice limit.
            set.count = 1 + trial % 64;
            for (int i = 0; i <= set.count; ++i)
                set.bounds[i] = frame (rng);
            // After the round trip through text, the count must survive exactly and the bounds
            // must stay within the tolerance.
            const SliceSet back = freeSlicesFromText (freeSlicesToText (set, c.numFrames), c.numFrames);
            ASSERT_EQ (back.count, set.count);
            for (int i = 0; i <= set.count; ++i)
                worst = std::max (worst, std::abs (back.bounds[i] - set.bounds[i]));
        }
        EXPECT_LE (worst, c.tolerance);
    }
}

} // namespace
} // namespace zoral::chop

// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/analysis/OnsetDetection.h"

#include "engine/SampleFixtures.h"
#include "support/NamedCases.h"
#include "support/SignalFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace zoral::test
{
namespace
{
// At 44100 Hz a block is 221 frames (5 ms, rounded half up from 220.5) and the look-back 132.
constexpr int hop44 = 221;

std::vector<Onset> onsetsOf (Channels channels, double sampleRate = 44100.0)
{
    return chop::detectOnsets (*makeSample (std::move (channels), sampleRate));
}

std::vector<int> positionsOf (const std::vector<Onset>& onsets)
{
    std::vector<int> positions;
    for (const auto& o : onsets)
        positions.push_back (o.position);
    return positions;
}

TEST (OnsetDetection, SilenceAndTooShortGiveNothing)
{
    EXPECT_TRUE (onsetsOf ({std::vector<float> (44100, 0.0f)}).empty());
    EXPECT_TRUE (chop::detectOnsets (SampleData{}).empty());

    // Six blocks are needed: 1325 frames are 5 blocks at 44100 Hz, 1326 are 6.
    EXPECT_TRUE (onsetsOf ({clicks (6 * hop44 - 1, {3 * hop44 + 50})}).empty());
    EXPECT_EQ (positionsOf (onsetsOf ({clicks (6 * hop44, {3 * hop44 + 50})})), std::vector<int>{3 * hop44});
}

struct ClickCase
{
    const char* name;
    double sampleRate;
    int click;             // frame of the one click
    std::vector<int> want; // onset positions
};

using OnsetSingleClick = NamedCaseTest<ClickCase>;

TEST_P (OnsetSingleClick, LandsOnTheBlockStartOrJustBeforeTheClick)
{
    const auto& c = GetParam();
    const auto onsets = onsetsOf ({clicks (20000, {c.click})}, c.sampleRate);
    EXPECT_EQ (positionsOf (onsets), c.want);
    for (const auto& o : onsets)
        EXPECT_FLOAT_EQ (o.strength, 1.0f); // the loudest block, and a rise far steeper than 12 dB
}

INSTANTIATE_TEST_SUITE_P (WorkedCases, OnsetSingleClick,
                          testing::Values (ClickCase{"MidBlock", 44100.0, 10 * hop44 + 100, {10 * hop44}},
                                           ClickCase{"BlockFirstFrame", 44100.0, 10 * hop44, {10 * hop44 - 1}},
                                           ClickCase{"BlockLastFrame", 44100.0, 11 * hop44 - 1, {10 * hop44}},
                                           ClickCase{"Block2IsTheFirstThatCounts", 44100.0, 2 * hop44 + 5, {2 * hop44}},
                                           ClickCase{"Block1NeverCounts", 44100.0, hop44 + 5, {}},
                                           ClickCase{"Block0NeverCounts", 44100.0, 5, {}},
                                           // 48000 Hz: 240-frame blocks.
                                           ClickCase{"At48k", 48000.0, 7 * 240 + 17, {7 * 240}},
                                           // 2000 Hz would give 10-frame blocks; the hop never drops below 16 frames.
                                           ClickCase{"LowRateHopFloor", 2000.0, 40 * 16 + 3, {40 * 16}}),
                          CaseName{});

TEST (OnsetDetection, EqualRiseWithinNineBlocksOnlyTheEarlierCounts)
{
    // Identical clicks 9 blocks (1989 frames, beyond the 1984-frame merge gap) apart rise by
    // exactly the same amount: the later one loses the peak pick.
    const int first = 20 * hop44 + 40;
    EXPECT_EQ (positionsOf (onsetsOf ({clicks (40000, {first, first + 9 * hop44})})), std::vector<int>{20 * hop44});

    // Ten blocks apart both are outside each other's window.
    const auto apart = positionsOf (onsetsOf ({clicks (40000, {first, first + 10 * hop44})}));
    EXPECT_EQ (apart.size(), 2u);
    EXPECT_TRUE (std::is_permutation (apart.begin(), apart.end(), std::vector<int>{20 * hop44, 30 * hop44}.begin()));
}

TEST (OnsetDetection, HitsMoreThanFiftyDecibelsBelowTheLoudestAreIgnored)
{
    struct Case
    {
        const char* name;
        float quietAmplitude;
        bool found;
    };
    // The same click shape everywhere, so the level difference is 20 log10 of the amplitude ratio.
    for (const auto& c : {Case{"46 dB down", 0.005f, true}, Case{"54 dB down", 0.002f, false}})
    {
        SCOPED_TRACE (c.name);
        auto x = clicks (60000, {10 * hop44 + 60}, 1.0f);
        x[static_cast<size_t> (150 * hop44 + 60)] = c.quietAmplitude;
        const auto onsets = onsetsOf ({x});
        ASSERT_EQ (onsets.size(), c.found ? 2u : 1u);
        EXPECT_EQ (onsets[0].position, 10 * hop44);
        if (c.found)
        {
            EXPECT_EQ (onsets[1].position, 150 * hop44);
            EXPECT_NEAR (onsets[1].strength, c.quietAmplitude, 1.0e-5f);
        }
    }
}

TEST (OnsetDetection, WorksOnTheMonoMix)
{
    const auto left = clicks (20000, {30 * hop44 + 9});
    auto inverted = left;
    for (auto& v : inverted)
        v = -v;
    EXPECT_TRUE (onsetsOf ({left, inverted}).empty()); // the channels cancel
    EXPECT_EQ (positionsOf (onsetsOf ({left, left})), std::vector<int>{30 * hop44});
    EXPECT_EQ (positionsOf (onsetsOf ({left, std::vector<float> (20000, 0.0f)})), std::vector<int>{30 * hop44});
}

// Float files may hold samples near the largest float: two such channels once summed to infinity
// in the mix, and the hit's strength came out as NaN (found by fuzzing the loader).
TEST (OnsetDetection, SamplesNearTheLargestFloatGiveFiniteStrengths)
{
    const auto loud = clicks (20000, {30 * hop44 + 9}, 3.0e38f);
    const auto onsets = onsetsOf ({loud, loud});
    EXPECT_EQ (positionsOf (onsets), std::vector<int>{30 * hop44});
    for (const auto& o : onsets)
        EXPECT_TRUE (o.strength > 0.0f && o.strength <= 1.0f) << o.strength;
}

TEST (OnsetDetection, CloseHitsMergeIntoTheStrongerAtItsOwnPosition)
{
    // Hit A starts in block 20. Hit B (40 frames at full scale) peaks in block 30, ten blocks
    // later and so outside A's peak window, but a faint lead-in starts 8 frames before block 29:
    // B's quiet start is 9 x 221 - 9 = 1980 frames after A's, closer than the 1984-frame gap.
    const int b = 20;
    const int leadIn = (b + 9) * hop44 - 8;
    const auto withB = [&] (std::vector<float> x)
    {
        for (int i = leadIn; i < (b + 10) * hop44; ++i)
            x[static_cast<size_t> (i)] = 0.001f;
        for (int i = (b + 10) * hop44; i < (b + 10) * hop44 + 40; ++i)
            x[static_cast<size_t> (i)] = 1.0f;
        return x;
    };
    const auto silence = std::vector<float> (40000, 0.0f);
    auto loudA = silence;
    for (int i = b * hop44 + 10; i < b * hop44 + 210; ++i)
        loudA[static_cast<size_t> (i)] = 1.0f;

    struct Case
    {
        const char* name;
        std::vector<float> signal;
        std::vector<int> want;
    };
    const Case cases[] = {
        {"B alone", withB (silence), {leadIn - 1}},
        {"stronger B replaces a faint click A", withB (clicks (40000, {b * hop44 + 50}, 0.5f)), {leadIn - 1}},
        {"weaker B is dropped after a loud burst A", withB (loudA), {b * hop44}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (positionsOf (onsetsOf ({c.signal})), c.want);
    }
}

TEST (OnsetDetection, KeepsThe512StrongestStrongestFirst)
{
    // 600 clicks 20 blocks apart with distinct amplitudes in shuffled order. Each is the loudest
    // block near it and rises far more than 12 dB, so its strength is its amplitude over the
    // loudest click's.
    constexpr int count = 600;
    std::vector<int> positions;
    std::vector<float> amplitude;
    std::vector<float> x (static_cast<size_t> ((count + 2) * 20 * hop44), 0.0f);
    for (int k = 0; k < count; ++k)
    {
        const int block = (k + 1) * 20;
        positions.push_back (block * hop44);
        amplitude.push_back (0.2f + 0.8f * static_cast<float> ((k * 37) % count) / count);
        x[static_cast<size_t> (block * hop44 + 30)] = amplitude.back();
    }
    const float loudest = *std::max_element (amplitude.begin(), amplitude.end());

    const auto onsets = onsetsOf ({x});
    ASSERT_EQ (onsets.size(), 512u);

    std::vector<int> order (count);
    for (int k = 0; k < count; ++k)
        order[static_cast<size_t> (k)] = k;
    std::sort (order.begin(), order.end(), [&] (int i, int j) { return amplitude[(size_t)i] > amplitude[(size_t)j]; });
    for (size_t r = 0; r < onsets.size(); ++r)
    {
        const auto k = static_cast<size_t> (order[r]);
        ASSERT_EQ (onsets[r].position, positions[k]) << "rank " << r;
        ASSERT_NEAR (onsets[r].strength, amplitude[k] / loudest, 1.0e-4f) << "rank " << r;
    }
}

TEST (OnsetDetection, DrumLoopHitsAreFoundAtTheirStarts)
{
    // Every kick and snare of a 120 BPM loop (hats are weaker and 250 ms away from nothing closer
    // than 45 ms, so they count too): each onset lies at most one block plus the look-back
    // before its hit, never after it.
    const double rate = 44100.0;
    const auto loop = drumLoop (120.0, 8.0, rate);
    const auto onsets = onsetsOf ({loop});
    ASSERT_FALSE (onsets.empty());
    for (int eighth = 1; eighth < 16; ++eighth)
    {
        const int hit = beatFrame (eighth / 2.0, 120.0, rate);
        const bool found =
            std::any_of (onsets.begin(), onsets.end(),
                         [&] (const Onset& o) { return o.position <= hit && o.position >= hit - 2 * hop44 - 132; });
        EXPECT_TRUE (found) << "eighth " << eighth;
    }
    for (size_t i = 1; i < onsets.size(); ++i)
        EXPECT_GE (onsets[i - 1].strength, onsets[i].strength);
}

} // namespace
} // namespace zoral::test

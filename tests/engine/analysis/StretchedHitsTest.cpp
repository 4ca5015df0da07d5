// SPDX-License-Identifier: GPL-3.0-or-later
// The stretch's handling of hits: which hits rise out of quiet (only there may it join two
// stretches, or take out the pre-echo), and the pre-echo guard's gain, which must glide.
#include "engine/analysis/StretchedHits.h"

#include "support/NamedCases.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace zoral
{
namespace
{
constexpr double rate = 44100.0;
constexpr double twoPi = 6.283185307179586;

int ms (double milliseconds)
{
    return static_cast<int> (std::lround (milliseconds * rate / 1000.0));
}

/** Adds 50 ms of noise of 'amplitude' (variance amplitude^2 / 3) at 'at'. */
void addBurst (std::vector<float>& x, int at, float amplitude)
{
    uint32_t state = 12345;
    for (int i = at; i < std::min (static_cast<int> (x.size()), at + ms (50)); ++i)
    {
        state = state * 1664525u + 1013904223u;
        x[static_cast<size_t> (i)] += amplitude * (static_cast<float> (state >> 8) / 8388608.0f - 1.0f);
    }
}

//==================================================================================================
struct RiseCase
{
    const char* name;
    double hitMs; ///< where a burst of noise (amplitude 0.8) starts
    float bed;    ///< amplitude of a 220 Hz tone going on under everything
    float tail;   ///< amplitude, at the hit, of a 330 Hz note decaying from 100 ms before it
    bool swell;   ///< a 440 Hz tone rising from silence to 0.3 at the hit, and stopping there
    bool risesOutOfQuiet;
};

using StretchHitRises = test::NamedCaseTest<RiseCase>;

TEST_P (StretchHitRises, OnlyOutOfQuiet)
{
    const auto& c = GetParam();
    std::vector<float> x (static_cast<size_t> (ms (300)), 0.0f);
    const int hit = ms (c.hitMs);
    for (int i = 0; i < static_cast<int> (x.size()); ++i)
    {
        const double t = i / rate;
        auto& v = x[static_cast<size_t> (i)];
        v += c.bed * static_cast<float> (std::sin (twoPi * 220.0 * t));
        if (i >= hit - ms (100))
            v += c.tail * static_cast<float> (std::exp ((hit - i) / (0.05 * rate)) * std::sin (twoPi * 330.0 * t));
        if (c.swell && i < hit)
            v += 0.3f *
                 static_cast<float> (std::pow (static_cast<double> (i) / hit, 3.0) * std::sin (twoPi * 440.0 * t));
    }
    addBurst (x, hit, 0.8f);
    const float* channels[] = {x.data()};
    const auto rises = stretch::risesOutOfQuiet (channels, static_cast<int> (x.size()), 1, rate, {hit});
    ASSERT_EQ (rises.size(), 1u);
    EXPECT_EQ (rises[0], c.risesOutOfQuiet);
}

// The noise burst's loudest millisecond lies near 0.8^2 / 3 in energy: a tone of amplitude
// 0.0065 lies 40 dB below it, one of 0.065 20 dB.
INSTANTIATE_TEST_SUITE_P (Beds, StretchHitRises,
                          testing::Values (RiseCase{"OutOfDigitalSilence", 100.0, 0.0f, 0.0f, false, true},
                                           RiseCase{"OverAToneFortyDecibelsDown", 100.0, 0.0065f, 0.0f, false, true},
                                           RiseCase{"OverAPadTwentyDecibelsDown", 100.0, 0.065f, 0.0f, false, false},
                                           RiseCase{"OnTheRingingTailOfTheNoteBefore", 150.0, 0.0f, 0.3f, false, false},
                                           RiseCase{"AtTheTopOfASwell", 200.0, 0.0f, 0.0f, true, false},
                                           RiseCase{"TooCloseToTheStartToTell", 20.0, 0.0f, 0.0f, false, false}),
                          test::CaseName{});

TEST (StretchHitsOutOfQuiet, HitsOutsideTheInputDoNotRise)
{
    std::vector<float> x (static_cast<size_t> (ms (100)), 0.0f);
    const float* channels[] = {x.data()};
    EXPECT_EQ (stretch::risesOutOfQuiet (channels, ms (100), 1, rate, {-1, ms (100), ms (200)}),
               (std::vector<bool>{false, false, false}));
}

//==================================================================================================
// The guard lowers what the stretch added before a hit. Here the "stretch" (ratio 1) is a steady
// level of 0.5 where the input falls silent some time before a hit: everything the guard does
// shows as the gain it leaves on that level. Stepped gains (1 to 0.5 within one frame) were
// heard as clicks on anything ringing into a hit.
struct GuardCase
{
    const char* name;
    double inputQuietFromMs; ///< the input holds the same level up to here, then silence up to the hit
};

using StretchPreEchoGuard = test::NamedCaseTest<GuardCase>;

TEST_P (StretchPreEchoGuard, GainGlidesAndStillClearsTheSilence)
{
    const auto& c = GetParam();
    const int length = ms (200), hit = ms (150);
    std::vector<float> input (static_cast<size_t> (length), 0.0f), output (static_cast<size_t> (length), 0.5f);
    std::fill (input.begin(), input.begin() + ms (c.inputQuietFromMs), 0.5f);
    std::fill (input.begin() + hit, input.end(), 0.5f);
    const float* in[] = {input.data()};
    float* out[] = {output.data()};

    stretch::clearPreEchoes (in, length, out, length, 1, rate, {hit});

    for (int i = 0; i < ms (100); ++i)
        ASSERT_EQ (output[static_cast<size_t> (i)], 0.5f) << "frame " << i << ", before the guard's 50 ms";
    for (int i = hit; i < length; ++i)
        ASSERT_EQ (output[static_cast<size_t> (i)], 0.5f) << "frame " << i << ", the hit itself";

    float largestStep = 0.0f;
    int at = 0;
    for (int i = 1; i <= hit; ++i)
    {
        const float step = std::abs (output[static_cast<size_t> (i)] - output[static_cast<size_t> (i - 1)]);
        if (step > largestStep)
        {
            largestStep = step;
            at = i;
        }
    }
    EXPECT_LT (largestStep, 0.03f) << "at frame " << at;

    // Where the input was silent for 20 ms before (and the gain had the time to glide down), what
    // the stretch added is gone: below -100 dBFS up to the last millisecond before the hit.
    for (int i = std::max (ms (c.inputQuietFromMs) + ms (32), ms (120)); i < hit - ms (1); ++i)
        ASSERT_LT (std::abs (output[static_cast<size_t> (i)]), 1.0e-5f) << "frame " << i;
}

INSTANTIATE_TEST_SUITE_P (Silences, StretchPreEchoGuard,
                          testing::Values (GuardCase{"SilentThroughoutTheGuard", 0.0},
                                           GuardCase{"SilentFromHalfWay", 110.0}),
                          test::CaseName{});

} // namespace
} // namespace zoral

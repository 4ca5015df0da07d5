// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/analysis/Stretch.h"

#include "engine/SampleFixtures.h"
#include "support/SignalFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace zoral
{
namespace
{
std::vector<float> stretchMono (const std::vector<float>& in, int outFrames, double rate, bool* ok = nullptr)
{
    std::vector<float> out (static_cast<size_t> (outFrames), 1234.0f);
    const float* ip[] = {in.data()};
    float* op[] = {out.data()};
    const bool result = stretch::exact (ip, static_cast<int> (in.size()), op, outFrames, 1, rate);
    if (ok != nullptr)
        *ok = result;
    return out;
}

/** A named row of a parameterised table; the name becomes the test's name. */
template <typename Case> class NamedCaseTest : public testing::TestWithParam<Case>
{
};

struct CaseName
{
    template <typename Case> std::string operator() (const testing::TestParamInfo<Case>& row) const
    {
        return row.param.name;
    }
};

//==================================================================================================
struct StretchCase
{
    const char* name;
    int inFrames;
    int outFrames;
    int channels;
    double rate;
    double hz;       ///< channel c holds a sine at hz x (c + 1)
    bool checkPitch; ///< the copy is long enough to measure its frequency
};

using StretchExactCases = NamedCaseTest<StretchCase>;

TEST_P (StretchExactCases, FillsExactlyTheRequestedFramesAndKeepsThePitch)
{
    const auto& c = GetParam();
    std::vector<std::vector<float>> in, out;
    std::vector<const float*> ip;
    std::vector<float*> op;
    for (int ch = 0; ch < c.channels; ++ch)
    {
        in.push_back (test::sine (c.inFrames, c.hz * (ch + 1), c.rate, 0.5f));
        // One guard frame past the end: the stretcher must not write beyond what was asked.
        out.emplace_back (static_cast<size_t> (c.outFrames) + 1, 1234.0f);
    }
    for (int ch = 0; ch < c.channels; ++ch)
    {
        ip.push_back (in[static_cast<size_t> (ch)].data());
        op.push_back (out[static_cast<size_t> (ch)].data());
    }

    ASSERT_TRUE (stretch::exact (ip.data(), c.inFrames, op.data(), c.outFrames, c.channels, c.rate));
    for (auto& channel : out)
    {
        EXPECT_EQ (channel.back(), 1234.0f) << "wrote past the requested length";
        channel.pop_back();
        for (int i = 0; i < c.outFrames; ++i)
        {
            ASSERT_TRUE (std::isfinite (channel[static_cast<size_t> (i)])) << "frame " << i;
            ASSERT_NE (channel[static_cast<size_t> (i)], 1234.0f) << "frame " << i << " never written";
        }
    }
    if (c.checkPitch)
        for (int ch = 0; ch < c.channels; ++ch)
        {
            const double hz = c.hz * (ch + 1);
            EXPECT_NEAR (test::zeroCrossingHz (out[static_cast<size_t> (ch)], c.rate), hz, 0.01 * hz) << "channel " << ch;
        }
}

INSTANTIATE_TEST_SUITE_P (
    Sines, StretchExactCases,
    testing::Values (StretchCase{"HundredBpmLoopAtHundredTwenty", 44100, 36749, 2, 44100.0, 440.0, true},
                     StretchCase{"LongerMonoAt48k", 30000, 45000, 1, 48000.0, 440.0, true},
                     StretchCase{"BassShortened", 44100, 36749, 1, 44100.0, 55.0, true},
                     StretchCase{"TrebleAt48k", 48000, 28800, 1, 48000.0, 3000.0, true},
                     StretchCase{"DoubleLength", 44100, 88200, 1, 44100.0, 1000.0, true},
                     StretchCase{"SameLength", 10000, 10000, 1, 44100.0, 440.0, true},
                     StretchCase{"ThreeChannels", 8000, 9000, 3, 44100.0, 440.0, true},
                     StretchCase{"RateBelowStretcherRange", 2000, 3000, 1, 1000.0, 50.0, true},
                     StretchCase{"RateAboveStretcherRange", 50000, 41665, 1, 384000.0, 3000.0, true},
                     // Fed in fixed big blocks, the stretcher drops output on ratios like these.
                     StretchCase{"FiveTimesLongerStereo", 16000, 80000, 2, 44100.0, 440.0, true},
                     StretchCase{"NineteenTimesLongerStereo", 44100, 877590, 2, 44100.0, 440.0, true},
                     // Too short for the stretcher on its own: it returns nothing.
                     StretchCase{"TinySourceLongCopy", 4, 76, 1, 44100.0, 220.0, false},
                     StretchCase{"FortyThreeToSixtyFive", 43, 65, 1, 44100.0, 220.0, false},
                     StretchCase{"HundredToSixty", 100, 60, 2, 44100.0, 220.0, false},
                     StretchCase{"ShortCopy", 1000, 64, 2, 44100.0, 220.0, false}),
    CaseName());

//==================================================================================================
TEST (StretchExact, HitsLandWhereTheRatioPutsThem)
{
    // Noise bursts on the beats of a 100 BPM click track: a stretch must move each hit to
    // position x ratio (a resampler, or a stretch with an uncompensated start delay, would not).
    constexpr double rate = 44100.0;
    constexpr double bpm = 100.0;
    constexpr double ratio = 0.8333;
    const std::vector<float> in = test::clickTrack (bpm, 5.0, rate);
    const int inFrames = static_cast<int> (in.size());
    std::vector<int> hits;
    for (int beat = 1; beat < 5; ++beat)
        hits.push_back (test::beatFrame (beat, bpm, rate));

    const int outFrames = static_cast<int> (std::lround (inFrames * ratio));
    bool ok = false;
    const auto out = stretchMono (in, outFrames, rate, &ok);
    ASSERT_TRUE (ok);

    const int tolerance = static_cast<int> (0.003 * rate); // 3 ms: well inside one hit's decay
    for (int hit : hits)
    {
        SCOPED_TRACE (hit);
        const int expected = static_cast<int> (std::lround (hit * ratio));
        // The hit starts where the signal first reaches a fifth of its local peak.
        const int from = expected - 4 * tolerance, to = expected + 4 * tolerance;
        float peak = 0.0f;
        for (int i = from; i < to; ++i)
            peak = std::max (peak, std::fabs (out[static_cast<size_t> (i)]));
        ASSERT_GT (peak, 0.2f) << "the hit vanished";
        int start = from;
        while (std::fabs (out[static_cast<size_t> (start)]) < 0.2f * peak)
            ++start;
        EXPECT_NEAR (start, expected, tolerance);
    }
}

TEST (StretchExact, ExtremeSqueezesGiveFiniteBoundedAudio)
{
    // Squeezing a second into a few hundredths of it once gave huge values and NaNs from
    // uninitialised memory, at random, the more so the higher the rate. Repeat to catch it.
    constexpr int inFrames = 44100;
    const double rates[] = {44100.0, 96000.0, 192000.0};
    const double ratios[] = {0.0641, 0.07, 0.08, 0.1, 0.12};
    for (double rate : rates)
        for (double ratio : ratios)
            for (int attempt = 0; attempt < 2; ++attempt)
            {
                SCOPED_TRACE (testing::Message() << rate << " Hz, ratio " << ratio << ", attempt " << attempt);
                const int outFrames = static_cast<int> (std::lround (inFrames * ratio));
                bool ok = false;
                const auto out = stretchMono (test::sine (inFrames, 440.0, rate, 0.5f), outFrames, rate, &ok);
                ASSERT_TRUE (ok);
                float peak = 0.0f;
                for (float v : out)
                {
                    ASSERT_TRUE (std::isfinite (v));
                    peak = std::max (peak, std::fabs (v));
                }
                EXPECT_LT (peak, 1.0f) << "a 0.5 sine came out far louder";
            }
}

TEST (StretchExact, RefusesWhatItCannotStretch)
{
    std::vector<float> in (1000, 0.1f), out (1000, 0.0f);
    const float* ip[] = {in.data()};
    float* op[] = {out.data()};
    const float* nullIn[] = {nullptr};
    float* nullOut[] = {nullptr};

    EXPECT_FALSE (stretch::exact (nullptr, 1000, op, 1000, 1, 44100.0));
    EXPECT_FALSE (stretch::exact (ip, 1000, nullptr, 1000, 1, 44100.0));
    EXPECT_FALSE (stretch::exact (nullIn, 1000, op, 1000, 1, 44100.0));
    EXPECT_FALSE (stretch::exact (ip, 1000, nullOut, 1000, 1, 44100.0));
    EXPECT_FALSE (stretch::exact (ip, 0, op, 1000, 1, 44100.0));
    EXPECT_FALSE (stretch::exact (ip, 1000, op, 0, 1, 44100.0));
    EXPECT_FALSE (stretch::exact (ip, 1000, op, 1000, 0, 44100.0));
}

//==================================================================================================
SampleData makeSource (int frames, int channels, double rate = 44100.0)
{
    test::Channels audio;
    for (int c = 0; c < channels; ++c)
        audio.push_back (test::sine (frames, 440.0 * (c + 1), rate, 0.5f));
    SampleData s = *test::makeSample (std::move (audio), rate);
    s.path = "/loops/drums 100.wav";
    s.bpm = 100.0;
    return s;
}

struct CopyCase
{
    const char* name;
    int frames;
    double ratio;
    int expectedFrames; ///< 0: no copy
};

using StretchedCopyEdges = NamedCaseTest<CopyCase>;

TEST_P (StretchedCopyEdges, CopiesOnlyInsideTheLimits)
{
    const auto& c = GetParam();
    const auto copy = stretch::stretchedCopy (makeSource (c.frames, 1), c.ratio);
    ASSERT_NE (copy, nullptr);
    EXPECT_EQ (copy->bpm, 0.0);
    if (std::isnan (c.ratio))
        EXPECT_TRUE (std::isnan (copy->stretchRatio));
    else
        EXPECT_EQ (copy->stretchRatio, c.ratio) << "an empty result carries the ratio too";

    if (c.expectedFrames == 0)
    {
        EXPECT_FALSE (isValid (*copy));
        EXPECT_EQ (copy->numChannels, 0);
        EXPECT_TRUE (copy->channels.empty());
        EXPECT_TRUE (copy->path.empty());
    }
    else
    {
        ASSERT_TRUE (isValid (*copy));
        EXPECT_EQ (copy->numFrames, c.expectedFrames);
        ASSERT_EQ (copy->channels.size(), 1u);
        EXPECT_EQ (copy->channels[0].size(), static_cast<size_t> (c.expectedFrames));
    }
}

INSTANTIATE_TEST_SUITE_P (
    Limits, StretchedCopyEdges,
    testing::Values (
        CopyCase{"FortyFramesByOneAndAHalf", 40, 1.5, 0}, // 60 frames: too short
        CopyCase{"FortyThreeFramesByOneAndAHalf", 43, 1.5, 65}, CopyCase{"SixtyFourFramesExactly", 128, 0.5, 64},
        CopyCase{"SixtyThreeFramesExactly", 126, 0.5, 0}, CopyCase{"HalfFrameRoundsAwayFromZero", 129, 0.5, 65}, // 64.5
        CopyCase{"RatioAtLowerLimit", 100000, 0.05, 0}, CopyCase{"RatioJustAboveLowerLimit", 100000, 0.0501, 5010},
        CopyCase{"RatioAtUpperLimit", 100, 20.0, 0}, CopyCase{"RatioJustBelowUpperLimit", 100, 19.99, 1999},
        CopyCase{"TempoTenAtThreeHundred", 44100, 10.0 / 300.0, 0}, CopyCase{"NegativeRatio", 44100, -1.0, 0},
        CopyCase{"NotANumber", 44100, std::nan (""), 0}, CopyCase{"OneFrameSource", 1, 10.0, 0}),
    CaseName());

TEST (StretchedCopy, HundredBpmLoopAtHundredTwentyKeepsEverythingButLengthAndTempo)
{
    SampleData source = makeSource (44100, 2, 48000.0);
    source.onsets = {{1000, 0.9f}, {300, 0.5f}, {44099, 0.2f}, {0, 1.0f}};

    const double ratio = 100.0 / 120.0;
    const auto copy = stretch::stretchedCopy (source, ratio);
    ASSERT_TRUE (isValid (*copy));
    EXPECT_EQ (copy->numFrames, 36750); // 44100 x 5/6
    EXPECT_EQ (copy->numChannels, 2);
    EXPECT_EQ (copy->sampleRate, 48000.0);
    EXPECT_EQ (copy->path, "/loops/drums 100.wav");
    EXPECT_EQ (copy->bpm, 0.0);
    EXPECT_DOUBLE_EQ (copy->stretchRatio, ratio);
    ASSERT_EQ (copy->channels.size(), 2u);
    for (const auto& channel : copy->channels)
        EXPECT_EQ (channel.size(), 36750u);

    // Same order as the source (strongest first is the source's business), positions rescaled.
    ASSERT_EQ (copy->onsets.size(), 4u);
    const int positions[] = {833, 250, 36749, 0}; // 833.33, 250, 36749.17, 0
    const float strengths[] = {0.9f, 0.5f, 0.2f, 1.0f};
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ (copy->onsets[i].position, positions[i]) << i;
        EXPECT_EQ (copy->onsets[i].strength, strengths[i]) << i;
    }

    // Pitch kept on both channels (440 Hz left, 880 Hz right).
    EXPECT_NEAR (test::zeroCrossingHz (copy->channels[0], 48000.0), 440.0, 4.4);
    EXPECT_NEAR (test::zeroCrossingHz (copy->channels[1], 48000.0), 880.0, 8.8);
}

TEST (StretchedCopy, OnsetPositionsRoundHalvesAwayFromZero)
{
    SampleData source = makeSource (1000, 1);
    source.onsets = {{3, 0.5f}, {5, 0.5f}, {101, 0.5f}};
    const auto copy = stretch::stretchedCopy (source, 0.5);
    ASSERT_EQ (copy->onsets.size(), 3u);
    EXPECT_EQ (copy->onsets[0].position, 2);  // 1.5
    EXPECT_EQ (copy->onsets[1].position, 3);  // 2.5
    EXPECT_EQ (copy->onsets[2].position, 51); // 50.5
}

TEST (StretchedCopy, SourceWithoutItsAudioGivesNoCopy)
{
    SampleData source = makeSource (1000, 2);
    source.channels.pop_back(); // claims two channels, holds one
    EXPECT_FALSE (isValid (*stretch::stretchedCopy (source, 0.8)));

    SampleData silent;
    silent.numFrames = 1000; // no channels at all
    EXPECT_FALSE (isValid (*stretch::stretchedCopy (silent, 0.8)));
}

} // namespace
} // namespace zoral

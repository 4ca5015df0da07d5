// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/analysis/Stretch.h"

#include "engine/SampleFixtures.h"
#include "support/DrumLoops.h"
#include "support/NamedCases.h"
#include "support/SignalFixtures.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

namespace zoral
{
namespace
{
using test::CaseName;
using test::NamedCaseTest;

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
    CaseName{});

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
    CaseName{});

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

//==================================================================================================
// Drum loops, the material BPM SYNC meets most. Each row stretches a generated loop of
// sixteenths at 100 BPM and holds the copy to the original: its exact length, the pitch of the
// pad under it, every hit at its stretched place, and the instrument's own onset detector
// finding the hits again (a stretch that smears hits leaves loops that slice wrong once they
// are recorded or exported and loaded back).
struct LoopCase
{
    const char* name;
    double padHz; ///< 0: no pad, every hit rises out of digital silence
    double ratio;
    double rate;
};

using StretchDrumLoops = NamedCaseTest<LoopCase>;

TEST_P (StretchDrumLoops, KeepTheirHitsCrispAndInPlace)
{
    const auto& c = GetParam();
    const auto loop = test::sixteenthsLoop (12.0, c.rate, 100.0, c.padHz);
    const auto copy = stretch::stretchedCopy (loop.sample, c.ratio);
    ASSERT_TRUE (isValid (*copy));
    ASSERT_EQ (copy->numFrames, std::llround (loop.sample.numFrames * c.ratio));

    // Every hit the detector sees in the original lands within 5 ms of its stretched place.
    const int fiveMs = static_cast<int> (0.005 * c.rate);
    const auto seen = test::detectedPositions (loop.sample);
    int misplaced = 0;
    for (size_t k = 1; k < loop.hits.size(); ++k)
    {
        if (!test::holdsNear (seen, loop.hits[k], test::detectorReachSeconds * c.rate))
            continue;
        const int before = test::attackFrame (loop.sample, loop.hits[k], 2 * fiveMs);
        const auto expected = static_cast<int> (std::lround (before * c.ratio));
        if (expected + 2 * fiveMs >= copy->numFrames)
            break;
        const int after = test::attackFrame (*copy, expected, 2 * fiveMs);
        if (std::abs (after - expected) > fiveMs)
        {
            ++misplaced;
            ADD_FAILURE() << "hit " << k << " starts at " << after << ", expected " << expected;
        }
    }
    EXPECT_EQ (misplaced, 0);

    // The detector finds at least 98 % of those hits again in the copy.
    EXPECT_GE (test::onsetRecall (loop.sample, *copy, loop.hits, c.ratio, test::detectorReachSeconds), 0.98);
    if (c.padHz > 0.0)
    {
        EXPECT_NEAR (test::dominantHz (*copy, c.padHz), c.padHz, 0.01 * c.padHz);
    }
}

INSTANTIATE_TEST_SUITE_P (Sixteenths, StretchDrumLoops,
                          testing::Values (LoopCase{"OutOfSilenceHundredToHundredTwenty", 0.0, 0.8333, 44100.0},
                                           LoopCase{"OutOfSilenceHundredToEighty", 0.0, 1.25, 44100.0},
                                           LoopCase{"OverAPadHundredToHundredTwenty", 440.0, 0.8333, 44100.0},
                                           LoopCase{"OverAPadHundredToEighty", 440.0, 1.25, 44100.0},
                                           LoopCase{"OutOfSilenceAt48kDoubleTime", 0.0, 0.5, 48000.0},
                                           LoopCase{"OutOfSilenceAt48kHalfTime", 0.0, 2.0, 48000.0}),
                          CaseName{});

TEST (StretchDrumLoop, NothingRisesOutOfTheSilenceBeforeAHit)
{
    // The stretcher's windows spread each hit backwards; out of digital silence that pre-echo
    // (-20 to -50 dB in the 12 ms before a hit once) rose more steeply than the hit, and the
    // onset detector lost the hit to it. Each millisecond from 12 ms to 1 ms before a hit, whose
    // original lies in a 37 ms gap of digital silence, must stay below -100 dB.
    for (const double ratio : {0.8333, 1.25})
    {
        SCOPED_TRACE (ratio);
        const auto loop = test::sixteenthsLoop (6.0, 44100.0, 100.0);
        const auto copy = stretch::stretchedCopy (loop.sample, ratio);
        ASSERT_TRUE (isValid (*copy));
        EXPECT_LT (test::preEchoDb (*copy, loop.hits, ratio), -100.0) << "dB, the loudest millisecond";
    }
}

TEST (StretchDrumLoop, ToneUnderTheHitsKeepsItsLevelThroughout)
{
    // A tone going on under the hits must come through without a dip: no join of two pieces may
    // land where it is heard, and the stretcher's own dip before a hit stays what it is. Noise
    // bursts every 700 ms over a steady 440 Hz tone.
    constexpr double rate = 44100.0;
    const int frames = static_cast<int> (20.0 * rate);
    auto tone = test::sine (frames, 440.0, rate, 0.3f);
    std::vector<int> bursts;
    uint32_t noise = 7;
    for (int at = static_cast<int> (0.35 * rate); at + 441 < frames; at += static_cast<int> (0.7 * rate))
    {
        bursts.push_back (at);
        for (int i = 0; i < 441; ++i)
        {
            noise = noise * 1664525u + 1013904223u;
            tone[static_cast<size_t> (at + i)] += 0.8f * (static_cast<float> (noise >> 8) / 8388608.0f - 1.0f);
        }
    }
    SampleData source = *test::makeSample ({tone, tone}, rate);

    for (const double ratio : {0.8333, 1.25})
    {
        SCOPED_TRACE (ratio);
        const auto copy = stretch::stretchedCopy (source, ratio);
        ASSERT_TRUE (isValid (*copy));
        // 2 ms blocks from 0.2 s to 0.2 s before the end, skipping the bursts themselves.
        const int block = 88;
        const double toneRms = 0.3 / std::sqrt (2.0);
        int dips = 0;
        for (int start = static_cast<int> (0.2 * rate); start + block < copy->numFrames - 0.2 * rate; start += block)
        {
            const bool inBurst = std::any_of (bursts.begin(), bursts.end(),
                                              [&] (int b)
                                              {
                                                  const auto at = static_cast<int> (std::lround (b * ratio));
                                                  return start + block > at - 44 && start < at + 441 + 441;
                                              });
            if (inBurst)
                continue;
            double sum = 0.0;
            for (int i = start; i < start + block; ++i)
                sum += copy->channels[0][static_cast<size_t> (i)] * copy->channels[0][static_cast<size_t> (i)];
            const double rms = std::sqrt (sum / block);
            if (rms < 0.316 * toneRms)
            {
                ++dips;
                ADD_FAILURE() << "at frame " << start << " the tone is at " << 20.0 * std::log10 (rms / toneRms)
                              << " dB";
            }
        }
        EXPECT_EQ (dips, 0);
    }
}

//==================================================================================================
TEST (StretchThreads, StopRequestEndsEveryPieceAndIsAskedOnTheCallingThreadOnly)
{
    // A minute of loop whose hits rise out of silence runs in many pieces on helper threads. The
    // owner's question may only be safe on its own thread (the processor's asks its pool job); its
    // answer must still reach every helper, and nothing may be left running when the stretch returns.
    const auto loop = test::sixteenthsLoop (60.0, 44100.0, 100.0);
    const auto& in = loop.sample.channels;
    const int outFrames = static_cast<int> (std::lround (loop.sample.numFrames * 1.25));
    std::vector<std::vector<float>> out (2, std::vector<float> (static_cast<size_t> (outFrames)));
    const float* ip[] = {in[0].data(), in[1].data()};
    float* op[] = {out[0].data(), out[1].data()};

    const auto caller = std::this_thread::get_id();
    int asked = 0;
    bool askedElsewhere = false;
    const auto stopAfterTenQuestions = [&]
    {
        askedElsewhere = askedElsewhere || std::this_thread::get_id() != caller;
        return ++asked > 10;
    };
    EXPECT_FALSE (stretch::exact (ip, loop.sample.numFrames, op, outFrames, 2, 44100.0, stopAfterTenQuestions));
    EXPECT_GT (asked, 10);
    EXPECT_FALSE (askedElsewhere);

    // Never asked to stop, the same stretch succeeds.
    asked = 0;
    EXPECT_TRUE (stretch::exact (ip, loop.sample.numFrames, op, outFrames, 2, 44100.0, [&] { return ++asked < 0; }));
    EXPECT_GT (asked, 0);
}

} // namespace
} // namespace zoral

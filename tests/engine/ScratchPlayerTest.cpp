// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/ScratchPlayer.h"

#include "engine/SampleFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <vector>

namespace zoral
{
namespace
{
using test::makeSample;

/** A prepared player on 'sample', standing still (rate 0) with one head at full gain on
    'position' after its first frame. */
struct StillPlayer
{
    explicit StillPlayer (std::shared_ptr<SampleData> s, double position)
        : sample (std::move (s))
    {
        player.prepare (48000.0);
        player.setSample (sample.get());
        player.restartAt (position, 1.0);
    }

    /** Renders one frame into two channels. */
    std::pair<float, float> render (int numChannels = 2)
    {
        float frame[2] = {-99.0f, -99.0f};
        player.renderHeads (frame, numChannels);
        return {frame[0], frame[1]};
    }

    std::shared_ptr<SampleData> sample;
    ScratchPlayer player;
};

struct ReadCase
{
    const char* name;
    double position;
    float expected;
};

TEST (ScratchPlayerReads, InterpolatesSquaresExactlyAndClampsTheEnds)
{
    // x[n] = n^2. Catmull-Rom reproduces a quadratic between interior points (its central
    // differences are the exact slopes); at the edges the missing neighbour repeats frame 0 or
    // the last frame, which bends the curve in a way worked out by hand below.
    const ReadCase cases[] = {
        {"exactly 0 reads frame 0", 0.0, 0.0f},
        {"exactly last reads the last frame", 5.0, 25.0f},
        {"below 0 reads frame 0", -3.0, 0.0f},
        {"beyond last reads the last frame", 7.5, 25.0f},
        {"whole interior position", 3.0, 9.0f},
        // p0 = p1 = 0, p2 = 1, p3 = 4: 0.5 * (0.5 + 0.5 * (0 + 0.5 * (2 - 1.5))) = 0.3125
        {"0.5 with p0 clamped to frame 0", 0.5, 0.3125f},
        {"interior half", 1.5, 2.25f},
        {"interior quarter", 2.25, 5.0625f},
        // p0 = 9, p1 = 16, p2 = p3 = 25: 16 + 0.5 * (8 + 0.5 * (6.5 + 0.5 * -5.5)) = 20.9375
        {"last interval with p3 clamped", 4.5, 20.9375f},
    };
    const auto sample = makeSample ({{0.0f, 1.0f, 4.0f, 9.0f, 16.0f, 25.0f}});
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        StillPlayer still (sample, c.position);
        EXPECT_FLOAT_EQ (still.render (1).first, c.expected);
    }
}

TEST (ScratchPlayerReads, StraightLineStaysStraight)
{
    const auto sample = makeSample ({test::ramp (64, -3.0f, 0.25f)});
    for (double position = 1.0; position < 62.0; position += 0.37)
    {
        StillPlayer still (sample, position);
        EXPECT_NEAR (still.render (1).first, -3.0 + 0.25 * position, 1e-5) << "at " << position;
    }
}

TEST (ScratchPlayerReads, MonoFillsBothChannelsAndStereoKeepsThemApart)
{
    StillPlayer mono (makeSample ({{1.0f, 2.0f, 3.0f, 4.0f}}), 1.5);
    const auto [monoLeft, monoRight] = mono.render (2);
    EXPECT_FLOAT_EQ (monoLeft, 2.5f);
    EXPECT_FLOAT_EQ (monoRight, 2.5f);

    StillPlayer stereo (makeSample ({{1.0f, 2.0f, 3.0f, 4.0f}, {-10.0f, -20.0f, -30.0f, -40.0f}}), 1.5);
    const auto [left, right] = stereo.render (2);
    EXPECT_FLOAT_EQ (left, 2.5f);
    EXPECT_FLOAT_EQ (right, -25.0f);

    // One output channel from a stereo sample reads channel 0 only and leaves the second alone.
    const auto [only, untouched] = stereo.render (1);
    EXPECT_FLOAT_EQ (only, 2.5f);
    EXPECT_FLOAT_EQ (untouched, -99.0f);
}

TEST (ScratchPlayerReads, StereoReadsMatchSingleChannelReadsBitForBit)
{
    // Two output channels are read together; each must equal what a one-channel read of the same
    // data gives, at the edges and inside, moving through a crossfade.
    std::vector<float> left (40), right (40);
    for (size_t n = 0; n < left.size(); ++n)
    {
        left[n] = std::sin (0.7f * static_cast<float> (n)) * 0.9f;
        right[n] = std::cos (1.3f * static_cast<float> (n)) * 0.6f + 0.01f * static_cast<float> (n);
    }
    const auto stereo = makeSample ({left, right});
    const auto leftOnly = makeSample ({left});
    const auto rightOnly = makeSample ({right});

    ScratchPlayer both, firstChannel, secondChannel;
    for (auto* player : {&both, &firstChannel, &secondChannel})
    {
        player->prepare (48000.0);
        player->setTargetRate (1.37);
    }
    both.setSample (stereo.get());
    firstChannel.setSample (leftOnly.get());
    secondChannel.setSample (rightOnly.get());

    for (int frame = 0; frame < 60; ++frame)
    {
        if (frame % 13 == 0)
            for (auto* player : {&both, &firstChannel, &secondChannel})
                player->restartAt (frame % 2 == 0 ? 0.3 : 36.2, 5.0);
        float pair[2], one[1], other[1];
        both.renderHeads (pair, 2);
        firstChannel.renderHeads (one, 1);
        secondChannel.renderHeads (other, 1);
        ASSERT_EQ (pair[0], one[0]) << "frame " << frame;
        ASSERT_EQ (pair[1], other[0]) << "frame " << frame;
    }
}

TEST (ScratchPlayerMotion, HeadsStopAtTheEndsOfTheSpanAndKeepReading)
{
    const auto sample = makeSample ({test::ramp (10)});

    StillPlayer forward (sample, 7.0);
    forward.player.setTargetRate (1.0);
    forward.player.setSmoothing (0.0);
    const float expectedForward[] = {7.0f, 8.0f, 9.0f, 9.0f, 9.0f};
    for (float expected : expectedForward)
        EXPECT_FLOAT_EQ (forward.render (1).first, expected);
    EXPECT_DOUBLE_EQ (forward.player.getPosition(), 9.0);
    EXPECT_TRUE (forward.player.isPlaying());

    StillPlayer backward (sample, 1.5);
    backward.player.setTargetRate (-1.0);
    backward.player.setSmoothing (0.0);
    // At 0.5 the repeated frame 0 bends the line: 0.5 * (0.5 + 0.5 * (1 + 0.5 * -0.5)) = 0.4375.
    const float expectedBackward[] = {1.5f, 0.4375f, 0.0f, 0.0f};
    for (float expected : expectedBackward)
        EXPECT_FLOAT_EQ (backward.render (1).first, expected);
    EXPECT_DOUBLE_EQ (backward.player.getPosition(), 0.0);
}

TEST (ScratchPlayerMotion, IncrementFollowsTheSampleToHostRateRatio)
{
    // A 24 kHz sample on a 48 kHz host moves half a frame per output frame at rate 1.
    const auto sample = makeSample ({test::ramp (100)}, 24000.0);
    StillPlayer still (sample, 10.0);
    still.player.setSmoothing (0.0);
    still.player.setTargetRate (1.0);
    for (int i = 0; i < 8; ++i)
        still.render();
    EXPECT_DOUBLE_EQ (still.player.getRateRatio(), 0.5);
    EXPECT_DOUBLE_EQ (still.player.getPosition(), 14.0);
}

TEST (ScratchPlayerMotion, RateSmoothingIsAOnePoleOfTheGivenTime)
{
    ScratchPlayer player;
    player.prepare (48000.0); // default smoothing 1 ms = 48 samples
    player.setTargetRate (1.0);
    for (int i = 0; i < 48; ++i)
        player.advanceRate();
    EXPECT_NEAR (player.getCurrentRate(), 1.0 - std::exp (-1.0), 1e-6);

    player.setSmoothing (0.0);
    player.setTargetRate (-0.7);
    player.advanceRate();
    EXPECT_DOUBLE_EQ (player.getCurrentRate(), -0.7);
}

TEST (ScratchPlayerMotion, PrepareScalesTheCrossfadeWithTheHostRate)
{
    ScratchPlayer player;
    EXPECT_DOUBLE_EQ (player.getFadeSamples(), 96.0);
    player.prepare (44100.0);
    EXPECT_DOUBLE_EQ (player.getFadeSamples(), 88.2);
    player.setFade (0.0);
    EXPECT_DOUBLE_EQ (player.getFadeMs(), 0.01);
    EXPECT_DOUBLE_EQ (player.getFadeSamples(), 1.0); // 0.441 samples, at least 1
}

// ---- crossfades -----------------------------------------------------------------------------------

TEST (ScratchPlayerCrossfade, NewHeadRisesByItsStepAndStopsAtOne)
{
    StillPlayer still (makeSample ({test::constant (16, 2.0f)}), 3.0);
    still.render();
    still.player.restartAt (5.0, 4.0);
    const float expectedNew[] = {0.25f, 0.5f, 0.75f, 1.0f, 1.0f, 1.0f};
    const float expectedOld[] = {0.75f, 0.5f, 0.25f, 0.0f, 0.0f, 0.0f};
    for (size_t i = 0; i < std::size (expectedNew); ++i)
    {
        SCOPED_TRACE (i);
        // Both heads read the same constant, so a symmetric crossfade sums to it on every frame.
        EXPECT_FLOAT_EQ (still.render (1).first, 2.0f);
        EXPECT_FLOAT_EQ (still.player.getHead (0).gain, expectedNew[i]);
        EXPECT_FLOAT_EQ (still.player.getHead (1).gain, expectedOld[i]);
    }
    EXPECT_FALSE (still.player.getHead (1).active);
}

TEST (ScratchPlayerCrossfade, HeadCaughtHalfwayFadesOutInHalfTheTime)
{
    // Frames 0..7 hold 1, frames 8..15 hold 100, so the two heads can be told apart in the sum.
    std::vector<float> x (16, 1.0f);
    for (int n = 8; n < 16; ++n)
        x[static_cast<size_t> (n)] = 100.0f;
    ScratchPlayer player;
    player.prepare (48000.0);
    const auto sample = makeSample ({x});
    player.setSample (sample.get());

    auto render = [&player]
    {
        float frame[1] = {0.0f};
        player.renderHeads (frame, 1);
        return frame[0];
    };

    player.restartAt (2.0, 4.0);
    EXPECT_FLOAT_EQ (render(), 0.25f);
    EXPECT_FLOAT_EQ (render(), 0.5f);

    // Caught at gain 0.5, the old head needs only two of the four steps to reach 0.
    player.restartAt (10.0, 4.0);
    EXPECT_FLOAT_EQ (render(), 25.0f + 0.25f);
    EXPECT_TRUE (player.getHead (1).active);
    EXPECT_FLOAT_EQ (render(), 50.0f); // the old head dies on this frame without rendering
    EXPECT_FALSE (player.getHead (1).active);
    EXPECT_FLOAT_EQ (player.getHead (1).gain, 0.0f);
    EXPECT_FLOAT_EQ (render(), 75.0f);
    EXPECT_FLOAT_EQ (render(), 100.0f);
    EXPECT_FLOAT_EQ (render(), 100.0f);
    EXPECT_FLOAT_EQ (player.getHead (0).gain, 1.0f);
}

TEST (ScratchPlayerCrossfade, RestartWithoutACurrentHeadFadesNothingOut)
{
    ScratchPlayer player;
    player.prepare (48000.0);
    const auto sample = makeSample ({test::constant (8, 1.0f)});
    player.setSample (sample.get());
    player.restartAt (3.0, 2.0);

    EXPECT_FALSE (player.getHead (1).active);
    EXPECT_FLOAT_EQ (player.getHead (1).gain, 0.0f);
    EXPECT_TRUE (player.getHead (0).active);
    EXPECT_FLOAT_EQ (player.getHead (0).gain, 0.0f);
    EXPECT_FLOAT_EQ (player.getHead (0).targetGain, 1.0f);
    EXPECT_FLOAT_EQ (player.getHead (0).gainStep, 0.5f);

    // A head stopped without a fade is equally silent when it is pushed out.
    player.stop();
    player.restartAt (4.0, 2.0);
    EXPECT_FALSE (player.getHead (1).active);
    EXPECT_FLOAT_EQ (player.getHead (1).gain, 0.0f);
}

TEST (ScratchPlayerCrossfade, StopSilencesBothHeadsAtOnce)
{
    StillPlayer still (makeSample ({test::constant (8, 1.0f)}), 2.0);
    still.render();
    still.player.restartAt (5.0, 8.0);
    still.render();
    still.player.stop();
    EXPECT_FALSE (still.player.isPlaying());
    EXPECT_FLOAT_EQ (still.player.getHead (0).gain, 0.0f);
    EXPECT_FLOAT_EQ (still.player.getHead (1).gain, 0.0f);
    EXPECT_DOUBLE_EQ (still.player.getPosition(), 5.0); // positions stay
    EXPECT_EQ (still.render(), std::make_pair (0.0f, 0.0f));
}

struct RestartScheduleCase
{
    const char* name;
    std::vector<int> restartFrames; ///< frames (from the first) on which a restart lands, ascending
};

TEST (ScratchPlayerCrossfade, RestartsOnTopOfAFadeFadeOutWhatIsHeard)
{
    // Every head reads the same constant 1, so the output is the sum of the gains: a crossfade
    // keeps it within one step (1/8) of where it was from frame to frame. Each schedule used to
    // drop a head that still sounded, a jump of its whole gain.
    const RestartScheduleCase cases[] = {
        {"two restarts on one frame", {0, 0}},
        {"three restarts on one frame", {0, 0, 0}},
        {"a restart halfway through the fade", {0, 4}},
        {"a restart one frame into the fade", {0, 1}},
        {"restarts every third frame", {0, 3, 6, 9, 12}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        StillPlayer still (makeSample ({test::constant (64, 1.0f)}), 2.0);
        float previous = still.render (1).first;
        size_t next = 0;
        for (int frame = 0; frame < 40; ++frame)
        {
            while (next < c.restartFrames.size() && c.restartFrames[next] == frame)
                still.player.restartAt (10.0 + 7.0 * static_cast<double> (next++), 8.0);
            const float now = still.render (1).first;
            EXPECT_LE (std::abs (now - previous), 0.125f + 1e-6f) << "frame " << frame;
            previous = now;
        }
        EXPECT_FLOAT_EQ (previous, 1.0f);
        EXPECT_FALSE (still.player.hasSecondFade());
    }
}

TEST (ScratchPlayerCrossfade, OfThreeHeadsStillHeardTheQuietestGoes)
{
    // A slow fade (64 frames) still sounds when two quick restarts land on it.
    StillPlayer still (makeSample ({test::constant (64, 1.0f)}), 2.0);
    still.render (1);
    still.player.restartAt (10.0, 64.0);
    for (int i = 0; i < 16; ++i)
        still.render (1);
    still.player.restartAt (20.0, 16.0); // heads: new 0, fading 0.25 (from 10) and 0.75 (from 2)
    EXPECT_TRUE (still.player.hasSecondFade());
    still.render (1);
    still.player.restartAt (30.0, 8.0); // heard: 0.0625 (from 20), 0.1875 (from 10), 0.6875 (from 2)
    still.render (1);
    const double positions[] = {still.player.getHead (1).position, still.player.getHead (2).position};
    const auto fading = [&] (double at)
    { return std::find (std::begin (positions), std::end (positions), at) != std::end (positions); };
    EXPECT_TRUE (fading (2.0));
    EXPECT_TRUE (fading (10.0));
    EXPECT_FALSE (fading (20.0));
}

TEST (ScratchPlayerLimit, EachHeadKeepsTheLimitItStartedWith)
{
    ScratchPlayer player;
    player.prepare (48000.0);
    player.setTargetRate (1.0);
    player.setCurrentRate (1.0);
    const auto sample = makeSample ({test::ramp (100)});
    player.setSample (sample.get());

    float frame[1];
    player.setLimit (10.0, 20.0);
    player.restartAt (5.0, 1.0); // clamped into the limit
    EXPECT_DOUBLE_EQ (player.getPosition(), 10.0);
    for (int i = 0; i < 30; ++i)
        player.renderHeads (frame, 1);
    EXPECT_DOUBLE_EQ (player.getPosition(), 20.0);
    EXPECT_FLOAT_EQ (frame[0], 20.0f);

    // The next slice: the fade out of the last one stays on its frames.
    player.setLimit (50.0, 60.0);
    player.restartAt (50.0, 4.0);
    player.renderHeads (frame, 1);
    EXPECT_DOUBLE_EQ (player.getHead (1).position, 20.0);
    EXPECT_DOUBLE_EQ (player.getHead (0).position, 51.0);

    // A region reaches every head, each inside its own limit; one outside the limit leaves the
    // head on the region's nearest end.
    player.setRegion (15.0, 55.0);
    EXPECT_DOUBLE_EQ (player.getHead (0).hi, 55.0);
    EXPECT_DOUBLE_EQ (player.getHead (1).lo, 15.0);
    EXPECT_DOUBLE_EQ (player.getHead (1).hi, 20.0);
    // A region that leaves the current head behind crossfades it there: the head heard fades out
    // where it is, a new one rises on the region's end.
    const double heard = player.getHead (0).position;
    player.setRegion (70.0, 90.0);
    EXPECT_DOUBLE_EQ (player.getHead (0).lo, 70.0);
    EXPECT_DOUBLE_EQ (player.getHead (0).hi, 70.0);
    EXPECT_DOUBLE_EQ (player.getHead (0).position, 70.0);
    EXPECT_FLOAT_EQ (player.getHead (0).gain, 0.0f);
    EXPECT_DOUBLE_EQ (player.getHead (1).position, heard);
    EXPECT_FLOAT_EQ (player.getHead (1).targetGain, 0.0f);
    player.renderHeads (frame, 1);
    EXPECT_DOUBLE_EQ (player.getHead (1).position, heard + 1.0);

    player.clearLimit();
    player.clearRegion();
    player.restartAt (95.0, 1.0);
    EXPECT_DOUBLE_EQ (player.getHead (0).hi, 99.0);
}

// ---- regions and samples ------------------------------------------------------------------------

struct RegionCase
{
    const char* name;
    double regionStart, regionEnd;
    double restartTo;
    double expectedPosition;
};

TEST (ScratchPlayerRegion, ClampsRestartsToTheActiveSpan)
{
    const RegionCase cases[] = {
        {"inside the region", 10.0, 20.0, 15.5, 15.5},
        {"above the region", 10.0, 20.0, 50.0, 20.0},
        {"below the region", 10.0, 20.0, 3.0, 10.0},
        {"region past the end is cut at the last frame", 90.0, 500.0, 400.0, 99.0},
        {"region before the start is cut at frame 0", -40.0, 20.0, -10.0, 0.0},
        {"one frame wide is not a region", 10.0, 11.0, 50.0, 50.0},
        {"reversed is not a region", 20.0, 10.0, 50.0, 50.0},
    };
    const auto sample = makeSample ({test::ramp (100)});
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ScratchPlayer player;
        player.prepare (48000.0);
        player.setSample (sample.get());
        player.setRegion (c.regionStart, c.regionEnd);
        player.restartAt (c.restartTo, 1.0);
        EXPECT_DOUBLE_EQ (player.getPosition(), c.expectedPosition);
    }
}

TEST (ScratchPlayerRegion, HeadRunningIntoTheRegionEndHoldsThere)
{
    StillPlayer still (makeSample ({test::ramp (100)}), 0.0);
    still.player.setRegion (10.0, 13.0);
    still.player.restartAt (11.0, 1.0);
    still.player.setSmoothing (0.0);
    still.player.setTargetRate (1.0);
    for (int i = 0; i < 6; ++i)
        still.render();
    EXPECT_DOUBLE_EQ (still.player.getPosition(), 13.0);
    EXPECT_FLOAT_EQ (still.render (1).first, 13.0f);
}

TEST (ScratchPlayerRegion, NewSampleClearsTheRegionAndTheHeads)
{
    const auto first = makeSample ({test::ramp (100)});
    const auto second = makeSample ({test::ramp (50)});
    StillPlayer still (first, 0.0);
    still.player.setRegion (10.0, 20.0);
    still.player.setSample (second.get());
    EXPECT_FALSE (still.player.isRegionActive());
    EXPECT_FALSE (still.player.isPlaying());
    still.player.restartAt (45.0, 1.0);
    EXPECT_DOUBLE_EQ (still.player.getPosition(), 45.0);
}

TEST (ScratchPlayerRegion, UnreadableSampleRendersSilence)
{
    const auto oneFrame = makeSample ({{5.0f}});
    ScratchPlayer player;
    player.prepare (48000.0);
    player.setSample (oneFrame.get());
    EXPECT_FALSE (player.isReadable());
    float frame[2] = {1.0f, 1.0f};
    player.renderHeads (frame, 2);
    EXPECT_EQ (frame[0], 0.0f);
    EXPECT_EQ (frame[1], 0.0f);

    player.setSample (nullptr);
    EXPECT_FALSE (player.isReadable());
    EXPECT_DOUBLE_EQ (player.getRateRatio(), 1.0);
}

} // namespace
} // namespace zoral

// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/analysis/TempoEstimate.h"

#include "engine/SampleFixtures.h"
#include "support/NamedCases.h"
#include "support/SignalFixtures.h"

#include <gtest/gtest.h>

namespace zoral::test
{
namespace
{
constexpr double rate = 44100.0;

double estimate (std::vector<float> mono, double sampleRate = rate)
{
    return sync::estimateBpm (*makeSample ({std::move (mono)}, sampleRate));
}

double secondsOf (const std::vector<float>& x, double sampleRate = rate)
{
    return static_cast<double> (x.size()) / sampleRate;
}

enum class Kind
{
    clicks,
    drums
};

struct TempoCase
{
    const char* name;
    Kind kind;
    double bpm;
    double beats;
    double octave; // the tempo the method reports, as a multiple of the true one
};

using TempoOfKnownLoops = NamedCaseTest<TempoCase>;

TEST_P (TempoOfKnownLoops, FindsTheTempoOrTheOctaveItPrefers)
{
    const auto& c = GetParam();
    const auto x = c.kind == Kind::clicks ? clickTrack (c.bpm, c.beats, rate) : drumLoop (c.bpm, c.beats, rate);
    EXPECT_NEAR (estimate (x), c.bpm * c.octave, 0.5);
}

// Whole numbers of beats: the snap lands on the tempo itself (to the frame rounding of the
// length). 10.5 beats is more than 4 % from 10 and 11, so nothing snaps and the quarter-BPM grid
// answers; its double (21 beats) does snap.
//
// Octaves: the score of a tempo adds 0.6 x the correlation at 2, 3 and 4 beats, so for a pulse
// every beat the half tempo scores about as well as the tempo itself, and the 120 BPM
// preference picks between them. At 174 BPM the preference for 87 (weight 0.83 against 0.77)
// wins. A click track at 87.5 BPM has nothing at 175, but the drum loop's hi-hat eighths do, and
// there the stronger correlation of the eighth-note pulse wins.
INSTANTIATE_TEST_SUITE_P (
    Loops, TempoOfKnownLoops,
    testing::Values (
        TempoCase{"Clicks87_5", Kind::clicks, 87.5, 16, 1.0}, TempoCase{"Clicks100", Kind::clicks, 100.0, 16, 1.0},
        TempoCase{"Clicks119", Kind::clicks, 119.0, 16, 1.0}, TempoCase{"Clicks128", Kind::clicks, 128.0, 16, 1.0},
        TempoCase{"Clicks140", Kind::clicks, 140.0, 16, 1.0}, TempoCase{"Clicks174", Kind::clicks, 174.0, 16, 0.5},
        TempoCase{"Drums87_5", Kind::drums, 87.5, 16, 2.0}, TempoCase{"Drums100", Kind::drums, 100.0, 16, 1.0},
        TempoCase{"Drums119", Kind::drums, 119.0, 16, 1.0}, TempoCase{"Drums128", Kind::drums, 128.0, 16, 1.0},
        TempoCase{"Drums140", Kind::drums, 140.0, 16, 1.0}, TempoCase{"Drums174", Kind::drums, 174.0, 16, 0.5},
        TempoCase{"Unsnapped87_5", Kind::clicks, 87.5, 10.5, 1.0},
        TempoCase{"Unsnapped100", Kind::clicks, 100.0, 10.5, 1.0},
        TempoCase{"Unsnapped119", Kind::clicks, 119.0, 10.5, 1.0},
        TempoCase{"Unsnapped128", Kind::clicks, 128.0, 10.5, 1.0},
        TempoCase{"Unsnapped140", Kind::clicks, 140.0, 10.5, 1.0},
        TempoCase{"UnsnappedDrums128", Kind::drums, 128.0, 10.5, 1.0}),
    CaseName{});

TEST (TempoEstimate, SnapsToAWholeNumberOfBeats)
{
    // 8 beats at 119 BPM last about 4.034 s: any winner within 4 % of 8 beats becomes exactly
    // 8 beats over the sample's length.
    const auto x = clickTrack (119.0, 8, rate);
    EXPECT_DOUBLE_EQ (estimate (x), 8 * 60.0 / secondsOf (x));
    EXPECT_NEAR (estimate (x), 119.0, 0.01);
}

TEST (TempoEstimate, SlowWinnersAreFoldedUpAnOctave)
{
    // Twelve clicks at 62 BPM: 124 BPM cannot be accepted on its own (its beat lag falls between
    // the clicks, where the correlation is below average; see the eight-click case below), so 124
    // is the 62 BPM winner doubled, then snapped to 24 of its beats over the 12 of the sample.
    const auto x = clickTrack (62.0, 12, rate);
    EXPECT_DOUBLE_EQ (estimate (x), 24 * 60.0 / secondsOf (x));
}

TEST (TempoEstimate, GivesZeroWhenThereIsNothingToFind)
{
    struct Case
    {
        const char* name;
        std::vector<float> signal;
        double sampleRate;
    };
    const auto clicksEvery = [] (int period, int frames)
    {
        std::vector<int> at;
        for (int p = 0; p < frames; p += period)
            at.push_back (p);
        return clicks (frames, at);
    };
    const Case cases[] = {
        {"silence", std::vector<float> (10 * 44100, 0.0f), rate},
        {"empty", {}, rate},
        {"just under 0.8 s", clicksEvery (8820, 35279), rate},
        // At 500 Hz the 10 ms hop would be 5 frames and becomes 16: 500 frames are 31 blocks.
        {"31 blocks", clicksEvery (100, 500), 500.0},
        // The click at frame 0 rises in block 0, which is not counted: three rises remain.
        {"three rises", clicksEvery (22050, 4 * 22050), rate},
        // Eight clicks at 62 BPM are 774 blocks: too few to score 62 BPM's fourth beat (4 x 96.8
        // blocks > 387), so 124 BPM, carried by the correlations at its second and fourth beats and
        // by the 120 BPM preference, wins; its own beat falls between the clicks, far below 1.6
        // times the average correlation.
        {"winner that does not stand out", clickTrack (62.0, 8, rate), rate},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (estimate (c.signal, c.sampleRate), 0.0);
    }
}

TEST (TempoEstimate, CountsFourRisesAsEnough)
{
    // One more click than the "three rises" case above: now the 120 BPM pulse is found.
    std::vector<int> at{0, 22050, 44100, 66150, 88200};
    EXPECT_NEAR (estimate (clicks (5 * 22050, at)), 120.0, 0.5);
}

TEST (TempoEstimate, ReadsTheMixOfAllChannels)
{
    // A pulse split over two channels (odd beats left, even beats right) is one 100 BPM pulse.
    const auto both = clickTrack (100.0, 16, rate);
    auto left = both;
    auto right = both;
    for (int beat = 0; beat < 16; ++beat)
    {
        auto& silent = beat % 2 == 0 ? right : left;
        const int from = beatFrame (beat, 100.0, rate);
        for (int i = from; i < from + 400; ++i)
            silent[static_cast<size_t> (i)] = 0.0f;
    }
    EXPECT_NEAR (sync::estimateBpm (*makeSample ({left, right}, rate)), 100.0, 0.5);
}

} // namespace
} // namespace zoral::test

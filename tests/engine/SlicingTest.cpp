// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/Slicing.h"

#include "engine/SampleFixtures.h"
#include "engine/analysis/OnsetDetection.h"
#include "support/AllocationCounter.h"
#include "support/SignalFixtures.h"
#include "support/SliceFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace zoral::chop
{
namespace
{
using test::boundsOf;

// One row of the choose() table. The fields after name follow choose()'s parameters in order,
// except that choose takes its SliceSet output before the region.
struct ChooseCase
{
    const char* name;
    // Length of the sample. A region end equal to numFrames is accepted as the last bound, as the
    // 100000-frame cases show.
    int numFrames;
    // Sets the minimum gap between TRANSIENT cuts: 45 ms of frames, rounded down and at least one
    // frame. At 44100 Hz that is 1984 frames; at 10 Hz it is 0.45, so one frame.
    double sampleRate;
    std::vector<Onset> onsets; // strongest first
    int sliceCount;
    // Cut-off relative to the strongest onset. The cases show 0.9 at sensitivity 0 or below,
    // 0.3182 at 0.5, and no cut-off at 1.
    double sensitivity;
    // True splits the region evenly and ignores the onsets; false cuts on the onsets (TRANSIENT).
    bool even;
    // Both -1 means the whole sample. A start beyond the sample, or an end at or before the start,
    // gives no slices.
    int regionStart, regionEnd;
    std::vector<int> expectedBounds; // empty: no slices
};

// The threshold factor at sensitivity 0.5: 0.9 x 0.5^1.5 = 0.3182.
const float kHalfSensitivityThreshold = static_cast<float> (0.9 * std::pow (0.5, 1.5));

TEST (ChopChoose, EdgeCases)
{
    // EVEN: 10 frames asked for 8 slices get only 4, each at least two frames wide. Frames 0..999
    // in 4 slices give bounds of j x 999 / 4 rounded down: 0, 249, 499, 749, 999. TRANSIENT:
    // onsets sit 1983 and 1984 frames from the start, and at 98017, which is 1983 short of 100000.
    // An onset 1000 frames from a stronger cut is dropped. With slice count 3, only the two
    // strongest of five onsets cut, and they are returned in ascending order.
    const ChooseCase cases[] = {
        {"10 frames EVEN asking 8: every slice keeps two frames", 10, 48000.0, {}, 8, 0.5, true, 0, 9, {0, 2, 4, 6, 9}},
        {"collapsed region gives no slices", 1000, 48000.0, {}, 8, 0.5, true, 500, 500, {}},
        {"region end before its start gives no slices", 1000, 48000.0, {}, 8, 0.5, true, 700, 300, {}},
        {"one frame gives no slices", 1, 48000.0, {}, 8, 0.5, true, -1, -1, {}},
        {"region start past the end gives no slices", 100, 48000.0, {}, 8, 0.5, true, 5000, -1, {}},
        {"negative region means the whole sample", 100, 48000.0, {}, 2, 0.5, true, -1, -1, {0, 50, 100}},
        {"region end past the sample stops at its end", 100, 48000.0, {}, 2, 0.5, true, 20, 900, {20, 60, 100}},
        {"last slice of a full selection ends at the last frame",
         1000,
         48000.0,
         {},
         4,
         0.5,
         true,
         0,
         999,
         {0, 249, 499, 749, 999}},
        {"slice count above 64 acts as 64",
         128,
         48000.0,
         {},
         500,
         0.5,
         true,
         0,
         128,
         []
         {
             // 128 frames in 64 even slices of two frames each gives 65 bounds: 0, 2, ..., 128.
             std::vector<int> b;
             for (int j = 0; j <= 64; ++j)
                 b.push_back (2 * j);
             return b;
         }()},
        {"slice count 1 in EVEN is the whole region", 1000, 48000.0, {}, 1, 0.5, true, 100, 900, {100, 900}},
        {"slice count 0 in TRANSIENT is the whole region",
         100000,
         44100.0,
         {{50000, 1.0f}},
         0,
         1.0,
         false,
         0,
         100000,
         {0, 100000}},
        {"EVEN over 30 million frames",
         30000000,
         48000.0,
         {},
         64,
         0.5,
         true,
         0,
         30000000,
         []
         {
             // Expected bounds are j x 30000000 / 64 rounded down. j is 64-bit, so products up to
             // 1.92e9 are formed in long long before the division.
             std::vector<int> b;
             for (long long j = 0; j <= 64; ++j)
                 b.push_back (static_cast<int> (j * 30000000 / 64));
             return b;
         }()},
        // 44100 x 45 x 0.001 = 1984.5, so the gap is 1984 frames.
        {"onset closer than the gap to the region start is skipped",
         100001,
         44100.0,
         {{1000, 1.0f}, {3000, 1.0f}},
         8,
         0.5,
         false,
         0,
         100000,
         {0, 3000, 100000}},
        {"onset exactly one gap from the start is taken",
         100001,
         44100.0,
         {{1984, 1.0f}},
         8,
         0.5,
         false,
         0,
         100000,
         {0, 1984, 100000}},
        {"onset one frame short of the gap is skipped",
         100001,
         44100.0,
         {{1983, 1.0f}},
         8,
         0.5,
         false,
         0,
         100000,
         {0, 100000}},
        {"onset closer than the gap to the region end is skipped",
         100001,
         44100.0,
         {{98017, 1.0f}},
         8,
         0.5,
         false,
         0,
         100000,
         {0, 100000}},
        {"of two strong onsets 1000 frames apart only the stronger cuts",
         100001,
         44100.0,
         {{21000, 1.0f}, {20000, 0.95f}},
         8,
         0.5,
         false,
         0,
         100000,
         {0, 21000, 100000}},
        {"sensitivity 0.5 stops the walk at 0.3 of the strongest",
         100001,
         44100.0,
         {{60000, 1.0f}, {20000, kHalfSensitivityThreshold}, {40000, 0.3f}},
         8,
         0.5,
         false,
         0,
         100000,
         {0, 20000, 60000, 100000}},
        {"sensitivity 0 admits only 0.9 of the strongest",
         100001,
         44100.0,
         {{60000, 1.0f}, {20000, 0.9f}, {40000, 0.89f}},
         8,
         0.0,
         false,
         0,
         100000,
         {0, 20000, 60000, 100000}},
        {"negative sensitivity counts as 0",
         100001,
         44100.0,
         {{60000, 1.0f}, {40000, 0.89f}},
         8,
         -2.0,
         false,
         0,
         100000,
         {0, 60000, 100000}},
        {"sensitivity 1 admits every onset",
         100001,
         44100.0,
         {{60000, 1.0f}, {40000, 0.01f}},
         8,
         1.0,
         false,
         0,
         100000,
         {0, 40000, 60000, 100000}},
        {"at most slice count - 1 cuts, strongest first, ascending",
         100001,
         44100.0,
         {{80000, 1.0f}, {20000, 0.9f}, {50000, 0.8f}, {10000, 0.7f}, {30000, 0.6f}},
         3,
         1.0,
         false,
         0,
         100000,
         {0, 20000, 80000, 100000}},
        {"no onsets leaves the whole region", 100001, 44100.0, {}, 8, 0.5, false, 500, 90000, {500, 90000}},
        {"onsets outside the region are not cuts",
         100001,
         44100.0,
         {{5000, 1.0f}, {95000, 1.0f}, {50000, 0.5f}},
         8,
         1.0,
         false,
         20000,
         80000,
         {20000, 50000, 80000}},
        {"gap of a tiny sample rate is one frame",
         20,
         10.0,
         {{1, 1.0f}, {2, 1.0f}, {19, 1.0f}},
         8,
         1.0,
         false,
         0,
         20,
         {0, 1, 2, 19, 20}},
    };
    for (const auto& c : cases)
    {
        // Adds the case name to any failure reported in this iteration.
        SCOPED_TRACE (c.name);
        SliceSet out;
        out.count = 99; // must be overwritten
        choose (c.numFrames, c.sampleRate, c.onsets, c.sliceCount, c.sensitivity, c.even, out, c.regionStart,
                c.regionEnd);
        EXPECT_EQ (boundsOf (out), c.expectedBounds);
        // A set of n slices holds n + 1 bounds, so {0, 50, 100} means count 2. An empty
        // expectation requires count 0, so the preset 99 must be gone.
        EXPECT_EQ (out.count, c.expectedBounds.empty() ? 0 : static_cast<int> (c.expectedBounds.size()) - 1);
    }
}

/** Two bars at 120 BPM and 44.1 kHz: a kick on beats 0, 2, 4, 6 (strength 1), a snare on 1, 3,
    5, 7 (0.8) and a hi-hat on every off-beat (0.3), listed strongest first. */
struct DrumLoop
{
    // Half a second at 44.1 kHz, which is one beat at 120 BPM.
    static constexpr int beat = 22050;
    // Eight beats, 176400 frames.
    static constexpr int frames = 8 * beat;

    // Pushes kicks, then snares, then hats, so the 16 onsets are listed strongest first as choose
    // expects.
    DrumLoop()
    {
        for (int b : {0, 2, 4, 6})
            onsets.push_back ({b * beat, 1.0f});
        for (int b : {1, 3, 5, 7})
            onsets.push_back ({b * beat, 0.8f});
        // Each hat falls on the off-beat, beat / 2 = 11025 frames after its beat.
        for (int b = 0; b < 8; ++b)
            onsets.push_back ({b * beat + beat / 2, 0.3f});
    }

    // Bounds from 'from' up to 'to' inclusive in steps of 'step', which must be positive. grid
    // (22050) gives the nine bounds 0, 22050, ..., 176400 of eight slices; 'to' appears only when
    // it lands on the grid.
    std::vector<int> grid (int step, int from = 0, int to = frames) const
    {
        std::vector<int> b;
        for (int at = from; at <= to; at += step)
            b.push_back (at);
        return b;
    }

    std::vector<Onset> onsets;
};

TEST (ChopChoose, DrumLoopInEveryMode)
{
    const DrumLoop loop;
    struct Mode
    {
        const char* name;
        int sliceCount;
        double sensitivity;
        bool even;
        int regionStart, regionEnd;
        std::vector<int> expected;
    };
    // With 4 slices only 3 cuts are allowed. The kick on beat 0 sits on the start, so the kicks on
    // beats 2, 4 and 6 cut: 0, 44100, 88200, 132300, 176400. The second-bar region starts on the
    // kick at 88200, so its cuts are 110250, 132300 and 154350. EVEN 3 splits 176400 frames into
    // thirds of 58800.
    const Mode modes[] = {
        // Kicks and snares pass the 0.318 threshold, the hats stop the walk; the kick on beat 0
        // sits on the region start.
        {"TRANSIENT 8 at half sensitivity cuts on every beat", 8, 0.5, false, 0, DrumLoop::frames,
         loop.grid (DrumLoop::beat)},
        {"TRANSIENT 16 at full sensitivity adds the hats", 16, 1.0, false, 0, DrumLoop::frames,
         loop.grid (DrumLoop::beat / 2)},
        {"TRANSIENT 4 keeps the three strongest: the kicks", 4, 0.5, false, 0, DrumLoop::frames,
         loop.grid (2 * DrumLoop::beat)},
        {"TRANSIENT 8 on the second bar",
         8,
         0.5,
         false,
         4 * DrumLoop::beat,
         DrumLoop::frames,
         {88200, 110250, 132300, 154350, 176400}},
        {"EVEN 8 falls on the beats", 8, 0.5, true, 0, DrumLoop::frames, loop.grid (DrumLoop::beat)},
        {"EVEN 3 ignores the hits", 3, 0.5, true, 0, DrumLoop::frames, {0, 58800, 117600, 176400}},
    };
    for (const auto& m : modes)
    {
        SCOPED_TRACE (m.name);
        SliceSet out;
        // The region ends at the sample length, which choose accepts as the last bound.
        choose (DrumLoop::frames, 44100.0, loop.onsets, m.sliceCount, m.sensitivity, m.even, out, m.regionStart,
                m.regionEnd);
        EXPECT_EQ (boundsOf (out), m.expected);
    }
}

TEST (ChopChoose, DetectedDrumLoopIsCutOnItsHits)
{
    // Two bars of a rendered rock beat through the real onset detector: every cut must sit on an
    // eighth-note hit (detection places a hit at the quiet frame just before it).
    constexpr double bpm = 120.0, rate = 44100.0;
    const auto sample = test::makeSample ({test::drumLoop (bpm, 8.0, rate)}, rate);
    const auto onsets = detectOnsets (*sample);
    // Without onsets the checks below would only see empty sets, so the test stops here.
    ASSERT_FALSE (onsets.empty());

    // At half sensitivity the hi-hats stay below the threshold: a cut on every beat. At full
    // sensitivity every eighth note cuts.
    const std::pair<double, int> runs[] = {{0.5, 8}, {1.0, 16}};
    for (const auto& [sensitivity, expectedCount] : runs)
    {
        SCOPED_TRACE (sensitivity);
        SliceSet out;
        // Up to sixteen slices over frames 0 to numFrames - 1. The number that results depends on
        // the sensitivity of the run.
        choose (sample->numFrames, rate, onsets, 16, sensitivity, false, out, 0, sample->numFrames - 1);
        ASSERT_EQ (out.count, expectedCount);
        for (int i = 1; i < out.count; ++i)
        {
            // Counts the cut in units of beatFrame (0.5, ...) and rounds to the nearest one. The
            // cut must then lie within 0.005 x 44100 = 220.5 frames of beatFrame (nearest / 2).
            const double eighths = out.bounds[i] / (test::beatFrame (0.5, bpm, rate) * 1.0);
            const double nearest = std::round (eighths);
            EXPECT_NEAR (out.bounds[i], test::beatFrame (nearest / 2.0, bpm, rate), 0.005 * rate)
                << "cut " << i << " at " << out.bounds[i];
        }
    }

    SliceSet even;
    // EVEN ignores the detected onsets and gives all 16 slices.
    choose (sample->numFrames, rate, onsets, 16, 0.5, true, even, 0, sample->numFrames - 1);
    EXPECT_EQ (even.count, 16);
}

TEST (ChopChoose, AllocatesNothing)
{
    std::vector<Onset> onsets;
    // 512 onsets placed by the step 7919 modulo 1000000; the largest product, 511 x 7919, fits an
    // int. Strengths fall from 1 to about 0.5, so the list is strongest first.
    for (int i = 0; i < 512; ++i)
        onsets.push_back ({(i * 7919) % 1000000, 1.0f - static_cast<float> (i) / 1024.0f});
    SliceSet out;
    // Counting starts after the onsets and the set are built, so only the two choose calls are
    // measured.
    test::ScopedAllocationCounter allocations;
    choose (1000000, 48000.0, onsets, 64, 1.0, false, out, 0, 1000000);
    choose (1000000, 48000.0, onsets, 64, 1.0, true, out, 0, 1000000);
    EXPECT_EQ (allocations.count(), 0);
    // The EVEN call ran last, so out holds its 64 slices.
    EXPECT_EQ (out.count, 64);
}

//==================================================================================================
// The frames of a selection

TEST (SelectionRange, MapsTheSelectionToHalfOpenFrameRanges)
{
    // start and end are selection fractions of the sample; a and b are the expected half-open
    // frame range.
    struct Case
    {
        const char* name;
        double start, end;
        int numFrames;
        int a, b;
    };
    // Each fraction is scaled by numFrames - 1 and rounded: 0.25 x 1000 = 250 for 1001 frames. The
    // end is at least start + 1, so crossed ends give 600..601, and a start above one clamps to
    // the last frame, 1000..1001. A NaN start means frame 0 and a NaN end means numFrames - 1.
    const Case cases[] = {
        {"middle half of 1001 frames", 0.25, 0.75, 1001, 250, 750},
        {"whole sample leaves out the last frame", 0.0, 1.0, 1001, 0, 1000},
        {"equal ends give one frame", 0.5, 0.5, 1001, 500, 501},
        {"crossed ends collapse to the start", 0.6, 0.2, 1001, 600, 601},
        {"start below zero", -0.3, 0.5, 1001, 0, 500},
        {"end above one", 0.5, 1.7, 1001, 500, 1000},
        {"start above one", 1.4, 1.0, 1001, 1000, 1001},
        {"half frames round away from zero", 0.5, 0.8333, 4, 2, 3}, // 1.5 -> 2; 2.4999 -> 2, at least 1
        {"two frames", 0.0, 1.0, 2, 0, 1},
        {"no start is the sample's start", std::nan (""), 0.5, 1001, 0, 500},
        {"no end is the sample's end", 0.5, std::nan (""), 1001, 500, 1000},
        // Beyond 2^24 frames single precision rounds both ends (21600004, 21628804) away from the
        // frames the slices are cut at.
        {"long sample, start and end", static_cast<double> (0.75000012f), static_cast<double> (0.7510001f), 28800000,
         21600003, 21628802},
        {"long sample, start", static_cast<double> (0.25506902f), static_cast<double> (0.76377463f), 28800000, 7345987,
         21996709},
        {"long sample, end", static_cast<double> (0.13436425f), static_cast<double> (0.84743375f), 28800000, 3869690,
         24406091},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const FrameRange r = selectionRange (c.start, c.end, c.numFrames);
        EXPECT_EQ (r.start, c.a);
        EXPECT_EQ (r.end, c.b);
    }
}

//==================================================================================================
// Hand-placed cuts on another sample, and where their last slice ends

TEST (FreeSliceEnd, LastSliceEndsWhereTheSelectionDoes)
{
    struct Case
    {
        const char* name;
        std::vector<int> bounds;
        FrameRange selection;
        std::vector<int> expected;
    };
    // endAtSelection sets the last bound to the selection end, 800 or 1000, whether that shortens
    // or lengthens the last slice. A selection ending at 450, before the last slice starts at 600,
    // leaves that slice empty at 600. An empty set stays empty.
    const Case cases[] = {
        {"selection ends before the sample", {0, 300, 600, 1001}, {0, 800}, {0, 300, 600, 800}},
        {"selection ends past the last bound", {0, 300, 600}, {0, 1000}, {0, 300, 1000}},
        {"selection ends before the last slice starts", {0, 300, 600, 1001}, {0, 450}, {0, 300, 600, 600}},
        {"no slices stay none", {}, {0, 1000}, {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto set = test::sliceSet (c.bounds);
        endAtSelection (set, c.selection);
        EXPECT_EQ (boundsOf (set), c.expected);
    }
}

TEST (FreeSliceCarry, ANewFileKeepsTheSlicesThatStartInsideIt)
{
    struct Case
    {
        const char* name;
        std::vector<int> bounds;
        int numFrames;
        std::vector<int> expected;
    };
    // keepSlicesInside keeps each slice that starts before the file's last frame, numFrames - 1,
    // and ends the set there. For 27000 frames, the slices at 0 and 10000 stay and 26999 becomes
    // the end. A cut on the last frame becomes the end, and cuts keep their given order. When no
    // slice starts before the last frame, as with a one-frame file, the set is empty.
    const Case cases[] = {
        {"shorter file", {0, 10000, 40000, 70000, 81701}, 27000, {0, 10000, 26999}},
        {"longer file keeps all and ends at its end", {0, 10000, 40000, 81701}, 100000, {0, 10000, 40000, 99999}},
        {"a cut on the last frame starts no slice", {0, 500, 999, 2000}, 1000, {0, 500, 999}},
        {"unsorted cuts keep their order", {0, 900, 100, 2000}, 1000, {0, 900, 100, 999}},
        {"every slice past the end leaves none", {5000, 6000, 7000}, 1000, {}},
        {"a file too short for a slice", {0, 10, 20}, 1, {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (boundsOf (keepSlicesInside (test::sliceSet (c.bounds), c.numFrames)), c.expected);
    }
}

TEST (FreeSliceCarry, ACopyOfTheSameAudioScalesTheCutsByItsLength)
{
    struct Case
    {
        const char* name;
        std::vector<int> bounds;
        int from, to;
        std::vector<int> expected;
    };
    // The expectations fit a scale of (to - 1) / (from - 1), rounded to the nearest frame, so the
    // last frame maps to the last frame. At twice the length, 144000 x 383999 / 191999 = 288000.75
    // gives 288001. From 100 to 51, 5 x 50 / 99 = 2.53 gives 3. A from of 1 leaves nothing to
    // divide by, so the set is copied unchanged.
    const Case cases[] = {
        // A 4 s loop at 60 BPM played at 120: half as long, the hits at half the frames.
        {"half as long", {0, 48000, 144000, 191999}, 192000, 96000, {0, 24000, 72000, 95999}},
        {"twice as long", {0, 48000, 144000, 191999}, 192000, 384000, {0, 96000, 288001, 383999}},
        {"same length is unchanged", {0, 17, 99}, 100, 100, {0, 17, 99}},
        {"the end bound stays inside the copy", {0, 5, 100}, 100, 51, {0, 3, 51}},
        {"no length to scale by copies the set", {0, 5, 100}, 1, 50, {0, 5, 100}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (boundsOf (scaleSlices (test::sliceSet (c.bounds), c.from, c.to)), c.expected);
    }
}

TEST (ChopNoteName, NamesKeysFromCMinus2)
{
    // Key 0 is C-2, and every 12 keys raise the octave: 60 is C3, and 127 is seven keys above C8,
    // G8. Any negative key gives "-".
    const std::pair<int, const char*> cases[] = {
        {-1, "-"},  {-40, "-"},  {0, "C-2"}, {11, "B-2"}, {12, "C-1"}, {24, "C0"},
        {36, "C1"}, {37, "C#1"}, {59, "B2"}, {60, "C3"},  {127, "G8"},
    };
    for (const auto& [note, expected] : cases)
        EXPECT_EQ (noteName (note), expected) << "note " << note;
}

} // namespace
} // namespace zoral::chop

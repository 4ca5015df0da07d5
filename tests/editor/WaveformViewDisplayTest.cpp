// SPDX-License-Identifier: GPL-3.0-or-later
// The waveform strip's picture: the peak image, the sample it holds, the cuts it shows and every
// layer it paints, checked in the pixels of a render at the window's size.

#include "editor/Skin.h"
#include "editor/StripRig.h"
#include "engine/EngineConfig.h"
#include "plugin/ProcessorFixtures.h"
#include "support/NamedCases.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <utility>

namespace zoral::test
{
namespace
{

// ---- What the layers look like in a render over a transparent background -------------------------

bool clear (juce::Colour c)
{
    return c.getAlpha() == 0;
}

/** Equal within the rounding of premultiplied pixels. */
bool near (juce::Colour a, juce::Colour b)
{
    return channelDistance (a, b) <= 2;
}

/** The retrigger point's colour at full strength. */
bool pointCyan (juce::Colour c)
{
    return c == juce::Colour (0xFF38D8FF);
}

/** Text or line in the cyan family, well above the translucent bands. */
bool strongCyan (juce::Colour c)
{
    return c.getAlpha() > 0x80 && c.getBlue() > 0xC0 && c.getRed() < 0x90;
}

bool strongRed (juce::Colour c)
{
    return c.getAlpha() > 0x60 && c.getRed() > 0xC0 && c.getGreen() < 0x80 && c.getBlue() < 0xA0;
}

bool strongWhite (juce::Colour c)
{
    return c.getAlpha() > 0x60 && c.getRed() > 0xC0 && c.getGreen() > 0xC0 && c.getBlue() > 0xC0;
}

/** The dark shade laid over the sample outside the selection. */
bool shaded (juce::Colour c)
{
    return std::abs (c.getAlpha() - 0x8C) <= 2 && c.getRed() < 8 && c.getGreen() < 8 && c.getBlue() < 8;
}

/** The readout's dark plate. */
bool plate (juce::Colour c)
{
    return c.getAlpha() > 0xA0 && std::max ({c.getRed(), c.getGreen(), c.getBlue()}) < 0x50;
}

/** The chip's inside, clear of its outline. */
const juce::Rectangle<int> chipInside{stripWidth - 116, stripHeight - 48, 104, 14};

/** A row below the centre line and the texts, where only columns, lines and shading show. */
constexpr int plainRow = 60;

//==================================================================================================
// Peak image

/** 81800 frames: exactly 100 frames per column at the strip's width. */
std::shared_ptr<SampleData> spikes (std::vector<std::pair<int, float>> left, std::vector<std::pair<int, float>> right = {})
{
    std::vector<std::vector<float>> channels{constant (81800, 0.0f)};
    for (const auto& [frame, value] : left)
        channels[0][static_cast<size_t> (frame)] = value;
    if (!right.empty())
    {
        channels.push_back (constant (81800, 0.0f));
        for (const auto& [frame, value] : right)
            channels[1][static_cast<size_t> (frame)] = value;
    }
    return makeSample (std::move (channels));
}

/** Summed opacity of column x, in pixels' worth of the bar colour's alpha (0xE6). */
double columnCoverage (const juce::Image& image, int x)
{
    double sum = 0.0;
    for (int y = 0; y < image.getHeight(); ++y)
        sum += image.getPixelAt (x, y).getAlpha();
    return sum / 0xE6;
}

TEST (WaveformViewPeaks, BarsReachFromTheCentreToEachColumnsPeaks)
{
    StripRig s;
    // +1 in column 300 and -0.5 in column 500 on the left, -1 in column 300 on the right.
    s.show (spikes ({{30050, 1.0f}, {50050, -0.5f}}, {{30060, -1.0f}}));
    const auto& peaks = s.strip.peaks;
    ASSERT_EQ (peaks.getWidth(), stripWidth);
    ASSERT_EQ (peaks.getHeight(), stripHeight);

    // Centre 41.5, amplitude 39.5: +1 reaches row 2, -1 row 81, -0.5 row 61.25.
    EXPECT_FALSE (clear (peaks.getPixelAt (300, 3)));
    EXPECT_FALSE (clear (peaks.getPixelAt (300, 79)));
    EXPECT_TRUE (clear (peaks.getPixelAt (300, 1)));
    EXPECT_FALSE (clear (peaks.getPixelAt (500, 60)));
    EXPECT_TRUE (clear (peaks.getPixelAt (500, 63)));
    EXPECT_TRUE (clear (peaks.getPixelAt (500, 39)));

    // Silence draws one pixel's worth at the centre.
    for (const int x : {0, 100, 299, 301, 499, 817})
    {
        SCOPED_TRACE (x);
        EXPECT_NEAR (columnCoverage (peaks, x), 1.0, 0.05);
        EXPECT_TRUE (clear (peaks.getPixelAt (x, 30)));
    }
}

TEST (WaveformViewPeaks, ColourRunsFromPinkOnTheLeftToCyanOnTheRight)
{
    StripRig s;
    s.show (makeSample ({constant (81800, 0.9f)}));
    const auto first = s.strip.peaks.getPixelAt (0, 20);
    const auto last = s.strip.peaks.getPixelAt (stripWidth - 1, 20);
    EXPECT_TRUE (near (first, skin::pink.withAlpha (static_cast<juce::uint8> (0xE6))));
    EXPECT_TRUE (near (last, skin::cyan.withAlpha (static_cast<juce::uint8> (0xE6))));
}

TEST (WaveformViewPeaks, FollowsTheSizeButKeepsItsImageWhenTooSmall)
{
    StripRig s;
    s.show (spikes ({{30050, 1.0f}}));
    s.strip.setSize (400, 60);
    EXPECT_EQ (s.strip.peaks.getWidth(), 400);
    EXPECT_EQ (s.strip.peaks.getHeight(), 60);

    for (const auto& size : {juce::Point<int> (1, 60), juce::Point<int> (400, 1)})
    {
        s.strip.setSize (size.x, size.y);
        EXPECT_EQ (s.strip.peaks.getWidth(), 400);
        EXPECT_EQ (s.strip.peaks.getHeight(), 60);
        render (s.strip); // paints the kept image without trouble
    }
}

TEST (WaveformViewPeaks, NoSampleGivesAnEmptyImage)
{
    StripRig s;
    s.strip.rebuildPeaks();
    ASSERT_TRUE (s.strip.peaks.isValid());
    EXPECT_EQ (countPixels (s.strip.peaks, s.strip.peaks.getBounds(), [] (juce::Colour c) { return !clear (c); }), 0);
}

//==================================================================================================
// The sample the strip holds

TEST (WaveformViewSample, KeepsAReplacedSampleAliveUntilTheChangeMessage)
{
    StripRig s;
    auto first = alignedSample (100, 0.5f);
    const std::weak_ptr<SampleData> watch = first;
    s.show (std::move (first));
    ASSERT_EQ (s.strip.sample.get(), watch.lock().get());

    // The processor replaces it, the audio thread retires it and the processor frees its own
    // references; the change message has not arrived yet.
    s.rig.load (spikes ({{100, 1.0f}}));
    s.rig.block (64);
    s.processor().serviceRetired();
    EXPECT_FALSE (watch.expired());
    EXPECT_EQ (s.strip.sample.get(), watch.lock().get());
    render (s.strip); // still paints the old sample (a freed one would trip the sanitizers)

    s.heard();
    EXPECT_TRUE (watch.expired());
    EXPECT_EQ (s.strip.sample, s.processor().activeSample);
}

TEST (WaveformViewSample, DetachesFromTheProcessorWhenDestroyed)
{
    // A strip left among the processor's listeners would be called on freed memory by the next
    // change message (a window closed, then a sample loaded). To see whether the processor still
    // calls that address, a listener that counts its calls is put where the strip's listener
    // part lay once the strip is gone.
    struct Counting : juce::ChangeListener
    {
        void changeListenerCallback (juce::ChangeBroadcaster*) override { ++calls; }
        int calls = 0;
    };

    ProcessorRig rig;
    alignas (WaveformView) unsigned char storage[sizeof (WaveformView)];
    auto* strip = new (storage) WaveformView (rig.processor);
    strip->setBounds (0, 0, stripWidth, stripHeight);
    void* const listenerPart = static_cast<juce::ChangeListener*> (strip);
    ASSERT_LE (static_cast<unsigned char*> (listenerPart) + sizeof (Counting), storage + sizeof (storage));

    // While it lives, the strip hears the processor there.
    rig.load (alignedSample());
    rig.processor.dispatchPendingMessages();
    EXPECT_EQ (strip->sample, rig.processor.activeSample);

    strip->~WaveformView();
    auto* counting = new (listenerPart) Counting();
    rig.load (alignedSample());
    rig.processor.dispatchPendingMessages();
    EXPECT_EQ (counting->calls, 0);
    counting->~Counting();
}

//==================================================================================================
// The cuts shown are the cuts played

struct SliceCase
{
    const char* name;
    int frames;
    float mode; ///< chopSliceMode: 0 TRANSIENT, 1 EVEN
    float slicesKnob;
    float sensitivity;
    float selStart;
    float selEnd;
};

/** Onsets every 4000 frames, strongest first, getting weaker along the sample. */
std::shared_ptr<SampleData> withOnsets (int frames)
{
    auto s = makeSample ({sine (frames, 220.0, 48000.0, 0.5f)});
    for (int p = 4000; p < frames; p += 4000)
        s->onsets.push_back ({p, 1.0f - static_cast<float> (p) / static_cast<float> (frames)});
    return s;
}

using WaveformViewSlices = NamedCaseTest<SliceCase>;

TEST_P (WaveformViewSlices, MatchTheChopEngine)
{
    const auto& c = GetParam();
    StripRig s;
    s.show (withOnsets (c.frames));
    s.set ("chopSliceMode", c.mode);
    s.set ("chopSlices", c.slicesKnob);
    s.set ("chopSens", c.sensitivity);
    s.set ("selStart", c.selStart);
    s.set ("selEnd", c.selEnd);
    s.chopMode();

    const auto& played = s.processor().chopEngine.getSlices();
    ASSERT_EQ (s.strip.slices.count, played.count);
    for (int i = 0; i <= played.count; ++i)
        EXPECT_EQ (s.strip.slices.bounds[i], played.bounds[i]) << "bound " << i;
}

INSTANTIATE_TEST_SUITE_P (
    Cases, WaveformViewSlices,
    testing::Values (SliceCase{"transient", 96000, 0.0f, 0.4f, 0.5f, 0.0f, 1.0f},
                     SliceCase{"transientAllOnsets", 96000, 0.0f, 1.0f, 1.0f, 0.0f, 1.0f},
                     SliceCase{"transientSelection", 96000, 0.0f, 0.7f, 0.9f, 0.3f, 0.8f},
                     SliceCase{"even", 96000, 1.0f, 0.6f, 0.5f, 0.0f, 1.0f},
                     SliceCase{"evenSelection", 96000, 1.0f, 1.0f, 0.5f, 0.123f, 0.456f},
                     // A start that single precision rounds to the next frame (17079 instead of
                     // the 17078 the engine cuts at).
                     SliceCase{"evenRoundingEdge", 23334, 1.0f, 0.4f, 0.5f, 598.0f / 817.0f, 1.0f},
                     SliceCase{"collapsedSelection", 96000, 1.0f, 0.4f, 0.5f, 0.5f, 0.5f}),
    CaseName{});

/** The first and last columns of the strip that differ between two pictures of it; -1 for none. */
std::pair<int, int> changedColumns (const juce::Image& before, const juce::Image& after)
{
    std::pair<int, int> span{-1, -1};
    for (int x = 0; x < stripWidth; ++x)
        if (differ (before, after, {x, 0, 1, stripHeight}))
        {
            span.first = span.first < 0 ? x : span.first;
            span.second = x;
        }
    return span;
}

struct FreeEndCase
{
    const char* name;
    float selEnd;
    int lastBound;
};

using WaveformViewSlicesFreeEnd = NamedCaseTest<FreeEndCase>;

/** The aligned sample on the strip in CHOP mode, cut by hand at 'columns'. */
void cutByHand (StripRig& s, std::initializer_list<int> columns)
{
    s.show (alignedSample());
    s.freeCutsAtColumns (columns);
    s.chopMode();
}

/** The strip shows, and the engine plays, the slices 'expected', last bound included. */
void expectShownAndPlayed (StripRig& s, const std::vector<int>& expected)
{
    EXPECT_EQ (boundsOf (s.strip.slices), expected);
    EXPECT_EQ (boundsOf (s.processor().chopEngine.getSlices()), expected);
}

TEST_P (WaveformViewSlicesFreeEnd, TheLastHandPlacedSliceEndsWhereItsAudioDoes)
{
    // The strip drew the last slice to the sample's end, whatever the selection: past where its
    // audio stops.
    const auto& c = GetParam();
    StripRig s;
    cutByHand (s, {10, 200, 500, 600});
    s.set ("selEnd", c.selEnd);
    expectShownAndPlayed (s, {1000, 20000, 50000, c.lastBound});
}

INSTANTIATE_TEST_SUITE_P (Cases, WaveformViewSlicesFreeEnd,
                          testing::Values (FreeEndCase{"wholeSample", 1.0f, 81700},
                                           FreeEndCase{"selectionEndingSooner", 0.8f, 65360},
                                           // Before the last slice starts: it holds nothing.
                                           FreeEndCase{"selectionEndingBeforeTheLastSlice", 0.5f, 50000}),
                          CaseName{});

TEST (WaveformViewSlicesFree, TheLastSliceSoundingIsTintedOnlyAsFarAsTheSelection)
{
    StripRig s;
    s.show (makeSample ({sine ((stripWidth - 1) * 100 + 1, 220.0, 48000.0, 0.5f)}));
    s.processor().publishFreeSlices (sliceSet ({0, 20000, 50000, 81700}));
    s.set ("selEnd", 0.8f); // column 653.6
    s.set ("chopSliceMode", 2.0f);
    s.chopMode();
    const auto before = render (s.strip);

    s.rig.block (512, {noteOnAt (0, config::firstChopKey + 2)});
    ASSERT_EQ (s.processor().soundingSliceMask.load(), 1u << 2);
    const auto after = render (s.strip);

    const auto [firstChanged, lastChanged] = changedColumns (before, after);
    EXPECT_GE (firstChanged, 497); // the cut at column 500, and its band
    EXPECT_LE (lastChanged, 654);
}

struct FollowCase
{
    const char* name;
    int frames;          ///< of the sample delivered after the cuts were placed
    double stretchRatio; ///< not 1: a BPM SYNC copy of the sample cut
    std::vector<int> shown;
};

using WaveformViewSlicesFreeFollow = NamedCaseTest<FollowCase>;

TEST_P (WaveformViewSlicesFreeFollow, CutsFollowTheAudioTheyWerePlacedOn)
{
    // The cuts stayed on the frames of the sample they were placed on: on a copy half as long
    // the strip drew one past its end, on a shorter file two.
    const auto& c = GetParam();
    StripRig s;
    cutByHand (s, {0, 200, 500, 817});

    auto next = makeSample ({constant (c.frames, 0.0f)});
    next->path = c.stretchRatio != 1.0 ? alignedSample()->path : "/samples/other.wav";
    next->stretchRatio = c.stretchRatio;
    s.show (next);

    expectShownAndPlayed (s, c.shown);
    const auto image = render (s.strip);
    for (size_t i = 1; i + 1 < c.shown.size(); ++i)
    {
        const int x = static_cast<int> (std::lround (c.shown[i] * 817.0 / (c.frames - 1)));
        EXPECT_TRUE (strongCyan (image.getPixelAt (x, plainRow))) << "the cut at column " << x;
    }
}

INSTANTIATE_TEST_SUITE_P (Cases, WaveformViewSlicesFreeFollow,
                          testing::Values (FollowCase{"copyHalfAsLong", 40851, 0.5, {0, 10000, 25000, 40850}},
                                           FollowCase{"copyLonger", 122551, 1.5, {0, 30000, 75000, 122550}},
                                           FollowCase{"shorterFile", 27000, 1.0, {0, 20000, 26999}}),
                          CaseName{});

TEST (WaveformViewSlicesFree, NoSampleNoSlices)
{
    StripRig s;
    s.processor().publishFreeSlices (sliceSet ({0, 10, 20}));
    s.set ("chopSliceMode", 2.0f);
    EXPECT_EQ (s.strip.slices.count, 0);
}

//==================================================================================================
// Without a sample

TEST (WaveformViewDisplay, WithoutSampleShowsThePromptThenTheMissingFile)
{
    StripRig s;
    const juce::Rectangle<int> all{0, 0, stripWidth, stripHeight};

    auto image = render (s.strip);
    const auto prompt = columnSpan (image, all, strongWhite);
    ASSERT_GE (prompt.first, 0);
    EXPECT_NEAR ((prompt.first + prompt.second) / 2.0, stripWidth / 2.0, 3.0); // centred
    EXPECT_EQ (countPixels (image, all, strongRed), 0);
    EXPECT_EQ (countPixels (image, chipInside, [] (juce::Colour c) { return !clear (c); }), 0);

    s.processor().requestLoadFromPath ("/nowhere/gone.wav");
    s.heard();
    image = render (s.strip);
    const auto message = columnSpan (image, all, strongRed);
    ASSERT_GE (message.first, 0);
    EXPECT_LE (message.first, 13); // left-aligned at 10
    EXPECT_EQ (countPixels (image, all, strongWhite), 0);
    EXPECT_EQ (countPixels (image, chipInside, [] (juce::Colour c) { return !clear (c); }), 0);
}

//==================================================================================================
// SCRATCH layer

TEST (WaveformViewDisplay, RetriggerPointLineSitsAtItsColumn)
{
    StripRig s;
    s.show (alignedSample());
    for (const int x : {40, 300, 777})
    {
        SCOPED_TRACE (x);
        s.set ("retrigPoint", (static_cast<float> (x) + 0.5f) / 817.0f);
        const auto image = render (s.strip);
        EXPECT_TRUE (pointCyan (image.getPixelAt (x, plainRow)));
        EXPECT_TRUE (clear (image.getPixelAt (x - 2, plainRow)));
        EXPECT_TRUE (clear (image.getPixelAt (x + 2, plainRow)));
        EXPECT_TRUE (pointCyan (image.getPixelAt (x, 2))); // the triangle at the top
        EXPECT_TRUE (pointCyan (image.getPixelAt (x - 4, 1)));
    }
}

struct SpanCase
{
    const char* name;
    float point;
    float speedKnob;   ///< under the built-in feel: 1 full forward, 0 full reverse
    bool spanOnRight;  ///< the record runs right of the point
    bool plateOnRight; ///< the readout sits right of the point
    float readoutLimit = -1.0f; ///< what the window lets the readout reach on the right (strip x)
};

using WaveformViewRetrigSpan = NamedCaseTest<SpanCase>;

TEST_P (WaveformViewRetrigSpan, ShowsTheStretchPlayedAndTheReadoutBesideThePoint)
{
    const auto& c = GetParam();
    StripRig s;
    s.show (alignedSample());
    s.set ("retrigMode", 1.0f); // HZ
    s.set ("retrig", 0.5f);
    s.set ("speed", c.speedKnob);
    s.set ("retrigPoint", c.point);
    s.rig.run (48000); // the rate settles
    ASSERT_GT (s.processor().retrigPeriodSeconds.load(), 0.0f);
    ASSERT_EQ (s.processor().engineRate.load() > 0.0f, c.spanOnRight);

    s.strip.readoutLimit = c.readoutLimit;
    const auto image = render (s.strip);
    const int px = static_cast<int> (std::floor (817.0f * c.point));
    const int inside = c.spanOnRight ? px + 20 : px - 20;
    const int outside = c.spanOnRight ? px - 20 : px + 20;
    EXPECT_NEAR (image.getPixelAt (inside, plainRow).getAlpha(), 0x33, 2);
    EXPECT_TRUE (clear (image.getPixelAt (outside, plainRow)));

    const int plateRow = stripHeight - 16;
    EXPECT_EQ (plate (image.getPixelAt (px + 7, plateRow)), c.plateOnRight);
    EXPECT_EQ (plate (image.getPixelAt (px - 7, plateRow)), !c.plateOnRight);

    // The span's edge line stands at its far end, where the record arrives before it jumps back.
    const juce::Rectangle<int> spanSide = c.spanOnRight ? juce::Rectangle<int> (px + 3, plainRow, stripWidth - px - 6, 1)
                                                        : juce::Rectangle<int> (3, plainRow, px - 6, 1);
    // (Clearly above the span's own tint, 0x33, wherever the 1 px line falls between two columns.)
    const auto edge = columnSpan (image, spanSide, [] (juce::Colour p) { return p.getAlpha() > 0x50; });
    ASSERT_GE (edge.first, 0);
    EXPECT_LE (edge.second - edge.first, 1);
    EXPECT_GT (std::abs (edge.first - px), 40);
}

INSTANTIATE_TEST_SUITE_P (Cases, WaveformViewRetrigSpan,
                          testing::Values (SpanCase{"forward", 0.25f, 1.0f, true, true},
                                           SpanCase{"reverse", 0.6f, 0.0f, false, true},
                                           SpanCase{"readoutFlipsAtTheRightEdge", 0.9f, 0.0f, false, false},
                                           // The window's status line lies over the strip's lower right.
                                           SpanCase{"readoutKeepsClearOfWhatTheWindowShowsThere", 0.55f, 1.0f, true,
                                                    false, 0.55f * 817.0f + 100.0f}),
                          CaseName{});

/** Width of the retrigger readout's plate, found in its top row. */
int readoutWidth (StripRig& s)
{
    const auto span = columnSpan (render (s.strip), {0, stripHeight - 16, stripWidth, 1}, plate);
    return span.second - span.first + 1;
}

TEST (WaveformViewDisplay, ReadoutGrowsWithWhatItReports)
{
    StripRig s;
    s.show (alignedSample());
    s.set ("retrigPoint", 0.2f);
    s.set ("retrigMode", 1.0f);
    s.set ("retrig", 0.5f);
    s.rig.run (4800);
    const int hz = readoutWidth (s); // "4.xx Hz   -   2xx.xxx ms"

    s.set ("retrigMode", 0.0f);
    s.set ("retrig", 0.5f); // SYNC 1/8: "1/8T   -   120.0 BPM (HOST)   -   ... ms"
    s.rig.run (4800);
    ASSERT_TRUE (s.processor().hostTempoValid.load());
    ASSERT_FALSE (s.processor().retrigOnGrid.load());
    const int sync = readoutWidth (s);

    s.rig.playHead.bpm.reset(); // the same without the host's tempo: no " (HOST)"
    s.rig.run (4800);
    const int syncOwnTempo = readoutWidth (s);

    s.rig.playHead.bpm = 120.0;
    s.rig.playHead.playing = true;
    s.rig.playHead.ppq = 0.0; // a host playing on its beat grid: "  ·  ON GRID" follows
    s.rig.run (4800);
    ASSERT_TRUE (s.processor().retrigOnGrid.load());
    const int onGrid = readoutWidth (s);

    EXPECT_LT (hz, syncOwnTempo);
    EXPECT_GT (sync - syncOwnTempo, 20);
    EXPECT_GT (onGrid - sync, 40);
}

TEST (WaveformViewDisplay, RetriggerOffShowsOnlyThePoint)
{
    StripRig s;
    s.show (alignedSample());
    s.set ("retrigPoint", 300.5f / 817.0f);
    s.rig.run (4800);
    ASSERT_EQ (s.processor().retrigPeriodSeconds.load(), 0.0f);

    const auto image = render (s.strip);
    // Clear of the selection handles at both ends.
    const juce::Rectangle<int> rest{4, plainRow, stripWidth - 8, stripHeight - plainRow};
    // Only the point's column (and its anti-aliased neighbours) carries anything below the centre.
    EXPECT_EQ (columnSpan (image, rest, [] (juce::Colour c) { return !clear (c); }), std::make_pair (299, 301));
}

TEST (WaveformViewDisplay, PlayheadFollowsTheMainVoice)
{
    StripRig s;
    s.show (alignedSample (100, 0.5f));
    s.rig.block (512, {noteOnAt (0)});
    s.rig.run (24000);
    ASSERT_TRUE (s.processor().mainVoiceAudible.load());
    const float x = 817.0f * s.processor().playheadPosition.load();
    ASSERT_GT (x, 50.0f);

    const auto image = render (s.strip);
    const auto white = columnSpan (image, {0, plainRow, stripWidth, 1}, [] (juce::Colour c)
                                   { return c.getAlpha() > 0xF0 && c.getRed() > 0xF0 && c.getBlue() > 0xF0; });
    EXPECT_LE (std::abs (white.first - x), 1.0f);
    EXPECT_LE (std::abs (white.second - x), 1.0f);
}

//==================================================================================================
// Selection, chip and recording

struct ShadeCase
{
    float start;
    float end;
    bool left;  ///< column 100 shaded
    bool right; ///< column 700 shaded
};

TEST (WaveformViewDisplay, ShadesOnlyOutsideTheSelection)
{
    const ShadeCase cases[] = {{0.0f, 1.0f, false, false},
                               {0.25f, 0.75f, true, true},
                               {0.5f, 1.0f, true, false},
                               {0.0f, 0.5f, false, true}};
    StripRig s;
    s.show (alignedSample());
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.start) + ".." + juce::String (c.end));
        s.set ("selStart", c.start);
        s.set ("selEnd", c.end);
        const auto image = render (s.strip);
        EXPECT_EQ (shaded (image.getPixelAt (100, plainRow)), c.left);
        EXPECT_EQ (shaded (image.getPixelAt (700, plainRow)), c.right);
        EXPECT_TRUE (clear (image.getPixelAt (static_cast<int> ((c.start + c.end) * 0.5f * 817.0f), plainRow)));
    }
}

/** Width in pixels of the chip's word. */
int chipWordWidth (StripRig& s, float start, float end)
{
    s.set ("selStart", start);
    s.set ("selEnd", end);
    const auto span = columnSpan (render (s.strip), chipInside, strongCyan);
    return span.second - span.first + 1;
}

TEST (WaveformViewDisplay, ChipReadsDragTakeOnlyForTheWholeSample)
{
    StripRig s;
    s.show (alignedSample()); // not a take: the word goes by the selection alone
    const int take = chipWordWidth (s, 0.0f, 1.0f);
    const int selection = chipWordWidth (s, 0.1f, 0.9f);
    ASSERT_GT (selection, take + 20); // "DRAG SELECTION" is the longer word

    EXPECT_EQ (chipWordWidth (s, 0.0004f, 0.9996f), take);
    EXPECT_EQ (chipWordWidth (s, 0.0f, 0.999f), selection);
    EXPECT_EQ (chipWordWidth (s, 0.001f, 1.0f), selection);
}

class WaveformViewRecording : public TakeFolderTest
{
};

TEST_F (WaveformViewRecording, FramesTheStripAndHidesTheChipWithOrWithoutSample)
{
    for (const bool withSample : {true, false})
    {
        SCOPED_TRACE (withSample ? "with sample" : "without sample");
        StripRig s;
        if (withSample)
            s.show (alignedSample());
        s.processor().startTake();
        ASSERT_TRUE (s.processor().recording.load());

        const auto image = render (s.strip);
        EXPECT_TRUE (strongRed (image.getPixelAt (1, 40)));
        EXPECT_TRUE (strongRed (image.getPixelAt (stripWidth - 2, 40)));
        EXPECT_GT (countPixels (image, {stripWidth - 110, stripHeight - 22, 100, 16}, strongRed), 0); // the seconds
        EXPECT_EQ (countPixels (image, chipInside, strongCyan), 0);
        s.processor().stopTake();
    }
}

TEST (WaveformViewDisplay, DropHighlightCoversTheStrip)
{
    StripRig s;
    s.show (alignedSample());
    s.strip.fileDragEnter ({"/a.wav"}, 10, 10);
    auto image = render (s.strip);
    EXPECT_TRUE (near (image.getPixelAt (420, plainRow), skin::cyan.withAlpha (static_cast<juce::uint8> (0x40))));
    s.strip.fileDragExit ({"/a.wav"});
    image = render (s.strip);
    EXPECT_TRUE (clear (image.getPixelAt (420, plainRow)));
}

//==================================================================================================
// CHOP layer

TEST (WaveformViewDisplay, NoteNamesOnlyOnSlicesOfTwentyFourPixelsOrMore)
{
    StripRig s;
    s.show (alignedSample());
    s.chopMode();
    s.freeCutsAtColumns ({0, 100, 123, 200, 224, 300, 817});
    ASSERT_EQ (s.strip.slices.count, 6);

    const auto image = render (s.strip);
    struct
    {
        int from, to;
        bool named;
    } const slices[] = {{0, 100, true}, {100, 123, false}, {123, 200, true}, {200, 224, true}, {224, 300, true}};
    for (const auto& slice : slices)
    {
        SCOPED_TRACE (slice.from);
        const juce::Rectangle<int> nameBox{slice.from + 4, 3, slice.to - slice.from - 7, 14};
        EXPECT_EQ (countPixels (image, nameBox, strongCyan) > 0, slice.named);
    }
}

TEST (WaveformViewDisplay, SliceUnderOnePixelStillFillsAColumn)
{
    StripRig s;
    auto sample = alignedSample();
    const int last = sample->numFrames - 1;
    s.show (std::move (sample));
    s.chopMode();
    // One slice from the last frame to the end: a hundredth of a pixel wide, at column 817, with
    // no cut drawn over it.
    s.processor().publishFreeSlices (sliceSet ({last, last}));
    s.set ("chopSliceMode", 2.0f);
    s.set ("selEnd", 0.5f);
    ASSERT_EQ (s.strip.slices.count, 1);

    const auto idle = render (s.strip);
    s.strip.pressedSlice = 0;
    const auto pressed = render (s.strip);
    EXPECT_FALSE (differ (idle, pressed, {0, 0, stripWidth - 1, stripHeight}));
    EXPECT_GT (pressed.getPixelAt (stripWidth - 1, plainRow).getBlue() - idle.getPixelAt (stripWidth - 1, plainRow).getBlue(),
               12);
}

TEST (WaveformViewDisplay, TheSlicePlayedIsTintedAndCarriesThePlayhead)
{
    StripRig s;
    s.show (makeSample ({sine (81701, 220.0, 48000.0, 0.5f)}));
    s.set ("chopSliceMode", 1.0f); // EVEN, 8 slices of 102.125 px
    s.chopMode();
    ASSERT_EQ (s.strip.slices.count, 8);
    const auto before = render (s.strip);

    s.rig.block (512, {noteOnAt (0, config::firstChopKey + 2)});
    s.rig.block (512);
    ASSERT_EQ (s.processor().soundingSliceMask.load(), 1u << 2);
    const auto after = render (s.strip);

    // Slice 2 covers columns 204.25 to 306.375; only it (and its own cut) changes.
    const auto [firstChanged, lastChanged] = changedColumns (before, after);
    EXPECT_GE (firstChanged, 203);
    EXPECT_LE (lastChanged, 306);
    EXPECT_LT (lastChanged - firstChanged, 104);

    // The chop playhead: a white line inside the slice.
    const auto head = columnSpan (after, {205, plainRow, 100, 1}, [] (juce::Colour c)
                                  { return c.getAlpha() > 0xF0 && c.getRed() > 0xF0 && c.getGreen() > 0xF0; });
    EXPECT_GE (head.first, 205);
    EXPECT_NEAR (head.first, 817.0f * s.processor().chopPlayheadPosition.load(), 1.5f);
}

TEST (WaveformViewDisplay, ANarrowRepaintDrawsWhatTheWholePaintDrawsThere)
{
    // While something plays, the window repaints the strip a playhead's width at a time: whatever
    // such a column crosses (the chip, the readout and its plate, a handle, a cut, a note name, a
    // sounding slice) must come out as the whole strip painted at once shows it.
    struct Case
    {
        const char* name;
        bool chop;
    };
    for (const auto& c : {Case{"SCRATCH, retriggering inside a selection", false}, Case{"CHOP, a slice sounding", true}})
    {
        SCOPED_TRACE (c.name);
        StripRig s;
        s.show (makeSample ({sine (81701, 220.0, 48000.0, 0.5f)}));
        s.set ("selStart", 0.1f);
        s.set ("selEnd", 0.9f);
        if (c.chop)
        {
            s.set ("chopSliceMode", 1.0f); // EVEN
            s.chopMode();
            s.rig.block (512, {noteOnAt (0, config::firstChopKey + 3)});
            s.rig.block (512);
            ASSERT_NE (s.processor().soundingSliceMask.load(), 0u);
        }
        else
        {
            s.set ("retrigMode", 1.0f); // HZ
            s.set ("retrig", 0.5f);
            s.set ("retrigPoint", 0.55f);
            s.rig.run (48000);
            ASSERT_GT (s.processor().retrigPeriodSeconds.load(), 0.0f);
            s.processor().mainVoiceAudible = true;
            s.processor().playheadPosition = 0.3f;
        }

        const auto whole = render (s.strip);
        for (int x = -4; x < stripWidth; ++x)
        {
            const juce::Rectangle<int> column (x, 0, 8, stripHeight);
            juce::Image partial (juce::Image::ARGB, stripWidth, stripHeight, true);
            {
                juce::Graphics g (partial);
                g.reduceClipRegion (column);
                s.strip.paintEntireComponent (g, true);
            }
            // JUCE's edge pixels of a clip may come out a few levels apart; what matters is inside.
            EXPECT_FALSE (differ (whole, partial, column.reduced (1, 0))) << "column at " << x;
        }
    }
}

} // namespace
} // namespace zoral::test

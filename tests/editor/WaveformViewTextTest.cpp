// SPDX-License-Identifier: GPL-3.0-or-later
// The strip's words: each shown whole (or cut where it loses least), at a readable size, and clear
// of what else the strip draws in the same place: the recording counter and the retrigger readout,
// the file line and the selection's handles and shading.

#include "editor/DrawnText.h"
#include "editor/FittedText.h"
#include "editor/Skin.h"
#include "editor/StripRig.h"
#include "engine/EngineConfig.h"
#include "plugin/ProcessorFixtures.h"
#include "support/SliceFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

namespace zoral::test
{
namespace
{

/** Glyphs drawn in 'colour' (the strip gives each of its texts a colour of its own). */
std::vector<DrawnGlyph> inColour (const std::vector<DrawnGlyph>& drawn, juce::Colour colour)
{
    return only (drawn, [colour] (const DrawnGlyph& g) { return g.colour == colour; });
}

bool endsWith (const std::vector<int>& numbers, const std::vector<int>& end)
{
    return numbers.size() >= end.size() && std::equal (end.rbegin(), end.rend(), numbers.rbegin());
}

bool startsWith (const std::vector<int>& numbers, const std::vector<int>& start)
{
    return numbers.size() >= start.size() && std::equal (start.begin(), start.end(), numbers.begin());
}

/** Frames of an alignedSample() at these pixel columns. */
std::vector<int> framesOfColumns (const std::vector<int>& columns)
{
    std::vector<int> frames;
    for (const int x : columns)
        frames.push_back (x * 100);
    return frames;
}

const juce::Colour counterRed{0xFFFF2D55};
const auto fileLineWhite = juce::Colours::white.withAlpha (static_cast<juce::uint8> (0x8C));

//==================================================================================================
// The recording counter and the retrigger readout share the strip's bottom row

class WaveformViewCounter : public TakeFolderTest,
                            public testing::WithParamInterface<float>
{
};

TEST_P (WaveformViewCounter, TheReadoutKeepsClearOfTheCounter)
{
    StripRig s;
    s.show (alignedSample());
    s.set ("retrigPoint", GetParam());
    s.set ("retrig", 0.5f); // SYNC 1/8
    s.rig.playHead.bpm = 120.0;
    s.rig.playHead.playing = true;
    s.rig.playHead.ppq = 0.0; // a host playing on its beat grid: the readout ends in "ON GRID"
    s.processor().startTake();
    s.rig.run (4800);
    ASSERT_TRUE (s.processor().retrigOnGrid.load());
    s.processor().takeSeconds.store (2.5); // what the counter says by then

    const auto drawn = drawnGlyphs (s.strip);
    const auto counter = inColour (drawn, counterRed);
    const auto font = skin::font (12.0f, true);
    ASSERT_EQ (numbersOf (counter), glyphsOf ("RECORDING  2.5s", font));
    const auto readout = only (drawn, [] (const DrawnGlyph& g) { return g.font.isBold() && g.colour.getBlue() > 0xF0 && g.colour.getRed() < 0x80; });
    ASSERT_TRUE (endsWith (numbersOf (readout), glyphsOf ("ON GRID", font))) << "the readout is whole";

    // Letters apart, and the readout's plate, 5 px either side of its text, clear of the counter.
    const auto counterInk = inkOf (counter);
    const auto readoutInk = inkOf (readout);
    EXPECT_LT (readoutInk.getRight() + 5.0f, counterInk.getX()) << readoutInk.toString() << " against " << counterInk.toString();

    const auto image = render (s.strip);
    const auto dark = [] (juce::Colour c) { return c.getAlpha() > 0xA0 && std::max ({c.getRed(), c.getGreen(), c.getBlue()}) < 0x50; };
    const juce::Rectangle<int> underCounter (static_cast<int> (counterInk.getX()), stripHeight - 17,
                                             static_cast<int> (counterInk.getWidth()), 14);
    EXPECT_EQ (countPixels (image, underCounter, dark), 0) << "the readout's plate lies under the counter";
    s.processor().stopTake();
}

// The point left of the counter (the readout would run into it on the right) and under it.
INSTANTIATE_TEST_SUITE_P (Points, WaveformViewCounter, testing::Values (0.6f, 0.95f));

//==================================================================================================
// The file line and the selection

struct FileLineCase
{
    const char* name;
    bool chop;
    float selStart;
    float selEnd;
    bool inItsUsualPlace; ///< top right in SCRATCH, bottom left in CHOP
};

using WaveformViewFileLine = NamedCaseTest<FileLineCase>;

TEST_P (WaveformViewFileLine, StaysWholeClearOfTheHandlesAndOverTheShading)
{
    const auto& c = GetParam();
    StripRig s;
    s.show (alignedSample());
    if (c.chop)
        s.chopMode();
    s.set ("selStart", c.selStart);
    s.set ("selEnd", c.selEnd);

    const auto line = inColour (drawnGlyphs (s.strip), fileLineWhite);
    const auto text = c.chop ? juce::String ("aligned.wav") : juce::String ("aligned.wav   48.0 kHz  mono");
    ASSERT_EQ (numbersOf (line), glyphsOf (text, skin::font (12.0f, false)));

    // No letter where a handle's band and flag stand (6 px out, 7 px in from its line).
    const auto ink = inkOf (line);
    for (const float handle : {c.selStart * 817.0f, c.selEnd * 817.0f})
        for (const auto& glyph : line)
            EXPECT_FALSE (glyph.ink.getHorizontalRange().intersects ({handle - 7.0f, handle + 7.0f}))
                << "a letter at " << glyph.ink.getX() << " meets the handle at " << handle;

    if (c.inItsUsualPlace)
    {
        if (c.chop)
            EXPECT_NEAR (ink.getX(), 8.0f, 1.5f);
        else
            EXPECT_NEAR (ink.getRight(), stripWidth - 8.0f, 1.5f);
    }

    // Drawn over the shading, not under it: its white is as bright where the shade lies.
    const auto image = render (s.strip);
    int brightest = 0;
    for (int y = static_cast<int> (ink.getY()); y < static_cast<int> (ink.getBottom()); ++y)
        for (int x = static_cast<int> (ink.getX()); x < static_cast<int> (ink.getRight()); ++x)
        {
            const auto p = image.getPixelAt (x, y);
            brightest = std::max (brightest, juce::roundToInt (p.getFloatRed() * p.getFloatAlpha() * 255.0f));
        }
    EXPECT_GT (brightest, 0x70);
}

INSTANTIATE_TEST_SUITE_P (
    Cases, WaveformViewFileLine,
    testing::Values (FileLineCase{"scratchWholeSample", false, 0.0f, 1.0f, true},
                     // The end handle would stand in the line's usual place: it moves inside the selection.
                     FileLineCase{"scratchEndHandleUnderTheLine", false, 0.0f, 0.9f, false},
                     // Room enough right of the end handle: the line stays, over the shading.
                     FileLineCase{"scratchOverTheShading", false, 0.1f, 0.5f, true},
                     FileLineCase{"chopOverTheShading", true, 0.3f, 1.0f, true},
                     FileLineCase{"chopStartHandleUnderTheName", true, 0.05f, 0.8f, false}),
    CaseName{});

//==================================================================================================
// Names and messages that outgrow their place

TEST (WaveformViewWords, ANarrowSliceShowsItsWholeNoteName)
{
    StripRig s;
    s.show (alignedSample());
    s.chopMode();
    // Slice 44 (G#4) is 24 px wide, the narrowest that carries a name and too narrow for this one at
    // its size; the 44 slices before it are 10 px wide and nameless.
    std::vector<int> columns;
    for (int x = 0; x <= 440; x += 10)
        columns.push_back (x);
    columns.insert (columns.end(), {464, 817});
    s.processor().publishFreeSlices (sliceSet (framesOfColumns (columns)));
    s.set ("chopSliceMode", 2.0f);
    ASSERT_EQ (s.strip.slices.count, 46);

    const auto name = only (drawnGlyphs (s.strip), [] (const DrawnGlyph& g)
                            { return g.font.isBold() && g.ink.getY() < 20.0f && g.ink.getX() > 440.0f && g.ink.getX() < 464.0f; });
    EXPECT_EQ (numbersOf (name), glyphsOf ("G#4", skin::font (11.5f, true)));
    for (const auto& glyph : name)
    {
        EXPECT_GE (glyph.font.getHeight(), skin::smallestTextHeight);
        EXPECT_EQ (glyph.font.getHorizontalScale(), 1.0f);
        EXPECT_GE (glyph.ink.getX(), 443.5f); // inside its box, 4 px in from its cut ...
        EXPECT_LE (glyph.ink.getRight(), 462.5f); // ... and 2 px short of the next
    }
}

TEST (WaveformViewWords, AMissingSampleWithALongPathKeepsTheReasonAndWhatToDo)
{
    StripRig s;
    const auto path = "/home/someone/" + juce::String::repeatedString ("deep folder/", 12) + "gone.wav";
    s.processor().requestLoadFromPath (path);
    s.heard();

    const auto font = skin::font (14.0f, false);
    const auto message = numbersOf (inColour (drawnGlyphs (s.strip), juce::Colour (0xFFE0604A)));
    EXPECT_TRUE (startsWith (message, glyphsOf ("MISSING SAMPLE: /home/someone/", font)));
    EXPECT_TRUE (endsWith (message, glyphsOf ("drop a file to replace it", font)));
}

TEST (WaveformViewWords, ALongNameIsNeverCutBetweenALetterAndItsAccent)
{
    // File names copied from a Mac keep their accents apart from their letters (a "y" followed by
    // a combining acute): a name cut to fit kept the letter and dropped its accent, or put the
    // accent alone on the ellipsis.
    const juce::String yAcute = juce::String ("y") + juce::String::charToString (0x301);
    const auto word = juce::String::repeatedString (yAcute, 3) + " ";
    const auto font = skin::font (14.0f, false);
    const int y = glyphsOf ("y", font).front();
    const int acute = glyphsOf (juce::String::charToString (0x301), font).front();
    const int ellipsis = glyphsOf (juce::String::charToString (0x2026), font).front();

    // Every name below is cut, each at other places among its accents, at its start and its end.
    for (int shift = 0; shift < 6; ++shift)
    {
        SCOPED_TRACE (shift);
        const auto name = juce::String::repeatedString ("k", shift) + juce::String::repeatedString (word, 66) +
                          juce::String::repeatedString (yAcute, shift % 3);
        struct Shown
        {
            const char* what;
            std::function<void (StripRig&)> show;
            juce::Colour colour;
        };
        const Shown shown[] = {
            {"missing path",
             [&] (StripRig& s)
             {
                 s.processor().requestLoadFromPath ("/" + name + "/gone.wav");
                 s.heard();
             },
             juce::Colour (0xFFE0604A)},
            {"file line",
             [&] (StripRig& s)
             {
                 auto sample = alignedSample();
                 sample->path = ("/samples/" + name + ".wav").toStdString();
                 s.show (sample);
             },
             fileLineWhite},
        };
        for (const auto& place : shown)
        {
            SCOPED_TRACE (place.what);
            StripRig s;
            place.show (s);
            const auto drawn = numbersOf (inColour (drawnGlyphs (s.strip), place.colour));
            ASSERT_NE (std::find (drawn.begin(), drawn.end(), ellipsis), drawn.end()) << "cut";
            for (size_t i = 0; i < drawn.size(); ++i)
            {
                const bool accentNext = i + 1 < drawn.size() && drawn[i + 1] == acute;
                const bool letterBefore = i > 0 && drawn[i - 1] == y;
                EXPECT_FALSE (drawn[i] == y && !accentNext) << "a letter without its accent at " << i;
                EXPECT_FALSE (drawn[i] == acute && !letterBefore) << "an accent without its letter at " << i;
            }
        }
    }
}

} // namespace
} // namespace zoral::test

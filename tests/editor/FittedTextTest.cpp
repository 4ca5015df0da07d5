// SPDX-License-Identifier: GPL-3.0-or-later
// Texts that outgrow their boxes: set smaller down to a size that still reads, then cut with an
// ellipsis where the cut loses least, and never squeezed into narrower letters. First the fitting on
// its own, then every box of the window that a text can outgrow, measured on what is drawn there.

#include "editor/DrawnText.h"
#include "editor/EditorRig.h"
#include "editor/FittedText.h"
#include "editor/Skin.h"
#include "plugin/ProcessorFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace zoral::test
{
namespace
{
using skin::Cut;
using skin::smallestTextHeight;

const juce::String ellipsis = juce::String::charToString (0x2026);

// ---- The fitting ------------------------------------------------------------------------------------

/** What becomes of a text in a box. */
enum class Outcome
{
    asIs,    ///< the font and the text as they came
    smaller, ///< the whole text, in a smaller font
    cut      ///< at the smallest size, with an ellipsis
};

struct FitCase
{
    const char* name;
    const char* text;
    float fontHeight;
    float widthShare; ///< the box's width as a share of the text's (widest line's) width at fontHeight
    Cut cut;
    Outcome outcome;
    const char* keptStart = ""; ///< a cut line begins with this ...
    const char* keptEnd = "";   ///< ... and ends with this (after the ellipsis)
};

using FittedTextCases = NamedCaseTest<FitCase>;

float widestLine (const juce::StringArray& lines, const juce::Font& font)
{
    float widest = 0.0f;
    for (const auto& line : lines)
        widest = std::max (widest, font.getStringWidthFloat (line));
    return widest;
}

TEST_P (FittedTextCases, KeepsTheLettersShapeAndTheSmallestSize)
{
    const auto& c = GetParam();
    const auto font = skin::font (c.fontHeight, true);
    const juce::String text (c.text);
    const float width = widestLine (juce::StringArray::fromLines (text), font) * c.widthShare;

    const auto fitted = skin::fitText (text, font, width, c.cut);

    EXPECT_EQ (fitted.font.getHorizontalScale(), 1.0f);
    EXPECT_EQ (fitted.font.getTypefaceName(), font.getTypefaceName());
    EXPECT_EQ (fitted.font.getTypefaceStyle(), font.getTypefaceStyle());
    EXPECT_GE (fitted.font.getHeight(), std::min (c.fontHeight, smallestTextHeight));
    ASSERT_EQ (fitted.lines.size(), juce::StringArray::fromLines (text).size());
    for (const auto& line : fitted.lines)
        EXPECT_LE (fitted.font.getStringWidthFloat (line), width) << line;

    switch (c.outcome)
    {
        case Outcome::asIs:
            EXPECT_EQ (fitted.font.getHeight(), c.fontHeight);
            EXPECT_EQ (fitted.lines.joinIntoString ("\n"), text);
            break;
        case Outcome::smaller:
            EXPECT_LT (fitted.font.getHeight(), c.fontHeight);
            EXPECT_EQ (fitted.lines.joinIntoString ("\n"), text);
            // No smaller than it must be: one percent larger, the widest line no longer fits.
            EXPECT_GT (widestLine (fitted.lines, fitted.font.withHeight (fitted.font.getHeight() * 1.01f)), width);
            break;
        case Outcome::cut:
        {
            EXPECT_EQ (fitted.font.getHeight(), std::min (c.fontHeight, smallestTextHeight));
            const auto& line = fitted.lines[0];
            EXPECT_TRUE (line.contains (ellipsis)) << line;
            EXPECT_TRUE (line.startsWith (c.keptStart)) << line;
            EXPECT_TRUE (line.endsWith (c.keptEnd)) << line;
            // No more given up than it takes: less than two letters' room is left over.
            EXPECT_GT (fitted.font.getStringWidthFloat (line + "MM"), width);
            break;
        }
    }
}

constexpr const char* path = "COPIED to clipboard + /home/someone/.config/Application Support/Morvenza ZORAL DEV/calibration_export.txt";

INSTANTIATE_TEST_SUITE_P (
    Cases, FittedTextCases,
    testing::Values (FitCase{"fitsAsItIs", "120.0 BPM", 14.5f, 1.2f, Cut::end, Outcome::asIs},
                     FitCase{"fitsExactly", "120.0 BPM", 14.5f, 1.0f, Cut::end, Outcome::asIs},
                     FitCase{"aLittleTooWideIsSetSmaller", "100.0  >  120.0", 14.5f, 0.95f, Cut::end, Outcome::smaller},
                     FitCase{"nearlyDownToTheSmallestSize", "NO TEMPO FOUND", 12.0f, 0.76f, Cut::end, Outcome::smaller},
                     FitCase{"pastTheSmallestSizeItIsCutAtTheEnd", "13 SLICES  (16 asked)   ONE AT A TIME   C1 - C2", 12.5f,
                             0.5f, Cut::end, Outcome::cut, "13 SLICES", ""},
                     FitCase{"aPathIsCutInTheMiddle", path, 12.0f, 0.5f, Cut::middle, Outcome::cut, "COPIED to clipboard + /home",
                             "calibration_export.txt"},
                     FitCase{"aFontBelowTheSmallestSizeIsNeverEnlarged", "DRAG PIXELS PER FULL RANGE", 8.0f, 0.6f, Cut::end,
                             Outcome::cut, "DRAG", ""},
                     FitCase{"linesShareOneSize", "RATE 1.000x\nAUDIO 512 frames = 10.67 ms @ 48000 Hz", 11.0f, 0.9f,
                             Cut::end, Outcome::smaller}),
    CaseName{});

TEST (FittedText, NothingToFitOrNoRoom)
{
    const auto font = skin::font (12.0f, false);
    EXPECT_TRUE (skin::fitText ({}, font, 100.0f).lines.isEmpty());
    // Too narrow even for the ellipsis: the line is left empty rather than overflowing.
    for (const auto width : {0.0f, -5.0f, 2.0f})
    {
        const auto fitted = skin::fitText ("ZERO MODE", font, width);
        ASSERT_EQ (fitted.lines.size(), 1);
        EXPECT_TRUE (fitted.lines[0].isEmpty()) << width;
    }
}

TEST (FittedText, ALineThatFitsIsDrawnExactlyAsJuceDrawsIt)
{
    // Texts that fit keep the pixels they always had.
    const auto font = skin::font (12.5f, false);
    const juce::Rectangle<int> box (0, 0, 229, 20);
    for (const auto justification : {juce::Justification::centredTop, juce::Justification::centredRight,
                                     juce::Justification::bottomLeft})
    {
        juce::Image juces (juce::Image::ARGB, box.getWidth(), box.getHeight(), true);
        juce::Image ours (juce::Image::ARGB, box.getWidth(), box.getHeight(), true);
        {
            juce::Graphics g (juces);
            g.setColour (juce::Colours::white);
            g.setFont (font);
            g.drawFittedText ("8 SLICES   OVERLAP", box, justification, 1);
        }
        {
            juce::Graphics g (ours);
            g.setColour (juce::Colours::white);
            skin::drawFittedText (g, "8 SLICES   OVERLAP", font, box.toFloat(), justification);
        }
        EXPECT_FALSE (differ (juces, ours, box)) << justification;
    }
}

TEST (FittedText, ThroughAnyPartOfTheScreenItDrawsWhatTheWholeTextShowsThere)
{
    // A paint that repaints a few columns or rows (a playhead's) skips texts out of its reach; one
    // it reaches must look as drawn whole. The box is lower than the font, so the line stands out
    // above and below it.
    const auto font = skin::font (14.0f, true);
    const juce::Rectangle<float> box (30.0f, 22.0f, 70.0f, 3.0f);
    const juce::Rectangle<int> image (0, 0, 130, 48);
    const auto draw = [&] (juce::Rectangle<int> clip)
    {
        juce::Image drawn (juce::Image::ARGB, image.getWidth(), image.getHeight(), true);
        juce::Graphics g (drawn);
        g.reduceClipRegion (clip);
        g.setColour (juce::Colours::white);
        skin::drawFittedText (g, "RETRIGGER 1/16 ON GRID", font, box, juce::Justification::centred);
        return drawn;
    };
    // JUCE's own glyphs drawn through a clip may differ from them drawn whole by a step or two of a
    // channel; a text left out would differ by its whole strength.
    juce::Image whole;
    const auto largestDifference = [&whole] (const juce::Image& part, juce::Rectangle<int> clip)
    {
        int largest = 0;
        for (int y = clip.getY(); y < clip.getBottom(); ++y)
            for (int x = clip.getX(); x < clip.getRight(); ++x)
                largest = std::max (largest, channelDistance (whole.getPixelAt (x, y), part.getPixelAt (x, y)));
        return largest;
    };
    whole = draw (image);
    ASSERT_GT (largestDifference (juce::Image (juce::Image::ARGB, image.getWidth(), image.getHeight(), true), image), 200);
    for (int x = 0; x < image.getWidth(); x += 3)
        EXPECT_LE (largestDifference (draw (image.withX (x).withWidth (3)), image.withX (x).withWidth (3)), 2) << "columns from " << x;
    for (int y = 0; y < image.getHeight(); y += 3)
        EXPECT_LE (largestDifference (draw (image.withY (y).withHeight (3)), image.withY (y).withHeight (3)), 2) << "rows from " << y;
}

// ---- The window's boxes -------------------------------------------------------------------------------

/** A box of the window that shows texts which can outgrow it. */
enum class Box
{
    tempo,
    leftReadout,
    rightReadout,
    status,
    calibrationStatus,
    calibrationRow,
    rec,
    modeButton
};

struct BoxCase
{
    const char* name;
    Box box;
    const char* text;
    Outcome outcome;
    const char* keptStart = "";
    const char* keptEnd = "";
};

using WindowTextFit = NamedCaseTest<BoxCase>;

/** Where the text of 'box' may go, in the coordinates of 'component', and the font it is set in. */
struct Place
{
    juce::Component& component;
    juce::Rectangle<float> area;
    juce::Font font;
};

Place placeOf (ZoralEditor& e, Box box)
{
    const auto label = [] (juce::Label& l) -> Place
    { return {l, l.getBorderSize().subtractedFrom (l.getLocalBounds()).toFloat(), l.getFont()}; };
    const auto button = [] (juce::Button& b) -> Place
    {
        // The look-and-feel's text area: 6 px in at the sides and 2 px at the top and bottom.
        return {b, b.getLocalBounds().reduced (6, 2).toFloat(),
                skin::font (std::min (0.44f * static_cast<float> (b.getHeight()), 16.0f), true)};
    };
    switch (box)
    {
        case Box::tempo: return label (e.tempoBox);
        case Box::leftReadout: return label (e.speedReadout);
        case Box::rightReadout: return label (e.retrigReadout);
        case Box::status: return label (e.statusLabel);
        case Box::calibrationStatus: return label (e.calibrationPanel.statusLine);
        case Box::calibrationRow: return label (e.calibrationPanel.rows[6]->label);
        case Box::rec: return button (e.recButton);
        case Box::modeButton: return button (e.transientButton);
    }
    return label (e.tempoBox);
}

void putText (ZoralEditor& e, Box box, const juce::String& text)
{
    if (box == Box::rec || box == Box::modeButton)
        static_cast<juce::Button&> (placeOf (e, box).component).setButtonText (text);
    else
        static_cast<juce::Label&> (placeOf (e, box).component).setText (text, juce::dontSendNotification);
}

TEST_P (WindowTextFit, FitsItsBoxUnsqueezedAndReadable)
{
    const auto& c = GetParam();
    EditorRig r;
    auto& e = r.window();
    e.recButton.onRightClick(); // the calibration panel open, laid out in the window
    if (c.box == Box::modeButton)
        e.showChopLayout (true);

    putText (e, c.box, c.text);
    const auto place = placeOf (e, c.box);
    const auto drawn = drawnGlyphs (place.component);
    ASSERT_FALSE (drawn.empty());

    for (const auto& glyph : drawn)
    {
        EXPECT_EQ (glyph.font.getHorizontalScale(), 1.0f) << "squeezed";
        EXPECT_GE (glyph.font.getHeight(), smallestTextHeight);
        EXPECT_LE (glyph.font.getHeight(), place.font.getHeight());
    }
    // A little of a glyph's outline may stand past its advance, as letters do.
    const auto ink = inkOf (drawn);
    EXPECT_TRUE (place.area.expanded (0.5f).contains (ink)) << ink.toString() << " in " << place.area.toString();

    const auto height = drawn.front().font.getHeight();
    const auto numbers = numbersOf (drawn);
    switch (c.outcome)
    {
        case Outcome::asIs:
            EXPECT_EQ (height, place.font.getHeight());
            EXPECT_EQ (numbers, glyphsOf (c.text, place.font));
            break;
        case Outcome::smaller:
            EXPECT_LT (height, place.font.getHeight());
            EXPECT_EQ (numbers, glyphsOf (c.text, place.font));
            break;
        case Outcome::cut:
        {
            EXPECT_EQ (height, smallestTextHeight);
            const auto start = glyphsOf (c.keptStart, place.font);
            const auto end = glyphsOf (c.keptEnd, place.font);
            const auto mark = glyphsOf (ellipsis, place.font);
            ASSERT_GE (numbers.size(), start.size() + end.size() + 1);
            EXPECT_TRUE (std::equal (start.begin(), start.end(), numbers.begin()));
            EXPECT_TRUE (std::equal (end.rbegin(), end.rend(), numbers.rbegin()));
            EXPECT_NE (std::find (numbers.begin(), numbers.end(), mark.front()), numbers.end());
            break;
        }
    }
}

/** What the calibration status line says when the export fails in a deep home folder. */
const juce::String longStatus = "COPIED to clipboard - could not write /home/"
                                + juce::String::repeatedString ("a folder with a long name/", 6)
                                + ".config/Application Support/Morvenza ZORAL DEV/calibration_export.txt";

// The texts the window writes that come near or past their boxes, and the longest each box gets.
INSTANTIATE_TEST_SUITE_P (
    Cases, WindowTextFit,
    testing::Values (
        BoxCase{"tempoSynced", Box::tempo, "100.0  >  120.0", Outcome::smaller},
        BoxCase{"tempoSyncedOther", Box::tempo, "172.5  >  287.3", Outcome::smaller},
        BoxCase{"tempoSyncedWidest", Box::tempo, "300.0  >  300.0", Outcome::smaller},
        BoxCase{"tempoNoTempoFound", Box::tempo, "NO TEMPO FOUND", Outcome::smaller},
        BoxCase{"tempoHost", Box::tempo, "120.0 HOST", Outcome::asIs},
        BoxCase{"rightReadoutChop", Box::rightReadout, "13 SLICES  (16 asked)   ONE AT A TIME   C1 - C2", Outcome::smaller},
        BoxCase{"rightReadoutChop47Of64", Box::rightReadout, "47 SLICES  (64 asked)   ONE AT A TIME   C1 - B4", Outcome::smaller},
        BoxCase{"rightReadoutWidest", Box::rightReadout, "63 SLICES  (64 asked)   ONE AT A TIME   C1 - D6", Outcome::smaller},
        BoxCase{"rightReadoutScratch", Box::rightReadout, "1/128T   (16 ms, on grid)", Outcome::asIs},
        BoxCase{"leftReadoutWidest", Box::leftReadout, "-2.00x   (engine -2.000x, pitch locked)", Outcome::asIs},
        BoxCase{"statusWidest", Box::status, "CHOP  -  PLAY KEYS C1 - D#6", Outcome::asIs},
        BoxCase{"calibrationStatus", Box::calibrationStatus,
                "COPIED to clipboard + /home/user/.config/Application Support/Morvenza ZORAL DEV/calibration_export.txt",
                Outcome::smaller},
        BoxCase{"calibrationStatusLongHome", Box::calibrationStatus, longStatus.toRawUTF8(), Outcome::cut, "COPIED to clipboard - could not write /home/", "ZORAL DEV/calibration_export.txt"},
        BoxCase{"calibrationRowZeroMode", Box::calibrationRow, "ZERO MODE (0 DRAIN / 1 MICRO-HOLD)", Outcome::smaller},
        BoxCase{"calibrationRowCurveShape", Box::calibrationRow, "CURVE SHAPE (<1 fast end, >1 slow end)", Outcome::smaller},
        BoxCase{"recIdle", Box::rec, "REC", Outcome::asIs},
        BoxCase{"rec1000Seconds", Box::rec, "1000.0s", Outcome::smaller},
        BoxCase{"rec100000Seconds", Box::rec, "100000.0s", Outcome::smaller},
        BoxCase{"recTwelveDays", Box::rec, "1000000.0s", Outcome::cut, "1000000", ""},
        BoxCase{"transientButton", Box::modeButton, "TRANSIENT", Outcome::smaller}),
    CaseName{});

class WindowTextFitExport : public CalibrationFolderTest
{
};

TEST_F (WindowTextFitExport, TheCalibrationStatusLineKeepsItsStartAndTheFileName)
{
    // The status line after COPY / PRINT, whatever the home folder's length (the tests' own is a
    // temporary folder): its start and the file's name always show.
    EditorRig r;
    auto& e = r.window();
    e.recButton.onRightClick();
    Pointer (e.calibrationPanel.copyButton).clickCentre();

    auto& line = e.calibrationPanel.statusLine;
    ASSERT_TRUE (line.getText().endsWith ("calibration_export.txt")) << line.getText();
    const auto drawn = drawnGlyphs (line);
    const auto numbers = numbersOf (drawn);
    const auto start = glyphsOf ("COPIED", line.getFont());
    const auto end = glyphsOf ("calibration_export.txt", line.getFont());
    ASSERT_GE (numbers.size(), start.size() + end.size());
    EXPECT_TRUE (std::equal (start.begin(), start.end(), numbers.begin()));
    EXPECT_TRUE (std::equal (end.rbegin(), end.rend(), numbers.rbegin()));
    for (const auto& glyph : drawn)
        EXPECT_EQ (glyph.font.getHorizontalScale(), 1.0f);
}

} // namespace
} // namespace zoral::test

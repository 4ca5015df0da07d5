// SPDX-License-Identifier: GPL-3.0-or-later
// The calibration panel driven as a developer drives it: rows dragged and typed into, profile and
// action buttons clicked, the panel shown and hidden, its timer ticked; checked on what reaches the
// processor and the audio thread, what is saved, and what the panel shows.

#include "CalibrationFixtures.h"
#include "EditorFixtures.h"

#include "editor/CalibrationPanel.h"
#include "editor/CalibrationReport.h"
#include "plugin/ProcessorRig.h"

#include <gtest/gtest.h>

#include <array>
#include <limits>
#include <stdexcept>
#include <vector>

namespace zoral::test
{
namespace
{

// Rows of the feel table the tests move.
constexpr int kMaxForward = 1;
// Indices into the panel's rows and FeelSettings::get; playback profiles set rows 0 to 3,
// retrigger profiles rows 11 to 14.
constexpr int kZeroLinearMix = 2;
constexpr int kZeroMode = 6;
constexpr int kRetrigOff = 11;
constexpr int kCrossfadeMs = 15;

/** A panel whose status timeout reads a clock the test sets. */
class ClockedPanel : public CalibrationPanel
{
public:
    using CalibrationPanel::CalibrationPanel;
    // Milliseconds the panel reads as the current time; tests move it to step the status timeout
    // without waiting.
    double now = 1000.0;

protected:
    double nowMs() const override { return now; }
};

/** A processor as a host runs it (48 kHz, 512-frame blocks) and its panel at the editor's size. */
class CalibrationPanelTest : public CalibrationFolderTest
{
protected:
    // The base SetUp runs first, so the calibration folder is clean before the processor and panel
    // exist; 925 x 440 is the size the layout test's bounds assume.
    void SetUp() override
    {
        CalibrationFolderTest::SetUp();
        rig = std::make_unique<ProcessorRig>();
        panel = std::make_unique<ClockedPanel> (rig->processor);
        panel->setSize (925, 440);
    }

    // Torn down in reverse: the panel was built on the rig's processor, so it goes first, and the
    // folder is cleaned up last.
    void TearDown() override
    {
        panel.reset();
        rig.reset();
        CalibrationFolderTest::TearDown();
    }

    ZoralAudioProcessor& processor() { return rig->processor; }
    // The feel as the processor holds it, not as the sliders show it, so a test sees what actually
    // reached the engine.
    FeelSettings liveFeel() { return loadFeel (processor().feel); }
    juce::Slider& slider (int row) { return panel->rows[static_cast<size_t> (row)]->slider; }

    /** The point of a row's track at 'proportion' (0 left end, 1 right end), where a press puts the
        thumb. */
    static juce::Point<float> trackPoint (juce::Slider& s, double proportion)
    {
        // Uses the look-and-feel's own slider layout, so the point falls on the drawn track and
        // not merely on the component's bounds.
        const auto track = s.getLookAndFeel().getSliderLayout (s).sliderBounds.toFloat();
        return {track.getX() + static_cast<float> (proportion) * track.getWidth(), track.getCentreY()};
    }

    /** The value box of a row's slider. */
    static juce::Label& textBox (juce::Slider& s)
    {
        // The value box is the slider's Label child; a slider without one throws, so the test
        // fails at once instead of going on.
        for (auto* child : s.getChildren())
            if (auto* label = dynamic_cast<juce::Label*> (child))
                return *label;
        throw std::logic_error ("slider without a text box");
    }

    /** Types 'text' into a row's value box and confirms it, as with the return key. */
    static void type (juce::Slider& s, const juce::String& text)
    {
        auto& box = textBox (s);
        // Opening the editor, setting the text without a notification and then hiding it without
        // discarding commits the text, as the return key does.
        box.showEditor();
        ASSERT_NE (box.getCurrentTextEditor(), nullptr);
        box.getCurrentTextEditor()->setText (text, false);
        box.hideEditor (false);
    }

    /** Which of the six profile buttons are lit, in panel order. */
    std::vector<bool> lit() const
    {
        // The order here matches the panel's, and the tests' expected vectors are written in that
        // order.
        std::vector<bool> on;
        for (const auto* b : {&panel->directButton, &panel->detailedButton, &panel->extremeFineButton,
                              &panel->evenProfileButton, &panel->performanceButton, &panel->extremeButton})
            on.push_back (b->getToggleState());
        return on;
    }

    std::unique_ptr<ProcessorRig> rig;
    std::unique_ptr<ClockedPanel> panel;
};

//==================================================================================================
// Construction and layout

TEST_F (CalibrationPanelTest, LayoutAtTheEditorsSize)
{
    struct Place
    {
        const char* name;
        juce::Component* component;
        juce::Rectangle<int> bounds;
    };
    // Bounds at 925 x 440: the left column's headers start at x 40 and the right column's at x
    // 493, with widths that differ by one pixel.
    const Place places[] = {
        {"PLAYBACK SPEED", &panel->playbackHeader, {40, 62, 401, 22}},
        {"ZERO-SPEED STRATEGY", &panel->zeroHeader, {40, 216, 401, 22}},
        {"MOUSE", &panel->mouseHeader, {40, 307, 401, 22}},
        {"RETRIGGER SPEED", &panel->retrigHeader, {493, 62, 402, 22}},
        {"DIRECT", &panel->directButton, {33, 379, 131, 30}},
        {"DETAILED", &panel->detailedButton, {170, 379, 131, 30}},
        {"EXTREME FINE", &panel->extremeFineButton, {307, 379, 131, 30}},
        {"EVEN", &panel->evenProfileButton, {486, 195, 131, 30}},
        {"PERFORMANCE", &panel->performanceButton, {623, 195, 131, 30}},
        {"EXTREME", &panel->extremeButton, {760, 195, 132, 30}},
        {"RESET BASELINE", &panel->resetButton, {486, 233, 131, 30}},
        {"COPY / PRINT CALIBRATION", &panel->copyButton, {623, 233, 269, 30}},
        {"readout", &panel->readoutLabel, {493, 283, 392, 68}},
        {"status", &panel->statusLine, {483, 363, 412, 20}},
    };
    for (const auto& p : places)
    {
        SCOPED_TRACE (p.name);
        EXPECT_EQ (p.component->getBounds(), p.bounds);
    }

    // Rows: the first of each group, and 21 px per row below it.
    struct Group
    {
        int first, last, x, y, sliderWidth;
    };
    // Each group's rows stack 21 px apart from its first row: row 3 of the first group sits at y
    // 84 + 21 * 3 = 147, its slider at x 30 + 190 = 220.
    for (const auto& g :
         {Group{0, 5, 30, 84, 221}, Group{6, 8, 30, 238, 221}, Group{9, 10, 30, 329, 221}, Group{11, 15, 483, 84, 222}})
        for (int i = g.first; i <= g.last; ++i)
        {
            SCOPED_TRACE (i);
            const int y = g.y + 21 * (i - g.first);
            EXPECT_EQ (panel->rows[static_cast<size_t> (i)]->label.getBounds(), juce::Rectangle<int> (g.x, y, 190, 21));
            EXPECT_EQ (slider (i).getBounds(), juce::Rectangle<int> (g.x + 190, y, g.sliderWidth, 21));
        }

    // Far too small: the title takes what height there is, so everything else shrinks to nothing
    // rather than keeping a size of its own and spilling over the panel's edges.
    panel->setSize (60, 40);
    // Every child, headers and rows alike, must collapse to empty bounds.
    for (auto* child : panel->getChildren())
        EXPECT_TRUE (child->getBounds().isEmpty()) << child->getBounds().toString();
}

TEST_F (CalibrationPanelTest, RowsShowTheFeelTableAndCarryTheSkinWords)
{
    EXPECT_FALSE (panel->isVisible()) << "the editor shows it";
    // One row per feel value; the profile test's parse of the saved file also counts 16.
    ASSERT_EQ (panel->rows.size(), 16u);

    struct Case
    {
        int row;
        const char* label;
        const char* shown; // the value box with the built-in feel
        const char* skin;
    };
    // The playback rows checked carry the pink skin word and the retrigger rows cyan; each row
    // shows its own number of decimals.
    const Case cases[] = {
        {0, "MAX REVERSE RATE (x)", "2.00", "pink"},
        {5, "PITCH LOCK GRAIN (ms)", "25.0", "pink"},
        {6, "ZERO MODE (0 DRAIN / 1 MICRO-HOLD)", "0", "pink"},
        {7, "MICRO-HOLD WINDOW (ms)", "60", "pink"},
        {8, "MICRO-HOLD BELOW RATE (x)", "0.040", "pink"},
        {9, "DRAG PIXELS PER FULL RANGE", "320", "pink"},
        {11, "OFF THRESHOLD (knob)", "0.030", "cyan"},
        {13, "MAX RETRIGGER (Hz)", "100.0", "cyan"},
        {15, "RETRIGGER CROSSFADE (ms)", "2.00", "cyan"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        auto& row = *panel->rows[static_cast<size_t> (c.row)];
        EXPECT_EQ (row.index, c.row);
        EXPECT_EQ (row.label.getText(), c.label);
        EXPECT_EQ (textBox (row.slider).getText(), c.shown);
        EXPECT_EQ (row.slider.getProperties()["skinSlider"].toString(), c.skin);
        EXPECT_EQ (row.slider.getSliderStyle(), juce::Slider::LinearHorizontal);
    }

    // A value that rounds half up shows so, whatever JUCE's own text would say.
    FeelSettings feel;
    // 2.125 and 320.5 are exact halves in binary, so half-up rounding must give 2.13 and 321;
    // rounding half to even would give 2.12 and 320.
    feel.crossfadeMs = 2.125;
    feel.dragPixels = 320.5;
    processor().setFeel (feel);
    panel->loadFromProcessor();
    EXPECT_EQ (textBox (slider (kCrossfadeMs)).getText(), "2.13");
    EXPECT_EQ (textBox (slider (9)).getText(), "321");

    // The left profile buttons share pink, the right ones cyan, while reset and copy each have a
    // word of their own.
    const std::pair<juce::Button*, const char*> words[] = {
        {&panel->directButton, "pink"},      {&panel->detailedButton, "pink"},    {&panel->extremeFineButton, "pink"},
        {&panel->evenProfileButton, "cyan"}, {&panel->performanceButton, "cyan"}, {&panel->extremeButton, "cyan"},
        {&panel->resetButton, "amber"},      {&panel->copyButton, "blue"},
    };
    for (const auto& [button, word] : words)
    {
        SCOPED_TRACE (button->getButtonText());
        EXPECT_EQ (button->getProperties()["skinOn"].toString(), word);
    }
}

//==================================================================================================
// Showing, hiding and the timer

TEST_F (CalibrationPanelTest, ShowingLoadsTheLiveFeelWithoutWritingItBack)
{
    // The timer runs only while the panel is visible.
    EXPECT_FALSE (panel->isTimerRunning());

    // Changed elsewhere while the panel was closed (another instance's file, a profile, a reset).
    FeelSettings feel;
    feel.maxForward = 3.5;
    feel.holdWindowMs = 120.0;
    feel.retrigMaxHz = 150.0;
    processor().setFeel (feel);
    // Taken after setFeel, so any write-back on showing would raise it.
    const int version = processor().feelVersion.load();

    // Showing pulls the live feel into the sliders; the unchanged version and the missing feel.txt
    // show that nothing is written back or saved.
    panel->setVisible (true);
    EXPECT_TRUE (panel->isTimerRunning());
    EXPECT_DOUBLE_EQ (slider (kMaxForward).getValue(), 3.5);
    EXPECT_DOUBLE_EQ (slider (7).getValue(), 120.0);
    EXPECT_DOUBLE_EQ (slider (13).getValue(), 150.0);
    EXPECT_EQ (processor().feelVersion.load(), version);
    EXPECT_FALSE (calibrationFile ("feel.txt").exists());

    panel->setVisible (false);
    EXPECT_FALSE (panel->isTimerRunning());
}

TEST_F (CalibrationPanelTest, ReadoutShowsTheEngineKnobsAndDragStatistics)
{
    // Before any block has rendered, the rate, retrigger and audio figures are all zero.
    panel->timerCallback();
    EXPECT_EQ (panel->readoutLabel.getText(), "RATE    0.0000x   knob 0.8680   (+1x at 0.868)\n"
                                              "RETRIG  0.00 Hz   xfade 0.00 ms   count 0   hold 0.00\n"
                                              "MOUSE   drag every 0.0 ms   0 events\n"
                                              "AUDIO   0 frames = 0.00 ms @ 0 Hz   smoothing 1.00 ms");

    FeelSettings feel;
    // With no smoothing the engine's rate reaches the knob's within the block, and the AUDIO line
    // shows 512 / 48000 s = 10.67 ms.
    feel.rateSmoothMs = 0.0; // the engine is at the knob's rate by the end of the block
    processor().setFeel (feel);
    rig->set ("speed", 1.0f);
    rig->set ("retrigMode", 1.0f);
    rig->load (toneSample());
    rig->block (512, {noteOnAt (0)});
    // 16.25 prints as 16.3, half rounded up to one decimal.
    panel->knobDragIntervalMs = 16.25f;
    panel->knobDragCount = 42;
    // Changed after the block has rendered, so RATE still reports the block's 2.0000x while the
    // marker moves to the top.
    feel.maxForward = 0.5; // +1x is out of reach: the marker goes to the top of the knob
    processor().setFeel (feel);
    panel->timerCallback();
    EXPECT_EQ (panel->readoutLabel.getText(), "RATE    2.0000x   knob 1.0000   (+1x at 1.000)\n"
                                              "RETRIG  0.00 Hz   xfade 2.00 ms   count 0   hold 0.00\n"
                                              "MOUSE   drag every 16.3 ms   42 events\n"
                                              "AUDIO   512 frames = 10.67 ms @ 48000 Hz   smoothing 0.00 ms");
}

TEST_F (CalibrationPanelTest, ReadoutFaceIsMonospaced)
{
    // The four lines line up in columns only when every character is as wide as every other.
    const auto font = panel->readoutLabel.getFont();
    // A nonzero width shows that a face was found, so the equality below is not just two zeros.
    EXPECT_GT (font.getStringWidthFloat ("i"), 0.0f) << font.getTypefaceName();
    // Narrow and wide characters in the same count must measure the same only in a monospaced
    // face.
    EXPECT_FLOAT_EQ (font.getStringWidthFloat ("iiii.111"), font.getStringWidthFloat ("MMMM@WWW"))
        << font.getTypefaceName();
    EXPECT_FLOAT_EQ (font.getHeight(), 11.0f);
}

//==================================================================================================
// Rows

TEST_F (CalibrationPanelTest, DraggingARowIsHeardInTheNextBlockAndSavedOnRelease)
{
    // At full forward the rate is maxForward; the built-in 2x turns the 220 Hz tone into about 440
    // Hz.
    rig->set ("speed", 1.0f); // full forward: the rate is maxForward
    rig->load (toneSample()); // 220 Hz on the left
    const auto leftChannel = [this] (const std::vector<MidiAt>& events)
    {
        // 19200 frames, 0.4 s at 48 kHz, gives enough zero crossings to measure the pitch.
        const auto b = rig->block (19200, events);
        return std::vector<float> (b.getReadPointer (0), b.getReadPointer (0) + b.getNumSamples());
    };
    EXPECT_NEAR (zeroCrossingHz (leftChannel ({noteOnAt (0)}), 48000.0), 440.0, 2.0);

    const int version = processor().feelVersion.load();
    auto& s = slider (kMaxForward);
    Pointer pointer (s);
    pointer.press (trackPoint (s, 0.5));
    for (float x : {60.0f, 20.0f, -200.0f})
        pointer.drag (x, 10.0f);
    // Dragging left past the track's end pins the row at its minimum, 0.25.
    EXPECT_DOUBLE_EQ (liveFeel().maxForward, 0.25);
    EXPECT_GT (processor().feelVersion.load(), version + 1) << "every move is a version of its own";
    EXPECT_FALSE (calibrationFile ("feel.txt").exists()) << "saved when the drag ends";

    // Heard before the release and before any save: 220 Hz x 0.25 = 55 Hz.
    EXPECT_NEAR (zeroCrossingHz (leftChannel ({noteOnAt (0)}), 48000.0), 55.0, 1.0);

    // Only the end of the drag writes feel.txt, with CRLF line ends.
    pointer.release (-200.0f, 10.0f);
    FeelSettings expected;
    expected.maxForward = 0.25;
    EXPECT_EQ (fileBytes ("feel.txt"), withCrLf (expected.toText()));
}

TEST_F (CalibrationPanelTest, TypedValuesAreClampedAndSaved)
{
    struct Case
    {
        int row;
        const char* typed;
        double expected;
    };
    // 9 clamps to the row's maximum of 4 and -3 to 0, while 0.8 on the switch row rounds to 1.
    const Case cases[] = {
        {kMaxForward, "9", 4.0},
        {kRetrigOff, "-3", 0.0},
        {kCrossfadeMs, "3.25", 3.25},
        {kZeroMode, "0.8", 1.0}, // a switch
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.typed);
        // Each case starts with no folder, so the file read back was written by that case alone.
        removeCalibrationFolder();
        type (slider (c.row), c.typed);
        EXPECT_DOUBLE_EQ (liveFeel().get (c.row), c.expected);
        FeelSettings saved;
        saved.parseText (fileBytes ("feel.txt"));
        EXPECT_DOUBLE_EQ (saved.get (c.row), c.expected);
    }

    // A value that is not a number becomes the row's default.
    slider (kCrossfadeMs).setValue (std::numeric_limits<double>::quiet_NaN(), juce::sendNotificationSync);
    EXPECT_DOUBLE_EQ (liveFeel().crossfadeMs, 2.0);
}

// The window closed while a row's value box is open keeps what was typed, as leaving the box does.
TEST_F (CalibrationPanelTest, ATypedValueLeftOpenIsKeptWhenThePanelCloses)
{
    // Starts with no folder, so the file read later can only come from the panel's own save.
    removeCalibrationFolder();
    auto& box = textBox (slider (kCrossfadeMs));
    box.showEditor();
    ASSERT_NE (box.getCurrentTextEditor(), nullptr);
    box.getCurrentTextEditor()->setText ("3.25", false);

    // Destroying the panel while its editor is still open must both apply and save the typed text.
    panel.reset();
    EXPECT_DOUBLE_EQ (liveFeel().crossfadeMs, 3.25);
    FeelSettings saved;
    saved.parseText (fileBytes ("feel.txt"));
    EXPECT_DOUBLE_EQ (saved.crossfadeMs, 3.25);
}

TEST_F (CalibrationPanelTest, ZeroModeIsASwitchAndSkewedRowsHaveTheirValueMidTrack)
{
    auto& zeroMode = slider (kZeroMode);
    // The switch snaps to 0 left of the track's middle and to 1 right of it; 0.45 checks that it
    // snaps back to 0.
    const std::pair<double, double> presses[] = {{0.3, 0.0}, {0.7, 1.0}, {0.45, 0.0}};
    for (const auto& [at, expected] : presses)
    {
        SCOPED_TRACE (at);
        Pointer (zeroMode).click (trackPoint (zeroMode, at));
        EXPECT_EQ (liveFeel().zeroMode, expected);
    }

    struct Case
    {
        int row;
        double middle;
    };
    // A click at mid-track must land within 3% of each row's middle value; for the crossfade row
    // that is the plain average, (0.1 + 10) / 2 = 5.05.
    const Case cases[] = {{8, 0.04}, {9, 400.0}, {12, 1.0}, {13, 40.0}, {kCrossfadeMs, (0.1 + 10.0) / 2.0}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE (FeelSettings::info (c.row).key);
        auto& s = slider (c.row);
        Pointer (s).click (trackPoint (s, 0.5));
        EXPECT_NEAR (liveFeel().get (c.row), c.middle, c.middle * 0.03);
    }
}

//==================================================================================================
// Profiles and reset

TEST_F (CalibrationPanelTest, ProfileButtonsSetTheirValuesKeepTheRestAndLightUp)
{
    // A feel of no profile, with values no profile touches.
    FeelSettings start;
    // rateSmoothMs and crossfadeMs are checked after every click to show that profiles leave them
    // alone.
    start.maxReverse = 3.0;
    start.retrigOff = 0.1;
    start.rateSmoothMs = 4.0;
    start.crossfadeMs = 7.0;
    processor().setFeel (start);
    panel->setVisible (true);
    panel->timerCallback();
    // Nothing lights, because no profile matches this start.
    EXPECT_EQ (lit(), std::vector<bool> (6, false));

    struct Case
    {
        juce::Button* button;
        std::array<double, 4> values; // maxReverse, maxForward, zeroLinearMix, zeroCurvePower, or
                                      // retrigOff, retrigMinHz, retrigMaxHz, retrigShape
        bool playback;
        std::vector<bool> lit;
    };
    // The cases run in order on one panel, so each lit vector shows the last playback profile and
    // the last retrigger profile clicked so far.
    const Case cases[] = {
        {&panel->detailedButton, {2.0, 2.0, 0.18, 4.0}, true, {false, true, false, false, false, false}},
        {&panel->extremeButton, {0.03, 1.0, 150.0, 0.65}, false, {false, true, false, false, false, true}},
        {&panel->extremeFineButton, {2.0, 2.0, 0.1, 5.0}, true, {false, false, true, false, false, true}},
        {&panel->performanceButton, {0.03, 1.0, 60.0, 1.0}, false, {false, false, true, false, true, false}},
        {&panel->directButton, {2.0, 2.0, 0.3, 3.0}, true, {true, false, false, false, true, false}},
        {&panel->evenProfileButton, {0.03, 0.5, 100.0, 1.0}, false, {true, false, false, true, false, false}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.button->getButtonText());
        const auto litBefore = lit();
        const int version = processor().feelVersion.load();
        // Removes the folder, so feel.txt is read back fresh after this click.
        removeCalibrationFolder();

        Pointer (*c.button).clickCentre();
        EXPECT_EQ (processor().feelVersion.load(), version + 1);
        // The click alone changes no light; only the next timer tick does.
        EXPECT_EQ (lit(), litBefore) << "the timer lights the buttons, not the click";

        const auto feel = liveFeel();
        const int first = c.playback ? 0 : kRetrigOff;
        FeelSettings saved;
        // 16 means the file holds every value, not only the four this profile set.
        EXPECT_EQ (saved.parseText (fileBytes ("feel.txt")), 16);
        for (int k = 0; k < 4; ++k)
        {
            EXPECT_DOUBLE_EQ (feel.get (first + k), c.values[static_cast<size_t> (k)]) << k;
            EXPECT_DOUBLE_EQ (saved.get (first + k), c.values[static_cast<size_t> (k)]) << k;
            EXPECT_DOUBLE_EQ (slider (first + k).getValue(), c.values[static_cast<size_t> (k)]) << k;
        }
        EXPECT_EQ (feel.rateSmoothMs, 4.0);
        EXPECT_EQ (feel.crossfadeMs, 7.0);

        panel->timerCallback();
        EXPECT_EQ (lit(), c.lit);
    }
}

TEST_F (CalibrationPanelTest, ResetBaselineRestoresTheBuiltInFeelAndItsLights)
{
    FeelSettings start;
    start.zeroLinearMix = 0.6;
    start.retrigShape = 2.0;
    start.dragPixels = 800.0;
    processor().setFeel (start);
    panel->setVisible (true);

    // Reset writes the defaults into the processor, the sliders and feel.txt at once.
    Pointer (panel->resetButton).clickCentre();
    for (int i = 0; i < FeelSettings::numValues; ++i)
    {
        SCOPED_TRACE (FeelSettings::info (i).key);
        EXPECT_DOUBLE_EQ (liveFeel().get (i), FeelSettings{}.get (i));
        EXPECT_DOUBLE_EQ (slider (i).getValue(), FeelSettings{}.get (i));
    }
    // The saved file must match the built-in feel text byte for byte, CRLF included.
    EXPECT_EQ (fileBytes ("feel.txt"), withCrLf (kBuiltInFeelText));
    panel->timerCallback();
    // The built-in feel matches DIRECT and EVEN, so those two light.
    EXPECT_EQ (lit(), (std::vector<bool>{true, false, false, true, false, false}));

    // 0.31 takes one playback value off DIRECT, so no playback button lights, while EVEN stays
    // lit.
    type (slider (kZeroLinearMix), "0.31");
    panel->timerCallback();
    EXPECT_EQ (lit(), (std::vector<bool>{false, false, false, true, false, false})) << "playback is CUSTOM";

    // 5 ms changes the crossfade only, which no profile includes.
    type (slider (kCrossfadeMs), "5");
    panel->timerCallback();
    EXPECT_TRUE (panel->evenProfileButton.getToggleState()) << "the crossfade is no part of a profile";
}

//==================================================================================================
// COPY / PRINT and the status line

TEST_F (CalibrationPanelTest, CopyConfirmsForFourSecondsAfterTheLastPress)
{
    panel->setVisible (true);
    // The path shown is that of the export file in the calibration folder.
    const auto confirmation = "COPIED to clipboard + " + calibrationFile ("calibration_export.txt").getFullPathName();

    panel->now = 1000.0;
    // The report goes to the standard output with one trailing newline, and also to the file.
    const auto printed = capturedStdout ([this] { Pointer (panel->copyButton).clickCentre(); });
    EXPECT_EQ (printed, calibrationReport (processor()).toStdString() + "\n");
    EXPECT_TRUE (calibrationFile ("calibration_export.txt").existsAsFile());
    EXPECT_EQ (panel->statusLine.getText(), confirmation);

    // The second press restarts the four-second timeout, so the line stays until 7000 and clears
    // at 7000.5 instead of at 5000.
    panel->now = 3000.0; // pressed again within the four seconds
    capturedStdout ([this] { Pointer (panel->copyButton).clickCentre(); });

    struct Tick
    {
        double at;
        bool shown;
    };
    for (const auto& t : {Tick{5000.0, true}, Tick{7000.0, true}, Tick{7000.5, false}})
    {
        SCOPED_TRACE (t.at);
        panel->now = t.at;
        panel->timerCallback();
        EXPECT_EQ (panel->statusLine.getText(), t.shown ? confirmation : juce::String());
    }
    // Back to 0 once the line has cleared, so no timeout is still pending.
    EXPECT_EQ (panel->statusClearAtMs, 0.0);
}

TEST_F (CalibrationPanelTest, CopyTellsWhenTheFileCannotBeWritten)
{
    // With the folder unwritable, the clipboard still gets the report and the status line names
    // the file it could not write.
    blockCalibrationFolder();
    panel->setVisible (true);
    capturedStdout ([this] { Pointer (panel->copyButton).clickCentre(); });
    EXPECT_EQ (juce::SystemClipboard::getTextFromClipboard(), calibrationReport (processor()));
    EXPECT_EQ (panel->statusLine.getText(),
               "COPIED to clipboard - could not write " + calibrationFile ("calibration_export.txt").getFullPathName());
}

//==================================================================================================
// Drawing

TEST_F (CalibrationPanelTest, HeaderMarkersAndReadoutBoxArePaintedWhereTheyBelong)
{
    // The snapshot is taken at the fixture's 925 x 440 without showing the panel.
    const auto image = panel->createComponentSnapshot (panel->getLocalBounds());
    struct Pixel
    {
        const char* name;
        int x, y;
        juce::uint32 argb;
    };
    // The three left headers' markers share one colour and the retrigger header's marker has
    // another; the readout point lies inside the box, below its glow.
    const Pixel pixels[] = {
        {"PLAYBACK SPEED marker", 32, 73, 0xFFFF3FA4},
        {"ZERO-SPEED marker", 32, 227, 0xFFFF3FA4},
        {"MOUSE marker", 32, 318, 0xFFFF3FA4},
        {"RETRIGGER SPEED marker", 485, 73, 0xFF38D8FF},
        {"readout box below its glow", 489, 340, 0xFF030405},
    };
    for (const auto& p : pixels)
    {
        SCOPED_TRACE (p.name);
        EXPECT_EQ (image.getPixelAt (p.x, p.y).getARGB(), p.argb);
    }
}

} // namespace
} // namespace zoral::test

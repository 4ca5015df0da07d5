// SPDX-License-Identifier: GPL-3.0-or-later
// The window itself: what it is right after construction, the two control sets, its sizes with and
// without the calibration panel, what it paints (background, meters), where clicks land, and that
// it comes and goes cleanly.

#include "editor/EditorRig.h"
#include "editor/Skin.h"
#include "editor/SkinGeometry.h"
#include "editor/StripRig.h"
#include "plugin/ProcessorFixtures.h"

#include <gtest/gtest.h>

#include <cmath>

namespace zoral::test
{
namespace
{
namespace geometry = skin::geometry;
using Shown = ZoralEditor::Shown;

/** Children that belong to one control set, SCRATCH first, each beside the CHOP control that takes
    its place. */
struct SetPair
{
    const char* name;
    juce::Component& scratch;
    juce::Component& chop;
};

std::vector<SetPair> controlSetPairs (ZoralEditor& e)
{
    return {
        {"record knob", e.retrigKnob, e.chopKnob},
        {"small rotary", e.retrigPointSlider, e.chopSensSlider},
        {"left mode button", e.syncButton, e.transientButton},
        {"right mode button", e.hzButton, e.evenButton},
    };
}

void expectControlSet (ZoralEditor& e, bool chop)
{
    for (const auto& pair : controlSetPairs (e))
    {
        SCOPED_TRACE (pair.name);
        EXPECT_EQ (pair.scratch.isVisible(), !chop);
        EXPECT_EQ (pair.chop.isVisible(), chop);
        // The CHOP control sits exactly where the SCRATCH one was.
        EXPECT_EQ (pair.scratch.getBounds(), pair.chop.getBounds());
    }
    EXPECT_EQ (e.retrigTitle.getText(), chop ? "CHOP SLICES" : "RETRIGGER SPEED");
    EXPECT_EQ (e.playButton.isEnabled(), !chop);
    EXPECT_TRUE (e.playButton.isVisible());
    EXPECT_EQ (e.chopLayoutShown, chop);
}

TEST (ZoralEditorWindow, TheProcessorMakesThisWindow)
{
    ProcessorRig rig;
    EXPECT_TRUE (rig.processor.hasEditor());
    std::unique_ptr<juce::AudioProcessorEditor> editor (rig.processor.createEditor());
    auto* window = dynamic_cast<ZoralEditor*> (editor.get());
    ASSERT_NE (window, nullptr);
    EXPECT_EQ (&window->processorRef, &rig.processor);
}

TEST (ZoralEditorWindow, RightAfterConstruction)
{
    ProcessorRig rig;
    ZoralEditor editor (rig.processor);

    EXPECT_EQ (editor.getWidth(), 965);
    EXPECT_EQ (editor.getHeight(), 724);
    EXPECT_FALSE (editor.isResizable());
    EXPECT_TRUE (editor.isTimerRunning());
    EXPECT_EQ (editor.getTimerInterval(), 16);
    expectControlSet (editor, false);
    EXPECT_EQ (editor.speedTitle.getText(), "PLAYBACK SPEED");
    EXPECT_FALSE (editor.calibrationPanel.isVisible());
    EXPECT_FALSE (editor.tempoEditing);
    EXPECT_EQ (editor.meterLevelLeft, 0.0f);
    EXPECT_EQ (editor.meterLevelRight, 0.0f);

    // Every child draws through the window's skin.
    EXPECT_EQ (&editor.getLookAndFeel(), &editor.skinLookAndFeel);
    EXPECT_EQ (&editor.recButton.getLookAndFeel(), &editor.skinLookAndFeel);
    EXPECT_EQ (editor.chopKnob.detents, 11);
}

/** A control of the window as its layout table places it: a child at 'bounds', shown in the
    SCRATCH set unless it belongs to CHOP, drawn with the skin image '<imagePrefix><word>.png' it
    names in its property 'skinProperty', with a tooltip. */
void expectPlaced (ZoralEditor& editor, juce::Component& c, juce::Rectangle<int> bounds, Shown shown,
                   const char* skinProperty, const char* imagePrefix, const char* word)
{
    EXPECT_EQ (c.getParentComponent(), &editor);
    EXPECT_EQ (c.getBounds(), bounds);
    EXPECT_EQ (c.isVisible(), shown != Shown::chop) << "SCRATCH is the first control set";
    EXPECT_EQ (c.getProperties()[skinProperty].toString(), word);
    EXPECT_TRUE (skin::image ((imagePrefix + juce::String (word) + ".png").toRawUTF8()).isValid());
    if (auto* tip = dynamic_cast<juce::SettableTooltipClient*> (&c))
    {
        EXPECT_TRUE (tip->getTooltip().isNotEmpty());
    }
}

TEST (ZoralEditorWindow, ButtonsArePlacedGroupedAndSkinnedAsTheLayoutSays)
{
    struct ButtonRow
    {
        const char* text;
        juce::Rectangle<int> bounds;
        Shown shown;
        const char* skinOn;
        int radioGroup;
        bool toggles; ///< a click toggles it
    };
    ProcessorRig rig;
    ZoralEditor editor (rig.processor);
    const std::pair<juce::Button*, ButtonRow> rows[] = {
        {&editor.playButton, {"PLAY", {455, 25, 112, 27}, Shown::both, "blue", 0, false}},
        {&editor.chopButton, {"CHOP", {705, 25, 107, 27}, Shown::both, "pink", 0, false}},
        {&editor.recButton, {"REC", {838, 24, 53, 29}, Shown::both, "pink", 0, false}},
        {&editor.varispeedButton, {"VARISPEED", {131, 633, 89, 29}, Shown::both, "pink", 1002, true}},
        {&editor.pitchLockButton, {"PITCH LOCK", {226, 633, 89, 29}, Shown::both, "pink", 1002, true}},
        {&editor.bpmSyncButton, {"BPM SYNC", {321, 633, 89, 29}, Shown::both, "pink", 0, true}},
        {&editor.syncButton, {"SYNC", {604, 633, 61, 29}, Shown::scratch, "cyan", 1001, true}},
        {&editor.hzButton, {"HZ", {667, 633, 60, 29}, Shown::scratch, "cyan", 1001, true}},
        {&editor.transientButton, {"TRANSIENT", {604, 633, 61, 29}, Shown::chop, "cyan", 1003, true}},
        {&editor.evenButton, {"EVEN", {667, 633, 60, 29}, Shown::chop, "cyan", 1003, true}},
    };
    for (const auto& [button, row] : rows)
    {
        SCOPED_TRACE (row.text);
        expectPlaced (editor, *button, row.bounds, row.shown, "skinOn", "btn_", row.skinOn);
        EXPECT_EQ (button->getButtonText(), row.text);
        EXPECT_EQ (button->getRadioGroupId(), row.radioGroup);
        EXPECT_EQ (button->getClickingTogglesState(), row.toggles);
    }
    editor.showChopLayout (true);
    for (const auto& [button, row] : rows)
        EXPECT_EQ (button->isVisible(), row.shown != Shown::scratch) << row.text;
}

TEST (ZoralEditorWindow, RotariesArePlacedSkinnedAndAttachedAsTheLayoutSays)
{
    struct RotaryRow
    {
        const char* parameterID;
        juce::Rectangle<int> bounds;
        Shown shown;
        const char* skinKnob;
    };
    ProcessorRig rig;
    ZoralEditor editor (rig.processor);
    const std::pair<juce::Slider*, RotaryRow> rows[] = {
        {&editor.volumeSlider, {"volume", {48, 603, 59, 59}, Shown::both, "pink"}},
        {&editor.retrigPointSlider, {"retrigPoint", {528, 603, 59, 59}, Shown::scratch, "cyan"}},
        {&editor.chopSensSlider, {"chopSens", {528, 603, 59, 59}, Shown::chop, "cyan"}},
        {&editor.bpmSlider, {"bpm", {858, 603, 59, 59}, Shown::both, "cyan"}},
    };
    for (const auto& [slider, row] : rows)
    {
        SCOPED_TRACE (row.parameterID);
        expectPlaced (editor, *slider, row.bounds, row.shown, "skinKnob", "knob_", row.skinKnob);
        EXPECT_EQ (slider->getSliderStyle(), juce::Slider::RotaryHorizontalVerticalDrag);
        EXPECT_EQ (slider->getTextBoxPosition(), juce::Slider::NoTextBox);
        EXPECT_EQ (slider->getMouseDragSensitivity(), 360);

        // Attached: the slider spans the parameter's range and shows its value.
        const auto& range = rig.processor.apvts.getParameterRange (row.parameterID);
        EXPECT_DOUBLE_EQ (slider->getMinimum(), range.start);
        EXPECT_DOUBLE_EQ (slider->getMaximum(), range.end);
        EXPECT_DOUBLE_EQ (slider->getValue(), rig.processor.apvts.getRawParameterValue (row.parameterID)->load());
    }
}

TEST (ZoralEditorWindow, ControlSetFollowsTheModeAndComesBack)
{
    EditorRig r;
    auto& e = r.window();

    r.hostSets ("playMode", 1.0f);
    expectControlSet (e, true);

    // PLAY drives the SCRATCH record only: in CHOP a click on it does nothing.
    Pointer (e.playButton).clickCentre();
    EXPECT_FALSE (r.processor().transportRequests.internalPlayRequested.load());

    r.hostSets ("playMode", 0.0f);
    expectControlSet (e, false);
    Pointer (e.playButton).clickCentre();
    EXPECT_TRUE (r.processor().transportRequests.internalPlayRequested.load());
}

TEST (ZoralEditorWindow, RightClickOnRecOpensAndClosesTheCalibrationPanel)
{
    EditorRig r;
    auto& e = r.window();
    e.setTopLeftPosition (30, 40);
    Pointer rec (e.recButton);

    rec.click (20, 10, Pointer::right());
    EXPECT_EQ (e.getBounds(), juce::Rectangle<int> (30, 40, 965, 1184));
    EXPECT_TRUE (e.calibrationPanel.isVisible());
    EXPECT_EQ (e.calibrationPanel.getBounds(), juce::Rectangle<int> (20, 734, 925, 440));
    EXPECT_FALSE (e.recButton.getToggleState()) << "a right-click never starts a take";
    EXPECT_FALSE (r.processor().recording.load());

    rec.click (20, 10, Pointer::right());
    EXPECT_EQ (e.getBounds(), juce::Rectangle<int> (30, 40, 965, 724));
    EXPECT_FALSE (e.calibrationPanel.isVisible());
}

TEST (ZoralEditorWindow, WithThePanelOpenTheArtStaysInTheTop965By724)
{
    EditorRig r;
    auto& e = r.window();
    Pointer (e.recButton).click (20, 10, Pointer::right());
    r.tick();

    const auto image = r.render();
    ASSERT_EQ (image.getHeight(), 1184);
    const juce::Colour fill (0xFF0A0A0Cu);
    // Left of the panel: the art above the design height, the plain fill below it.
    EXPECT_EQ (countPixels (image, {0, 740, 20, 440}, [fill] (juce::Colour c) { return c != fill; }), 0);
    EXPECT_GT (countPixels (image, {0, 300, 20, 400}, [fill] (juce::Colour c) { return c != fill; }), 0);
}

TEST (ZoralEditorWindow, TheArtLeftUndrawnUnderTheRecordsLeavesNoHoleAtAnyScale)
{
    for (const auto scale : {1.0f, 1.25f, 1.5f, 2.0f})
    {
        SCOPED_TRACE (scale);
        EditorRig r;
        r.tick();
        auto& e = r.window();
        // The first picture draws the art under the records too (they have not been drawn yet);
        // the second leaves it to the records' opaque middles.
        const auto everything = e.createComponentSnapshot (e.getLocalBounds(), true, scale);
        ASSERT_FALSE (e.speedKnob.coveredArea().isEmpty());
        ASSERT_FALSE (e.retrigKnob.coveredArea().isEmpty());
        const auto leftOut = e.createComponentSnapshot (e.getLocalBounds(), true, scale);
        ASSERT_EQ (leftOut.getBounds(), everything.getBounds());
        EXPECT_FALSE (differ (leftOut, everything, leftOut.getBounds()));
    }
}

// ---- LED meters -------------------------------------------------------------------------------------

/** Window position of meter segment i (0 bottom .. 16 top) of the left (pink) or right (cyan) meter. */
juce::Point<float> segmentCentre (bool left, int i)
{
    const auto s = geometry::windowPixelsPerArtPixel;
    const auto x = static_cast<float> (left ? geometry::meterLeftArtX : geometry::meterRightArtX);
    const auto top = static_cast<float> (geometry::meterTopArtY);
    const auto step = static_cast<float> (geometry::meterStepArt);
    return {x * s, (top + static_cast<float> (geometry::meterSegments - 1 - i) * step) * s};
}

/** The window with both meters at 'level', drawn without its background art, so that only the fill
    and the meters show in the gap between the knobs. */
juce::Image meters (float level)
{
    EditorRig r;
    r.window().background = {};
    r.window().meterLevelLeft = level;
    r.window().meterLevelRight = level;
    return r.render();
}

/** How far the pixel at a segment's centre is from the plain fill: its largest channel difference
    (the window is opaque, so only the colour channels can differ). */
int lightAt (const juce::Image& image, juce::Point<float> p)
{
    return channelDistance (image.getPixelAt (static_cast<int> (p.x), static_cast<int> (p.y)), juce::Colour (0xFF0A0A0Cu));
}

TEST (ZoralEditorMeters, LevelZeroDrawsNothing)
{
    const auto image = meters (0.0f);
    const juce::Colour fill (0xFF0A0A0Cu);
    EXPECT_EQ (countPixels (image, {470, 289, 23, 202}, [fill] (juce::Colour c) { return c != fill; }), 0);
}

TEST (ZoralEditorMeters, FullLevelLightsAll17AndTheTopThreeAreWhiter)
{
    const auto image = meters (1.0f);
    for (const bool left : {true, false})
    {
        SCOPED_TRACE (left ? "left" : "right");
        for (int i = 0; i < 17; ++i)
            EXPECT_GT (lightAt (image, segmentCentre (left, i)), 150) << "segment " << i;

        // Off the white core, inside the coloured dot: the accent's weakest channel (green in pink,
        // red in cyan) rises towards white in the top three segments.
        const auto weakest = [&] (int i)
        {
            const auto c = segmentCentre (left, i);
            const auto px = image.getPixelAt (static_cast<int> (c.x) - 2, static_cast<int> (c.y));
            return left ? px.getGreen() : px.getRed();
        };
        for (int i = 0; i < 14; ++i)
            for (int hot = 14; hot < 17; ++hot)
                EXPECT_GT (weakest (hot), weakest (i) + 60) << i << " against " << hot;
    }
}

TEST (ZoralEditorMeters, HalfLevelLightsEightSegmentsAndTheNinthAtHalfStrength)
{
    const auto full = meters (1.0f);
    const auto half = meters (0.5f);
    for (const bool left : {true, false})
    {
        SCOPED_TRACE (left ? "left" : "right");
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ (lightAt (half, segmentCentre (left, i)), lightAt (full, segmentCentre (left, i)))
                << "segment " << i << " at full strength";

        // In the glow, 5 px out on the side away from the other meter, only the glow's alpha shows.
        const auto glow = segmentCentre (left, 8) + juce::Point<float> (left ? -5.0f : 5.0f, 0.0f);
        const int partial = lightAt (half, glow);
        const int whole = lightAt (full, glow);
        EXPECT_GT (whole, 20);
        EXPECT_NEAR (partial, whole / 2, whole / 8 + 1);

        for (int i = 9; i < 17; ++i)
            EXPECT_EQ (lightAt (half, segmentCentre (left, i)), 0) << "segment " << i;
    }
}

TEST (ZoralEditorMeters, SilenceAfterPlayingLeavesThemDarkAndAQuietSignalStillShows)
{
    struct Case
    {
        const char* name;
        float peakAfter; ///< what the output holds after a full-scale block
        bool lit;
    };
    const Case cases[] = {
        {"silence", 0.0f, false},
        {"-40 dBFS", 0.01f, true},
        {"-46 dBFS", std::pow (10.0f, -46.0f / 20.0f), true},
    };
    const juce::Colour fill (0xFF0A0A0Cu);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EditorRig r;
        r.window().background = {};
        r.processor().outputPeakLeft = 1.0f;
        r.processor().outputPeakRight = 1.0f;
        r.tick();
        r.processor().outputPeakLeft = c.peakAfter;
        r.processor().outputPeakRight = c.peakAfter;
        for (int i = 0; i < 125; ++i) // two seconds
            r.tick();

        const auto image = r.render();
        const int lit = countPixels (image, {470, 289, 23, 202}, [fill] (juce::Colour px) { return px != fill; });
        if (c.lit)
        {
            EXPECT_GT (lightAt (image, segmentCentre (true, 0)), 40);
            EXPECT_GT (lightAt (image, segmentCentre (false, 0)), 40);
            EXPECT_EQ (lightAt (image, segmentCentre (true, 3)), 0);
        }
        else
            EXPECT_EQ (lit, 0);
    }
}

TEST (ZoralEditorMeters, SegmentsCopiedFromTheirPicturesLookAsDrawnAtAnyScale)
{
    for (const auto scale : {1.0f, 1.25f, 1.5f, 2.0f})
    {
        SCOPED_TRACE (scale);
        skin::LedSegmentPictures pictures;
        const auto draw = [&] (skin::LedSegmentPictures* from)
        {
            juce::Image image (juce::Image::ARGB, juce::roundToInt (520.0f * scale), juce::roundToInt (520.0f * scale), true);
            juce::Graphics g (image);
            g.addTransform (juce::AffineTransform::scale (scale));
            g.fillAll (juce::Colour (0xFF0A0A0Cu));
            // 0.7 leaves the twelfth segment partly lit, drawn from its circles either way.
            skin::drawLedMeter (g, 0.7f, skin::pink, geometry::meterLeftArtX, from);
            skin::drawLedMeter (g, 0.7f, skin::cyan, geometry::meterRightArtX, from);
            return image;
        };
        const auto drawn = draw (nullptr);
        draw (&pictures); // the first paint makes the pictures
        const auto copied = draw (&pictures);
        // Three circles blended one by one, or once together: rounding apart, except where JUCE
        // flattens a circle's edge a little differently away from the screen's other pixels.
        int worst = 0;
        double total = 0.0;
        for (int y = 0; y < drawn.getHeight(); ++y)
            for (int x = 0; x < drawn.getWidth(); ++x)
            {
                const auto d = channelDistance (drawn.getPixelAt (x, y), copied.getPixelAt (x, y));
                worst = juce::jmax (worst, d);
                total += d;
            }
        EXPECT_LE (worst, 24);
        EXPECT_LT (total / (drawn.getWidth() * drawn.getHeight()), 0.01);
    }
}

// ---- Where clicks land ------------------------------------------------------------------------------

TEST (ZoralEditorPointer, AClickOnTheStatusLineReachesTheStrip)
{
    EditorRig r;
    auto& e = r.window();
    r.show (alignedSample());
    ASSERT_TRUE (e.statusLabel.getBounds().contains (800, 150));
    ASSERT_TRUE (e.waveform.getBounds().contains (800, 150));

    HostLog host (r.processor());
    r.pointer().click (800.0f, 150.0f);

    // The strip sets the retrigger point at the pressed column: 725 of 817.
    EXPECT_NEAR (parameterValue (r.processor(), "retrigPoint"), 725.0f / 817.0f, 1e-4f);
    EXPECT_EQ (host.entries.front(), "retrigPoint:begin");
    EXPECT_EQ (host.entries.back(), "retrigPoint:end");
    r.pointer().move (2000.0f, 2000.0f);
}

TEST (ZoralEditorPointer, DoubleClicksReturnChopSlicesTo8AndVolumeTo0dB)
{
    EditorRig r;
    auto& e = r.window();
    r.hostSets ("playMode", 1.0f);
    r.hostSets ("chopSlices", 1.0f);
    r.hostSets ("volume", -20.0f);

    Pointer (e.chopKnob).doubleClick (212.0f, 212.0f);
    EXPECT_FLOAT_EQ (parameterValue (r.processor(), "chopSlices"), 0.4f);
    r.block();
    EXPECT_EQ (r.processor().apvts.getParameter ("chopSlices")->getCurrentValueAsText(), "8 SLICES");

    Pointer (e.volumeSlider).doubleClick (29.0f, 29.0f);
    EXPECT_FLOAT_EQ (parameterValue (r.processor(), "volume"), 0.0f);
}

// ---- Coming and going -------------------------------------------------------------------------------

TEST (ZoralEditorLifetime, OpensAndClosesRepeatedlyOnOneProcessorThatKeepsRunning)
{
    ProcessorRig rig;
    rig.load (toneSample());
    rig.block (64);
    for (int i = 0; i < 10; ++i)
    {
        SCOPED_TRACE (i);
        auto editor = std::make_unique<ZoralEditor> (rig.processor);
        editor->timerCallback();
        rig.block (64, {noteOnAt (0)});
        editor->timerCallback();
        editor.reset();
        // A change message after the window closed reaches nobody.
        rig.processor.sendSynchronousChangeMessage();
        rig.block (64, {noteOffAt (0)});
    }
}

} // namespace
} // namespace zoral::test

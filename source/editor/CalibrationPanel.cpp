// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/CalibrationPanel.h"

#include "editor/AccessibleText.h"
#include "editor/CalibrationReport.h"
#include "editor/HostKeys.h"
#include "editor/Skin.h"
#include "engine/FeelProfiles.h"
#include "engine/ParameterCurves.h"
#include "plugin/PluginProcessor.h"

#include <array>
#include <cmath>
#include <cstring>
#include <functional>

namespace zoral
{
namespace
{
//==================================================================================================
// Rows

constexpr int kZeroModeRow = 6; // a two-position switch: 0 DRAIN, 1 MICRO-HOLD
// Index of the one row group drawn in cyan (its accent, its sliders' skin and its header marker);
// every other group is drawn in pink.
constexpr int kRetrigGroup = 3;

/** Rows whose useful values crowd one end of the range: this value sits at the track's middle. */
struct SkewMidpoint
{
    // Index into the panel's rows, which follows the FeelSettings index because buildRow is called
    // for 0, 1, 2, … in order.
    int row;
    double value;
};
// Rows not listed here keep a linear track. For a listed row, half-way along the track reads the
// given value: on row 9, the middle of the slider is 400 px and the outer halves spread the rest
// of the range.
constexpr SkewMidpoint kSkewMidpoints[] = {
    {8, 0.04},  // holdThreshold
    {9, 400.0}, // dragPixels
    {12, 1.0},  // retrigMinHz
    {13, 40.0}, // retrigMaxHz
};

// Each row is a 21 px strip, so the playback column's six rows take 126 px.
constexpr int kRowHeight = 21;
// Width of each row's name label; the slider and its value box get the rest of the strip.
constexpr int kRowLabelWidth = 190;
constexpr int kHeaderHeight = 22;
// Gap left of each group header where paintHeaderMarker draws its bar, which is placed relative to
// the header's left edge.
constexpr int kHeaderMarkerSpace = 10;
constexpr int kButtonRowHeight = 30;
// The copy status stays for 4 s. Because the timer checks it every 50 ms, it is cleared within
// about 4.05 s.
constexpr double kStatusShownMs = 4000.0;
// At 50 ms, the readout and the profile lights refresh about 20 times a second while the panel is
// visible.
constexpr int kTimerMs = 50;

// The accent is chosen from the group index alone, so a new group is pink unless this test
// changes.
juce::Colour groupAccent (int group)
{
    return group == kRetrigGroup ? skin::cyan : skin::pink;
}

juce::Colour whiteWithAlpha (juce::uint8 alpha)
{
    return juce::Colours::white.withAlpha (alpha);
}

/** Header labels name a group of rows in its accent, brightened for small text. */
void styleHeader (juce::Component& panel, juce::Label& header, const char* text, juce::Colour colour)
{
    header.setText (text, juce::dontSendNotification);
    header.setFont (skin::font (13.0f, true));
    header.setColour (juce::Label::textColourId, colour.brighter (0.35f));
    // Clicks on a header pass through to the panel, so the label never takes focus or a drag.
    header.setInterceptsMouseClicks (false, false);
    panel.addAndMakeVisible (header);
}

/** Profile and action buttons: drawn with the skin's image of 'word'; lit by the timer, never by
    a click. */
void setupPanelButton (juce::Component& panel, juce::TextButton& button, const char* word,
                       std::function<void()> onClick)
{
    // The word is the property value the skin reads to choose the button's image (pink, cyan,
    // amber or blue here).
    button.getProperties().set (skin::buttonSkinProperty, word);
    button.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    leaveKeysToTheHost (button);
    button.onClick = std::move (onClick);
    panel.addAndMakeVisible (button);
}

/** Places three buttons side by side in 'area', in thirds, with 3 px on either side of each. */
void layThirds (juce::Rectangle<int> area, juce::Component& first, juce::Component& second, juce::Component& third)
{
    // Integer thirds leave the remainder to the last button: at 302 px wide, the widths are 100,
    // 100 and 102 before the 3 px insets.
    const int oneThird = area.getWidth() / 3;
    first.setBounds (area.removeFromLeft (oneThird).reduced (3, 0));
    second.setBounds (area.removeFromLeft (oneThird).reduced (3, 0));
    third.setBounds (area.reduced (3, 0));
}

/** Places a group header at the top of 'area', leaving its first pixels to the painted marker. */
void layHeader (juce::Label& header, juce::Rectangle<int>& area)
{
    // Takes the header's 22 px off the top of 'area' in place, so the caller's next rows start
    // below it.
    header.setBounds (area.removeFromTop (kHeaderHeight).withTrimmedLeft (kHeaderMarkerSpace));
}

} // namespace

//==================================================================================================

CalibrationPanel::CalibrationPanel (ZoralAudioProcessor& processor)
    : processorRef (processor)
{
    setTitle ("FEEL CALIBRATION");
    leaveKeysToTheHost (*this);
    styleHeader (*this, playbackHeader, "PLAYBACK SPEED", skin::pink);
    styleHeader (*this, zeroHeader, "ZERO-SPEED STRATEGY (A/B)", skin::pink);
    styleHeader (*this, mouseHeader, "MOUSE", skin::pink);
    styleHeader (*this, retrigHeader, "RETRIGGER SPEED", skin::cyan);

    // Rows are pushed in index order, so rows[i] is row i. resized and onValueChange rely on this,
    // and resized lays out rows 0 to 15, so there must be at least 16 values.
    for (int i = 0; i < FeelSettings::numValues; ++i)
        buildRow (i);

    // The second argument is the profile's position in its group. It must match the button order
    // given to 'light' in timerCallback, or a click would light a different button.
    setupPanelButton (*this, directButton, "pink", [this] { applyProfile (true, 0); });
    setupPanelButton (*this, detailedButton, "pink", [this] { applyProfile (true, 1); });
    setupPanelButton (*this, extremeFineButton, "pink", [this] { applyProfile (true, 2); });
    setupPanelButton (*this, evenProfileButton, "cyan", [this] { applyProfile (false, 0); });
    setupPanelButton (*this, performanceButton, "cyan", [this] { applyProfile (false, 1); });
    setupPanelButton (*this, extremeButton, "cyan", [this] { applyProfile (false, 2); });
    setupPanelButton (*this, resetButton, "amber", [this] { resetBaseline(); });
    setupPanelButton (*this, copyButton, "blue", [this] { copyReport(); });

    readoutLabel.setFont (skin::monospacedFont (11.0f));
    readoutLabel.setColour (juce::Label::textColourId, skin::cyan.brighter (0.45f).withAlpha ((juce::uint8)0xE0));
    readoutLabel.setJustificationType (juce::Justification::topLeft);
    // The readout only displays; clicks pass through to the panel.
    readoutLabel.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (readoutLabel);

    statusLine.setFont (skin::font (12.0f, true));
    statusLine.setColour (juce::Label::textColourId, skin::amber);
    // It ends in the export file's path: a path too long for it keeps its start and its file name.
    statusLine.getProperties().set (skin::textCutProperty, "middle");
    leaveKeysToTheHost (statusLine);
    addAndMakeVisible (statusLine);

    // Fills the sliders from the processor's current feel with the write-back guard on, so opening
    // the panel creates no new feel version.
    loadFromProcessor();
}

CalibrationPanel::~CalibrationPanel()
{
    // The timer is stopped first, so no tick reads the rows or labels while they are being
    // destroyed.
    stopTimer();
    // Closing the window keeps a value still being typed into a row, as leaving its box does.
    for (const auto& row : rows)
        row->slider.hideTextBox (false);
}

// A screen reader hears which playback and retrigger profiles the current values match. The text
// is rebuilt from the feel each time it asks, so it never goes stale.
std::unique_ptr<juce::AccessibilityHandler> CalibrationPanel::createAccessibilityHandler()
{
    return textValueHandler (*this, juce::AccessibilityRole::group,
                             [this]
                             {
                                 // The feel is read again on each request rather than cached from
                                 // the sliders, so values changed by a profile button or elsewhere
                                 // are reported too.
                                 const auto feel = loadFeel (processorRef.feel);
                                 return juce::String ("PLAYBACK ") + matchPlaybackProfile (feel) + ", RETRIGGER "
                                        + matchRetrigProfile (feel);
                             });
}

void CalibrationPanel::buildRow (int index)
{
    // The row's label, range, decimals and group all come from the FeelSettings table for this
    // index.
    const auto& info = FeelSettings::info (index);
    auto row = std::make_unique<Row>();
    row->index = index;

    auto& label = row->label;
    label.setText (info.label, juce::dontSendNotification);
    label.setFont (skin::font (12.0f, false));
    label.setColour (juce::Label::textColourId, whiteWithAlpha (0xB8));
    label.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (label);

    auto& slider = row->slider;
    // The same group test picks both the highlight colour and the slider skin word, so the two
    // always agree.
    const auto accent = groupAccent (info.group);
    slider.getProperties().set (skin::sliderSkinProperty, info.group == kRetrigGroup ? "cyan" : "pink");
    slider.setSliderStyle (juce::Slider::LinearHorizontal);
    slider.setTitle (info.label);
    // A press on the track leaves the keyboard to the host (its arrow keys would move the row);
    // the value box still takes typing while it is open.
    leaveKeysToTheHost (slider);
    slider.setColour (juce::Slider::textBoxTextColourId, whiteWithAlpha (0xEB));
    slider.setColour (juce::Slider::textBoxBackgroundColourId, juce::Colours::transparentBlack);
    slider.setColour (juce::Slider::textBoxOutlineColourId, juce::Colours::transparentBlack);
    slider.setColour (juce::Slider::textBoxHighlightColourId, accent.withAlpha ((juce::uint8)0x66));
    // Every number the window shows is rounded half up; a row without decimals shows whole numbers.
    const int decimals = std::max (0, info.decimals);
    // With no decimals, the value is rounded before formatting, so 399.6 on the drag-pixels row
    // shows as 400, not as a truncated number.
    slider.textFromValueFunction = [decimals] (double v)
    { return shownNumber (decimals > 0 ? v : std::round (v), decimals); };
    slider.setTextBoxStyle (juce::Slider::TextBoxRight, false, 64, 20);
    // Row 6 snaps to whole steps, so its slider only rests on 0 (DRAIN) or 1 (MICRO-HOLD). Every
    // other row is continuous.
    slider.setRange (info.minValue, info.maxValue, index == kZeroModeRow ? 1.0 : 0.0);
    slider.setNumDecimalPlacesToDisplay (decimals);
    // At most one skew entry matches a row. Rows with no entry are left linear.
    for (const auto& skew : kSkewMidpoints)
        if (skew.row == index)
            slider.setSkewFactorFromMidPoint (skew.value);

    // Each move is a new feel version the audio thread takes at its next block. setFeel is the one
    // writer of the feel: it makes a NaN the row's default and clamps anything else to the range.
    slider.onValueChange = [this, index]
    {
        // While loadFromProcessor is copying the feel into the sliders, a change here is not
        // written back as a new version.
        if (loading)
            return;
        // The whole feel is read again and only this row is changed. Values set since the last
        // slider move, such as by a profile button, are kept rather than overwritten.
        auto feel = loadFeel (processorRef.feel);
        feel.set (index, rows[static_cast<size_t> (index)]->slider.getValue());
        processorRef.setFeel (feel);
    };
    // Typing, the wheel and a double-click end as a drag does, so every way of changing a row saves.
    slider.onDragEnd = [this] { processorRef.saveFeelToDisk(); };
    addAndMakeVisible (slider);

    rows.push_back (std::move (row));
}

void CalibrationPanel::loadFromProcessor()
{
    // The guard puts 'loading' back to its earlier value however the scope ends.
    const juce::ScopedValueSetter<bool> guard (loading, true);
    const auto feel = loadFeel (processorRef.feel);
    // Each slider takes the value at its own row index, without sending a change, so no
    // onValueChange runs.
    for (const auto& row : rows)
        row->slider.setValue (feel.get (row->index), juce::dontSendNotification);
}

void CalibrationPanel::applyProfile (bool playback, int which)
{
    // The chosen profile is applied over the current feel and written through setFeel, which
    // clamps it. The sliders are then reloaded, so they show what was actually stored.
    processorRef.setFeel (withProfile (loadFeel (processorRef.feel), playback ? kPlaybackProfiles : kRetrigProfiles, which));
    processorRef.saveFeelToDisk();
    loadFromProcessor();
}

void CalibrationPanel::resetBaseline()
{
    // A default-built FeelSettings is the baseline: every row returns to its default value.
    processorRef.setFeel (FeelSettings{});
    processorRef.saveFeelToDisk();
    loadFromProcessor();
}

void CalibrationPanel::copyReport()
{
    // The status line shows whatever text the report export returns.
    statusLine.setText (exportCalibrationReport (processorRef), juce::dontSendNotification);
    // Sets the moment timerCallback clears the line: a copy at 10,000 ms clears on the first tick
    // after 14,000 ms.
    statusClearAtMs = nowMs() + kStatusShownMs;
}

double CalibrationPanel::nowMs() const
{
    // A high-resolution millisecond counter, good for measuring intervals only, not for telling
    // the time of day.
    return juce::Time::getMillisecondCounterHiRes();
}

//==================================================================================================

void CalibrationPanel::visibilityChanged()
{
    // The timer runs only while the panel is shown. Because the feel may have changed while it was
    // hidden, the sliders are reloaded each time it appears.
    if (isVisible())
    {
        loadFromProcessor();
        startTimer (kTimerMs);
    }
    else
    {
        stopTimer();
    }
}

juce::String CalibrationPanel::readoutText() const
{
    // Atomic values are each loaded separately, so the four lines may mix values from slightly
    // different audio blocks.
    const auto& p = processorRef;
    const auto feel = loadFeel (p.feel);
    juce::String text;
    // First line: the engine's playback rate, the speed knob's normalised position, and the knob
    // position that gives a rate of 1x under the current feel.
    text << "RATE    " << shownNumber (p.engineRate.load(), 4) << "x   knob "
         << shownNumber (normalisedParameter (p, "speed"), 4) << "   (+1x at " << shownNumber (unitySpeedKnob (feel), 3)
         << ")\n";
    text << "RETRIG  " << shownNumber (p.retrigHz.load(), 2) << " Hz   xfade "
         << shownNumber (p.diagEffectiveCrossfadeMs.load(), 2) << " ms   count " << p.diagRetrigCount.load()
         << "   hold " << shownNumber (p.diagHoldMix.load(), 2) << "\n";
    // These two member values are printed exactly as they stand; nothing in this panel updates
    // them.
    text << "MOUSE   drag every " << shownNumber (knobDragIntervalMs, 1) << " ms   " << knobDragCount << " events\n";
    // Block length shown both in frames and in milliseconds at the reported sample rate, plus the
    // feel's rate smoothing time.
    text << "AUDIO   " << p.diagBlockSize.load() << " frames = " << shownNumber (lastBlockMs (p), 2) << " ms @ "
         << shownNumber (p.diagSampleRate.load(), 0) << " Hz   smoothing " << shownNumber (feel.rateSmoothMs, 2)
         << " ms";
    return text;
}

void CalibrationPanel::timerCallback()
{
    readoutLabel.setText (readoutText(), juce::dontSendNotification);

    const auto feel = loadFeel (processorRef.feel);
    // Button i is lit only when the matched name equals profile i's name. If the match returns a
    // name no profile has, every button in the group goes dark.
    const auto light = [] (const FeelProfileGroup& group, const char* matched, std::array<juce::Button*, 3> buttons)
    {
        for (size_t i = 0; i < buttons.size(); ++i)
            buttons[i]->setToggleState (std::strcmp (matched, group.profiles[i].name) == 0, juce::dontSendNotification);
    };
    light (kPlaybackProfiles, matchPlaybackProfile (feel), {&directButton, &detailedButton, &extremeFineButton});
    light (kRetrigProfiles, matchRetrigProfile (feel), {&evenProfileButton, &performanceButton, &extremeButton});

    // A value of 0 means no clear is pending, so an empty status line is not cleared over and
    // over.
    if (statusClearAtMs > 0.0 && statusClearAtMs < nowMs())
    {
        statusLine.setText ({}, juce::dontSendNotification);
        statusClearAtMs = 0.0;
    }
}

//==================================================================================================

void CalibrationPanel::resized()
{
    // Outer margins are 16 px on the sides and 12 px at the top and bottom. The title takes 26 px,
    // then a 14 px gap follows.
    auto content = getLocalBounds().reduced (16, 12);
    titleArea = content.removeFromTop (26);
    content.removeFromTop (14);

    // The two columns split the width around a 14 px gutter: 700 px of content gives 343 | 14 |
    // 343.
    auto left = content.removeFromLeft (content.getWidth() / 2 - 7);
    content.removeFromLeft (14);
    const auto right = content;
    // Stored for paint, which draws the group boxes behind these areas.
    playbackBox = left.toFloat();
    retrigBox = right.toFloat();

    // Lays rows 'from' to 'to'-1, one 21 px strip each, taking them off the top of 'area' in
    // place.
    const auto layRows = [this] (juce::Rectangle<int>& area, int from, int to)
    {
        for (int i = from; i < to; ++i)
        {
            auto strip = area.removeFromTop (kRowHeight);
            auto& row = *rows[static_cast<size_t> (i)];
            row.label.setBounds (strip.removeFromLeft (kRowLabelWidth));
            row.slider.setBounds (strip);
        }
    };

    auto inner = left.reduced (14, 10);
    layHeader (playbackHeader, inner);
    // Rows 0–5 are playback speed, 6–8 the zero-speed strategy, 9–10 the mouse, and 11–15
    // retrigger speed. These ranges must match the group each row belongs to.
    layRows (inner, 0, 6);
    inner.removeFromTop (6);
    layHeader (zeroHeader, inner);
    layRows (inner, 6, 9);
    inner.removeFromTop (6);
    layHeader (mouseHeader, inner);
    layRows (inner, 9, 11);
    inner.removeFromTop (6);
    inner.removeFromTop (2);
    layThirds (inner.removeFromTop (kButtonRowHeight), directButton, detailedButton, extremeFineButton);

    auto side = right.reduced (14, 10);
    layHeader (retrigHeader, side);
    layRows (side, 11, 16);
    side.removeFromTop (6);
    layThirds (side.removeFromTop (kButtonRowHeight), evenProfileButton, performanceButton, extremeButton);
    side.removeFromTop (8);
    auto actions = side.removeFromTop (kButtonRowHeight);
    // The reset button takes a third of the action row and the copy button takes the other two
    // thirds.
    resetButton.setBounds (actions.removeFromLeft (actions.getWidth() / 3).reduced (3, 0));
    copyButton.setBounds (actions.reduced (3, 0));
    side.removeFromTop (12);
    // The readout box is 84 px tall. Its text sits 10 px in from the sides and 8 px down, inside
    // the painted frame.
    const auto readout = side.removeFromTop (84);
    readoutBox = readout.toFloat();
    readoutLabel.setBounds (readout.reduced (10, 8));
    side.removeFromTop (4);
    statusLine.setBounds (side.removeFromTop (20));
}

//==================================================================================================

void CalibrationPanel::paint (juce::Graphics& g)
{
    // The body is inset 1 px so that the 2 px rounded outline is not clipped at the component's
    // edge.
    const auto body = getLocalBounds().toFloat().reduced (1.0f);
    const auto height = static_cast<float> (getHeight());
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xFF1C1D23), 0.0f, 1.0f, juce::Colour (0xFF0B0B0E), 0.0f,
                                             height - 1.0f, false));
    g.fillRoundedRectangle (body, 14.0f);
    g.setGradientFill (juce::ColourGradient (juce::Colour (0x99C9CCD6), 0.0f, 1.0f, juce::Colour (0xFF2E2F36), 0.0f,
                                             height - 1.0f, false));
    g.drawRoundedRectangle (body, 14.0f, 2.0f);

    // Drawn in this order, the group boxes lie under the header markers and the readout frame. The
    // child labels and sliders are then painted over all of it.
    paintTitle (g);
    paintGroupBox (g, playbackBox, skin::pink);
    paintGroupBox (g, retrigBox, skin::cyan);
    for (const auto* header : {&playbackHeader, &zeroHeader, &mouseHeader})
        paintHeaderMarker (g, *header, skin::pink);
    paintHeaderMarker (g, retrigHeader, skin::cyan);
    paintReadoutBox (g);
}

void CalibrationPanel::paintTitle (juce::Graphics& g) const
{
    g.setFont (skin::font (15.0f, true));
    g.setColour (whiteWithAlpha (0xEB));
    g.drawText ("FEEL CALIBRATION", titleArea.withTrimmedLeft (6), juce::Justification::centredLeft, true);

    const juce::String note ("DEV ONLY - NOT IN THE PRODUCT");
    const auto noteFont = skin::font (10.5f, true);
    const auto title = titleArea.toFloat();
    // The pill is the note's width rounded up plus 12 px on each side. Its right edge sits 4 px
    // inside the title area, and it is 20 px tall, centred on the title.
    const auto width = std::ceil (noteFont.getStringWidthFloat (note)) + 24.0f;
    const juce::Rectangle<float> pill (title.getRight() - 4.0f - width, title.getCentreY() - 10.0f, width, 20.0f);
    g.setColour (skin::amber.withAlpha ((juce::uint8)0x1F));
    g.fillRoundedRectangle (pill, 10.0f);
    g.setColour (skin::amber.withAlpha ((juce::uint8)0x99));
    g.drawRoundedRectangle (pill, 10.0f, 1.0f);
    g.setFont (noteFont);
    g.setColour (skin::amber);
    g.drawText (note, pill, juce::Justification::centred, false);

    // A pink-to-cyan rule 5 px below the title: a soft 5 px band at 25% opacity, then a 1.2 px
    // line at full opacity over it.
    const auto y0 = title.getBottom() + 5.0f;
    g.setGradientFill (juce::ColourGradient (skin::pink, title.getX(), y0, skin::cyan, title.getRight(), y0, false));
    g.setOpacity (0.25f);
    g.fillRect (juce::Rectangle<float> (title.getX(), y0 - 2.0f, title.getWidth(), 5.0f));
    g.setOpacity (1.0f);
    g.fillRect (juce::Rectangle<float> (title.getX(), y0, title.getWidth(), 1.2f));
}

void CalibrationPanel::paintGroupBox (juce::Graphics& g, juce::Rectangle<float> box, juce::Colour accent) const
{
    g.setColour (juce::Colour (0xB8060608));
    g.fillRoundedRectangle (box, 10.0f);
    g.setColour (whiteWithAlpha (0x0F));
    g.drawRoundedRectangle (box.reduced (0.5f), 10.0f, 1.0f);

    // A line along the top edge that fades in and out of the accent.
    juce::ColourGradient line (accent.withAlpha ((juce::uint8)0), box.getX() + 12.0f, box.getY(),
                               accent.withAlpha ((juce::uint8)0), box.getRight() - 12.0f, box.getY(), false);
    // The line is transparent at both ends and strongest (0xE6) half-way along.
    line.addColour (0.5, accent.withAlpha ((juce::uint8)0xE6));
    g.setGradientFill (line);
    g.fillRect (juce::Rectangle<float> (box.getX() + 12.0f, box.getY(), box.getWidth() - 24.0f, 1.5f));
}

void CalibrationPanel::paintHeaderMarker (juce::Graphics& g, const juce::Label& header, juce::Colour colour) const
{
    // The marker is centred on the header's height. It is a faint 7 px pill 11 px left of the
    // label, with a brighter 3 px bar inside it.
    const auto x = static_cast<float> (header.getX());
    const auto yc = header.getBounds().toFloat().getCentreY();
    g.setColour (colour.withAlpha ((juce::uint8)0x4C));
    g.fillRoundedRectangle (x - 11.0f, yc - 7.0f, 7.0f, 14.0f, 3.5f);
    g.setColour (colour);
    g.fillRoundedRectangle (x - 9.0f, yc - 5.0f, 3.0f, 10.0f, 1.5f);
}

void CalibrationPanel::paintReadoutBox (juce::Graphics& g) const
{
    // A near-black fill, then a cyan glow that fades out over the top 26 px, then a faint cyan
    // outline.
    g.setColour (juce::Colour (0xFF030405));
    g.fillRoundedRectangle (readoutBox, 8.0f);
    g.setGradientFill (juce::ColourGradient (skin::cyan.withAlpha ((juce::uint8)0x1A), 0.0f, readoutBox.getY(),
                                             skin::cyan.withAlpha ((juce::uint8)0), 0.0f, readoutBox.getY() + 26.0f,
                                             false));
    g.fillRoundedRectangle (readoutBox, 8.0f);
    g.setColour (skin::cyan.withAlpha ((juce::uint8)0x4C));
    g.drawRoundedRectangle (readoutBox.reduced (0.5f), 8.0f, 1.0f);
}

} // namespace zoral

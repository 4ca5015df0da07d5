// SPDX-License-Identifier: GPL-3.0-or-later
// The window's layout, its children's set-up and what it paints itself.

#include "editor/ZoralEditor.h"

#include "editor/DevicePixels.h"
#include "editor/HostKeys.h"
#include "editor/Skin.h"
#include "editor/SkinPlaces.h"
#include "editor/Tooltips.h"

namespace zoral
{
namespace
{
namespace geometry = skin::geometry;

/** Where the calibration panel sits while it is open: below the controls, 20 px in from each side. */
constexpr int panelTop = 734;
constexpr int panelHeight = 440;
constexpr int panelMargin = 20;
constexpr int refreshIntervalMs = 16;
/** What the window shows where the art does not reach. */
const juce::Colour windowFill{0xFF0A0A0Cu};
constexpr int tooltipDelayMs = 700;

juce::RangedAudioParameter& parameterOf (ZoralAudioProcessor& processor, const char* id)
{
    auto* parameter = processor.apvts.getParameter (id);
    jassert (parameter != nullptr);
    return *parameter;
}

// ---- Rows of the layout table ---------------------------------------------------------------------
using Row = ZoralEditor::LayoutRow;
using Kind = Row::Kind;
using Shown = ZoralEditor::Shown;

Row knobRow (ZoralKnob& knob, juce::Rectangle<int> bounds, Shown shown, const char* tooltip)
{
    Row r{Kind::knob, &knob, bounds};
    r.shown = shown;
    r.tooltip = tooltip;
    return r;
}

Row textRow (juce::Label& label, juce::Rectangle<int> bounds, float fontHeight, bool bold, juce::Colour colour,
             juce::Justification justification, const char* text = nullptr)
{
    Row r{Kind::text, &label, bounds};
    r.fontHeight = fontHeight;
    r.bold = bold;
    r.textColour = colour;
    r.justification = justification;
    r.text = text;
    return r;
}

Row buttonRow (juce::Button& button, const char* text, juce::Rectangle<int> bounds, Shown shown, const char* skinOn,
               int radioGroup, bool toggles, const char* tooltip)
{
    Row r{Kind::button, &button, bounds};
    r.text = text;
    r.shown = shown;
    r.skinWord = skinOn;
    r.radioGroup = radioGroup;
    r.clickTogglesState = toggles;
    r.tooltip = tooltip;
    return r;
}

Row rotaryRow (juce::Slider& slider, const char* title, const char* parameterID,
               std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment>& attachment,
               juce::Rectangle<int> bounds, Shown shown, const char* skinKnob, const char* tooltip)
{
    Row r{Kind::rotary, &slider, bounds};
    r.text = title;
    r.parameterID = parameterID;
    r.attachment = &attachment;
    r.shown = shown;
    r.skinWord = skinKnob;
    r.tooltip = tooltip;
    return r;
}

const auto titleColour = juce::Colours::white.withAlpha (0.92f);
const auto readoutColour = juce::Colours::white.withAlpha (0.62f);
const auto statusColour = skin::cyan.withAlpha (static_cast<juce::uint8> (0xCC));
constexpr auto centredBottom = juce::Justification::centredBottom;
constexpr auto centredTop = juce::Justification::centredTop;
constexpr auto centredRight = juce::Justification::centredRight;
constexpr int retrigModeGroup = 1001;
constexpr int speedModeGroup = 1002;
constexpr int sliceModeGroup = 1003;
} // namespace

std::array<ZoralEditor::LayoutRow, ZoralEditor::numLayoutRows> ZoralEditor::layoutTable()
{
    constexpr auto both = Shown::both;
    constexpr auto scratch = Shown::scratch;
    constexpr auto chop = Shown::chop;

    // The strip's, the tempo box's and the retrigger record's tooltips follow the mode (the refresh
    // and showChopLayout swap them); these are the SCRATCH ones the window starts in.
    Row strip{Kind::strip, &waveform, geometry::rectangleOf (geometry::stripBox)};
    strip.tooltip = tooltips::stripScratch;

    Row tempo = textRow (tempoBox, {742, 633, 92, 29}, 14.5f, true, juce::Colour (0xD9FFFFFFu),
                         juce::Justification::centred);
    tempo.kind = Kind::tempoBox;
    tempo.tooltip = tooltips::tempoTyped;

    // Each title line sits over its readout line in the place the art leaves them.
    constexpr int titleHeight = 19;
    const auto speedLines = geometry::rectangleOf (geometry::speedTitleBox);
    const auto retrigLines = geometry::rectangleOf (geometry::retrigTitleBox);

    // In the order the children are added, which is also their stacking order.
    return {{
        strip,
        knobRow (speedKnob, geometry::rectangleOf (geometry::speedKnobBox), both, tooltips::speedRecord),
        knobRow (retrigKnob, geometry::rectangleOf (geometry::retrigKnobBox), scratch, tooltips::retrigRecordSync),
        knobRow (chopKnob, geometry::rectangleOf (geometry::retrigKnobBox), chop, tooltips::chopRecord),

        textRow (speedTitle, speedLines.withHeight (titleHeight), 15.5f, true, titleColour, centredBottom, "PLAYBACK SPEED"),
        textRow (retrigTitle, retrigLines.withHeight (titleHeight), 15.5f, true, titleColour, centredBottom, "RETRIGGER SPEED"),
        textRow (speedReadout, speedLines.withTrimmedTop (titleHeight), 12.5f, false, readoutColour, centredTop),
        textRow (retrigReadout, retrigLines.withTrimmedTop (titleHeight), 12.5f, false, readoutColour, centredTop),
        textRow (statusLabel, {656, 141, 233, 19}, 11.5f, true, statusColour, centredRight),

        buttonRow (playButton, "PLAY", geometry::rectangleOf (geometry::playButtonBox), both, "blue", 0, false,
                   "Play / pause. Follows the DAW transport; on its own it runs the internal beat clock"),
        buttonRow (syncButton, "SYNC", geometry::rectangleOf (geometry::syncButtonBox), scratch, "cyan", retrigModeGroup, true,
                   "Retrigger on note cuts locked to the tempo (host BPM, or the tempo field without a host)"),
        buttonRow (hzButton, "HZ", geometry::rectangleOf (geometry::hzButtonBox), scratch, "cyan", retrigModeGroup, true,
                   "Retrigger at a free rate in Hz"),
        buttonRow (varispeedButton, "VARISPEED", geometry::rectangleOf (geometry::varispeedButtonBox), both, "pink", speedModeGroup, true,
                   "Pitch follows speed, like a real record"),
        buttonRow (pitchLockButton, "PITCH LOCK", geometry::rectangleOf (geometry::pitchLockButtonBox), both, "pink", speedModeGroup, true,
                   "Speed changes, pitch stays (granular time-stretch)"),
        buttonRow (bpmSyncButton, "BPM SYNC", geometry::rectangleOf (geometry::bpmSyncButtonBox), both, "pink", 0, true,
                   "BPM SYNC: stretch the sample to the DAW tempo. Double-click the tempo box to correct the "
                   "sample's own BPM"),
        buttonRow (transientButton, "TRANSIENT", geometry::rectangleOf (geometry::syncButtonBox), chop, "cyan", sliceModeGroup, true,
                   "Cut the sample at its transients (the hits). Drag a cut in the strip to edit by hand (FREE)"),
        buttonRow (evenButton, "EVEN", geometry::rectangleOf (geometry::hzButtonBox), chop, "cyan", sliceModeGroup, true,
                   "Cut the sample into equal pieces. Drag a cut in the strip to edit by hand (FREE)"),
        buttonRow (chopButton, "CHOP", geometry::rectangleOf (geometry::chopButtonBox), both, "pink", 0, false,
                   "CHOP: play slices of the sample from MIDI keys (C1 and up). Click again for SCRATCH"),

        tempo,

        rotaryRow (volumeSlider, "VOLUME", "volume", volumeAttachment, geometry::rectangleOf (geometry::volumeKnobBox), both, "pink",
                   "VOLUME: output level (double-click = 0 dB)"),
        rotaryRow (retrigPointSlider, "POINT", "retrigPoint", retrigPointAttachment, geometry::rectangleOf (geometry::pointKnobBox), scratch, "cyan",
                   "POINT: where the record jumps back to (same as clicking the waveform)"),
        rotaryRow (bpmSlider, "TEMPO", "bpm", bpmAttachment, geometry::rectangleOf (geometry::tempoKnobBox), both, "cyan",
                   "TEMPO: used when there is no host tempo (off while the DAW sets the tempo)"),
        rotaryRow (chopSensSlider, "SENSITIVITY", "chopSens", chopSensAttachment, geometry::rectangleOf (geometry::pointKnobBox), chop, "cyan",
                   "SENSITIVITY: how soft a hit can be and still become a slice (CHOP)"),

        buttonRow (recButton, "REC", geometry::rectangleOf (geometry::recButtonBox), both, "pink", 0, false,
                   "REC: record what you play. Drag this button into your DAW to drop the take in. Right-click: "
                   "calibration panel"),
    }};
}

ZoralEditor::ZoralEditor (ZoralAudioProcessor& processorToEdit)
    : juce::AudioProcessorEditor (processorToEdit)
    , processorRef (processorToEdit)
    , background (skin::image ("background.png"))
    , waveform (processorToEdit)
    , speedKnob (parameterOf (processorToEdit, "speed"), ZoralKnob::Mode::bipolar, skin::pink, "PLAYBACK SPEED", 7)
    , retrigKnob (parameterOf (processorToEdit, "retrig"), ZoralKnob::Mode::unipolar, skin::cyan, "RETRIGGER SPEED", 42)
    , chopKnob (parameterOf (processorToEdit, "chopSlices"), ZoralKnob::Mode::unipolar, skin::cyan, "CHOP SLICES", 42)
    , calibrationPanel (processorToEdit)
    , tooltipWindow (this, tooltipDelayMs)
{
    setLookAndFeel (&skinLookAndFeel);
    // A click on the art (or a text line over it) hands the keyboard to no text box: the host's
    // keys stay the host's.
    leaveKeysToTheHost (*this);

    speedKnob.setSkin (speedRecordSkin());
    retrigKnob.setSkin (retrigRecordSkin());
    chopKnob.setSkin (chopRecordSkin());
    // Double-click on CHOP SLICES returns to 8 slices.
    chopKnob.detents = 11;
    chopKnob.doubleClickValue = 0.4f;

    waveform.rebuildPeaks();
    waveform.repaint();

    for (const auto& row : layoutTable())
        buildChild (row);
    addChildComponent (calibrationPanel);

    installHandlers();
    showChopLayout (false);

    setResizable (false, false);
    setSize (windowWidth, windowHeight);

    lastTickMs = juce::Time::getMillisecondCounterHiRes();
    startTimer (refreshIntervalMs);
}

ZoralKnob::Skin ZoralEditor::speedRecordSkin()
{
    return ZoralKnob::Skin::fromFiles ("record_speed.png", "label_speed.png", "ring_speed.png", geometry::ringFillSpeed,
                                       skin::pink);
}

ZoralKnob::Skin ZoralEditor::retrigRecordSkin()
{
    return ZoralKnob::Skin::fromFiles ("record_retrig.png", "label_retrig.png", "ring_retrig.png",
                                       geometry::ringFillRetrig, skin::cyan);
}

ZoralKnob::Skin ZoralEditor::chopRecordSkin()
{
    auto chop = ZoralKnob::Skin::fromFiles ("record_retrig.png", "label_chop.png", "ring_retrig.png",
                                            geometry::ringFillRetrig, skin::cyan);
    chop.recordImage = skin::recordWithLabel (chop.recordImage, chop.labelImage);
    return chop;
}

ZoralEditor::~ZoralEditor()
{
    // Nothing may tick or draw through the look-and-feel while the members go.
    stopTimer();
    // Closing the window ends what the user was doing in it as letting go would: a tempo being
    // typed is kept (as when the box loses focus), and a drag ends with its host gesture.
    if (tempoBox.isBeingEdited())
        tempoBox.hideEditor (false);
    letGoOfTheMouse();
    setLookAndFeel (nullptr);
}

void ZoralEditor::letGoOfTheMouse()
{
    const auto sources = juce::Desktop::getInstance().getMouseSources();
    for (const auto& source : sources)
    {
        auto* held = source.getComponentUnderMouse();
        if (!source.isDragging() || held == nullptr || !(held == this || isParentOf (held)))
            continue;
        auto* peer = held->getPeer();
        if (peer == nullptr)
            continue;

        // A button held down is no longer under the pointer once its window is gone: no click.
        for (auto* c = held; c != nullptr && c != this; c = c->getParentComponent())
            if (auto* button = dynamic_cast<juce::Button*> (c))
                button->setState (juce::Button::buttonNormal);

        // The release the system will send to whatever window lies under the pointer then: without
        // it JUCE would take the next window's first press for the rest of this drag. It comes long
        // enough after the press never to make a double click of it.
        const auto mods = juce::ModifierKeys::currentModifiers.withoutMouseButtons();
        juce::ModifierKeys::currentModifiers = mods;
        const auto time = juce::jmax (juce::Time::getCurrentTime(),
                                      source.getLastMouseDownTime() + juce::RelativeTime::seconds (1.0));
        peer->handleMouseEvent (source.getType(), peer->globalToLocal (source.getScreenPosition()), mods,
                                juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                time.toMilliseconds(), {}, source.getIndex());
    }
}

void ZoralEditor::buildChild (const LayoutRow& row)
{
    auto& c = *row.component;
    switch (row.kind)
    {
        case Kind::strip:
            waveform.setTooltip (row.tooltip);
            break;

        case Kind::knob:
            static_cast<ZoralKnob&> (c).setTooltip (row.tooltip);
            break;

        case Kind::text:
        {
            auto& label = static_cast<juce::Label&> (c);
            label.setJustificationType (row.justification);
            label.setFont (skin::font (row.fontHeight, row.bold));
            label.setColour (juce::Label::textColourId, row.textColour);
            // Clicks go through to what lies underneath: the status line covers the strip's edge.
            label.setInterceptsMouseClicks (false, false);
            if (row.text != nullptr)
                label.setText (row.text, juce::dontSendNotification);
            break;
        }

        case Kind::button:
        {
            auto& button = static_cast<juce::Button&> (c);
            button.setButtonText (row.text);
            button.getProperties().set (skin::buttonSkinProperty, juce::String (row.skinWord));
            button.setTooltip (row.tooltip);
            button.setMouseCursor (juce::MouseCursor::PointingHandCursor);
            button.setRadioGroupId (row.radioGroup);
            button.setClickingTogglesState (row.clickTogglesState);
            // Every button shows a state (PLAY playing, CHOP in CHOP, REC recording), so every one
            // tells it; its title stays its label while its caption changes.
            button.setToggleable (true);
            button.setTitle (row.text);
            leaveKeysToTheHost (button);
            break;
        }

        case Kind::tempoBox:
            tempoBox.setJustificationType (row.justification);
            tempoBox.setFont (skin::font (row.fontHeight, row.bold));
            tempoBox.setColour (juce::Label::textColourId, row.textColour);
            tempoBox.setColour (juce::Label::backgroundColourId, juce::Colours::transparentBlack);
            tempoBox.setColour (juce::Label::outlineColourId, juce::Colours::transparentBlack);
            tempoBox.setColour (juce::Label::textWhenEditingColourId, juce::Colours::white);
            tempoBox.setColour (juce::TextEditor::highlightColourId, skin::cyan.withAlpha (static_cast<juce::uint8> (0x66)));
            tempoBox.setTooltip (row.tooltip);
            // Double-click to type; leaving the box keeps what was typed.
            tempoBox.setEditable (false, true, false);
            tempoBox.setInterceptsMouseClicks (true, true);
            // Only its text editor takes keys, while it is open.
            tempoBox.setMouseClickGrabsKeyboardFocus (false);
            break;

        case Kind::rotary:
        {
            auto& slider = static_cast<juce::Slider&> (c);
            slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
            slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
            slider.setMouseDragSensitivity (360);
            slider.getProperties().set (skin::knobSkinProperty, juce::String (row.skinWord));
            slider.setTooltip (row.tooltip);
            slider.setTitle (row.text);
            leaveKeysToTheHost (slider);
            // Gives the slider the parameter's range and a double-click back to its default.
            *row.attachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (
                processorRef.apvts, row.parameterID, slider);
            break;
        }
    }

    if (row.shown == Shown::both)
        addAndMakeVisible (c);
    else
        addChildComponent (c);
}

void ZoralEditor::paint (juce::Graphics& g)
{
    // Most frames repaint a turning record or a meter: what lies wholly outside the clip is not
    // drawn, and the fill only where the art does not cover it (below the art while the calibration
    // panel is open, and the art's edge pixels, which a scale between whole numbers may leave
    // partly uncovered).
    const juce::Rectangle<int> artArea (windowWidth, windowHeight);
    if (!background.isValid())
    {
        g.fillAll (windowFill);
    }
    else if (!artArea.reduced (1).contains (g.getClipBounds()))
    {
        juce::RectangleList<int> uncovered (getLocalBounds());
        uncovered.subtract (artArea.reduced (1));
        g.setColour (windowFill);
        g.fillRectList (uncovered);
    }
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);

    if (background.isValid())
    {
        const auto mapping = device::mappingOf (g);
        const auto& art = backgroundAt (mapping);
        // The records' opaque middles cover the art under them on every paint.
        juce::RectangleList<int> covered;
        for (const auto* knob : {&speedKnob, &retrigKnob, &chopKnob})
            if (knob->isVisible() && knob->getAlpha() >= 1.0f)
                for (const auto& band : knob->coveredArea())
                    covered.addWithoutMerging (band + knob->getPosition());

        // On the screen's own pixels the art is copied straight in; else JUCE draws it.
        bool copied = false;
        if (const auto corner = device::wholeDevicePixelAt (mapping, {}))
        {
            juce::RectangleList<int> coveredPixels;
            for (const auto& area : covered)
                coveredPixels.addWithoutMerging (device::devicePixelsWithin (mapping, area.toFloat()));
            copied = device::copyOnto (g, art, *corner, coveredPixels);
        }
        if (!copied)
        {
            juce::Graphics::ScopedSaveState state (g);
            for (const auto& area : covered)
                g.excludeClipRegion (area);
            g.drawImageTransformed (art, juce::AffineTransform::scale (
                                             static_cast<float> (windowWidth) / static_cast<float> (art.getWidth()),
                                             static_cast<float> (windowHeight) / static_cast<float> (art.getHeight())));
        }
    }

    const auto plate = geometry::tempoPlateArt() * geometry::windowPixelsPerArtPixel;
    // Its glow reaches a seventh of its height beyond it; the check allows a whole height.
    if (g.clipRegionIntersects (plate.expanded (plate.getHeight()).getSmallestIntegerContainer()))
        skin::drawButtonImage (g, skin::image ("btn_readout.png"), plate, 1.0f);

    skin::drawLedMeter (g, meterLevelLeft, skin::pink, geometry::meterLeftArtX, &meterPictures);
    skin::drawLedMeter (g, meterLevelRight, skin::cyan, geometry::meterRightArtX, &meterPictures);
}

const juce::Image& ZoralEditor::backgroundAt (const device::Mapping& mapping)
{
    const auto& t = mapping.toDevice;
    const int width = juce::roundToInt (static_cast<float> (windowWidth) * std::hypot (t.mat00, t.mat10));
    const int height = juce::roundToInt (static_cast<float> (windowHeight) * std::hypot (t.mat01, t.mat11));
    if (backgroundOnScreen.getWidth() != width || backgroundOnScreen.getHeight() != height)
    {
        // Opaque, but ARGB as the screen's own pixels are, so that a repaint copies it unconverted.
        backgroundOnScreen = juce::Image (juce::Image::ARGB, juce::jmax (1, width), juce::jmax (1, height), false);
        juce::Graphics g (backgroundOnScreen);
        // The resampled art can leave part of an edge pixel uncovered: that part shows the window's
        // fill, not whatever the fresh image's memory held.
        g.fillAll (windowFill);
        g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
        g.drawImage (background, backgroundOnScreen.getBounds().toFloat(), juce::RectanglePlacement::stretchToFit);
    }
    return backgroundOnScreen;
}

void ZoralEditor::resized()
{
    // The window has one size, taller only while the calibration panel is open. A host that
    // rescales the window hands it bounds measured back from its scaled size, rounded outwards
    // (JUCE's VST3 wrapper does), which would widen it by a pixel at each change of scale.
    const int height = calibrationPanel.isVisible() ? windowHeightWithPanel : windowHeight;
    if (getWidth() != windowWidth || getHeight() != height)
    {
        setSize (windowWidth, height);
        // A window of its own that goes to a display of another scale is first measured back to
        // the size it had on the screen, and JUCE asks for the repaint of this resize before it
        // resizes the window on the screen: in the old size's pixels. The rest of the grown window
        // would stay as the screen left it (black, without the server's expose), so it is asked
        // for again now that the window has its new size.
        repaint();
        return;
    }

    for (const auto& row : layoutTable())
        row.component->setBounds (row.bounds);

    if (calibrationPanel.isVisible())
        calibrationPanel.setBounds (panelMargin, panelTop, juce::jmax (0, getWidth() - 2 * panelMargin), panelHeight);
}

void ZoralEditor::showChopLayout (bool chop)
{
    chopLayoutShown = chop;
    for (const auto& row : layoutTable())
        if (row.shown != Shown::both)
            row.component->setVisible ((row.shown == Shown::chop) == chop);

    // PLAY drives the SCRATCH record only.
    playButton.setEnabled (!chop);
    retrigTitle.setText (chop ? "CHOP SLICES" : "RETRIGGER SPEED", juce::dontSendNotification);
    waveform.setTooltip (chop ? tooltips::stripChop : tooltips::stripScratch);
    waveform.repaint();
}

} // namespace zoral

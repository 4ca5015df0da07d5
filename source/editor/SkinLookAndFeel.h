// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace zoral::skin
{

/** The editor's look-and-feel. Components opt into the skinned drawing with a string property:
    `skinOn` on buttons, `skinKnob` on rotary sliders, `skinSlider` on the calibration panel's
    horizontal sliders; anything without one is drawn by LookAndFeel_V4. Popup menus and button
    texts are always drawn in the skin's style. Every text it draws keeps the shape of its letters:
    one too wide for its place is set smaller or cut, never squeezed. Holds no state. Message
    thread only. */
class SkinLookAndFeel : public juce::LookAndFeel_V4
{
public:
    /** Sets the tooltip, text editor, caret and popup colours of the skin. */
    SkinLookAndFeel();
    ~SkinLookAndFeel() override;

    /** Skinned buttons: the off image, lit by the coloured one on hover, press or toggle. */
    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    /** Every text button's caption: bright with a drop shadow when on, dimmed when off. */
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool shouldDrawButtonAsHighlighted,
                         bool shouldDrawButtonAsDown) override;
    /** A dark rounded panel with a pink-to-cyan line along its top. */
    void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;
    /** Plain items as a tick dot and text on a gradient highlight; the rest as JUCE draws them. */
    void drawPopupMenuItem (juce::Graphics&, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                            bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
                            const juce::String& shortcutKeyText, const juce::Drawable* icon,
                            const juce::Colour* textColour) override;
    /** Amber small capitals at the bottom left of the header's area. */
    void drawPopupMenuSectionHeader (juce::Graphics&, const juce::Rectangle<int>& area,
                                     const juce::String& sectionName) override;
    juce::Font getPopupMenuFont() override;
    /** The base size, made roomier: items at least 34 px high and 40 px wider; separators as they are. */
    void getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                    int& idealWidth, int& idealHeight) override;
    int getPopupMenuBorderSize() override;
    /** Horizontal sliders with `skinSlider`: a recessed track, a glowing fill and a metal thumb. */
    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos,
                           float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle,
                           juce::Slider&) override;
    /** Rotary sliders with `skinKnob`: the metal knob image with a glowing pointer line. */
    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPosProportional,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider&) override;
    /** JUCE's text box, set in the skin's font on sliders with `skinSlider`. */
    juce::Label* createSliderTextBox (juce::Slider&) override;
    /** Every label as JUCE draws it, but with its text fitted (FittedText.h) rather than squeezed:
        cut in the middle where the label's `skinTextCut` property says "middle", else at the end. */
    void drawLabel (juce::Graphics&, juce::Label&) override;
};

} // namespace zoral::skin

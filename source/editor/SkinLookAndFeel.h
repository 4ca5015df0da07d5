// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace zoral::skin
{

/** The editor's look-and-feel. Components opt into the skinned drawing with a string property:
    `skinOn` on buttons, `skinKnob` on rotary sliders, `skinSlider` on the calibration panel's
    horizontal sliders; anything without one is drawn by LookAndFeel_V4. Message thread only. */
class SkinLookAndFeel : public juce::LookAndFeel_V4
{
public:
    SkinLookAndFeel();
    ~SkinLookAndFeel() override;
};

} // namespace zoral::skin

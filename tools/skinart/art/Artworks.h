// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Canvas.h"

#include "editor/Skin.h"

#include <cmath>

/** The drawing routines behind the sixteen skin images, and the few things they share. */
namespace zoral::skinart
{

/** The two records: the playback-speed side (pink) and the retrigger side (cyan). The chop-slices
    knob turns the retrigger record under a label of its own: chop has a label and nothing else. */
enum class Side
{
    speed,
    retrig,
    chop
};

juce::Colour accentOf (Side side);

/** The record of the speed or retrigger side, its label printed on it. */
juce::Image drawRecord (Side side);
/** The centre label of the record alone, placed as on the record, transparent elsewhere: the
    chop label lies exactly over the retrigger record's own. */
juce::Image drawLabel (Side side);
/** The glowing ring of the speed or retrigger side. */
juce::Image drawRing (Side side);

/** The button images: lit in a colour, unlit, and the readout plate of the tempo box. */
enum class ButtonKind
{
    amber,
    blue,
    cyan,
    pink,
    off,
    readout
};

juce::Image drawButton (ButtonKind kind);

juce::Image drawSmallKnob (juce::Colour accent);

juce::Image drawBackground();

/** Light falls on the instrument from above and a little to the left: the direction it travels in,
    as a unit vector in image coordinates (y down). Every bevel, highlight and shadow uses it. */
inline constexpr float lightX = 0.42f;
inline constexpr float lightY = 0.9075f;
/** The direction the light comes from, as an angle about a round part's centre (radians, clockwise
    from twelve o'clock). */
inline const float lightFrom = std::atan2 (-lightX, lightY);

} // namespace zoral::skinart

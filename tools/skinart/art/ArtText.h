// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_graphics/juce_graphics.h>

/** Lettering for the artwork. Every text in the skin is set in Inter (Debian's fonts-inter, which
    scripts/setup.sh installs) and turned into outlines here, so it can be painted, engraved or bent
    round a label like any other shape. */
namespace zoral::skinart
{

/** True when the system has the Inter family, without which the artwork would come out in
    whatever face the system substitutes. */
bool interIsInstalled();

/** Inter at 'height' pixels in one of its styles ("Regular", "Medium", "Semi Bold", "Bold", ...),
    with 'tracking' extra space between letters as a fraction of the height. */
juce::Font inter (float height, const char* style, float tracking = 0.0f);

/** The outline of a line of text whose baseline passes through 'anchor': centred on it, or starting
    or ending there for left and right justification. */
juce::Path textPath (const juce::String& text, const juce::Font& font, juce::Point<float> anchor,
                     juce::Justification justification = juce::Justification::centred);

/** The outline of a line of text set round a circle with its baseline on 'radius', centred on
    'angle' (radians, 0 at twelve o'clock, clockwise). Text over the top reads clockwise with its
    letters standing outward; text along the bottom (readsAlongBottom) reads left to right with its
    letters standing towards the centre. */
juce::Path arcTextPath (const juce::String& text, const juce::Font& font, juce::Point<float> centre, float radius,
                        float angle, bool readsAlongBottom);

} // namespace zoral::skinart

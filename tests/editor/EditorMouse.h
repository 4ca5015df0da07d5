// SPDX-License-Identifier: GPL-3.0-or-later
// Real mouse events for window tests: presses, drags and releases delivered to a component the
// way JUCE's peer delivers them, with the main mouse source and the left button.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace zoral::test
{

/** A left-button event at 'position' (component coordinates) of a gesture that began at 'downAt'. */
inline juce::MouseEvent mouseEventAt (juce::Component& c, juce::Point<float> position, juce::Point<float> downAt,
                                      bool buttonHeld, bool dragged)
{
    const auto now = juce::Time::getCurrentTime();
    const auto mods = buttonHeld ? juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier) : juce::ModifierKeys();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, mods,
                             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                             juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                             juce::MouseInputSource::defaultTiltY, &c, &c, now, downAt, now, 1, dragged);
}

/** Press at 'from', move to each of 'steps' points on the way to 'to', release at 'to'. */
inline void dragAcross (juce::Component& c, juce::Point<float> from, juce::Point<float> to, int steps = 8)
{
    c.mouseDown (mouseEventAt (c, from, from, true, false));
    for (int i = 1; i <= steps; ++i)
    {
        const auto at = from + (to - from) * (static_cast<float> (i) / static_cast<float> (steps));
        c.mouseDrag (mouseEventAt (c, at, from, true, true));
    }
    c.mouseUp (mouseEventAt (c, to, from, false, steps > 0));
}

/** A press and release at 'at' without moving. */
inline void clickAt (juce::Component& c, juce::Point<float> at)
{
    dragAcross (c, at, at, 0);
}

/** A press and release in the middle of the component. */
inline void click (juce::Component& c)
{
    clickAt (c, c.getLocalBounds().toFloat().getCentre());
}

} // namespace zoral::test

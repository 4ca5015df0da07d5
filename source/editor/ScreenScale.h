// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace zoral
{

/** [message] Screen pixels per pixel of 'c' as its window is shown now: the display's scale, the
    platform's scale of the window and every transform on the way (a host's scale of the editor).
    It changes when the window goes to a screen of another scale. */
inline float screenScaleOf (const juce::Component& c)
{
    // JUCE's approximate factor leaves out the display scale it applies to every window.
    const auto* peer = c.getPeer();
    return juce::Component::getApproximateScaleFactorForComponent (&c) * juce::Desktop::getInstance().getGlobalScaleFactor()
           * static_cast<float> (peer != nullptr ? peer->getPlatformScaleFactor() : 1.0);
}

/** A small rotary: JUCE's slider, turned by dragging from the press. When the window goes to a
    screen of another scale while it is held, the pointer lies somewhere else on the window
    without the hand having moved; JUCE's slider would jump by that distance. This one ends the
    drag there and goes on with a new one from where the pointer now is: two host gestures, each
    closed, and no jump. */
class Rotary : public juce::Slider
{
public:
    void mouseDown (const juce::MouseEvent& e) override
    {
        pressScale = screenScaleOf (*this);
        juce::Slider::mouseDown (e);
    }

    void mouseDrag (const juce::MouseEvent& e) override
    {
        if (const auto scale = screenScaleOf (*this); scale != pressScale)
        {
            juce::Slider::mouseUp (e);
            mouseDown (e);
            return;
        }
        juce::Slider::mouseDrag (e);
    }

private:
    float pressScale = 1.0f;
};

} // namespace zoral

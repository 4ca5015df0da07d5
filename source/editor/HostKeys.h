// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace zoral
{

/** [message] In a DAW the keyboard belongs to the host: 'control' takes no keyboard focus, and a
    click on it leaves the focus where it was (a focused button would click again on Return or
    space, and keys the window holds never reach the host's shortcuts). */
inline void leaveKeysToTheHost (juce::Component& control)
{
    control.setWantsKeyboardFocus (false);
    control.setMouseClickGrabsKeyboardFocus (false);
}

} // namespace zoral

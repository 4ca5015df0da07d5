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

/** [message] A text box that holds the keyboard only while it is being typed in. JUCE hands an
    editable label the keyboard whenever its text editor closes (Return, Escape or a click
    elsewhere), and when its window gains the system's focus while the label is the first child
    that takes keys; from there the host's Tab walked into the next box and opened it for typing.
    This box passes the keyboard on to nobody instead: the host's keys stay the host's. */
class TypingBox : public juce::Label
{
public:
    using juce::Label::Label;

    void focusGained (FocusChangeType) override { giveAwayKeyboardFocus(); }
};

} // namespace zoral

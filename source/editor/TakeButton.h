// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "editor/FileDragOut.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace zoral
{

/** The REC button: a text button whose click the editor wires to starting and stopping takes,
    with two gestures of its own. A popup-menu click (right button, or control-click on macOS)
    goes to onRightClick and never presses the button, so it can never start or stop a take.
    Dragging the button 8 px or more drags the file getTakeFile returns out of the window, as it
    is on disk (no copy); the editor returns an empty file while a take records, so nothing is
    dragged then. A press that dragged the take out never clicks the button, even when the player
    brings the take back and lets go over it. The button knows nothing of takes itself. Message thread only. */
class TakeButton : public juce::TextButton
{
public:
    TakeButton();
    ~TakeButton() override;

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    /** After a drag-out the release ends that drag, wherever it happens: no click. */
    void mouseUp (const juce::MouseEvent& e) override;

    /** The file to drag out; an empty or missing file drags nothing. Unset, nothing is dragged. */
    std::function<juce::File()> getTakeFile;
    /** Called on a popup-menu click; unset, such a click does nothing. */
    std::function<void()> onRightClick;

    /** Starts the drag-out of the take file: the system's external drag unless a test replaces
        it. */
    FileAction dragOut = dragFileOut;

private:
    /** The press going on has dragged the take out: it is no longer a press of the button. */
    bool draggedOut = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TakeButton)
};

} // namespace zoral

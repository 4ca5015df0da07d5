// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/TakeButton.h"

namespace zoral
{
namespace
{
/** Pointer travel from the press that makes a drag-out: more than this many pixels. */
constexpr int dragSlop = 7;
} // namespace

TakeButton::TakeButton() = default;

TakeButton::~TakeButton()
{
    onRightClick = nullptr;
    getTakeFile = nullptr;
}

void TakeButton::mouseDown (const juce::MouseEvent& e)
{
    if (e.mods.isPopupMenu())
    {
        // The press gave the button the keyboard focus just before this, and a button that gains
        // the focus while a mouse button is held looks itself pressed: its release would click
        // it and start or stop a take. It stays merely hovered instead.
        setState (buttonOver);
        if (onRightClick)
            onRightClick();
        return;
    }
    draggedOut = false;
    juce::TextButton::mouseDown (e);
}

void TakeButton::mouseDrag (const juce::MouseEvent& e)
{
    // A right-button drag would otherwise push the button down, and its release would click it:
    // the popup-menu press stays out of the button's own handling from start to end.
    if (e.mods.isPopupMenu())
        return;

    // Once the take is out, the button stays up however the pointer moves.
    if (!draggedOut)
        juce::TextButton::mouseDrag (e);
    if (!getTakeFile || e.getDistanceFromDragStart() <= dragSlop)
        return;
    if (const auto file = getTakeFile(); file.existsAsFile())
    {
        draggedOut = true;
        setState (buttonNormal);
        dragOut (file, *this);
    }
}

void TakeButton::mouseUp (const juce::MouseEvent& e)
{
    // The system tells of the release that ended the drag-out (X11 does, and macOS sends one when
    // the drag ends): over the button it would start or stop a take.
    if (draggedOut)
    {
        draggedOut = false;
        setState (isMouseOver() ? buttonOver : buttonNormal);
        return;
    }
    juce::TextButton::mouseUp (e);
}

} // namespace zoral

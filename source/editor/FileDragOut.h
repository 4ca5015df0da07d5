// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace zoral
{

/** How a component hands a file to the operating system: an external drag of that one file out of
    the window, or showing it in the system's file browser. The components that drag files out hold
    one of each, set to the system calls below; tests put recorders in their place, since a real
    external drag grabs the pointer until the user lets go. */
using FileAction = std::function<void (const juce::File& file, juce::Component& source)>;

/** [message] The system's external drag of 'file': its full path, the file may not be moved,
    'source' is the dragging component, no completion callback. Only from inside the source's
    mouseDown or mouseDrag, as the system takes over the press that is going on. */
void dragFileOut (const juce::File& file, juce::Component& source);

/** [message] Shows 'file' in the system's file browser (the folder holding it). */
void revealFile (const juce::File& file, juce::Component& source);

} // namespace zoral

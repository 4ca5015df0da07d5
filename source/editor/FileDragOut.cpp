// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/FileDragOut.h"

namespace zoral
{

void dragFileOut (const juce::File& file, juce::Component& source)
{
    // Passing false lets the receiving application copy the file but not move it.
    juce::DragAndDropContainer::performExternalDragDropOfFiles ({file.getFullPathName()}, false, &source);
}

void revealFile (const juce::File& file, juce::Component&)
{
    file.revealToUser();
}

} // namespace zoral

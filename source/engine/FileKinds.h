// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_core/juce_core.h>

namespace zoral
{

/** [any] True for a path that names something other than a plain file once links are followed: a
    named pipe, whose opening for reading waits for a writer that may never come, a socket or a
    device (and a folder, which callers rule out first). Such a path is never opened: nothing the
    instrument reads (a sound file, the feel file) can be one. False for a plain file and a path
    where nothing is. */
bool isSpecialFile (const juce::File& file);

} // namespace zoral

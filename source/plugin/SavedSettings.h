// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_core/juce_core.h>

namespace zoral::settings
{
/** The key under which the standalone application keeps the instrument's state in its settings
    file (JUCE's standalone holder writes and reads it). */
inline constexpr const char* stateKey = "filterState";

/** [any] True when 'value' has the shape JUCE's MemoryBlock::toBase64Encoding writes: a byte count
    in plain decimal digits, a dot, and at least enough characters to carry that many bytes. JUCE's
    reader allocates the byte count before it looks at the characters, so a negative or overflowing
    count throws out of the standalone's start-up (on every start, as the file stays), and a huge
    one claims memory the text never fills. A count of at most the number of characters is taken
    (a whole text has more characters than bytes). The characters themselves are left to the
    reader, which fails cleanly on a wrong one. */
bool isReadableStateText (const juce::String& value);

/** [message thread] Removes the saved state from 'settings' when it is not readable (see above),
    so the standalone starts with its defaults. True when something was removed. */
bool dropUnreadableState (juce::PropertySet& settings);
} // namespace zoral::settings

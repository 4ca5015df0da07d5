// SPDX-License-Identifier: GPL-3.0-or-later
#include "plugin/SavedSettings.h"

namespace zoral::settings
{
bool isReadableStateText (const juce::String& value)
{
    const int dot = value.indexOfChar ('.');
    if (dot <= 0 || dot > 10)
        return false; // no count, or more digits than any int holds
    const juce::String count = value.substring (0, dot);
    if (!count.containsOnly ("0123456789"))
        return false;
    const juce::int64 bytes = count.getLargeIntValue();
    const juce::int64 characters = value.length() - dot - 1;
    // Each character carries 6 bits, so the writer never puts a count above the number of
    // characters. Up to that the allocation stays within the size of the text, and a text cut short
    // by a character or two still reads.
    return bytes <= characters;
}

bool dropUnreadableState (juce::PropertySet& settings)
{
    if (!settings.containsKey (stateKey) || isReadableStateText (settings.getValue (stateKey)))
        return false;
    settings.removeValue (stateKey);
    return true;
}
} // namespace zoral::settings

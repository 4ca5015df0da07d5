// SPDX-License-Identifier: GPL-3.0-or-later
// Any bytes as a feel file: reading them never fails, and what they yield, once sanitised, is
// usable and survives a save and a second read. The bytes are read both as they are and decoded
// the way the processor reads feel.txt (JUCE's text decoding: byte-order marks, UTF-16, UTF-8 or
// Windows-1252).

#include "FuzzCheck.h"
#include "engine/FeelSettings.h"

#include <juce_core/juce_core.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>

using zoral::FeelSettings;
using zoral::fuzz::require;

namespace
{
void requireUsableFeel (const std::string& text)
{
    FeelSettings feel;
    const int found = feel.parseText (text);
    require (found >= 0 && found <= FeelSettings::numValues, "parseText counts 0..16 keys");

    feel.sanitise();
    for (int i = 0; i < FeelSettings::numValues; ++i)
    {
        const auto& row = FeelSettings::info (i);
        const double v = feel.get (i);
        require (std::isfinite (v) && v >= row.minValue && v <= row.maxValue,
                 "sanitised value lies in its row's range");
    }

    // The file the panel would save from these values reads back to them, to its three decimals.
    FeelSettings again;
    require (again.parseText (feel.toText()) == FeelSettings::numValues, "a saved feel file holds every key");
    for (int i = 0; i < FeelSettings::numValues; ++i)
        require (std::abs (again.get (i) - feel.get (i)) <= 0.0005 + 1e-9, "saved values read back to three decimals");
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size > static_cast<size_t> (std::numeric_limits<int>::max()))
        return -1;

    requireUsableFeel (std::string (reinterpret_cast<const char*> (data), size));
    // As juce::File::loadFileAsString reads the file, from a stream rather than from disk.
    juce::MemoryInputStream file (data, size, false);
    requireUsableFeel (file.readEntireStreamAsString().toStdString());
    return 0;
}

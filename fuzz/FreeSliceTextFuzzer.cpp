// SPDX-License-Identifier: GPL-3.0-or-later
// Any restored chopFreeSlices text against any sample length (the first four bytes): the cuts read
// from it always fit the sample and the slice limit, and saving them and reading them back gives
// the same cuts (exactly while 6 decimals resolve single frames, to within their rounding above).

#include "FuzzCheck.h"
#include "engine/FreeSliceText.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

using zoral::chop::SliceSet;
using zoral::fuzz::require;

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size < 4 || size > 1 << 20)
        return -1;

    int32_t numFrames = 0;
    std::memcpy (&numFrames, data, 4);
    const auto* text = reinterpret_cast<const char*> (data + 4);
    const auto textBytes = static_cast<int> (size - 4);
    // The text reaches the reader from an XML attribute, which is valid UTF-8 by then.
    if (!juce::CharPointer_UTF8::isValidString (text, textBytes))
        return -1;

    const auto set = zoral::chop::freeSlicesFromText (juce::String::fromUTF8 (text, textBytes), numFrames);
    require (set.count >= 0 && set.count <= SliceSet::maxSlices, "0..64 slices");
    require (numFrames >= 2 || set.count == 0, "no slices without a sample of two frames");
    if (set.count == 0)
        return 0;
    for (int i = 0; i <= set.count; ++i)
        require (set.bounds[i] >= 0 && set.bounds[i] <= numFrames, "every bound inside 0..numFrames");

    const auto again = zoral::chop::freeSlicesFromText (zoral::chop::freeSlicesToText (set, numFrames), numFrames);
    require (again.count == set.count, "saved cuts read back to as many slices");
    const double span = static_cast<double> (numFrames - 1);
    // A 6-decimal fraction is off by at most 5e-7 of the span, which rounds to this many frames.
    const int tolerance = static_cast<int> (std::floor (5.0e-7 * span + 0.5 + 1.0e-9));
    for (int i = 0; i <= set.count; ++i)
        require (std::abs (again.bounds[i] - set.bounds[i]) <= tolerance, "saved cuts read back to the same frames");
    return 0;
}

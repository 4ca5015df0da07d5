// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/FreeSliceText.h"

#include "engine/NumberFormat.h"

#include <algorithm>
#include <cmath>

namespace zoral::chop
{

juce::String freeSlicesToText (const SliceSet& set, int numFrames)
{
    // With fewer than two frames, the divisor numFrames - 1 would be 0 or negative.
    if (numFrames < 2)
        return {};

    const int count = std::clamp (set.count, 0, SliceSet::maxSlices);
    const double span = static_cast<double> (numFrames - 1);
    std::string text;
    // count cuts need count + 1 bounds, so the loop includes i == count.
    for (int i = 0; i <= count; ++i)
    {
        if (i > 0)
            text += ',';
        // Bound 12000 of 48001 frames: 12000 / 48000 writes 0.250000.
        text += formatDecimals (static_cast<double> (set.bounds[i]) / span, 6);
    }
    return juce::String (text);
}

SliceSet freeSlicesFromText (const juce::String& text, int numFrames)
{
    SliceSet set;
    if (numFrames < 2)
        return set;

    juce::StringArray pieces;
    pieces.addTokens (text, ",", "");
    // Two pieces make one slice, and pieces beyond maxSlices + 1 are never read.
    set.count = std::clamp (pieces.size() - 1, 0, SliceSet::maxSlices);
    if (set.count == 0)
        return set;

    // This is the same divisor the writer used, so fractions map back onto frames.
    const double span = static_cast<double> (numFrames - 1);
    for (int i = 0; i <= set.count; ++i)
    {
        const double v = pieces[i].getDoubleValue();
        if (std::isnan (v))
            continue; // a "nan" piece holds no number: bound 0
        // Clamp before rounding so that huge or infinite values cannot overflow the conversion.
        const double frame = std::clamp (v * span, 0.0, static_cast<double> (numFrames));
        // Piece 0.25 against 48001 frames: 0.25 x 48000 gives bound 12000.
        set.bounds[i] = static_cast<int> (std::llround (frame));
    }
    return set;
}

} // namespace zoral::chop

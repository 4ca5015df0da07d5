// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_graphics/juce_graphics.h>

namespace zoral::skinart
{

/** The window (965 x 724, times 'scale') put together from freshly drawn skin images: background,
    records with their lit rings, buttons in a few states, small knobs, meters and sample texts. */
juce::Image renderPreview (float scale);

} // namespace zoral::skinart

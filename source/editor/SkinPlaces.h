// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The skin geometry's places as JUCE rectangles, for the code that lays out or draws by them (the
// numbers themselves stay in SkinGeometry.h, free of JUCE).

#include "editor/SkinGeometry.h"

#include <juce_graphics/juce_graphics.h>

namespace zoral::skin::geometry
{

/** A place the background frames, in window pixels. */
inline juce::Rectangle<int> rectangleOf (Box box)
{
    return {box.x, box.y, box.width, box.height};
}

/** The tempo box's readout plate, in background pixels. */
inline juce::Rectangle<float> tempoPlateArt()
{
    return {static_cast<float> (tempoPlateArtX), static_cast<float> (tempoPlateArtY),
            static_cast<float> (tempoPlateArtWidth), static_cast<float> (tempoPlateArtHeight)};
}

} // namespace zoral::skin::geometry

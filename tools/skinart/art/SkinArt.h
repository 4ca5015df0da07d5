// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

/** The skin's artwork, drawn by code: the sixteen images that resources/skin/ holds, each at the
    size and kind the window draws it at. The same call gives the same pixels on every run. */
namespace zoral::skinart
{

/** One skin image: its file name and the routine that draws it. */
struct SkinImage
{
    const char* fileName;
    juce::Image (*draw)();
};

/** The sixteen images, in file-name order. */
const std::vector<SkinImage>& skinImages();

/** The image with that file name ("btn_off.png"), freshly drawn; null for a name the skin lacks. */
juce::Image drawSkinImage (const juce::String& fileName);

} // namespace zoral::skinart

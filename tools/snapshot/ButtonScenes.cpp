// SPDX-License-Identifier: GPL-3.0-or-later
// The skinned buttons in their states.

#include "Scenes.h"

#include "editor/Skin.h"

namespace zoral::snapshot
{
namespace
{

juce::Image buttonImages()
{
    const char* names[] = {"btn_off.png", "btn_pink.png", "btn_cyan.png", "btn_blue.png", "btn_amber.png", "btn_readout.png"};
    juce::Image out (juce::Image::ARGB, 140, 40 * 6 + 10, true);
    juce::Graphics g (out);
    g.fillAll (juce::Colour (0xFF101014));
    float y = 10.0f;
    for (const auto* n : names)
    {
        skin::drawButtonImage (g, skin::image (n), {10.0f, y, 112.0f, 27.0f}, 1.0f);
        y += 40.0f;
    }
    return out;
}

const SceneList list{{"buttons_images", buttonImages}};

} // namespace
} // namespace zoral::snapshot

// SPDX-License-Identifier: GPL-3.0-or-later
#include "SkinArt.h"

#include "Artworks.h"

namespace zoral::skinart
{

// Built once, on the first call, as a function-local static; later calls return the same vector.
// Only the table is kept: each lambda draws its image anew whenever it is called.
const std::vector<SkinImage>& skinImages()
{
    static const std::vector<SkinImage> images {
        {"background.png", [] { return drawBackground(); }},
        {"btn_amber.png", [] { return drawButton (ButtonKind::amber); }},
        {"btn_blue.png", [] { return drawButton (ButtonKind::blue); }},
        {"btn_cyan.png", [] { return drawButton (ButtonKind::cyan); }},
        {"btn_off.png", [] { return drawButton (ButtonKind::off); }},
        {"btn_pink.png", [] { return drawButton (ButtonKind::pink); }},
        {"btn_readout.png", [] { return drawButton (ButtonKind::readout); }},
        {"knob_cyan.png", [] { return drawSmallKnob (zoral::skin::cyan); }},
        {"knob_pink.png", [] { return drawSmallKnob (zoral::skin::pink); }},
        {"label_chop.png", [] { return drawLabel (Side::chop); }},
        {"label_retrig.png", [] { return drawLabel (Side::retrig); }},
        {"label_speed.png", [] { return drawLabel (Side::speed); }},
        {"record_retrig.png", [] { return drawRecord (Side::retrig); }},
        {"record_speed.png", [] { return drawRecord (Side::speed); }},
        {"ring_retrig.png", [] { return drawRing (Side::retrig); }},
        {"ring_speed.png", [] { return drawRing (Side::speed); }},
    };
    return images;
}

juce::Image drawSkinImage (const juce::String& fileName)
{
    // A linear search by exact name, so if two entries shared a name the first would win. A name
    // with no entry falls through to an empty, null juce::Image.
    for (const auto& image : skinImages())
        if (fileName == image.fileName)
            return image.draw();
    return {};
}

} // namespace zoral::skinart

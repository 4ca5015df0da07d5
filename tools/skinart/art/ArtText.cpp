// SPDX-License-Identifier: GPL-3.0-or-later
#include "ArtText.h"

#include <cmath>

namespace zoral::skinart
{

namespace
{
// The one family name both checked for by interIsInstalled and asked for by inter.
constexpr const char* family = "Inter";

/** The glyphs of one line, with its baseline at y = 0 and its centre at x = 0. */
juce::GlyphArrangement centredLine (const juce::String& text, const juce::Font& font)
{
    juce::GlyphArrangement glyphs;
    // The line is laid out at the origin and then shifted left by its bounding box's centre, so x
    // = 0 is its middle. The y offset is zero, so the baseline stays at y = 0. Whitespace is left
    // out of the bounds, so trailing spaces do not pull the centre.
    glyphs.addLineOfText (font, text, 0.0f, 0.0f);
    const auto bounds = glyphs.getBoundingBox (0, -1, false);
    glyphs.moveRangeOfGlyphs (0, -1, -bounds.getCentreX(), 0.0f);
    return glyphs;
}
} // namespace

bool interIsInstalled()
{
    // This needs an exact match of the family name among the installed typefaces.
    return juce::Font::findAllTypefaceNames().contains (family);
}

juce::Font inter (float height, const char* style, float tracking)
{
    juce::Font font (family, style, height);
    font.setExtraKerningFactor (tracking);
    return font;
}

juce::Path textPath (const juce::String& text, const juce::Font& font, juce::Point<float> anchor,
                     juce::Justification justification)
{
    auto glyphs = centredLine (text, font);
    const auto bounds = glyphs.getBoundingBox (0, -1, false);
    auto dx = anchor.x;
    // The line starts out centred on x = 0, so half its width moves it to start or end at the
    // anchor. For example, width 100 at anchor x 40 with left justification spans 40 to 140.
    if (justification.testFlags (juce::Justification::left))
        dx += bounds.getWidth() * 0.5f;
    else if (justification.testFlags (juce::Justification::right))
        dx -= bounds.getWidth() * 0.5f;
    juce::Path path;
    glyphs.createPath (path);
    path.applyTransform (juce::AffineTransform::translation (dx, anchor.y));
    return path;
}

juce::Path arcTextPath (const juce::String& text, const juce::Font& font, juce::Point<float> centre, float radius,
                        float angle, bool readsAlongBottom)
{
    auto glyphs = centredLine (text, font);
    juce::Path path;
    for (int i = 0; i < glyphs.getNumGlyphs(); ++i)
    {
        const auto& glyph = glyphs.getGlyph (i);
        if (glyph.isWhitespace())
            continue;
        // Each glyph is placed by its own middle. Arc length over radius gives its angle from
        // 'angle': a glyph 20 px right of centre on a radius of 100 sits 0.2 rad away. Along the
        // bottom the offset is subtracted and the glyph is turned a further half turn, so it reads
        // left to right standing inward.
        const auto mid = (glyph.getLeft() + glyph.getRight()) * 0.5f;
        const auto t = readsAlongBottom ? angle - mid / radius : angle + mid / radius;
        juce::Path outline;
        glyph.createPath (outline);
        outline.applyTransform (juce::AffineTransform::translation (-mid, 0.0f)
                                    .rotated (readsAlongBottom ? t - juce::MathConstants<float>::pi : t)
                                    .translated (centre.x + radius * std::sin (t), centre.y - radius * std::cos (t)));
        path.addPath (outline);
    }
    return path;
}

} // namespace zoral::skinart

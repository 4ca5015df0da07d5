// SPDX-License-Identifier: GPL-3.0-or-later
// What a drawing writes: every glyph a component draws, with the font it is drawn in, where it lands
// and in which colour, read from the renderer as the component paints. Texts are checked on this:
// their size, whether their letters were squeezed, what they say and where their letters stand.
#pragma once

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace zoral::test
{

/** One glyph as it was drawn. */
struct DrawnGlyph
{
    int glyph = 0;
    juce::Font font;
    juce::Colour colour;
    juce::Rectangle<float> ink; ///< the glyph's outline bounds, in the coordinates of the drawing's origin
};

/** A software renderer that also notes every glyph drawn through it. */
class GlyphRecorder : public juce::LowLevelGraphicsSoftwareRenderer
{
public:
    explicit GlyphRecorder (const juce::Image& image)
        : juce::LowLevelGraphicsSoftwareRenderer (image)
    {
    }

    void drawGlyph (int glyphNumber, const juce::AffineTransform& transform) override
    {
        const auto& font = getFont();
        juce::Path outline;
        if (auto typeface = font.getTypefacePtr())
            typeface->getOutlineForGlyph (glyphNumber, outline);
        const auto placed = juce::AffineTransform::scale (font.getHeight() * font.getHorizontalScale(), font.getHeight())
                                .followedBy (stack->transform.getTransformWith (transform));
        glyphs.push_back ({glyphNumber, font, stack->fillType.colour, outline.getBoundsTransformed (placed)});
        juce::LowLevelGraphicsSoftwareRenderer::drawGlyph (glyphNumber, transform);
    }

    std::vector<DrawnGlyph> glyphs;
};

/** Every glyph 'component' and its children draw, in the component's coordinates, in drawing order. */
inline std::vector<DrawnGlyph> drawnGlyphs (juce::Component& component)
{
    juce::Image image (juce::Image::ARGB, juce::jmax (1, component.getWidth()), juce::jmax (1, component.getHeight()), true);
    GlyphRecorder recorder (image);
    {
        juce::Graphics g (recorder);
        component.paintEntireComponent (g, true);
    }
    return recorder.glyphs;
}

/** The glyphs 'text' is drawn with in 'font', blanks left out (they draw nothing). */
inline std::vector<int> glyphsOf (const juce::String& text, const juce::Font& font)
{
    juce::Array<int> numbers;
    juce::Array<float> offsets;
    font.getGlyphPositions (text, numbers, offsets);
    std::vector<int> out;
    auto character = text.getCharPointer();
    for (const int n : numbers)
        if (!juce::CharacterFunctions::isWhitespace (character.getAndAdvance()))
            out.push_back (n);
    return out;
}

/** The glyph numbers of 'drawn', in order. */
inline std::vector<int> numbersOf (const std::vector<DrawnGlyph>& drawn)
{
    std::vector<int> out;
    for (const auto& g : drawn)
        out.push_back (g.glyph);
    return out;
}

/** The glyphs of 'drawn' for which 'keep' holds. */
template <typename Keep>
std::vector<DrawnGlyph> only (const std::vector<DrawnGlyph>& drawn, Keep keep)
{
    std::vector<DrawnGlyph> out;
    for (const auto& g : drawn)
        if (keep (g))
            out.push_back (g);
    return out;
}

/** The union of the glyphs' ink; empty for no glyphs. */
inline juce::Rectangle<float> inkOf (const std::vector<DrawnGlyph>& drawn)
{
    juce::Rectangle<float> all;
    for (const auto& g : drawn)
        all = all.isEmpty() ? g.ink : all.getUnion (g.ink);
    return all;
}

} // namespace zoral::test

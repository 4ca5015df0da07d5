// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/FittedText.h"

#include <algorithm>

namespace zoral::skin
{
namespace
{
const juce::String ellipsis = juce::String::charToString (0x2026);

float widestOf (const juce::StringArray& lines, const juce::Font& font)
{
    float widest = 0.0f;
    for (const auto& line : lines)
        widest = std::max (widest, font.getStringWidthFloat (line));
    return widest;
}

/** The font at the largest height, down to the smallest allowed, at which every line fits. */
juce::Font shrunkToFit (const juce::StringArray& lines, const juce::Font& font, float width)
{
    const float widest = widestOf (lines, font);
    if (widest <= width)
        return font;

    // Widths grow in proportion to the height; a rounding step can leave the widest line a hair
    // over, so the first guess is checked and, if need be, taken down a little further.
    const float smallest = std::min (font.getHeight(), smallestTextHeight);
    float height = std::max (smallest, font.getHeight() * std::max (width, 0.0f) / widest);
    auto fitted = font.withHeight (height);
    for (int i = 0; i < 8 && height > smallest && widestOf (lines, fitted) > width; ++i)
    {
        height = std::max (smallest, height * 0.999f);
        fitted = font.withHeight (height);
    }
    return fitted;
}

/** The line with the ellipsis in place of as few characters as it takes to fit, kept in 'kept'
    characters (from 0 to one fewer than the line's): 'candidate' makes the line that keeps that many. */
template <typename Candidate>
juce::String longestFitting (int length, const juce::Font& font, float width, Candidate candidate)
{
    if (font.getStringWidthFloat (ellipsis) > width)
        return {};
    int fits = 0;
    int tooWide = length;
    while (tooWide - fits > 1)
    {
        const int kept = (fits + tooWide) / 2;
        if (font.getStringWidthFloat (candidate (kept)) <= width)
            fits = kept;
        else
            tooWide = kept;
    }
    return candidate (fits);
}

/** True for a character that is drawn as part of the letter before it: a combining mark (an accent
    stored apart from its letter, as a Mac stores file names), a variation selector, an emoji's
    skin tone, or a zero-width joiner. */
bool belongsToThePrevious (juce::juce_wchar c)
{
    const auto within = [c] (juce::juce_wchar first, juce::juce_wchar last) { return c >= first && c <= last; };
    return within (0x0300, 0x036F) || within (0x1AB0, 0x1AFF) || within (0x1DC0, 0x1DFF) || within (0x20D0, 0x20FF) ||
           within (0xFE20, 0xFE2F) || within (0xFE00, 0xFE0F) || within (0xE0100, 0xE01EF) ||
           within (0x1F3FB, 0x1F3FF) || c == 0x200D;
}

/** Whether a letter as drawn starts at character 'at' of 'chars' (its end counts as one). */
bool startsALetter (const std::vector<juce::juce_wchar>& chars, int at)
{
    const auto i = static_cast<size_t> (at);
    return at <= 0 || i >= chars.size() || (!belongsToThePrevious (chars[i]) && chars[i - 1] != 0x200D);
}

juce::String cutToFit (const juce::String& line, const juce::Font& font, float width, Cut cut)
{
    if (font.getStringWidthFloat (line) <= width)
        return line;

    // A cut falls between letters as they are drawn, never between a letter and its accent.
    std::vector<juce::juce_wchar> chars;
    for (auto p = line.getCharPointer(); !p.isEmpty();)
        chars.push_back (p.getAndAdvance());
    const int length = static_cast<int> (chars.size());
    const auto head = [&] (int end)
    {
        while (!startsALetter (chars, end))
            --end;
        return line.substring (0, end).trimEnd();
    };
    const auto tail = [&] (int start)
    {
        while (!startsALetter (chars, start))
            ++start;
        return line.substring (start).trimStart();
    };

    if (cut == Cut::end)
        return longestFitting (length, font, width, [&] (int kept) { return head (kept) + ellipsis; });

    // The start and the end of the line, each about half of what is kept.
    return longestFitting (length, font, width,
                           [&] (int kept) { return head (kept - kept / 2) + ellipsis + tail (length - kept / 2); });
}
} // namespace

FittedText fitText (const juce::String& text, const juce::Font& font, float width, Cut cut)
{
    FittedText fitted{font, {}};
    if (text.isEmpty())
        return fitted;

    for (const auto& line : juce::StringArray::fromLines (text))
        fitted.lines.add (line.trim());
    fitted.font = shrunkToFit (fitted.lines, font, width);
    for (auto& line : fitted.lines)
        line = cutToFit (line, fitted.font, width, cut);
    return fitted;
}

void drawFittedText (juce::Graphics& g, const juce::String& text, const juce::Font& font, juce::Rectangle<float> area,
                     juce::Justification justification, Cut cut)
{
    if (area.isEmpty())
        return;
    // A text this paint cannot reach (a repaint of a playhead's few columns, say) would be laid out
    // for nothing. Its glyphs stay inside the area's width; a line taller than the area may stand
    // out above and below it by up to its height.
    if (!g.clipRegionIntersects (area.expanded (2.0f, font.getHeight()).getSmallestIntegerContainer()))
        return;
    const auto fitted = fitText (text, font, area.getWidth(), cut);
    if (fitted.lines.isEmpty())
        return;

    juce::GlyphArrangement glyphs;
    if (fitted.lines.size() == 1)
    {
        // One line is placed in the whole area, as JUCE places it.
        glyphs.addLineOfText (fitted.font, fitted.lines[0], area.getX(), area.getY());
        glyphs.justifyGlyphs (0, glyphs.getNumGlyphs(), area.getX(), area.getY(), area.getWidth(), area.getHeight(),
                              justification);
    }
    else
    {
        // Lines one font height apart, the block of them placed in the area's height.
        const float lineHeight = fitted.font.getHeight();
        const float blockHeight = lineHeight * static_cast<float> (fitted.lines.size());
        float top = area.getY();
        if (justification.testFlags (juce::Justification::bottom))
            top = area.getBottom() - blockHeight;
        else if (justification.testFlags (juce::Justification::verticallyCentred))
            top = area.getY() + (area.getHeight() - blockHeight) * 0.5f;
        const juce::Justification across (justification.getOnlyHorizontalFlags() | juce::Justification::top);

        for (int i = 0; i < fitted.lines.size(); ++i)
        {
            const int first = glyphs.getNumGlyphs();
            glyphs.addLineOfText (fitted.font, fitted.lines[i], area.getX(), top);
            glyphs.justifyGlyphs (first, glyphs.getNumGlyphs() - first, area.getX(),
                                  top + lineHeight * static_cast<float> (i), area.getWidth(), lineHeight, across);
        }
    }

    // A paint through a few columns (a playhead's) draws only the glyphs it reaches: JUCE would
    // copy every other glyph's shape only to clip it away. A glyph's ink may stand out past its
    // advance and its line; half the font's height allows for any.
    for (int i = glyphs.getNumGlyphs(); --i >= 0;)
    {
        const auto& glyph = glyphs.getGlyph (i);
        const auto reach = glyph.getBounds().expanded (glyph.getBounds().getHeight() * 0.5f);
        if (!g.clipRegionIntersects (reach.getSmallestIntegerContainer()))
            glyphs.removeRangeOfGlyphs (i, 1);
    }
    glyphs.draw (g);
}

} // namespace zoral::skin

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

/** How the window fits a text into its box. JUCE's fitted drawing squeezes a text that is too wide
    into narrower letters; here a text keeps the shape of its letters: it is set smaller, down to a
    size that still reads, and only then gives up characters for an ellipsis. Every text of the
    window that can outgrow its box is drawn this way (labels, button texts, the strip's texts, the
    popup menu). Message thread only, like everything that draws. */
namespace zoral::skin
{

/** No text is made smaller than this to fit, px (a font already smaller stays as it is). */
inline constexpr float smallestTextHeight = 9.0f;

/** Where a text that is too long even at the smallest size gives up characters: at its end, or in
    its middle (a path keeps where it starts and its file name). */
enum class Cut
{
    end,
    middle
};

/** Lines of text as they are drawn in a box: one font for all of them, and each line whole or cut. */
struct FittedText
{
    juce::Font font;
    juce::StringArray lines;
};

/** 'text' (one line, or lines separated by new lines, each without leading or trailing blanks)
    fitted to 'width' px: in 'font' when every line fits; otherwise in the same font made just small
    enough for the longest line, but not below smallestTextHeight; a line still too wide there loses
    the fewest characters it must to an ellipsis, at 'cut'. The font's horizontal scale is never
    changed, so the letters are never squeezed. */
FittedText fitText (const juce::String& text, const juce::Font& font, float width, Cut cut = Cut::end);

/** Draws 'text' fitted by fitText into 'area', placed by 'justification' in the current colour.
    The lines follow each other one font height apart. */
void drawFittedText (juce::Graphics& g, const juce::String& text, const juce::Font& font, juce::Rectangle<float> area,
                     juce::Justification justification, Cut cut = Cut::end);

} // namespace zoral::skin

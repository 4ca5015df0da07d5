// SPDX-License-Identifier: GPL-3.0-or-later
// Helpers of the skin and knob tests: pixels and colours (the mouse and the parameter log are the
// shared ones of EditorFixtures.h).
#pragma once

#include "editor/EditorFixtures.h"
#include "plugin/PluginProcessor.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <string>
#include <vector>

namespace zoral::test
{

/** The point at 'radius' and 'angle' (radians, 0 at twelve o'clock, clockwise) from 'centre'. */
inline juce::Point<int> pixelOnCircle (juce::Point<float> centre, float radius, float angle)
{
    return centre.getPointOnCircumference (radius, angle).roundToInt();
}

/** How many pixels of 'image' are within 'tolerance' of 'colour'. */
inline int countNear (const juce::Image& image, juce::Colour colour, int tolerance)
{
    int n = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (channelDistance (image.getPixelAt (x, y), colour) <= tolerance)
                ++n;
    return n;
}

/** An image of one colour all over. */
inline juce::Image solidImage (int width, int height, juce::Colour colour)
{
    juce::Image image (juce::Image::ARGB, width, height, true);
    image.clear (image.getBounds(), colour);
    return image;
}

/** The bounds of every pixel with some opacity or brightness, in an image drawn on black or on
    transparency. */
inline juce::Rectangle<int> inkBounds (const juce::Image& image)
{
    juce::Rectangle<int> ink;
    bool any = false;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const auto c = image.getPixelAt (x, y);
            if (c.getAlpha() > 0 && c.getBrightness() > 0.02f)
            {
                const juce::Rectangle<int> dot (x, y, 1, 1);
                ink = any ? ink.getUnion (dot) : dot;
                any = true;
            }
        }
    return ink;
}

} // namespace zoral::test

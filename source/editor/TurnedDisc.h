// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace zoral
{

/** A round picture that is drawn turned, many times a second: the record of a spinning knob.

    JUCE's software renderer resamples a turned image at about ten nanoseconds a pixel, which for a
    record the size of the window's knobs is most of a frame's budget. This does the same bilinear
    resampling in one tight loop over the disc alone, from texels unpacked once, into a frame image
    that the caller then copies on whole pixels (JUCE's fast path).

    The picture is a square image of a disc: nothing outside its inscribed circle is drawn, and its
    outermost pixels should be transparent (a picture drawn with a margin), so that the disc's edge
    fades out as JUCE's renderer would fade it. Message thread only. */
class TurnedDisc
{
public:
    /** Takes the picture (any ARGB image, width = height); a null image empties the disc. */
    void setPicture (const juce::Image& square);
    bool isEmpty() const noexcept { return side == 0; }

    /** Draws the picture turned by 'angle' (radians, clockwise) about its centre, with that centre at
        'centre', into frame(); returns the whole pixels the frame covers, in the same coordinates
        as 'centre'. Nothing when the disc is empty. */
    juce::Rectangle<int> render (juce::Point<float> centre, float angle);
    /** The last frame rendered: transparent around the disc. */
    const juce::Image& frame() const noexcept { return frameImage; }

private:
    std::vector<juce::uint64> texels; ///< premultiplied ARGB, a channel to each 16-bit lane
    int side = 0;
    juce::Image frameImage;
};

} // namespace zoral

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstdint>
#include <vector>

namespace zoral
{

/** 'count' premultiplied ARGB pixels from 'source' drawn over 'dest' at full opacity, to the bits
    JUCE's software renderer gives (juce::PixelARGB::blend), eight at a time where the processor has
    AVX2. A wholly transparent source pixel leaves its 'dest' pixel as it was. */
void blendPixels (juce::uint32* dest, const juce::uint32* source, int count) noexcept;

/** A round picture that is drawn turned, many times a second: the record of a spinning knob.

    JUCE's software renderer resamples a turned image at about ten nanoseconds a pixel, which for a
    record the size of the window's knobs is most of a frame's budget. This does the same bilinear
    resampling in one tight loop over the disc alone (eight pixels at a time where the processor
    has AVX2), from the picture's pixels kept in a flat array, into a frame image that the caller
    then copies on whole pixels (JUCE's fast path), or straight onto the pixels of the screen.

    The picture is a square image of a disc: nothing outside its inscribed circle is drawn, and its
    outermost pixels should be transparent (a picture drawn with a margin), so that the disc's edge
    fades out as JUCE's renderer would fade it. The loops all do the same integer arithmetic, so
    the frame is the same to the bit whichever one ran. Message thread only. */
class TurnedDisc
{
public:
    /** The loop that turns the picture: plain code, SSE2 (any x86-64 processor) or AVX2 (eight
        pixels at a time). */
    enum class Kernel
    {
        scalar,
        sse2,
        avx2
    };

    /** The fastest loop this processor runs. */
    static Kernel fastestKernel();
    /** Every loop this processor runs. */
    static std::vector<Kernel> availableKernels();

    /** Takes the picture (any ARGB image, width = height); a null image empties the disc. */
    void setPicture (const juce::Image& square);
    bool isEmpty() const noexcept { return side == 0; }
    /** The picture's side in pixels (0 when empty). */
    int pictureSide() const noexcept { return side; }

    /** Draws the picture turned by 'angle' (radians, clockwise) about its centre, with that centre at
        'centre', into frame(); returns the whole pixels the frame covers, in the same coordinates
        as 'centre'. Only the pixels inside 'needed' (same coordinates) are brought up to date: a
        frame copied through a smaller clip needs no more. Nothing when the disc is empty. */
    juce::Rectangle<int> render (juce::Point<float> centre, float angle,
                                 juce::Rectangle<int> needed = juce::Rectangle<int>::leftTopRightBottom (-(1 << 28), -(1 << 28), 1 << 28, 1 << 28));
    /** The last frame rendered: transparent around the disc. */
    const juce::Image& frame() const noexcept { return frameImage; }

    /** Draws the picture turned by 'angle' about its centre, with that centre at 'centre' (pixels of
        'target'), straight over what 'target' holds, inside 'clip' only: the disc's pixels blended
        over the target's as JUCE blends an image (premultiplied, source over), to the same bits.
        'target' must be ARGB; returns false, having drawn nothing, for any other format. */
    bool renderOnto (const juce::Image::BitmapData& target, const juce::RectangleList<int>& clip,
                     juce::Point<float> centre, float angle);

    /** The radius about the centre, in the picture's pixels, within which every turned pixel is
        wholly opaque: what is drawn there covers whatever lay under it. 0 when there is none. */
    float opaqueRadius() const noexcept { return opaqueRadiusPixels; }

    /** The loop render uses; tests set it to compare the two. */
    Kernel kernel = fastestKernel();

private:
    std::vector<juce::uint32> texels; ///< premultiplied ARGB, row by row
    /** The same, each channel widened to 16 bits with 7 fraction bits, in memory order: what the
        AVX2 loop reads (kept only where the processor has AVX2). */
    std::vector<std::int16_t> widenedTexels;
    int side = 0;
    juce::Image frameImage;
    std::vector<juce::uint32> rowPixels; ///< one row's turned pixels on their way onto a target
    float opaqueRadiusPixels = 0.0f;

    /** Calls 'row' (frame row, first and end column, the first pixel's u and v) for every row of
        the disc centred at 'centre' within 'wanted', both in the coordinates of 'area'. */
    template <typename RowFunction>
    void forEachRow (juce::Rectangle<int> area, juce::Point<float> centre, float angle, juce::Rectangle<int> wanted, RowFunction&& row) const;
    juce::Point<float> frameCentre{-1.0e9f, -1.0e9f}; ///< where the frame's disc was last centred
};

} // namespace zoral

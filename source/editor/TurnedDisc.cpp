// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/TurnedDisc.h"

#include <algorithm>
#include <cmath>

namespace zoral
{
namespace
{
constexpr juce::uint64 laneMask = 0x00FF00FF00FF00FFull;

/** One premultiplied ARGB pixel with each channel in its own 16-bit lane, so that it can be scaled
    by up to 256 and summed without the channels running into each other. */
juce::uint64 unpack (juce::uint32 argb) noexcept
{
    return (argb & 0x00FF00FFu) | (static_cast<juce::uint64> (argb & 0xFF00FF00u) << 24);
}

juce::uint32 pack (juce::uint64 lanes) noexcept
{
    return static_cast<juce::uint32> ((lanes & 0x00FF00FFu) | ((lanes >> 24) & 0xFF00FF00u));
}

/** 'b' mixed into 'a' by f / 256, rounded to nearest (a lane never holds more than 0xFF80). */
juce::uint64 mix (juce::uint64 a, juce::uint64 b, juce::uint64 f) noexcept
{
    constexpr juce::uint64 half = 0x0080008000800080ull;
    return ((a * (256 - f) + b * f + half) >> 8) & laneMask;
}
} // namespace

void TurnedDisc::setPicture (const juce::Image& square)
{
    texels.clear();
    side = 0;
    if (!square.isValid() || square.getWidth() != square.getHeight())
        return;

    const auto argb = square.convertedToFormat (juce::Image::ARGB);
    const juce::Image::BitmapData pixels (argb, juce::Image::BitmapData::readOnly);
    side = argb.getWidth();
    texels.resize (static_cast<size_t> (side) * static_cast<size_t> (side));
    for (int y = 0; y < side; ++y)
    {
        const auto* line = reinterpret_cast<const juce::PixelARGB*> (pixels.getLinePointer (y));
        for (int x = 0; x < side; ++x)
            texels[static_cast<size_t> (y * side + x)] = unpack (line[x].getNativeARGB());
    }
}

juce::Rectangle<int> TurnedDisc::render (juce::Point<float> centre, float angle)
{
    if (side == 0)
        return {};

    const auto middle = static_cast<float> (side) / 2.0f;
    const auto reach = middle + 1.0f;
    const auto area = juce::Rectangle<float> (2.0f * reach, 2.0f * reach).withCentre (centre).getSmallestIntegerContainer();
    if (frameImage.getBounds() != area.withZeroOrigin())
        frameImage = juce::Image (juce::Image::ARGB, area.getWidth(), area.getHeight(), false, juce::SoftwareImageType());

    const juce::Image::BitmapData target (frameImage, juce::Image::BitmapData::writeOnly);
    const auto cosine = std::cos (angle);
    const auto sine = std::sin (angle);
    constexpr float one = 65536.0f; // source positions in 16.16 fixed point
    const auto stepU = static_cast<int> (std::lround (cosine * one));
    const auto stepV = static_cast<int> (std::lround (-sine * one));
    const auto* texel = texels.data();

    for (int row = 0; row < area.getHeight(); ++row)
    {
        auto* out = reinterpret_cast<juce::uint32*> (target.getLinePointer (row));
        std::fill (out, out + area.getWidth(), 0u);

        // Pixel centres relative to the disc's centre, and the disc's span on this row.
        const auto dy = static_cast<float> (area.getY() + row) + 0.5f - centre.y;
        if (std::abs (dy) >= reach)
            continue;
        const auto halfSpan = std::sqrt (reach * reach - dy * dy);
        const auto first = juce::jmax (0, static_cast<int> (std::floor (centre.x - halfSpan)) - area.getX());
        const auto last = juce::jmin (area.getWidth(), static_cast<int> (std::ceil (centre.x + halfSpan)) - area.getX());
        const auto dx = static_cast<float> (area.getX() + first) + 0.5f - centre.x;

        // The pixel's place in the picture (turned back by 'angle'), less half a texel, so that whole
        // numbers fall on texel centres as in JUCE's resampler.
        auto u = static_cast<int> (std::floor ((dx * cosine + dy * sine + middle - 0.5f) * one));
        auto v = static_cast<int> (std::floor ((-dx * sine + dy * cosine + middle - 0.5f) * one));
        for (int x = first; x < last; ++x, u += stepU, v += stepV)
        {
            const auto ix = u >> 16;
            const auto iy = v >> 16;
            // Beyond the picture's last texel centre there is only its transparent border.
            if (static_cast<unsigned> (ix) >= static_cast<unsigned> (side - 1)
                || static_cast<unsigned> (iy) >= static_cast<unsigned> (side - 1))
                continue;
            const auto* top = texel + iy * side + ix;
            const auto* bottom = top + side;
            const auto fx = static_cast<juce::uint64> ((u >> 8) & 255);
            const auto fy = static_cast<juce::uint64> ((v >> 8) & 255);
            out[x] = pack (mix (mix (top[0], top[1], fx), mix (bottom[0], bottom[1], fx), fy));
        }
    }
    return area;
}

} // namespace zoral

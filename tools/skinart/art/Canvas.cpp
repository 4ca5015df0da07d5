// SPDX-License-Identifier: GPL-3.0-or-later
#include "Canvas.h"

#include <algorithm>
#include <cmath>

namespace zoral::skinart
{

Rgba colour (juce::Colour c, float alpha) noexcept
{
    return rgb (c.getFloatRed(), c.getFloatGreen(), c.getFloatBlue(), c.getFloatAlpha() * alpha);
}

// ---- Noise ----------------------------------------------------------------------------------------

namespace
{
// Alternating xor-shifts and odd multiplications, so a change in any input bit spreads to every
// output bit.
std::uint32_t mix32 (std::uint32_t h) noexcept
{
    h ^= h >> 16;
    h *= 0x7feb352dU;
    h ^= h >> 15;
    h *= 0x846ca68bU;
    h ^= h >> 16;
    return h;
}
} // namespace

// The seed is mixed first, then b, then a, so each argument passes through a different number of
// rounds; swapping a and b gives a different hash.
std::uint32_t hash (std::uint32_t a, std::uint32_t b, std::uint32_t seed) noexcept
{
    return mix32 (a ^ mix32 (b ^ mix32 (seed + 0x9e3779b9U)));
}

// Value noise: a random value sits at each whole k and is blended towards the next one with the
// smoothstep weight w, so the slope is zero at every whole step. For t = 2.25, k = 2, f = 0.25 and
// w = 0.15625, so the result is 84% of k = 2's value and 16% of k = 3's. floor keeps negative t
// right: t = -0.5 gives k = -1 and f = 0.5.
float noise1 (float t, std::uint32_t seed) noexcept
{
    const auto i = std::floor (t);
    const auto f = t - i;
    const auto k = static_cast<int> (i);
    const auto w = f * f * (3.0f - 2.0f * f);
    return hashUnit (k, 0, seed) + (hashUnit (k + 1, 0, seed) - hashUnit (k, 0, seed)) * w;
}

// The same blend over the four corners of the cell: along x on the rows ky and ky + 1, then
// between those two rows along y.
float noise2 (float x, float y, std::uint32_t seed) noexcept
{
    const auto ix = std::floor (x);
    const auto iy = std::floor (y);
    const auto fx = x - ix;
    const auto fy = y - iy;
    const auto kx = static_cast<int> (ix);
    const auto ky = static_cast<int> (iy);
    const auto wx = fx * fx * (3.0f - 2.0f * fx);
    const auto wy = fy * fy * (3.0f - 2.0f * fy);
    const auto top = hashUnit (kx, ky, seed) + (hashUnit (kx + 1, ky, seed) - hashUnit (kx, ky, seed)) * wx;
    const auto bottom = hashUnit (kx, ky + 1, seed) + (hashUnit (kx + 1, ky + 1, seed) - hashUnit (kx, ky + 1, seed)) * wx;
    return top + (bottom - top) * wy;
}

// ---- Masks ----------------------------------------------------------------------------------------

Mask::Mask (juce::Rectangle<int> a)
    : area (a), values (static_cast<size_t> (std::max (0, a.getWidth())) * static_cast<size_t> (std::max (0, a.getHeight())), 0.0f)
{
}

// An empty area returns at once, with no values, so no zero-sized image is made.
Mask Mask::ofPath (const juce::Path& path, juce::Rectangle<int> a)
{
    Mask m (a);
    if (a.isEmpty())
        return m;

    juce::Image coverage (juce::Image::SingleChannel, a.getWidth(), a.getHeight(), true, juce::SoftwareImageType());
    {
        // Drawing ends with this scope, before the pixels are read back; the translation puts the
        // area's top-left corner at the image's origin.
        juce::Graphics g (coverage);
        g.fillPath (path, juce::AffineTransform::translation (static_cast<float> (-a.getX()), static_cast<float> (-a.getY())));
    }
    const juce::Image::BitmapData data (coverage, juce::Image::BitmapData::readOnly);
    // Each coverage byte becomes a float in 0..1, stored row by row.
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            m.values[static_cast<size_t> (y * a.getWidth() + x)] = static_cast<float> (*data.getPixelPointer (x, y)) / 255.0f;
    return m;
}

Mask Mask::full (juce::Rectangle<int> a)
{
    Mask m (a);
    std::fill (m.values.begin(), m.values.end(), 1.0f);
    return m;
}

Mask Mask::ofPath (const juce::Path& path, int margin)
{
    // The bounds are rounded outwards and then grown, so the anti-aliased edge pixels stay inside
    // the mask.
    return ofPath (path, path.getBounds().getSmallestIntegerContainer().expanded (margin));
}

Mask Mask::ring (juce::Point<float> centre, float r0, float r1, float soft)
{
    // The square reaches past the outer edge's ramp plus one pixel, e.g. r1 = 10 and soft = 1 give
    // reach 12 and a 25 by 25 area.
    const auto reach = static_cast<int> (std::ceil (r1 + soft + 1.0f));
    const auto cx = static_cast<int> (std::floor (centre.x));
    const auto cy = static_cast<int> (std::floor (centre.y));
    Mask m ({cx - reach, cy - reach, 2 * reach + 1, 2 * reach + 1});
    const auto area = m.area;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto d = juce::Point<float> (static_cast<float> (x) + 0.5f, static_cast<float> (y) + 0.5f).getDistanceFrom (centre);
            const auto outer = clamp01 ((r1 - d) / soft + 0.5f);
            // Distance is measured from the pixel's centre; r0 = 0 (as disc() passes) leaves no
            // hole.
            const auto inner = r0 > 0.0f ? clamp01 ((d - r0) / soft + 0.5f) : 1.0f;
            m (x, y) = outer * inner;
        }
    return m;
}

Mask Mask::disc (juce::Point<float> centre, float r, float soft)
{
    return ring (centre, 0.0f, r, soft);
}

namespace
{
/** One box pass of half width b along rows (horizontal) or columns; the output area grows by b. */
Mask boxPass (const Mask& in, int b, bool horizontal)
{
    const auto src = in.getArea();
    const auto dst = horizontal ? src.withSizeKeepingCentre (src.getWidth() + 2 * b, src.getHeight())
                                : src.withSizeKeepingCentre (src.getWidth(), src.getHeight() + 2 * b);
    Mask out (dst);
    const auto norm = 1.0 / static_cast<double> (2 * b + 1);
    const auto lines = horizontal ? dst.getHeight() : dst.getWidth();
    const auto length = horizontal ? dst.getWidth() : dst.getHeight();
    // Running sum: it starts over samples -b..b, and each step adds the sample entering the window
    // and drops the one leaving. Samples outside 'in' read as 0. The output area's origin is
    // already b further out, so output i averages input i - b .. i + b.
    for (int line = 0; line < lines; ++line)
    {
        const auto sample = [&] (int i)
        {
            return horizontal ? in.at (dst.getX() + i, dst.getY() + line) : in.at (dst.getX() + line, dst.getY() + i);
        };
        double sum = 0.0;
        for (int i = -b; i <= b; ++i)
            sum += sample (i);
        for (int i = 0; i < length; ++i)
        {
            const auto v = static_cast<float> (sum * norm);
            if (horizontal)
                out (dst.getX() + i, dst.getY() + line) = v;
            else
                out (dst.getX() + line, dst.getY() + i) = v;
            sum += sample (i + b + 1) - sample (i - b);
        }
    }
    return out;
}
} // namespace

Mask Mask::blurred (float radius) const
{
    // Three box passes approach a Gaussian of standard deviation 'radius'.
    const auto b = std::max (1, static_cast<int> (std::lround ((std::sqrt (4.0f * radius * radius + 1.0f) - 1.0f) * 0.5f)));
    auto m = *this;
    for (int pass = 0; pass < 3; ++pass)
        m = boxPass (boxPass (m, b, true), b, false);
    return m;
}

Mask Mask::shifted (int dx, int dy) const
{
    // Only the area moves; the values are copied unchanged.
    auto m = *this;
    m.area = area.translated (dx, dy);
    return m;
}

Mask Mask::minus (const Mask& other) const
{
    // The result covers this mask's area only; outside 'other' its coverage reads as 0, so this
    // mask is kept whole there.
    Mask m (area);
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            m (x, y) = at (x, y) * (1.0f - other.at (x, y));
    return m;
}

// ---- Canvas ---------------------------------------------------------------------------------------

Canvas::Canvas (int w, int h, Rgba fill)
    : width (w), height (h), pixels (static_cast<size_t> (w) * static_cast<size_t> (h), fill)
{
}

void Canvas::drawCanvas (const Canvas& other, int x0, int y0, float opacity)
{
    // Clipping to both rectangles means 'other' is only read inside its own bounds.
    const auto area = other.getBounds().translated (x0, y0).getIntersection (getBounds());
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            at (x, y) = over (at (x, y), scaled (other.at (x - x0, y - y0), opacity));
}

namespace
{
std::uint8_t quantise (float v, int x, int y, std::uint32_t seed) noexcept
{
    if (v <= 0.0f)
        return 0;
    if (v >= 1.0f)
        return 255;
    // Two uniform hashes minus 1 give triangular dither in -1..1. For v = 0.5 the value 128 +
    // dither floors to 127 or 128.
    const auto dither = hashUnit (x, y, seed) + hashUnit (x, y, seed ^ 0x5bd1e995U) - 1.0f;
    const auto q = std::floor (v * 255.0f + 0.5f + dither);
    return static_cast<std::uint8_t> (q < 0.0f ? 0.0f : (q > 255.0f ? 255.0f : q));
}
} // namespace

juce::Image Canvas::toImage (juce::Image::PixelFormat format, std::uint32_t ditherSeed, bool rowDither) const
{
    juce::Image image (format, width, height, false, juce::SoftwareImageType());
    juce::Image::BitmapData data (image, juce::Image::BitmapData::writeOnly);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            const auto p = at (x, y);
            // With rowDither the column is left out of the hash, so every pixel of a row gets the
            // same dither.
            const auto dx = rowDither ? 0 : x;
            const auto r = quantise (p.r, dx, y, ditherSeed);
            // Each channel has its own seed offset, so the channels are dithered independently.
            const auto g = quantise (p.g, dx, y, ditherSeed + 1);
            const auto b = quantise (p.b, dx, y, ditherSeed + 2);
            if (format == juce::Image::ARGB)
            {
                // Premultiplied pixels never hold more colour than coverage.
                const auto a = quantise (p.a, dx, y, ditherSeed + 3);
                // Alpha is dithered on its own, so a colour channel could end one step above it;
                // the min keeps the pixel premultiplied.
                reinterpret_cast<juce::PixelARGB*> (data.getPixelPointer (x, y))
                    ->setARGB (a, std::min (r, a), std::min (g, a), std::min (b, a));
            }
            else
            {
                // Alpha is forced to 255 and the canvas alpha ignored.
                reinterpret_cast<juce::PixelRGB*> (data.getPixelPointer (x, y))->setARGB (255, r, g, b);
            }
        }
    return image;
}

} // namespace zoral::skinart

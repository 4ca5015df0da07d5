// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstdint>
#include <vector>

/** The drawing surface of the artwork: float pixels, coverage masks and seeded noise.

    The artwork is built in floats and turned into 8-bit pixels once, with dither, so that the long
    dark gradients of the skin do not band. Shapes and text are rasterised by JUCE's renderer into
    coverage masks and then painted through them; everything random comes from a hash of the pixel
    position and a seed, never from a clock or an address, so the images are the same on every run. */
namespace zoral::skinart
{

/** A colour with premultiplied alpha, channels 0..1 in the images' own (sRGB) encoding. */
struct Rgba
{
    float r = 0.0f, g = 0.0f, b = 0.0f, a = 0.0f;
};

/** An opaque colour from 0..1 channels, with an optional alpha (premultiplied here). */
inline Rgba rgb (float r, float g, float b, float alpha = 1.0f) noexcept
{
    return {r * alpha, g * alpha, b * alpha, alpha};
}

/** A JUCE colour (straight alpha), times 'alpha', premultiplied. */
Rgba colour (juce::Colour c, float alpha = 1.0f) noexcept;

/** Straight interpolation between two premultiplied colours: t = 0 gives a, t = 1 gives b. */
inline Rgba mix (Rgba a, Rgba b, float t) noexcept
{
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

inline Rgba scaled (Rgba c, float k) noexcept
{
    return {c.r * k, c.g * k, c.b * k, c.a * k};
}

/** The same colour with its red, green and blue multiplied by k (alpha kept). */
inline Rgba lit (Rgba c, float k) noexcept
{
    return {c.r * k, c.g * k, c.b * k, c.a};
}

/** 'src' composited over 'dst'. */
inline Rgba over (Rgba dst, Rgba src) noexcept
{
    const auto k = 1.0f - src.a;
    return {src.r + dst.r * k, src.g + dst.g * k, src.b + dst.b * k, src.a + dst.a * k};
}

/** Light added the way a glow adds it: each channel d + s - d s, so it saturates softly at 1. */
inline Rgba screen (Rgba dst, Rgba src) noexcept
{
    return {dst.r + src.r - dst.r * src.r, dst.g + src.g - dst.g * src.g, dst.b + src.b - dst.b * src.b,
            dst.a + src.a - dst.a * src.a};
}

inline float clamp01 (float v) noexcept
{
    return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
}

inline float smoothstep (float e0, float e1, float x) noexcept
{
    const auto t = clamp01 ((x - e0) / (e1 - e0));
    return t * t * (3.0f - 2.0f * t);
}

// ---- Seeded noise -------------------------------------------------------------------------------

/** A well-mixed 32-bit hash of two coordinates and a seed. */
std::uint32_t hash (std::uint32_t a, std::uint32_t b, std::uint32_t seed) noexcept;

/** hash() as a float in 0..1. */
inline float hashUnit (int a, int b, std::uint32_t seed) noexcept
{
    return static_cast<float> (hash (static_cast<std::uint32_t> (a), static_cast<std::uint32_t> (b), seed) >> 8)
           * (1.0f / 16777216.0f);
}

/** Smooth noise of one variable in 0..1, one random value per whole step of t. */
float noise1 (float t, std::uint32_t seed) noexcept;

/** Smooth noise of two variables in 0..1, one random value per whole step of x and y. */
float noise2 (float x, float y, std::uint32_t seed) noexcept;

// ---- Coverage masks -----------------------------------------------------------------------------

/** A coverage map 0..1 over a rectangle of the canvas; outside the rectangle coverage is 0. */
class Mask
{
public:
    Mask() = default;
    explicit Mask (juce::Rectangle<int> area);

    /** The path's coverage as JUCE's renderer rasterises it (anti-aliased), over 'area'. */
    static Mask ofPath (const juce::Path& path, juce::Rectangle<int> area);
    /** The same over the path's bounds grown by 'margin' pixels. */
    static Mask ofPath (const juce::Path& path, int margin = 2);

    /** Full coverage over 'area'. */
    static Mask full (juce::Rectangle<int> area);

    /** A disc with an exact edge: coverage 0.5 lies at radius r, the edge ramps over 'soft' pixels. */
    static Mask disc (juce::Point<float> centre, float r, float soft = 1.0f);
    /** A ring between radii r0 < r1, each edge as in disc(). */
    static Mask ring (juce::Point<float> centre, float r0, float r1, float soft = 1.0f);

    juce::Rectangle<int> getArea() const noexcept { return area; }

    float at (int x, int y) const noexcept
    {
        if (!area.contains (x, y))
            return 0.0f;
        return values[index (x, y)];
    }
    float& operator() (int x, int y) noexcept { return values[index (x, y)]; }

    /** A Gaussian-like blur (three box passes) of about 'radius' pixels; the area grows to hold it. */
    Mask blurred (float radius) const;
    /** The same coverage moved by whole pixels. */
    Mask shifted (int dx, int dy) const;
    /** This coverage where 'other' is not: a (1 - b). */
    Mask minus (const Mask& other) const;

private:
    size_t index (int x, int y) const noexcept
    {
        return static_cast<size_t> (y - area.getY()) * static_cast<size_t> (area.getWidth())
               + static_cast<size_t> (x - area.getX());
    }

    juce::Rectangle<int> area;
    std::vector<float> values;
};

// ---- The canvas ---------------------------------------------------------------------------------

class Canvas
{
public:
    Canvas (int width, int height, Rgba fill = {});

    int getWidth() const noexcept { return width; }
    int getHeight() const noexcept { return height; }
    juce::Rectangle<int> getBounds() const noexcept { return {0, 0, width, height}; }

    Rgba& at (int x, int y) noexcept { return pixels[static_cast<size_t> (y * width + x)]; }
    Rgba at (int x, int y) const noexcept { return pixels[static_cast<size_t> (y * width + x)]; }

    /** Calls f (x, y, pixel) for every pixel of 'area' (clipped to the canvas); x and y are the
        pixel's centre. f changes the pixel in place. */
    template <typename F>
    void shade (juce::Rectangle<int> area, F&& f)
    {
        area = area.getIntersection (getBounds());
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                f (static_cast<float> (x) + 0.5f, static_cast<float> (y) + 0.5f, at (x, y));
    }

    /** 'colourAt (x, y)' composited over the canvas through the mask's coverage. */
    template <typename F>
    void paint (const Mask& mask, F&& colourAt, float opacity = 1.0f)
    {
        blend (mask, colourAt, opacity, [] (Rgba dst, Rgba src) { return over (dst, src); });
    }

    void fill (const Mask& mask, Rgba c, float opacity = 1.0f)
    {
        paint (mask, [c] (float, float) { return c; }, opacity);
    }

    /** Light added through the mask (see screen()). */
    template <typename F>
    void glow (const Mask& mask, F&& colourAt, float opacity = 1.0f)
    {
        blend (mask, colourAt, opacity, [] (Rgba dst, Rgba src) { return screen (dst, src); });
    }

    void glow (const Mask& mask, Rgba c, float opacity = 1.0f)
    {
        glow (mask, [c] (float, float) { return c; }, opacity);
    }

    /** Another canvas composited over this one with its top-left corner at (x, y). */
    void drawCanvas (const Canvas& other, int x, int y, float opacity = 1.0f);

    /** The 8-bit image: ARGB (premultiplied, as JUCE keeps it) or RGB (alpha dropped, so an opaque
        canvas is expected). Every channel gets triangular dither of one step from the seeded hash,
        except values that are exactly 0 or 1, which stay exact (clear areas stay clear). With
        'rowDither' the dither varies by row only, so columns that are equal stay equal (the
        stretched middle of a button image). */
    juce::Image toImage (juce::Image::PixelFormat format, std::uint32_t ditherSeed, bool rowDither = false) const;

private:
    /** Every covered pixel becomes op (pixel, colourAt (x, y) x coverage x opacity). */
    template <typename F, typename Op>
    void blend (const Mask& mask, F& colourAt, float opacity, Op op)
    {
        const auto area = mask.getArea().getIntersection (getBounds());
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                if (const auto m = mask.at (x, y) * opacity; m > 0.0f)
                    at (x, y) = op (at (x, y), scaled (colourAt (static_cast<float> (x) + 0.5f, static_cast<float> (y) + 0.5f), m));
    }

    int width;
    int height;
    std::vector<Rgba> pixels;
};

} // namespace zoral::skinart

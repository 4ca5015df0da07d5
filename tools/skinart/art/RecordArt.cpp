// SPDX-License-Identifier: GPL-3.0-or-later
// The two records (vinyl, label, spindle), their labels alone and their glowing rings.

#include "ArtText.h"
#include "Artworks.h"

#include "editor/SkinGeometry.h"

#include <cmath>

namespace zoral::skinart
{

namespace geometry = zoral::skin::geometry;

juce::Colour accentOf (Side side)
{
    return side == Side::speed ? zoral::skin::pink : zoral::skin::cyan;
}

namespace
{
constexpr float pi = juce::MathConstants<float>::pi;

constexpr float recordHalf = static_cast<float> (geometry::recordImageSize) * 0.5f;
/** The disc's radius in record pixels: the knob scales the image so that this is the record's edge. */
constexpr float discRadius = static_cast<float> (geometry::recordFill) * recordHalf;
/** The record's edge ramps over about one screen pixel at the size the knob draws it. */
constexpr float discEdge = 2.2f;
/** Label, spindle hole and the pressing ridge round the label, as fractions of the disc radius. */
constexpr float labelFraction = 0.36f;
constexpr float holeFraction = 0.026f;

const juce::Point<float> recordCentre {recordHalf, recordHalf};

struct SideText
{
    juce::String title;
    juce::String rim;
    juce::String matrix;
    std::uint32_t seed;
};

SideText textOf (Side side)
{
    if (side == Side::speed)
        return {"PLAYBACK SPEED", juce::String::fromUTF8 (u8"SIDE A  \u00B7  33\u2153 RPM  \u00B7  STEREO"),
                juce::String::fromUTF8 (u8"TAVO \u00B7 A1"), 7};
    // The chop label is printed on the same paper as the retrigger record's, with its own title.
    return {side == Side::chop ? "CHOP SLICES" : "RETRIGGER SPEED",
            juce::String::fromUTF8 (u8"SIDE B  \u00B7  45 RPM  \u00B7  STEREO"), juce::String::fromUTF8 (u8"TAVO \u00B7 B1"),
            42};
}

/** The angle of (x, y) about the centre, 0 at twelve o'clock and clockwise. */
float clockAngle (float dx, float dy) noexcept
{
    return std::atan2 (dx, -dy);
}

/** The difference of two angles folded into -pi..pi. */
float angleBetween (float a, float b) noexcept
{
    return std::remainder (a - b, 2.0f * pi);
}

/** Highlights that the grooves throw back: two opposite wedges across the disc, as a turntable
    light makes them; 'width' is the wedge's angular spread. */
float wedges (float theta, float centre, float width) noexcept
{
    const auto a = angleBetween (theta, centre) / width;
    const auto b = angleBetween (theta, centre + pi) / width;
    return std::exp (-a * a) + std::exp (-b * b);
}

/** 1 inside [from, to] (fractions of the disc radius), 0 outside, with edges of 'soft' pixels. */
float band (float radius, float from, float to, float soft = 0.8f) noexcept
{
    return clamp01 ((radius - from * discRadius) / soft + 0.5f) * clamp01 ((to * discRadius - radius) / soft + 0.5f);
}

Canvas vinyl (Side side)
{
    const auto text = textOf (side);
    const auto accent = colour (accentOf (side));
    // The gaps between the tracks, as fractions of the disc radius; uneven, as songs are.
    constexpr float gaps[] = {0.508f, 0.603f, 0.716f, 0.838f};
    constexpr float grooveFrom = 0.418f;
    constexpr float grooveTo = 0.952f;
    constexpr float sheenAngle = -0.80f;

    Canvas c (geometry::recordImageSize, geometry::recordImageSize);
    c.shade (c.getBounds(), [&] (float x, float y, Rgba& px)
    {
        const auto dx = x - recordCentre.x;
        const auto dy = y - recordCentre.y;
        const auto d = std::sqrt (dx * dx + dy * dy);
        const auto coverage = clamp01 ((discRadius - d) / discEdge + 0.5f);
        if (coverage <= 0.0f)
            return;
        const auto u = d / discRadius;
        const auto theta = clockAngle (dx, dy);

        // Where the stylus runs: grooves, broken by smooth gaps between tracks.
        auto grooved = band (d, grooveFrom, grooveTo);
        for (const auto g : gaps)
            grooved *= 1.0f - band (d, g - 0.0045f, g + 0.0045f);

        // The grooves' depth varies with the music: slow and fine noise along the radius, each
        // track cut a little louder or softer than the next.
        const auto track = std::floor ((u - grooveFrom) * 9.0f);
        const auto loudness = 0.55f + 0.45f * hashUnit (static_cast<int> (track), 1, text.seed);
        // (Kept coarser than a screen pixel at the size the knob draws the record, so the grooves do
        // not shimmer as it turns.)
        const auto fine = noise1 (d / 3.3f, text.seed);
        const auto coarse = noise1 (d / 9.0f, text.seed + 11);
        const auto groove = clamp01 ((0.4f * fine + 0.6f * coarse) * loudness * 1.25f);

        const auto narrow = wedges (theta, sheenAngle, 0.22f + 0.05f / (u + 0.2f));
        const auto broad = wedges (theta, sheenAngle, 0.78f);
        const auto mirror = wedges (theta, sheenAngle, 0.075f);
        // A weaker second light from across the room.
        const auto fill = wedges (theta, sheenAngle + 1.95f, 0.30f);

        // Grooved vinyl scatters the light into streaks; the smooth lands reflect it like a mirror.
        const auto grooveLight = (0.075f * broad + 0.36f * narrow + 0.09f * fill) * (0.25f + 0.75f * groove);
        const auto smoothLight = 0.42f * mirror + 0.045f * broad + 0.05f * wedges (theta, sheenAngle + 1.95f, 0.06f);
        auto light = grooved * grooveLight + (1.0f - grooved) * smoothLight;
        auto base = 0.030f + grooved * 0.014f * groove;

        // The pressing ridge round the label and the rounded rim catch a little more light.
        const auto ridge = band (d, labelFraction, labelFraction + 0.016f, 1.2f);
        base += 0.030f * ridge;
        light += ridge * 0.25f * mirror;
        const auto rim = smoothstep (0.978f, 0.994f, u);
        base += 0.055f * rim * (1.0f - smoothstep (0.994f, 1.0f, u) * 0.6f);
        light += rim * 0.18f * narrow;

        // A trace of the ring's colour reflected in the outer grooves.
        const auto tint = 0.030f * smoothstep (0.72f, 1.0f, u) * (0.4f + 0.6f * broad);

        px = rgb (base * 0.94f + light * 0.80f + accent.r * tint,
                  base * 0.96f + light * 0.84f + accent.g * tint,
                  base * 1.08f + light * 0.93f + accent.b * tint,
                  coverage);
    });

    // The matrix number scratched into the run-out, as on every pressing.
    const auto matrix = arcTextPath (text.matrix, inter (9.0f, "Medium", 0.12f), recordCentre,
                                     (labelFraction + 0.038f) * discRadius, pi * 0.62f, true);
    c.fill (Mask::ofPath (matrix), rgb (0.16f, 0.16f, 0.18f), 0.55f);
    return c;
}

/** The label alone, transparent outside it and in the spindle hole. */
Canvas label (Side side)
{
    const auto text = textOf (side);
    const auto accent = accentOf (side);
    const auto paper = colour (accent);
    const auto r = labelFraction * discRadius;
    const auto hole = holeFraction * discRadius;

    Canvas c (geometry::recordImageSize, geometry::recordImageSize);
    c.shade (c.getBounds(), [&] (float x, float y, Rgba& px)
    {
        const auto dx = x - recordCentre.x;
        const auto dy = y - recordCentre.y;
        const auto d = std::sqrt (dx * dx + dy * dy);
        const auto coverage = clamp01 ((r - d) / 1.4f + 0.5f) * clamp01 ((d - hole) / 1.2f + 0.5f);
        if (coverage <= 0.0f)
            return;
        const auto v = d / r;
        // Printed paper: a deep border band, the field a little lighter towards the middle, a soft
        // wear ring round the spindle and the grain of the paper.
        auto k = 0.74f - 0.10f * smoothstep (0.25f, 0.92f, v);
        k *= 1.0f - 0.42f * smoothstep (0.915f, 0.935f, v);
        k *= 1.0f - 0.10f * (1.0f - smoothstep (0.10f, 0.20f, v));
        k *= 0.97f + 0.06f * noise2 (x / 1.4f, y / 1.4f, text.seed + 3);
        px = rgb (paper.r * k, paper.g * k, paper.b * k, coverage);
    });

    const auto white = rgb (1.0f, 1.0f, 1.0f);
    const auto print = [&c] (const juce::Path& path, Rgba ink, float opacity, float shadow)
    {
        const auto mask = Mask::ofPath (path, 4);
        if (shadow > 0.0f)
            c.fill (mask.blurred (1.2f).shifted (0, 1), rgb (0.0f, 0.0f, 0.0f), shadow);
        c.fill (mask, ink, opacity);
    };

    // Thin printed rings round the field.
    juce::Path rings;
    rings.addEllipse (juce::Rectangle<float> (2.0f * r * 0.905f, 2.0f * r * 0.905f).withCentre (recordCentre));
    juce::Path ringStroke;
    juce::PathStrokeType (1.4f).createStrokedPath (ringStroke, rings);
    print (ringStroke, white, 0.55f, 0.0f);

    const auto& title = text.title;
    // Brand over the top, the instrument's name above the spindle, the knob's own title below it.
    print (arcTextPath ("MORVENZA", inter (15.0f, "Semi Bold", 0.32f), recordCentre, r * 0.70f, 0.0f, false), white, 0.92f, 0.3f);
    print (textPath ("TAVO", inter (44.0f, "Black", 0.10f), recordCentre.translated (0.0f, -r * 0.20f)), white, 0.97f, 0.45f);
    auto titleFont = inter (21.0f, "Bold", 0.05f);
    const auto widest = 1.55f * r;
    if (const auto w = titleFont.getStringWidthFloat (title); w > widest)
        titleFont.setHeight (titleFont.getHeight() * widest / w);
    print (textPath (title, titleFont, recordCentre.translated (0.0f, r * 0.43f)), white, 0.97f, 0.45f);
    print (arcTextPath (text.rim, inter (11.0f, "Semi Bold", 0.16f), recordCentre, r * 0.80f, pi, true), white, 0.75f, 0.0f);

    // Two rules either side of the spindle.
    juce::Path rules;
    rules.addRoundedRectangle (recordCentre.x - r * 0.66f, recordCentre.y + r * 0.04f - 0.8f, r * 0.46f, 1.6f, 0.8f);
    rules.addRoundedRectangle (recordCentre.x + r * 0.20f, recordCentre.y + r * 0.04f - 0.8f, r * 0.46f, 1.6f, 0.8f);
    print (rules, white, 0.55f, 0.0f);
    return c;
}

/** The metal spindle that shows through the label's hole. */
void drawSpindle (Canvas& c)
{
    const auto hole = holeFraction * discRadius;
    c.fill (Mask::disc (recordCentre, hole + 1.0f), rgb (0.02f, 0.02f, 0.022f));
    const auto pin = hole - 1.2f;
    c.paint (Mask::disc (recordCentre, pin, 1.2f), [&] (float x, float y)
    {
        // A polished dome lit from the upper left.
        const auto nx = (x - recordCentre.x) / pin;
        const auto ny = (y - recordCentre.y) / pin;
        const auto facing = -(nx * lightX + ny * lightY);
        const auto k = 0.46f + 0.30f * facing + 0.35f * std::exp (-((nx + 0.35f) * (nx + 0.35f) + (ny + 0.45f) * (ny + 0.45f)) * 5.0f);
        return rgb (k * 0.96f, k * 0.97f, k, 1.0f);
    });
}

} // namespace

juce::Image drawLabel (Side side)
{
    // The chop label is the retrigger label's twin, dithered alike: the two differ in their titles alone.
    const auto paper = side == Side::chop ? Side::retrig : side;
    return label (side).toImage (juce::Image::ARGB, 0x1abe1U + static_cast<std::uint32_t> (paper));
}

juce::Image drawRecord (Side side)
{
    auto c = vinyl (side);
    c.drawCanvas (label (side), 0, 0);
    drawSpindle (c);
    return c.toImage (juce::Image::ARGB, 0x7ec0dU + static_cast<std::uint32_t> (side));
}

juce::Image drawRing (Side side)
{
    const auto fill = static_cast<float> (side == Side::speed ? geometry::ringFillSpeed : geometry::ringFillRetrig);
    const auto half = static_cast<float> (geometry::ringImageSize) * 0.5f;
    const auto centreLine = fill * half;
    const auto accent = colour (accentOf (side));
    const auto core = mix (accent, rgb (1.0f, 1.0f, 1.0f), 0.62f);

    // A neon tube: a white-hot core in a sheath of its colour and a wide, faint bloom. The profile
    // is symmetric about the centre line, which is where the knob expects it.
    Canvas c (geometry::ringImageSize, geometry::ringImageSize);
    c.shade (c.getBounds(), [&] (float x, float y, Rgba& px)
    {
        const auto d = std::abs (juce::Point<float> (x, y).getDistanceFrom ({half, half}) - centreLine);
        if (d > 60.0f)
            return;
        const auto haze = 0.14f * std::exp (-(d / 30.0f) * (d / 30.0f));
        const auto bloom = 0.40f * std::exp (-(d / 11.0f) * (d / 11.0f));
        const auto sheath = 0.90f * std::exp (-(d / 4.6f) * (d / 4.6f));
        const auto hot = clamp01 ((2.4f - d) / 1.3f + 0.5f);
        auto p = scaled (accent, haze);
        p = screen (p, scaled (accent, bloom));
        p = screen (p, scaled (accent, sheath));
        px = screen (p, scaled (core, hot));
    });
    return c.toImage (juce::Image::ARGB, 0x219U + static_cast<std::uint32_t> (side));
}

} // namespace zoral::skinart

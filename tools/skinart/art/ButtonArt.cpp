// SPDX-License-Identifier: GPL-3.0-or-later
// The button images: glossy lit bodies in four colours, the unlit body and the tempo box's readout
// plate. Each is drawn in design units (a 175-unit body with a 24-unit margin, one unit per source
// column) and squeezed to the image's own height, which is what the three-slice drawing undoes.

#include "Artworks.h"

#include "editor/SkinGeometry.h"

#include <cmath>

namespace zoral::skinart
{

namespace geometry = zoral::skin::geometry;

namespace
{
constexpr float bodyHeight = static_cast<float> (geometry::buttonDesignHeight);
constexpr float margin = static_cast<float> (geometry::buttonGlowMargin);
constexpr float designHeight = bodyHeight + 2.0f * margin;
constexpr float corner = static_cast<float> (geometry::buttonCornerFraction) * bodyHeight;
/** The body's edge ramps over about one screen pixel at the usual button height. */
constexpr float edgeSoftness = 3.5f;

/** Signed distance from (x, y) to a rounded rectangle (negative inside). */
float roundedBoxDistance (float x, float y, float left, float top, float right, float bottom, float r) noexcept
{
    const auto qx = std::abs (x - (left + right) * 0.5f) - ((right - left) * 0.5f - r);
    const auto qy = std::abs (y - (top + bottom) * 0.5f) - ((bottom - top) * 0.5f - r);
    const auto ox = std::max (qx, 0.0f);
    const auto oy = std::max (qy, 0.0f);
    return std::sqrt (ox * ox + oy * oy) + std::min (std::max (qx, qy), 0.0f) - r;
}

struct Look
{
    geometry::ImageSize size;
    juce::Colour colour; ///< the lit colour; unused by the unlit body and the plate
    std::uint32_t seed;
};

Look lookOf (ButtonKind kind)
{
    switch (kind)
    {
        case ButtonKind::amber: return {geometry::buttonAmberSize, zoral::skin::amber, 11};
        case ButtonKind::blue: return {geometry::buttonBlueSize, juce::Colour (0xFF4C84FF), 12};
        case ButtonKind::cyan: return {geometry::buttonCyanSize, zoral::skin::cyan, 13};
        case ButtonKind::pink: return {geometry::buttonPinkSize, zoral::skin::pink, 14};
        case ButtonKind::off: return {geometry::buttonOffSize, juce::Colour (0xFF2A2C31), 15};
        case ButtonKind::readout: return {geometry::buttonReadoutSize, juce::Colour (0xFF0A0C0E), 16};
    }
    return {geometry::buttonOffSize, {}, 0};
}

/** Where a pixel lies on the button, in design units. Every quantity the shading uses depends on
    the column only within 64 units of either end (a rounded end is 24 + 38.5 units wide), so all
    columns of the stretched middle come out equal. */
struct Place
{
    float distance;  ///< to the body's edge, negative inside
    float t;         ///< 0 at the body's top, 1 at its bottom
    float ends;      ///< 0 at the body's left and right edges, 1 from 40 units in
    float gloss;     ///< coverage of the gloss highlight on the upper half
    float glossDepth; ///< 0 at the top of the gloss, 1 at its lower edge
};

Place placeOf (float x, float y, float width)
{
    const auto left = margin;
    const auto right = width - margin;
    const auto top = margin;
    const auto bottom = margin + bodyHeight;
    Place p {};
    p.distance = roundedBoxDistance (x, y, left, top, right, bottom, corner);
    p.t = clamp01 ((y - top) / bodyHeight);
    p.ends = smoothstep (0.0f, 40.0f, std::min (x - left, right - x));
    const auto glossTop = top + 6.0f;
    const auto glossBottom = top + 0.50f * bodyHeight;
    p.gloss = clamp01 (-roundedBoxDistance (x, y, left + 9.0f, glossTop, right - 9.0f, glossBottom, 30.0f) / 3.0f + 0.5f);
    p.glossDepth = clamp01 ((y - glossTop) / (glossBottom - glossTop));
    return p;
}

Rgba litBody (const Place& p, Rgba c)
{
    const auto white = rgb (1.0f, 1.0f, 1.0f);
    const auto top = mix (c, white, 0.16f);
    const auto middle = lit (c, 0.80f);
    const auto bottom = lit (c, 0.50f);
    auto body = p.t < 0.5f ? mix (top, middle, smoothstep (0.0f, 0.5f, p.t)) : mix (middle, bottom, smoothstep (0.5f, 1.0f, p.t));
    // Light carried through the gel gathers at its lower edge.
    body = screen (body, lit (c, 0.45f * smoothstep (0.68f, 0.97f, p.t)));
    body = lit (body, 0.78f + 0.22f * p.ends);
    // A bright lip all round: the top catches the room's light, the bottom the gel's own.
    const auto lip = smoothstep (-6.0f, -1.5f, p.distance);
    body = over (body, scaled (mix (rgb (1.0f, 1.0f, 1.0f), mix (c, white, 0.35f), p.t), 0.45f * lip));
    body = over (body, scaled (white, p.gloss * (0.36f * (1.0f - smoothstep (0.0f, 1.0f, p.glossDepth)) + 0.05f)));
    return body;
}

Rgba unlitBody (const Place& p)
{
    const auto top = rgb (0.215f, 0.22f, 0.235f);
    const auto middle = rgb (0.125f, 0.13f, 0.142f);
    const auto bottom = rgb (0.07f, 0.072f, 0.08f);
    auto body = p.t < 0.5f ? mix (top, middle, smoothstep (0.0f, 0.5f, p.t)) : mix (middle, bottom, smoothstep (0.5f, 1.0f, p.t));
    body = lit (body, 0.82f + 0.18f * p.ends);
    const auto lip = smoothstep (-6.0f, -1.5f, p.distance);
    body = over (body, scaled (mix (rgb (0.62f, 0.64f, 0.68f), rgb (0.02f, 0.02f, 0.025f), smoothstep (0.2f, 0.8f, p.t)), 0.55f * lip));
    body = over (body, scaled (rgb (1.0f, 1.0f, 1.0f), p.gloss * (0.14f * (1.0f - smoothstep (0.0f, 1.0f, p.glossDepth)) + 0.02f)));
    return body;
}

Rgba plateBody (const Place& p)
{
    // A window sunk into the panel: dark glass, its upper wall in shadow, its lower wall lit.
    auto glass = mix (rgb (0.060f, 0.066f, 0.075f), rgb (0.026f, 0.028f, 0.032f), smoothstep (0.0f, 1.0f, p.t));
    glass = lit (glass, 1.0f - 0.45f * (1.0f - smoothstep (0.0f, 0.22f, p.t)));
    glass = screen (glass, rgb (0.03f, 0.035f, 0.04f, 0.5f * std::exp (-std::pow ((p.t - 0.32f) / 0.10f, 2.0f))));
    const auto wall = smoothstep (-7.0f, -2.0f, p.distance);
    return over (glass, scaled (mix (rgb (0.01f, 0.01f, 0.012f), rgb (0.36f, 0.37f, 0.40f), smoothstep (0.3f, 0.9f, p.t)), 0.85f * wall));
}

} // namespace

juce::Image drawButton (ButtonKind kind)
{
    const auto look = lookOf (kind);
    const auto width = static_cast<float> (look.size.width);
    const auto unitsPerPixel = designHeight / static_cast<float> (look.size.height);
    const auto accent = colour (look.colour);
    const auto lit = kind != ButtonKind::off && kind != ButtonKind::readout;

    Canvas c (look.size.width, look.size.height);
    c.shade (c.getBounds(), [&] (float px, float py, Rgba& out)
    {
        const auto p = placeOf (px, py * unitsPerPixel, width);
        const auto coverage = clamp01 (-p.distance / edgeSoftness + 0.5f);
        const auto outside = std::max (p.distance, 0.0f);

        Rgba around {};
        if (lit)
        {
            // The glow the lit body throws on the panel, gone before the image's edge.
            const auto g = 0.55f * std::exp (-(outside / 8.5f) * (outside / 8.5f)) + 0.2f * std::exp (-(outside / 12.0f) * (outside / 12.0f));
            around = scaled (mix (accent, rgb (1.0f, 1.0f, 1.0f), 0.1f), g);
        }
        else if (kind == ButtonKind::off)
        {
            // A soft shadow under the raised body.
            const auto shadowDistance = roundedBoxDistance (px, py * unitsPerPixel, margin, margin + 4.0f,
                                                            width - margin, margin + bodyHeight + 4.0f, corner);
            const auto s = clamp01 (1.0f - std::max (shadowDistance, 0.0f) / 10.0f);
            around = rgb (0.0f, 0.0f, 0.0f, 0.45f * s * s);
        }
        else
        {
            // The plate's lower rim catches the light.
            const auto rim = clamp01 (1.0f - outside / 3.0f) * smoothstep (0.55f, 0.95f, p.t);
            around = rgb (0.55f, 0.57f, 0.6f, 0.28f * rim);
        }

        if (coverage <= 0.0f)
        {
            out = around;
            return;
        }
        const auto body = lit ? litBody (p, accent) : (kind == ButtonKind::off ? unlitBody (p) : plateBody (p));
        out = over (around, scaled (body, coverage));
    });
    return c.toImage (juce::Image::ARGB, 0xb7700U + look.seed, true);
}

} // namespace zoral::skinart

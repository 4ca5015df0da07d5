// SPDX-License-Identifier: GPL-3.0-or-later
// The small rotary knob: a knurled dark skirt with a coloured inlay round a spun-aluminium cap. The
// image stays still while the knob turns (the look-and-feel draws the pointer over it), so its
// light is the panel's light.

#include "Artworks.h"

#include "editor/SkinGeometry.h"

#include <cmath>

namespace zoral::skinart
{

namespace geometry = zoral::skin::geometry;

namespace
{
constexpr float size = static_cast<float> (geometry::smallKnobImageSize);
constexpr float bodyRadius = static_cast<float> (geometry::smallKnobBodyFill) * size * 0.5f;
/** The knob is drawn about 4.7 times smaller than its image: its edge ramps over one screen pixel. */
constexpr float edgeSoftness = 4.7f;
/** Zones as fractions of the body radius. */
constexpr float capEdge = 0.74f;
constexpr float inlayFrom = 0.765f;
constexpr float inlayTo = 0.805f;
constexpr int knurls = 40;
} // namespace

juce::Image drawSmallKnob (juce::Colour accentColour)
{
    const auto accent = colour (accentColour);
    const auto centre = size * 0.5f;
    const auto seed = accentColour.getARGB();

    Canvas c (geometry::smallKnobImageSize, geometry::smallKnobImageSize);
    c.shade (c.getBounds(), [&] (float x, float y, Rgba& px)
    {
        const auto dx = x - centre;
        const auto dy = y - centre;
        const auto d = std::sqrt (dx * dx + dy * dy);
        const auto coverage = clamp01 ((bodyRadius - d) / edgeSoftness + 0.5f);
        if (coverage <= 0.0f)
            return;
        const auto u = d / bodyRadius;
        const auto theta = std::atan2 (dx, -dy);
        const auto nx = d > 0.0f ? dx / d : 0.0f;
        const auto ny = d > 0.0f ? dy / d : 0.0f;
        // How much a surface tilted outward here faces the light (1 towards it, -1 away).
        const auto facing = -(nx * lightX + ny * lightY);

        // Skirt: dark anodised metal with knurls whose flanks take the light in turn.
        const auto flank = std::sin (static_cast<float> (knurls) * theta);
        const auto tangentFacing = -(ny * lightX - nx * lightY);
        auto skirt = 0.085f + 0.035f * facing + 0.05f * flank * tangentFacing;
        skirt += 0.10f * smoothstep (0.90f, 0.97f, u) * (1.0f - smoothstep (0.97f, 1.0f, u)) * (0.5f + 0.5f * facing);
        auto p = rgb (skirt, skirt * 1.02f, skirt * 1.08f);

        // The coloured inlay between skirt and cap, brightest on its lit side.
        const auto inlay = smoothstep (inlayFrom - 0.012f, inlayFrom + 0.006f, u) * (1.0f - smoothstep (inlayTo - 0.006f, inlayTo + 0.012f, u));
        p = mix (p, lit (accent, 0.78f + 0.22f * facing), inlay);

        // Cap: spun aluminium. Its rings of tool marks throw the light back in two broad fans.
        const auto onCap = 1.0f - smoothstep (capEdge + 0.012f, capEdge + 0.026f, u);
        const auto fans = std::cos (2.0f * (theta - lightFrom));
        const auto marks = noise1 (d / 1.6f, seed) - 0.5f;
        auto metal = 0.50f + 0.14f * fans + 0.05f * std::cos (4.0f * (theta - lightFrom)) + 0.07f * marks;
        metal += 0.10f * (-(dx * lightX + dy * lightY) / bodyRadius);
        // A chamfer round the cap: bright where it faces the light, dark where it turns away.
        const auto chamfer = smoothstep (capEdge - 0.06f, capEdge, u);
        metal = metal * (1.0f - chamfer) + chamfer * (0.40f + 0.38f * facing);
        const auto cap = rgb (metal * 0.97f, metal * 0.98f, metal * 1.02f);
        p = mix (p, cap, onCap);

        // A shallow dimple at the centre.
        const auto dimple = 1.0f - smoothstep (0.10f, 0.13f, u);
        p = lit (p, 1.0f - 0.10f * dimple * (0.5f - 0.5f * facing));

        px = scaled (p, coverage);
    });
    return c.toImage (juce::Image::ARGB, 0x6a0bU + seed);
}

} // namespace zoral::skinart

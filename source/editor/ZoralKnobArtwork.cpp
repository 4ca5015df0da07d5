// SPDX-License-Identifier: GPL-3.0-or-later
// The record knob's artwork: installing a skin with its seeded scratches, and the procedural record
// a knob draws when it has no skin. Both draw every random value from one juce::Random seeded with
// the knob's seed, in a fixed order, so a knob shows the same marks on every run and every machine;
// an attempt that is thrown away still uses up its values.

#include "editor/ZoralKnob.h"

#include <cmath>

namespace zoral
{
namespace
{
constexpr float twoPi = juce::MathConstants<float>::twoPi;

juce::Colour whiteAlpha (float alpha)
{
    return juce::Colours::white.withAlpha (alpha);
}

/** The point 'length' away from 'start' in 'direction' (radians from +x). */
juce::Point<float> endOf (juce::Point<float> start, float length, float direction)
{
    return {start.x + length * std::cos (direction), start.y + length * std::sin (direction)};
}

/** A slightly bent line from 'start' to 'end', which lies in 'direction' from it: its control point
    is pushed sideways by 'bend'. */
juce::Path bentLine (juce::Point<float> start, juce::Point<float> end, float direction, float bend)
{
    const auto mid = (start + end) / 2.0f;
    juce::Path p;
    p.startNewSubPath (start);
    // (-sin, cos) is perpendicular to 'direction', so the control point leaves the chord sideways;
    // the sign of 'bend' picks the side.
    p.quadraticTo (mid.x + bend * -std::sin (direction), mid.y + bend * std::cos (direction), end.x, end.y);
    return p;
}

juce::Path arcPath (juce::Point<float> centre, float radius, float from, float to)
{
    juce::Path p;
    p.addCentredArc (centre.x, centre.y, radius, radius, 0.0f, from, to, true);
    return p;
}

juce::PathStrokeType hairline (float thickness)
{
    // Butt caps end the stroke exactly at the path's ends, so short marks do not grow by the
    // stroke width.
    return juce::PathStrokeType (thickness, juce::PathStrokeType::mitered, juce::PathStrokeType::butt);
}
} // namespace

// Both caches and recorded sizes are cleared so nothing drawn from the previous artwork is reused;
// the zero sizes cannot match any size the knob is drawn at.
void ZoralKnob::setSkin (Skin newSkin)
{
    skin = std::move (newSkin);
    // Only the record image decides whether the knob counts as skinned: a skin with a ring but no
    // record still paints the procedural record.
    hasSkin = skin.recordImage.isValid();
    record.setPicture ({});
    recordCacheDiameter = 0.0f;
    recordCacheScale = 0.0f;
    ringCache = {};
    ringCacheArea = {};
    litRing = {};
    pointerPicture = {};
    for (auto& end : ringEnds)
        end = {};

    scratches.clear();
    // Seeding from the knob's seed gives a knob the same scratches on every call; the draws below
    // must stay in this order to keep that.
    juce::Random random (static_cast<juce::int64> (seed));

    // Sixteen tries in record units: start 0.42 to 0.94 from the centre, length 0.04 to 0.22. A
    // rejected try uses four values and an accepted one seven, so the number of scratches (0 to
    // 16) depends on the seed.
    for (int attempt = 0; attempt < 16; ++attempt)
    {
        const auto t1 = twoPi * random.nextFloat();
        const auto rad = 0.42f + 0.52f * random.nextFloat();
        const auto len = 0.04f + 0.18f * random.nextFloat();
        const auto t2 = twoPi * random.nextFloat();
        const juce::Point<float> start (rad * std::cos (t1), rad * std::sin (t1));
        const auto end = endOf (start, len, t2);
        const auto reach = end.getDistanceFromOrigin();
        // A scratch whose end leaves the ring from 0.4 to 0.97 is dropped: a start at 0.9 with
        // length 0.2 pointing straight outward ends at 1.1 and is rejected.
        if (reach > 0.97f || reach < 0.4f)
            continue;
        // The bend is drawn only after the end is accepted, so it lies within ±0.015 record units.
        const auto bend = (random.nextFloat() - 0.5f) * 0.03f;
        Scratch s;
        s.curve = bentLine (start, end, t2, bend);
        s.alpha = 0.1f + 0.16f * random.nextFloat();
        s.width = 0.0022f + 0.0025f * random.nextFloat();
        scratches.push_back (std::move (s));
    }

    // Three arcs follow whatever the tries gave, centred on the record's centre: radius 0.45 to
    // 0.93, spanning 0.3 to 1.2 radians in JUCE's angles, which differ from the +x angles used for
    // the scratches above.
    for (int arc = 0; arc < 3; ++arc)
    {
        const auto radius = 0.45f + 0.48f * random.nextFloat();
        const auto from = twoPi * random.nextFloat();
        const auto to = from + 0.3f + 0.9f * random.nextFloat();
        scratches.push_back ({arcPath ({}, radius, from, to), 0.08f, 0.003f});
    }

    repaint();
}

void ZoralKnob::buildRecordImage()
{
    // Below 64 pixels nothing is drawn and any earlier fallbackRecord is kept.
    const auto side = juce::jmin (getWidth(), getHeight());
    if (side < 64)
        return;

    // The record leaves 24 pixels of the knob's side free. For a side of 200: n = 176, r = 88,
    // label radius 30.8. The image's centre is (r, r).
    const auto n = side - 24;
    const auto r = static_cast<float> (n) / 2.0f;
    const juce::Point<float> centre (r, r);
    const auto labelRadius = 0.35f * r;
    juce::Random random (static_cast<juce::int64> (seed));

    fallbackRecord = juce::Image (juce::Image::ARGB, n, n, true);
    juce::Graphics g (fallbackRecord);
    const auto size = static_cast<float> (n);

    // The vinyl.
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xFF1E1E21), 0.7f * r, 0.7f * r, juce::Colour (0xFF0A0A0B),
                                             1.9f * r, 1.9f * r, true));
    g.fillEllipse (0.0f, 0.0f, size, size);

    // Grooves, with a brighter gap between the 47-pixel bands of tracks.
    for (auto e = labelRadius + 5.0f; e < r - 4.0f; e += 2.1f)
    {
        // A groove is a gap only when the next groove, 2.1 further out, crosses a 47-pixel
        // boundary measured from the label. With label radius 30.8, the groove at 75.7 (44.9 out)
        // is a gap, since 47.0 / 47 floors to 1.
        const auto insideBand = std::floor ((e - labelRadius) / 47.0f) == std::floor ((e - labelRadius + 2.1f) / 47.0f);
        // Random values are drawn only for grooves inside a band, so the record's size changes
        // every later draw.
        const auto alpha = insideBand ? 0.022f + 0.03f * random.nextFloat() : 0.1f;
        g.setColour (whiteAlpha (alpha));
        g.drawEllipse (centre.x - e, centre.y - e, 2.0f * e, 2.0f * e, insideBand ? 0.7f : 1.4f);
    }

    // Light catching the grooves: two wide sheens opposite each other and a narrow bright one.
    struct Sheen
    {
        float centreDegrees, widthDegrees, alpha;
    };
    // Degrees are JUCE angles (0 at twelve o'clock, clockwise), shared by addPieSegment and
    // getPointOnCircumference; -40 and 140 lie opposite each other.
    for (const auto& sheen : {Sheen{-40.0f, 42.0f, 0.075f}, Sheen{140.0f, 42.0f, 0.05f}, Sheen{-40.0f, 10.0f, 0.06f}})
    {
        constexpr float radiansPerDegree = 0.0174532924f;
        const auto mid = sheen.centreDegrees * radiansPerDegree;
        const auto halfWidth = sheen.widthDegrees / 2.0f * radiansPerDegree;
        juce::Path segment;
        // The inner radius is a proportion of the outer, so labelRadius / r stops each sheen at
        // the label's edge.
        segment.addPieSegment (0.0f, 0.0f, 2.0f * r, 2.0f * r, mid - halfWidth, mid + halfWidth, labelRadius / r);
        // Each sheen fades along its centre line from full alpha at the centre, through 70% at
        // 0.55 of the way, to nothing at the rim.
        juce::ColourGradient light (whiteAlpha (sheen.alpha), centre, whiteAlpha (0.0f),
                                    centre.getPointOnCircumference (r, mid), false);
        light.addColour (0.55, whiteAlpha (0.7f * sheen.alpha));
        g.setGradientFill (light);
        g.fillPath (segment);
    }

    // Scratches.
    for (int attempt = 0; attempt < 12; ++attempt)
    {
        const auto t1 = twoPi * random.nextFloat();
        // Starts lie between 8 pixels outside the label and 12 inside the rim.
        const auto dist = (labelRadius + 8.0f) + random.nextFloat() * (r - labelRadius - 20.0f);
        const auto len = 18.0f + 90.0f * random.nextFloat();
        const auto t2 = twoPi * random.nextFloat();
        const auto bend = 10.0f * random.nextFloat() - 5.0f;
        const juce::Point<float> start (centre.x + dist * std::cos (t1), centre.y + dist * std::sin (t1));
        const auto end = endOf (start, len, t2);
        const auto reach = end.getDistanceFrom (centre);
        // Here the bend is drawn before the check, so a rejected try uses five values, unlike the
        // skinned scratches.
        if (reach > r - 3.0f || reach < labelRadius + 2.0f)
            continue;
        const auto path = bentLine (start, end, t2, bend);
        g.setColour (whiteAlpha (0.1f + 0.22f * random.nextFloat()));
        g.strokePath (path, hairline (0.5f + 0.7f * random.nextFloat()));
    }

    // Long faint arcs along the grooves.
    for (int arc = 0; arc < 3; ++arc)
    {
        // The arcs' radii run from 10 pixels outside the label to 10 inside the rim, and each
        // spans 0.4 to 1.6 radians.
        const auto radius = (labelRadius + 10.0f) + random.nextFloat() * (r - labelRadius - 20.0f);
        const auto from = twoPi * random.nextFloat();
        const auto to = from + 0.4f + 1.2f * random.nextFloat();
        g.setColour (juce::Colours::white.withAlpha (static_cast<juce::uint8> (0x17)));
        g.strokePath (arcPath (centre, radius, from, to), hairline (0.8f));
    }

    // Dust.
    for (int speck = 0; speck < 10; ++speck)
    {
        const auto t = twoPi * random.nextFloat();
        // Dust lies from 6 pixels outside the label to 6 inside the rim; each speck's top-left
        // corner, not its centre, is the random point.
        const auto dist = (labelRadius + 6.0f) + random.nextFloat() * (r - labelRadius - 12.0f);
        g.setColour (whiteAlpha (0.12f + 0.15f * random.nextFloat()));
        g.fillEllipse (centre.x + dist * std::cos (t), centre.y + dist * std::sin (t), 1.2f, 1.2f);
    }

    // The centre label in the knob's colour, with its printing.
    g.setGradientFill (juce::ColourGradient (colour.brighter (0.15f), r - 0.5f * labelRadius, r - 0.5f * labelRadius,
                                             colour.darker (0.35f), r + labelRadius, r + labelRadius, true));
    g.fillEllipse (centre.x - labelRadius, centre.y - labelRadius, 2.0f * labelRadius, 2.0f * labelRadius);
    g.setColour (juce::Colours::black.withAlpha (static_cast<juce::uint8> (0x59)));
    g.drawEllipse (centre.x - labelRadius, centre.y - labelRadius, 2.0f * labelRadius, 2.0f * labelRadius, 1.5f);
    const auto innerRing = 0.84f * labelRadius;
    g.setColour (juce::Colours::white.withAlpha (static_cast<juce::uint8> (0x59)));
    g.drawEllipse (centre.x - innerRing, centre.y - innerRing, 2.0f * innerRing, 2.0f * innerRing, 0.8f);

    // Each line's box spans the label's width and is centred in it; 'top' and 'boxHeight' scale
    // with the label, so the printing keeps its layout at any size.
    const auto print = [&] (const juce::String& text, float height, bool bold, juce::uint8 alpha, float top, float boxHeight)
    {
        g.setColour (juce::Colours::white.withAlpha (alpha));
        g.setFont (juce::Font (height, bold ? juce::Font::bold : juce::Font::plain));
        g.drawText (text, juce::Rectangle<float> (r - labelRadius, top, 2.0f * labelRadius, boxHeight),
                    juce::Justification::centred, true);
    };
    print ("MORVENZA", 0.3f * labelRadius, true, 0xEB, r - 0.62f * labelRadius, 0.35f * labelRadius);
    print (label, 0.22f * labelRadius, false, 0xEB, r + 0.28f * labelRadius, 0.3f * labelRadius);
    print ("33 1/3 RPM  -  STEREO", 0.16f * labelRadius, false, 0x80, r + 0.55f * labelRadius, 0.22f * labelRadius);

    // The spindle and the rim.
    const auto spindle = juce::jmax (0.035f * r, 4.0f);
    g.setColour (juce::Colour (0xFF141416));
    g.fillEllipse (centre.x - spindle, centre.y - spindle, 2.0f * spindle, 2.0f * spindle);
    g.setColour (juce::Colours::white.withAlpha (static_cast<juce::uint8> (0x40)));
    g.drawEllipse (centre.x - spindle, centre.y - spindle, 2.0f * spindle, 2.0f * spindle, 0.8f);
    g.setColour (juce::Colour (0xFF2C2C30));
    // The 0.75 inset keeps the 1.5-wide rim stroke wholly inside the image, so it is not clipped
    // at the edges.
    g.drawEllipse (0.75f, 0.75f, size - 1.5f, size - 1.5f, 1.5f);
}

} // namespace zoral

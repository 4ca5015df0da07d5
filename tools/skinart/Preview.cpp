// SPDX-License-Identifier: GPL-3.0-or-later
// A picture of the window put together from freshly drawn skin images, placed and drawn the way the
// window, the record knobs and the look-and-feel draw them, so the artwork can be judged as a whole
// before the window itself exists.

#include "Preview.h"

#include "art/SkinArt.h"

#include "editor/Skin.h"
#include "editor/SkinGeometry.h"

#include <cmath>
#include <map>

namespace zoral::skinart
{

namespace
{
namespace geometry = zoral::skin::geometry;

constexpr float pi = juce::MathConstants<float>::pi;
constexpr float travel = 2.443461f; // the record knobs turn 140 degrees either way

using Images = std::map<juce::String, juce::Image>;

juce::Point<float> onCircle (juce::Point<float> c, float r, float angle)
{
    return {c.x + r * std::sin (angle), c.y - r * std::cos (angle)};
}

juce::Rectangle<float> boxOf (geometry::Box b)
{
    return juce::Rectangle<int> (b.x, b.y, b.width, b.height).toFloat();
}

struct RecordKnob
{
    geometry::Box box;
    const char* record;
    const char* ring;
    double ringFill;
    juce::Colour accent;
    bool bipolar;
    float value;
    float spin;
    int detents;
    float marker;
};

/** The skinned record knob as it paints itself: record, lit ring, ticks, marker and pointer. */
void paintRecordKnob (juce::Graphics& g, const Images& images, const RecordKnob& knob)
{
    const auto bounds = boxOf (knob.box);
    const auto c = bounds.getCentre();
    const auto k = bounds.getWidth() * 0.5f / static_cast<float> (geometry::knobHalfWidthUnits);
    const auto recordRadius = static_cast<float> (geometry::knobRecordRadiusUnits) * k;
    const auto ringRadius = static_cast<float> (geometry::knobRingRadiusUnits) * k;
    const auto angle = (knob.value - 0.5f) * 2.0f * travel;

    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    const auto& record = images.at (knob.record);
    const auto diameter = 2.0f * recordRadius / static_cast<float> (geometry::recordFill);
    g.drawImageTransformed (record, juce::AffineTransform::scale (diameter / static_cast<float> (record.getWidth()))
                                        .translated (-diameter * 0.5f, -diameter * 0.5f)
                                        .rotated (knob.spin)
                                        .translated (c.x, c.y));

    const auto from = knob.bipolar ? std::min (angle, 0.0f) : -travel;
    const auto to = knob.bipolar ? std::max (angle, 0.0f) : angle;
    const auto lit = to - from > 0.004f;
    if (lit)
    {
        juce::Graphics::ScopedSaveState state (g);
        juce::Path arc;
        arc.addPieSegment (juce::Rectangle<float> (2.0f * (ringRadius + 40.0f * k), 2.0f * (ringRadius + 40.0f * k)).withCentre (c),
                           from, to, (ringRadius - 40.0f * k) / (ringRadius + 40.0f * k));
        g.reduceClipRegion (arc);
        const auto side = 2.0f * ringRadius / static_cast<float> (knob.ringFill);
        g.drawImage (images.at (knob.ring), juce::Rectangle<float> (side, side).withCentre (c));
    }

    const auto tick = [&] (float a, float r0, float r1, juce::Colour colour, float thickness)
    {
        g.setColour (colour);
        g.drawLine ({onCircle (c, r0, a), onCircle (c, r1, a)}, thickness);
    };
    if (!knob.bipolar && knob.detents >= 2)
    {
        const auto steps = static_cast<float> (knob.detents - 1);
        const auto selected = static_cast<int> (std::nearbyint (steps * knob.value));
        for (int i = 0; i < knob.detents; ++i)
        {
            const auto a = static_cast<float> (i) / steps * 2.0f * travel - travel;
            if (i == selected)
                tick (a, ringRadius + 14.0f * k, ringRadius + 30.0f * k, knob.accent.brighter (0.4f), std::max (3.2f * k, 1.0f));
            else
                tick (a, ringRadius + 14.0f * k, ringRadius + 24.0f * k, juce::Colours::white.withAlpha (juce::uint8 (0x73)), std::max (1.8f * k, 1.0f));
        }
    }
    if (knob.bipolar)
        tick (0.0f, ringRadius - 16.0f * k, ringRadius + 22.0f * k, juce::Colours::white.withAlpha (juce::uint8 (0xBF)), std::max (2.4f * k, 1.0f));
    if (knob.marker >= 0.0f)
        tick ((knob.marker - 0.5f) * 2.0f * travel, ringRadius + 14.0f * k, ringRadius + 32.0f * k, juce::Colour (0xFFF0B040), std::max (3.0f * k, 1.0f));

    const auto p = onCircle (c, ringRadius, angle);
    const auto dot = [&] (float r, juce::Colour inner, juce::Colour outer)
    {
        g.setGradientFill (juce::ColourGradient (inner, p, outer, p.translated (r, 0.0f), true));
        g.fillEllipse (juce::Rectangle<float> (2.0f * r, 2.0f * r).withCentre (p));
    };
    dot (19.2f * k, juce::Colours::black.withAlpha (juce::uint8 (140)), juce::Colours::black.withAlpha (0.0f));
    if (lit)
        dot (25.6f * k, knob.accent.withAlpha (juce::uint8 (230)), knob.accent.withAlpha (0.0f));
    g.setColour (juce::Colours::white);
    g.fillEllipse (juce::Rectangle<float> (16.0f * k, 16.0f * k).withCentre (p));
}

/** A small rotary as the look-and-feel draws it, at a position 0..1 of its travel. */
void paintSmallKnob (juce::Graphics& g, const juce::Image& image, geometry::Box box, juce::Colour accent, float position)
{
    const auto bounds = boxOf (box);
    const auto r = std::min (bounds.getWidth(), bounds.getHeight()) * 0.5f * 0.77272725f;
    const auto c = bounds.getCentre();
    const auto side = 2.0f * r / static_cast<float> (geometry::smallKnobBodyFill);
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    g.drawImage (image, juce::Rectangle<float> (side, side).withCentre (c));
    const auto start = pi * 1.2f;
    const auto end = pi * 2.8f;
    const auto a = start + position * (end - start);
    const juce::Line<float> pointer (onCircle (c, 0.3f * r, a), onCircle (c, 0.82f * r, a));
    const auto stroke = [&] (juce::Colour colour, float thickness)
    {
        juce::Path p;
        p.addLineSegment (pointer, 0.0f);
        g.setColour (colour);
        g.strokePath (p, juce::PathStrokeType (thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    };
    stroke (accent.withAlpha (juce::uint8 (0x40)), 0.3f * r);
    stroke (accent.withAlpha (juce::uint8 (0xCC)), 0.13f * r);
    stroke (juce::Colours::white.withAlpha (juce::uint8 (0xF2)), std::max (0.05f * r, 1.0f));
}

/** A skinned text button as the look-and-feel draws it: body, then its text. */
void paintButton (juce::Graphics& g, const Images& images, geometry::Box box, const char* word, const char* text, bool on,
                  bool hovered = false)
{
    const auto bounds = boxOf (box);
    const auto area = bounds.reduced (2.5f);
    const auto& lit = images.at (juce::String ("btn_") + word + ".png");
    if (on)
        zoral::skin::drawButtonImage (g, lit, area, 1.0f);
    else
    {
        zoral::skin::drawButtonImage (g, images.at ("btn_off.png"), area, 1.0f);
        if (hovered)
            zoral::skin::drawButtonImage (g, lit, area, 0.25f);
    }
    g.setFont (zoral::skin::font (std::min (0.44f * bounds.getHeight(), 16.0f), true));
    const auto textArea = juce::Rectangle<int> (6, 2, std::max (box.width - 12, 0), std::max (box.height - 4, 0)).translated (box.x, box.y);
    if (on)
    {
        g.setColour (juce::Colours::black.withAlpha (juce::uint8 (0x59)));
        g.drawFittedText (text, textArea.translated (0, 1), juce::Justification::centred, 1, 0.8f);
        g.setColour (juce::Colours::white.withAlpha (juce::uint8 (0xF7)));
    }
    else
    {
        g.setColour (juce::Colours::white.withAlpha (juce::uint8 (0x99)));
    }
    g.drawFittedText (text, textArea, juce::Justification::centred, 1, 0.8f);
}

/** The two LED meters as the window paints them. */
void paintMeters (juce::Graphics& g, float left, float right)
{
    const auto s = 965.0f / 1448.0f;
    const auto meter = [&] (float level, float artX, juce::Colour accent)
    {
        const auto lit = 17.0f * level;
        for (int i = 0; i < geometry::meterSegments; ++i)
        {
            const auto f = juce::jlimit (0.0f, 1.0f, lit - static_cast<float> (i));
            if (f <= 0.0f)
                break;
            const juce::Point<float> p (artX * s, (453.3f + static_cast<float> (16 - i) * 16.46f) * s);
            const auto q = i <= 13 ? accent : juce::Colours::white.interpolatedWith (accent, 0.35f);
            const auto glow = 14.88f * s;
            g.setGradientFill (juce::ColourGradient (q.withAlpha (0.55f * f), p, q.withAlpha (0.0f), p.translated (glow, 0.0f), true));
            g.fillEllipse (juce::Rectangle<float> (2.0f * glow, 2.0f * glow).withCentre (p));
            g.setColour (q.withAlpha (0.95f * f));
            g.fillEllipse (juce::Rectangle<float> (8.928f * s, 8.928f * s).withCentre (p));
            g.setColour (juce::Colours::white.withAlpha (0.7f * f));
            g.fillEllipse (juce::Rectangle<float> (3.72f * s, 3.72f * s).withCentre (p));
        }
    };
    meter (left, static_cast<float> (geometry::meterLeftArtX), juce::Colour (0xFFFF3FA4));
    meter (right, static_cast<float> (geometry::meterRightArtX), juce::Colour (0xFF38D8FF));
}

/** A made-up waveform in the strip, coloured as the strip colours its peaks. */
void paintWaveform (juce::Graphics& g)
{
    const auto strip = geometry::stripBox;
    const auto mid = static_cast<float> (strip.height) * 0.5f;
    const auto amp = mid - 2.0f;
    juce::Random random (5);
    for (int i = 0; i < strip.width; ++i)
    {
        const auto t = static_cast<float> (i) / static_cast<float> (strip.width - 1);
        const auto beat = std::fmod (t * 16.0f, 1.0f);
        const auto envelope = 0.25f + 0.7f * std::exp (-beat * 5.0f);
        const auto hi = envelope * (0.55f + 0.45f * random.nextFloat());
        const auto lo = -envelope * (0.55f + 0.45f * random.nextFloat());
        g.setColour (juce::Colour (0xFFFF3FA4).interpolatedWith (juce::Colour (0xFF38D8FF), t).withAlpha (juce::uint8 (0xE6)));
        const auto top = mid - hi * amp;
        const auto bottom = std::max (top + 1.0f, mid - lo * amp);
        g.fillRect (static_cast<float> (strip.x + i), static_cast<float> (strip.y) + top, 1.0f, bottom - top);
    }
    const auto px = static_cast<float> (strip.x) + 0.25f * static_cast<float> (strip.width - 1);
    g.setColour (juce::Colour (0xFF38D8FF));
    g.drawLine (px, static_cast<float> (strip.y), px, static_cast<float> (strip.y + strip.height), 1.5f);
    juce::Path marker;
    marker.addTriangle (px - 6.0f, static_cast<float> (strip.y), px + 6.0f, static_cast<float> (strip.y), px, static_cast<float> (strip.y) + 8.0f);
    g.fillPath (marker);
}

void text (juce::Graphics& g, const juce::String& s, juce::Rectangle<int> area, float height, bool bold, juce::Colour colour,
           juce::Justification justification)
{
    g.setFont (zoral::skin::font (height, bold));
    g.setColour (colour);
    g.drawText (s, area, justification, true);
}

} // namespace

juce::Image renderPreview (float scale)
{
    Images images;
    for (const auto& image : skinImages())
        images[image.fileName] = image.draw();

    const auto width = geometry::windowWidth;
    const auto height = geometry::windowHeight;
    juce::Image out (juce::Image::RGB, juce::roundToInt (static_cast<float> (width) * scale),
                     juce::roundToInt (static_cast<float> (height) * scale), true, juce::SoftwareImageType());
    juce::Graphics g (out);
    g.addTransform (juce::AffineTransform::scale (scale));

    g.fillAll (juce::Colour (0xFF0A0A0C));
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    g.drawImage (images.at ("background.png"), juce::Rectangle<float> (0.0f, 0.0f, static_cast<float> (width), static_cast<float> (height)),
                 juce::RectanglePlacement::stretchToFit);
    zoral::skin::drawButtonImage (g, images.at ("btn_readout.png"), {742.4103f, 633.1147f, 91.96824f, 29.323206f}, 1.0f);
    paintMeters (g, 0.78f, 0.64f);

    paintWaveform (g);
    paintRecordKnob (g, images, {geometry::speedKnobBox, "record_speed.png", "ring_speed.png", geometry::ringFillSpeed,
                                 juce::Colour (0xFFFF3FA4), true, 0.71f, 0.35f, 0, 0.66f});
    paintRecordKnob (g, images, {geometry::retrigKnobBox, "record_retrig.png", "ring_retrig.png", geometry::ringFillRetrig,
                                 juce::Colour (0xFF38D8FF), false, 7.0f / 12.0f, -0.9f, 13, -1.0f});

    const auto white = [] (float alpha) { return juce::Colours::white.withAlpha (alpha); };
    text (g, "PLAYBACK SPEED", {127, 589, 288, 19}, 15.5f, true, white (0.92f), juce::Justification::centredBottom);
    text (g, "+1.00x   (engine 1.000x)", {127, 608, 288, 20}, 12.5f, false, white (0.62f), juce::Justification::centredTop);
    text (g, "RETRIGGER SPEED", {600, 589, 239, 19}, 15.5f, true, white (0.92f), juce::Justification::centredBottom);
    text (g, "1/16   (125 ms, on grid)", {600, 608, 239, 20}, 12.5f, false, white (0.62f), juce::Justification::centredTop);
    text (g, "INTERNAL CLOCK", {656, 141, 233, 19}, 11.5f, true, juce::Colour (0xCC38D8FF), juce::Justification::centredRight);

    paintButton (g, images, geometry::playButtonBox, "blue", "PAUSE", true);
    paintButton (g, images, geometry::chopButtonBox, "pink", "CHOP", false, true);
    paintButton (g, images, geometry::recButtonBox, "pink", "REC", false);
    paintButton (g, images, geometry::varispeedButtonBox, "pink", "VARISPEED", true);
    paintButton (g, images, geometry::pitchLockButtonBox, "pink", "PITCH LOCK", false);
    paintButton (g, images, geometry::bpmSyncButtonBox, "pink", "BPM SYNC", false);
    paintButton (g, images, geometry::syncButtonBox, "cyan", "SYNC", true);
    paintButton (g, images, geometry::hzButtonBox, "cyan", "HZ", false);
    text (g, "120.0 BPM", {742, 633, 92, 29}, 14.5f, true, juce::Colour (0xD9FFFFFF), juce::Justification::centred);

    paintSmallKnob (g, images.at ("knob_pink.png"), geometry::volumeKnobBox, juce::Colour (0xFFFF3FA4), 0.72f);
    paintSmallKnob (g, images.at ("knob_cyan.png"), geometry::pointKnobBox, juce::Colour (0xFF38D8FF), 0.25f);
    paintSmallKnob (g, images.at ("knob_cyan.png"), geometry::tempoKnobBox, juce::Colour (0xFF38D8FF), 0.5f);
    return out;
}

} // namespace zoral::skinart

// SPDX-License-Identifier: GPL-3.0-or-later
// The window's background: a dark graphite faceplate with the display well under the waveform
// strip, a platter round each record knob, the LED meter housing between them, seats for the
// buttons, the tempo plate and the small knobs, the maker's name and the legends. Drawn at 1.5 times
// the window's size; every place comes from the window's layout in SkinGeometry.h.

#include "ArtText.h"
#include "Artworks.h"

#include "editor/SkinPlaces.h"

#include <cmath>

namespace zoral::skinart
{

namespace geometry = zoral::skin::geometry;

namespace
{
constexpr float pi = juce::MathConstants<float>::pi;
/** Background pixels per window pixel. */
constexpr float art = static_cast<float> (geometry::backgroundScale);
/** The record knobs turn 140 degrees either way of twelve o'clock; the small knobs 144. */
constexpr float recordTravel = 2.443461f;
constexpr float smallKnobTravel = 0.8f * pi;

/** A place of the window, in background pixels. */
juce::Rectangle<float> artBox (geometry::Box b)
{
    return geometry::rectangleOf (b).toFloat() * art;
}

const Rgba black = rgb (0.0f, 0.0f, 0.0f);
const Rgba white = rgb (1.0f, 1.0f, 1.0f);
/** The printed legends: a warm light grey, never pure white, so the window's own texts stand out. */
const Rgba ink = rgb (0.80f, 0.81f, 0.84f);

juce::Path roundedBox (juce::Rectangle<float> r, float corner)
{
    juce::Path p;
    p.addRoundedRectangle (r, corner);
    return p;
}

/** Light and shade on the edges of a shape: raised shapes catch the light on the edges that face it
    and fall dark on the others, recessed ones the other way round. 'width' is how far the edge
    rounds over, 'strength' the most light or shade it gets. */
void bevel (Canvas& c, const Mask& shape, float width, float strength, bool raised)
{
    const auto soft = shape.blurred (width * 0.5f);
    const auto area = shape.getArea();
    Mask lightMask (area);
    Mask shadeMask (area);
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto m = shape.at (x, y);
            if (m <= 0.0f)
                continue;
            const auto gx = soft.at (x + 1, y) - soft.at (x - 1, y);
            const auto gy = soft.at (x, y + 1) - soft.at (x, y - 1);
            auto facing = (gx * lightX + gy * lightY) * width * 0.5f;
            if (!raised)
                facing = -facing;
            lightMask (x, y) = m * clamp01 (facing) * strength;
            shadeMask (x, y) = m * clamp01 (-facing) * strength;
        }
    c.glow (lightMask, white);
    c.fill (shadeMask, black);
}

/** The shadow a recess's upper wall throws onto its floor. */
void innerShadow (Canvas& c, const Mask& shape, float depth, float blur, float strength)
{
    const auto dx = static_cast<int> (std::lround (lightX * depth));
    const auto dy = static_cast<int> (std::lround (lightY * depth));
    const auto lit = shape.blurred (blur).shifted (dx, dy);
    c.fill (shape.minus (lit), black, strength);
}

/** The shadow a raised part throws onto the panel round it. */
void dropShadow (Canvas& c, const Mask& shape, float distance, float blur, float strength)
{
    const auto dx = static_cast<int> (std::lround (lightX * distance));
    const auto dy = static_cast<int> (std::lround (lightY * distance));
    c.fill (shape.blurred (blur).shifted (dx, dy).minus (shape), black, strength);
}

/** A printed legend with a hint of shadow under it. */
void print (Canvas& c, const juce::Path& text, Rgba colour, float opacity)
{
    const auto mask = Mask::ofPath (text, 3);
    c.fill (mask.blurred (0.8f).shifted (0, 1), black, 0.6f * opacity);
    c.fill (mask, colour, opacity);
}

// ---- The faceplate -------------------------------------------------------------------------------

void faceplate (Canvas& c)
{
    const auto w = static_cast<float> (c.getWidth());
    const auto h = static_cast<float> (c.getHeight());
    c.shade (c.getBounds(), [w, h] (float x, float y, Rgba& px)
    {
        // Graphite, lit from above left, falling off towards the corners.
        const auto kx = (x - 0.32f * w) / (0.95f * w);
        const auto ky = (y + 0.25f * h) / (1.25f * h);
        const auto key = std::exp (-(kx * kx + ky * ky) * 1.6f);
        const auto ex = (x / w - 0.5f) * 2.0f;
        const auto ey = (y / h - 0.5f) * 2.0f;
        const auto vignette = 1.0f - 0.38f * smoothstep (0.45f, 1.35f, std::sqrt (ex * ex * 0.8f + ey * ey));
        // Fine horizontal brushing.
        const auto brush = (noise2 (x / 260.0f, y / 1.3f, 901) - 0.5f) * 0.010f + (noise2 (x / 40.0f, y / 0.9f, 902) - 0.5f) * 0.006f;
        const auto v = (0.070f + 0.042f * key + brush) * vignette;
        px = rgb (v * 0.97f, v * 1.0f, v * 1.10f);
    });

    // The panel's edge rounds over on every side.
    const auto panel = Mask::ofPath (roundedBox (c.getBounds().toFloat().reduced (1.0f), 14.0f), c.getBounds());
    bevel (c, panel, 9.0f, 0.22f, true);
    c.fill (Mask::full (c.getBounds()).minus (panel), rgb (0.02f, 0.02f, 0.024f));
}

void screws (Canvas& c)
{
    const auto inset = 13.0f * art;
    const auto r = 5.5f * art;
    const auto w = static_cast<float> (c.getWidth());
    const auto h = static_cast<float> (c.getHeight());
    const juce::Point<float> places[] = {{inset, inset}, {w - inset, inset}, {inset, h - inset}, {w - inset, h - inset}};
    int n = 0;
    for (const auto p : places)
    {
        const auto head = Mask::disc (p, r, 1.2f);
        dropShadow (c, head, 2.5f, 2.0f, 0.7f);
        c.paint (head, [p, r] (float x, float y)
        {
            const auto nx = (x - p.x) / r;
            const auto ny = (y - p.y) / r;
            const auto k = 0.30f - 0.16f * (nx * lightX + ny * lightY) + 0.25f * std::exp (-((nx + 0.4f) * (nx + 0.4f) + (ny + 0.5f) * (ny + 0.5f)) * 3.0f);
            return rgb (k, k * 1.01f, k * 1.05f);
        });
        // A hex socket, each screw turned a little differently.
        juce::Path hex;
        hex.addPolygon (p, 6, r * 0.42f, 0.3f + 0.7f * static_cast<float> (n++));
        const auto socket = Mask::ofPath (hex);
        c.fill (socket, rgb (0.03f, 0.03f, 0.035f));
        bevel (c, socket, 2.0f, 0.5f, false);
    }
}

void logo (Canvas& c)
{
    const auto left = 44.0f * art;
    const auto baseline = 50.0f * art;
    const auto name = textPath ("TAVO", inter (46.0f, "Black", 0.06f), {left, baseline}, juce::Justification::left);
    const auto mask = Mask::ofPath (name, 4);
    dropShadow (c, mask, 2.0f, 1.5f, 0.6f);
    const auto top = name.getBounds().getY();
    const auto bottom = name.getBounds().getBottom();
    // Polished lettering: bright at the top, a darker band below the middle, bright again at the foot.
    c.paint (mask, [top, bottom] (float, float y)
    {
        const auto t = (y - top) / (bottom - top);
        const auto k = 0.93f - 0.30f * smoothstep (0.25f, 0.62f, t) + 0.22f * smoothstep (0.62f, 1.0f, t);
        return rgb (k, k, k * 1.03f);
    });
    bevel (c, mask, 2.0f, 0.35f, true);

    const auto nameWidth = name.getBounds().getWidth();
    const auto maker = textPath ("MORVENZA", inter (11.5f, "Semi Bold", 0.55f), {left + 1.0f, baseline - 40.0f}, juce::Justification::left);
    print (c, maker, ink, 0.70f);
    const auto kind = textPath ("TURNTABLE  SAMPLE  INSTRUMENT", inter (11.0f, "Semi Bold", 0.28f),
                                {left + nameWidth + 16.0f, baseline - 1.0f}, juce::Justification::left);
    print (c, kind, ink, 0.50f);

    // A thin line in the instrument's two colours under the name.
    const juce::Rectangle<float> line (left + 1.0f, baseline + 9.0f, nameWidth - 2.0f, 2.2f);
    const auto pink = colour (zoral::skin::pink);
    const auto cyan = colour (zoral::skin::cyan);
    const auto lineMask = Mask::ofPath (roundedBox (line, 1.1f));
    c.glow (lineMask.blurred (3.0f), [&] (float x, float) { return mix (pink, cyan, clamp01 ((x - line.getX()) / line.getWidth())); }, 0.35f);
    c.paint (lineMask, [&] (float x, float) { return mix (pink, cyan, clamp01 ((x - line.getX()) / line.getWidth())); });
}

// ---- The display well under the waveform strip ------------------------------------------------------

void displayWell (Canvas& c)
{
    const auto strip = artBox (geometry::stripBox);
    const auto frame = strip.expanded (8.0f * art, 6.0f * art);
    // The glass reaches a little past the strip, so its walls stay clear of what the strip draws.
    const auto glass = strip.expanded (4.5f * art, 4.0f * art);

    // A raised frame of darker metal, then the glass sunk into it.
    const auto frameMask = Mask::ofPath (roundedBox (frame, 11.0f * art));
    dropShadow (c, frameMask, 5.0f, 6.0f, 0.55f);
    c.paint (frameMask, [&] (float, float y)
    {
        const auto t = (y - frame.getY()) / frame.getHeight();
        const auto k = 0.125f - 0.05f * t;
        return rgb (k * 0.97f, k, k * 1.08f);
    });
    bevel (c, frameMask, 5.0f, 0.35f, true);

    const auto glassMask = Mask::ofPath (roundedBox (glass, 7.0f * art));
    c.paint (glassMask, [&] (float x, float y)
    {
        const auto t = (y - glass.getY()) / glass.getHeight();
        const auto s = (x - glass.getX()) / glass.getWidth();
        // Deep glass with the faintest reflection across its upper left.
        const auto k = 0.022f + 0.012f * (1.0f - t) * (1.0f - s) + 0.006f * std::exp (-std::pow ((t - 0.18f - 0.3f * s) / 0.08f, 2.0f));
        return rgb (k * 0.95f, k, k * 1.15f);
    });

    // A quiet grid: the centre line the waveform grows from and sixteen divisions.
    juce::Path grid;
    const auto mid = strip.getCentreY();
    grid.addRectangle (strip.getX(), mid - 0.6f, strip.getWidth(), 1.2f);
    for (int i = 1; i < 16; ++i)
    {
        const auto x = strip.getX() + strip.getWidth() * static_cast<float> (i) / 16.0f;
        grid.addRectangle (x - 0.6f, strip.getY() + 3.0f, 1.2f, strip.getHeight() - 6.0f);
    }
    c.fill (Mask::ofPath (grid), rgb (0.55f, 0.62f, 0.75f), 0.06f);

    innerShadow (c, glassMask, 6.0f, 4.0f, 0.85f);
    bevel (c, glassMask, 3.0f, 0.45f, false);
}

// ---- The platters round the record knobs ------------------------------------------------------------

struct Platter
{
    geometry::Box box;
    Side side;
};

void platter (Canvas& c, const Platter& p)
{
    const auto bounds = artBox (p.box);
    const auto centre = bounds.getCentre();
    // The knob's own measures (its scale k is window pixels per design unit).
    const auto k = static_cast<float> (p.box.width) * 0.5f / static_cast<float> (geometry::knobHalfWidthUnits) * art;
    const auto record = static_cast<float> (geometry::knobRecordRadiusUnits) * k;
    const auto ring = static_cast<float> (geometry::knobRingRadiusUnits) * k;
    const auto rimOuter = ring - 8.0f * k;
    const auto channelOuter = ring + 9.5f * k;
    const auto well = ring + 33.5f * k;
    const auto accent = colour (accentOf (p.side));

    // The well the platter turns in, its floor in shadow under its upper wall.
    const auto wellMask = Mask::disc (centre, well, 1.2f);
    c.paint (wellMask, [&] (float x, float y)
    {
        const auto d = juce::Point<float> (x, y).getDistanceFrom (centre);
        const auto k2 = 0.040f + 0.020f * smoothstep (channelOuter, well, d);
        return rgb (k2 * 0.96f, k2, k2 * 1.1f);
    });
    innerShadow (c, wellMask, 7.0f, 6.0f, 0.75f);
    bevel (c, wellMask, 5.0f, 0.45f, false);

    // The scale ring the ticks sit on: dark anodised metal, brushed round the circle.
    const auto scale = Mask::ring (centre, channelOuter, well - 3.0f * art, 1.2f);
    c.paint (scale, [&] (float x, float y)
    {
        const auto d = juce::Point<float> (x, y).getDistanceFrom (centre);
        const auto grain = (noise1 (d / 1.8f, 77) - 0.5f) * 0.012f;
        const auto facing = -((x - centre.x) * lightX + (y - centre.y) * lightY) / d;
        const auto k2 = 0.075f + 0.012f * facing + grain;
        return rgb (k2 * 0.96f, k2, k2 * 1.1f);
    });
    bevel (c, scale, 3.0f, 0.30f, true);

    // The channel the lit ring runs in: dark, with the unlit tube faintly showing its colour, over
    // the knob's travel only.
    juce::Path travel;
    travel.addCentredArc (centre.x, centre.y, ring, ring, 0.0f, -recordTravel, recordTravel, true);
    juce::Path channelPath;
    juce::PathStrokeType (channelOuter - rimOuter, juce::PathStrokeType::curved, juce::PathStrokeType::rounded).createStrokedPath (channelPath, travel);
    const auto channel = Mask::ofPath (channelPath);
    c.fill (channel, rgb (0.012f, 0.012f, 0.015f));
    innerShadow (c, channel, 3.0f, 2.0f, 0.8f);
    bevel (c, channel, 2.5f, 0.35f, false);
    juce::Path tubePath;
    juce::PathStrokeType (4.0f * art, juce::PathStrokeType::curved, juce::PathStrokeType::rounded).createStrokedPath (tubePath, travel);
    const auto tube = Mask::ofPath (tubePath);
    c.glow (tube.blurred (3.0f), accent, 0.10f);
    c.fill (tube, mix (accent, white, 0.3f), 0.13f);

    // The platter's rim round the record: polished metal, lit from the upper left.
    const auto rim = Mask::ring (centre, record - 3.0f * art, rimOuter, 1.0f);
    c.paint (rim, [&] (float x, float y)
    {
        const auto dx = x - centre.x;
        const auto dy = y - centre.y;
        const auto theta = std::atan2 (dx, -dy);
        const auto facing = -(dx * lightX + dy * lightY) / std::sqrt (dx * dx + dy * dy);
        const auto k2 = 0.15f + 0.08f * facing + 0.14f * std::pow (std::max (0.0f, std::cos (theta - lightFrom)), 8.0f);
        return rgb (k2 * 0.97f, k2, k2 * 1.05f);
    });
    bevel (c, rim, 2.0f, 0.4f, true);

    // Printed scale: minor marks round the travel and the names of its two ends.
    const auto scaleFrom = ring + 15.0f * k;
    juce::Path marks;
    const auto count = p.side == Side::speed ? 28 : 0;
    for (int i = 0; i <= count; ++i)
    {
        const auto a = -recordTravel + 2.0f * recordTravel * static_cast<float> (i) / static_cast<float> (count);
        if (std::abs (a) < 0.01f)
            continue;
        const auto major = i % 7 == 0;
        const auto r1 = scaleFrom + (major ? 8.0f : 5.0f) * k;
        juce::Path tick;
        tick.addLineSegment ({centre.getPointOnCircumference (scaleFrom, a), centre.getPointOnCircumference (r1, a)}, major ? 1.8f : 1.2f);
        marks.addPath (tick);
    }
    if (count > 0)
        print (c, marks, ink, 0.30f);

    const auto legend = inter (14.5f, "Semi Bold", 0.22f);
    const auto ends = p.side == Side::speed ? std::pair<const char*, const char*> {"REV", "FWD"} : std::pair<const char*, const char*> {"MIN", "MAX"};
    const auto legendRadius = well - 16.0f * art;
    print (c, arcTextPath (ends.first, legend, centre, legendRadius, -recordTravel - 0.18f, true), ink, 0.6f);
    print (c, arcTextPath (ends.second, legend, centre, legendRadius, recordTravel + 0.18f, true), ink, 0.6f);
}

// ---- The LED meters ---------------------------------------------------------------------------------

void meterHousing (Canvas& c)
{
    const auto left = static_cast<float> (geometry::meterLeftArtX);
    const auto right = static_cast<float> (geometry::meterRightArtX);
    const auto bottom = static_cast<float> (geometry::meterBottomArtY);
    const auto step = static_cast<float> (geometry::meterStepArt);
    const auto top = bottom - step * static_cast<float> (geometry::meterSegments - 1);
    const auto dot = static_cast<float> (geometry::meterDotArtDiameter) * 0.5f;

    const juce::Rectangle<float> housing (left - 13.0f, top - 14.0f, right - left + 26.0f, bottom - top + 46.0f);
    const auto housingMask = Mask::ofPath (roundedBox (housing, 13.0f));
    c.fill (housingMask, rgb (0.018f, 0.018f, 0.022f));
    innerShadow (c, housingMask, 5.0f, 3.0f, 0.8f);
    bevel (c, housingMask, 3.0f, 0.45f, false);

    for (const auto& [x, accent] : {std::pair<float, juce::Colour> {left, zoral::skin::pink}, {right, zoral::skin::cyan}})
    {
        const auto unlit = lit (colour (accent), 0.16f);
        for (int i = 0; i < geometry::meterSegments; ++i)
        {
            const juce::Point<float> p (x, bottom - step * static_cast<float> (i));
            // A socket, and the dark lens of the LED in it with a glint of the room's light.
            c.fill (Mask::disc (p, dot + 1.6f, 1.0f), rgb (0.0f, 0.0f, 0.0f), 0.8f);
            c.fill (Mask::disc (p, dot, 1.0f), i <= 13 ? unlit : mix (unlit, rgb (0.16f, 0.16f, 0.17f), 0.65f));
            c.glow (Mask::disc (p.translated (-1.2f, -1.4f), 1.3f, 1.0f), white, 0.22f);
        }
        const auto name = x == left ? "L" : "R";
        print (c, textPath (name, inter (11.0f, "Bold"), {x, bottom + 24.0f}), ink, 0.45f);
    }
}

// ---- Seats for the buttons, the tempo plate and the small knobs -----------------------------------

void buttonSeat (Canvas& c, juce::Rectangle<float> box)
{
    // The seat follows the button's own outline (its body is the box less 2.5 px each side, with
    // corners of 0.22 of its height) and stands just proud of it.
    const auto body = box.reduced (2.5f * art);
    const auto seat = body.expanded (2.2f * art);
    const auto corner = static_cast<float> (geometry::buttonCornerFraction) * body.getHeight() + 2.2f * art;
    const auto mask = Mask::ofPath (roundedBox (seat, corner));
    c.fill (mask, rgb (0.012f, 0.012f, 0.015f), 0.9f);
    bevel (c, mask, 2.5f, 0.40f, false);
}

void rail (Canvas& c, juce::Rectangle<float> area)
{
    const auto mask = Mask::ofPath (roundedBox (area, 8.0f * art));
    c.fill (mask, rgb (0.0f, 0.0f, 0.0f), 0.28f);
    innerShadow (c, mask, 3.0f, 3.0f, 0.35f);
    bevel (c, mask, 3.0f, 0.30f, false);
}

void smallKnobSeat (Canvas& c, geometry::Box box, const char* name)
{
    const auto bounds = artBox (box);
    const auto centre = bounds.getCentre();
    // The look-and-feel draws the knob's body at this radius.
    const auto body = std::min (bounds.getWidth(), bounds.getHeight()) * 0.5f * static_cast<float> (geometry::smallKnobRadiusFraction);
    const auto seat = Mask::disc (centre, body + 2.5f * art, 1.0f);
    c.fill (seat, rgb (0.008f, 0.008f, 0.01f));
    bevel (c, seat, 3.0f, 0.40f, false);

    juce::Path marks;
    for (int i = 0; i <= 10; ++i)
    {
        const auto a = -smallKnobTravel + 2.0f * smallKnobTravel * static_cast<float> (i) / 10.0f;
        const auto end = i == 0 || i == 10 || i == 5;
        juce::Path tick;
        tick.addLineSegment ({centre.getPointOnCircumference (body + 4.2f * art, a),
                              centre.getPointOnCircumference (body + (end ? 7.2f : 6.0f) * art, a)},
                             end ? 1.9f : 1.4f);
        marks.addPath (tick);
    }
    print (c, marks, ink, 0.40f);
    print (c, textPath (name, inter (12.5f, "Semi Bold", 0.2f), {centre.x, bounds.getBottom() + 14.0f * art}), ink, 0.6f);
}

void seats (Canvas& c)
{
    const auto box = [] (geometry::Box b) { return artBox (b); };
    // The two rows of mode buttons sit on shallow rails, the tempo plate at the end of the right one.
    const auto leftRow = box (geometry::varispeedButtonBox).getUnion (box (geometry::bpmSyncButtonBox)).expanded (5.0f * art, 4.0f * art);
    const auto plate = geometry::tempoPlateArt();
    const auto rightRow = box (geometry::syncButtonBox).getUnion (plate).expanded (5.0f * art, 4.0f * art);
    rail (c, leftRow);
    rail (c, rightRow);

    for (const auto b : {geometry::playButtonBox, geometry::chopButtonBox, geometry::recButtonBox, geometry::varispeedButtonBox,
                         geometry::pitchLockButtonBox, geometry::bpmSyncButtonBox, geometry::syncButtonBox, geometry::hzButtonBox})
        buttonSeat (c, box (b));
    // The plate is drawn over its full rectangle; its seat is a button seat without the inset.
    buttonSeat (c, plate.expanded (2.5f * art));

    smallKnobSeat (c, geometry::volumeKnobBox, "VOLUME");
    smallKnobSeat (c, geometry::pointKnobBox, "POINT / SENS");
    smallKnobSeat (c, geometry::tempoKnobBox, "TEMPO");
}

void footer (Canvas& c)
{
    const auto y = static_cast<float> (c.getHeight()) - 20.0f * art;
    const auto text = textPath (juce::String::fromUTF8 (u8"MORVENZA  \u00B7  TAVO"), inter (10.5f, "Semi Bold", 0.45f),
                                {static_cast<float> (c.getWidth()) * 0.5f, y});
    print (c, text, ink, 0.28f);
}

} // namespace

juce::Image drawBackground()
{
    Canvas c (geometry::backgroundWidth, geometry::backgroundHeight);
    faceplate (c);
    screws (c);
    logo (c);
    displayWell (c);
    platter (c, {geometry::speedKnobBox, Side::speed});
    platter (c, {geometry::retrigKnobBox, Side::retrig});
    meterHousing (c);
    seats (c);
    footer (c);
    return c.toImage (juce::Image::RGB, 0xbac6U);
}

} // namespace zoral::skinart

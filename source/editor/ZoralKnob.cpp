// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/ZoralKnob.h"

#include "editor/HostKeys.h"
#include "editor/ScreenScale.h"
#include "editor/Skin.h"
#include "editor/SkinGeometry.h"

#include <array>
#include <cmath>
#include <tuple>
#include <utility>

namespace zoral
{
namespace
{
/** Half the knob's travel: 140 degrees either side of twelve o'clock. */
constexpr float halfTravel = 2.443461f;
constexpr double twoPi = juce::MathConstants<double>::twoPi;
/** The smooth (trackpad) wheel delta that makes one step: the record turns its 0.02 for as much
    scrolling as the window's small rotaries, JUCE sliders, need for 0.02 of their range (they move
    0.15 of it for a delta of 1). */
constexpr float smoothWheelNotch = 0.02f / 0.15f;

/** The angle of knob position 'v' (0..1). */
float angleOf (float v)
{
    return (v - 0.5f) * 2.0f * halfTravel;
}

juce::Point<float> onCircle (juce::Point<float> centre, float radius, float angle)
{
    return centre.getPointOnCircumference (radius, angle);
}

juce::Rectangle<float> circle (juce::Point<float> centre, float radius)
{
    return {centre.x - radius, centre.y - radius, 2.0f * radius, 2.0f * radius};
}

/** Where the lit arc runs for 'angle': from the start of travel, or between centre and value. */
std::pair<float, float> arcLimits (ZoralKnob::Mode mode, float angle)
{
    if (mode == ZoralKnob::Mode::unipolar)
        return {-halfTravel, angle};
    return {juce::jmin (angle, 0.0f), juce::jmax (angle, 0.0f)};
}

/** The detent nearest to 'v', halves to even, as the value itself snaps. */
int selectedDetent (int detents, float v)
{
    return static_cast<int> (std::nearbyint (static_cast<float> (detents - 1) * v));
}

void strokeRadial (juce::Graphics& g, juce::Point<float> centre, float angle, float from, float to, float thickness)
{
    g.drawLine (juce::Line<float> (onCircle (centre, from, angle), onCircle (centre, to, angle)), thickness);
}

/** The premultiplied channels of 'pixels' at (x, y), whole numbers on pixel centres, bilinear;
    transparent outside. */
std::array<float, 4> premultipliedAt (const juce::Image::BitmapData& pixels, float x, float y)
{
    const auto x0 = static_cast<int> (std::floor (x));
    const auto y0 = static_cast<int> (std::floor (y));
    const auto fx = x - static_cast<float> (x0);
    const auto fy = y - static_cast<float> (y0);
    std::array<float, 4> sum{};
    for (int dy = 0; dy < 2; ++dy)
        for (int dx = 0; dx < 2; ++dx)
        {
            const auto px = x0 + dx;
            const auto py = y0 + dy;
            if (px < 0 || py < 0 || px >= pixels.width || py >= pixels.height)
                continue;
            const auto weight = (dx == 0 ? 1.0f - fx : fx) * (dy == 0 ? 1.0f - fy : fy);
            const auto& p = *reinterpret_cast<const juce::PixelARGB*> (pixels.getPixelPointer (px, py));
            sum[0] += weight * p.getAlpha();
            sum[1] += weight * p.getRed();
            sum[2] += weight * p.getGreen();
            sum[3] += weight * p.getBlue();
        }
    return sum;
}

/** The lit ring's rounded end beyond the point 'end' of its centre line, in device pixels: every
    pixel within 'reach' of 'end', on the side 'beyond' points to, shows the ring's cross-section at
    its distance from 'end', read from 'ring' (whose corner is at 'ringCorner') along the radius
    'outward': the half towards the knob's centre from the ring's inner side, the rest from its
    outer side. Against the end's own line it is exactly the ring there, so the two meet without a
    seam. Returns the image and the device pixel of its corner. */
std::pair<juce::Image, juce::Point<int>> roundedRingEnd (const juce::Image& ring, juce::Point<int> ringCorner,
                                                          juce::Point<float> end, juce::Point<float> outward,
                                                          juce::Point<float> beyond, float reach)
{
    const auto bounds = juce::Rectangle<float> (2.0f * reach + 2.0f, 2.0f * reach + 2.0f).withCentre (end).getSmallestIntegerContainer();
    juce::Image image (juce::Image::ARGB, bounds.getWidth(), bounds.getHeight(), true, juce::SoftwareImageType());
    const juce::Image::BitmapData source (ring, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData target (image, juce::Image::BitmapData::readWrite);
    const auto cornerCentre = ringCorner.toFloat() + juce::Point<float> (0.5f, 0.5f);
    for (int y = 0; y < bounds.getHeight(); ++y)
        for (int x = 0; x < bounds.getWidth(); ++x)
        {
            const juce::Point<float> q (static_cast<float> (bounds.getX() + x) + 0.5f - end.x,
                                        static_cast<float> (bounds.getY() + y) + 0.5f - end.y);
            const auto distance = q.getDistanceFromOrigin();
            // The share of the pixel past the end's line (the ring's own clip covers the rest) and
            // inside the band's reach.
            const auto cover = juce::jlimit (0.0f, 1.0f, q.getDotProduct (beyond) + 0.5f)
                               * juce::jlimit (0.0f, 1.0f, reach + 0.5f - distance);
            if (cover <= 0.0f)
                continue;
            const auto across = q.getDotProduct (outward) >= 0.0f ? distance : -distance;
            const auto from = end + outward * across - cornerCentre;
            const auto c = premultipliedAt (source, from.x, from.y);
            const auto channel = [cover] (float v) { return static_cast<juce::uint8> (juce::jlimit (0, 255, juce::roundToInt (v * cover))); };
            reinterpret_cast<juce::PixelARGB*> (target.getPixelPointer (x, y))->setARGB (channel (c[0]), channel (c[1]), channel (c[2]), channel (c[3]));
        }
    return {image, bounds.getPosition()};
}

void strokeArc (juce::Graphics& g, juce::Point<float> centre, float radius, float from, float to)
{
    juce::Path arc;
    arc.addCentredArc (centre.x, centre.y, radius, radius, 0.0f, from, to, true);
    g.strokePath (arc, juce::PathStrokeType (3.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}
} // namespace

//==================================================================================================
// Skins

ZoralKnob::Skin ZoralKnob::Skin::fromImages (juce::Image record, juce::Image label, juce::Image ring, double ringFill,
                                             juce::Colour accent)
{
    namespace geometry = skin::geometry;
    Skin s;
    s.recordImage = std::move (record);
    s.labelImage = std::move (label);
    s.ringImage = std::move (ring);
    s.halfWidthUnits = static_cast<float> (geometry::knobHalfWidthUnits);
    s.recordRadiusUnits = static_cast<float> (geometry::knobRecordRadiusUnits);
    s.ringRadiusUnits = static_cast<float> (geometry::knobRingRadiusUnits);
    s.recordFill = static_cast<float> (geometry::recordFill);
    s.ringFill = static_cast<float> (ringFill);
    s.accent = accent;
    return s;
}

ZoralKnob::Skin ZoralKnob::Skin::fromFiles (const char* record, const char* label, const char* ring, double ringFill,
                                            juce::Colour accent)
{
    // Decoded in a fixed order (a call's arguments may be evaluated in any order): the window's
    // background cache starts uncleared, and its last column shows what the heap held there.
    auto recordImage = skin::image (record);
    auto labelImage = skin::image (label);
    auto ringImage = skin::image (ring);
    return fromImages (std::move (recordImage), std::move (labelImage), std::move (ringImage), ringFill, accent);
}

ZoralKnob::ZoralKnob (juce::RangedAudioParameter& p, Mode m, juce::Colour c, juce::String text, int s)
    : parameter (p), mode (m), colour (c), label (std::move (text)), seed (s)
{
    setMouseCursor (juce::MouseCursor::UpDownResizeCursor);
    leaveKeysToTheHost (*this);
    setTitle (label);
}

ZoralKnob::~ZoralKnob()
{
    if (dragging)
        parameter.endChangeGesture();
}

float ZoralKnob::value() const
{
    return parameter.getValue();
}

void ZoralKnob::setQuantisedValue (float v)
{
    v = juce::jlimit (0.0f, 1.0f, v);
    if (detents >= 2)
    {
        const auto steps = static_cast<float> (detents - 1);
        v = std::round (steps * v) / steps;
    }
    // Changes this small are rounding noise; sending them would only flood the host's automation.
    if (std::abs (v - value()) > 1e-7f)
        parameter.setValueNotifyingHost (v);
}

float ZoralKnob::wheelStep (bool fine) const
{
    if (detents >= 2)
        return 1.0f / static_cast<float> (detents - 1);
    return fine ? 0.002f : 0.02f;
}

void ZoralKnob::setValueAsGesture (float v)
{
    // Inside a drag the change belongs to the drag's own gesture.
    if (dragging)
    {
        setQuantisedValue (v);
        return;
    }
    parameter.beginChangeGesture();
    setQuantisedValue (v);
    parameter.endChangeGesture();
}

//==================================================================================================
// Mouse

void ZoralKnob::mouseDown (const juce::MouseEvent& e)
{
    // Every press holds the record, however soon after the last one: JUCE counts a quick second
    // press as a second click even when the first one scratched, and scratching back and forth
    // from one spot is what the record is for. A double click (two presses that did not move) is
    // told apart only at its release, in mouseDoubleClick.
    if (dragging)
        return;
    dragging = true;
    dragStartValue = value();
    dragStartY = e.getPosition().y;
    dragScale = screenScaleOf (*this);
    fineDrag = e.mods.isShiftDown();
    parameter.beginChangeGesture();
}

void ZoralKnob::mouseDrag (const juce::MouseEvent& e)
{
    if (!dragging)
        return;

    const auto y = e.getPosition().y;
    const auto fine = e.mods.isShiftDown();
    const auto scale = screenScaleOf (*this);
    if (fine != fineDrag || scale != dragScale)
    {
        // Re-anchor where the value is now, so pressing or releasing shift changes only the rate.
        // A window that goes to a screen of another scale under a held pointer puts the pointer
        // somewhere else on the record without the hand moving: the drag goes on from there.
        fineDrag = fine;
        dragScale = scale;
        dragStartValue = value();
        dragStartY = y;
    }

    const auto delta = static_cast<float> (dragStartY - y) / juce::jmax (pixelsPerRange, 10.0f);
    setQuantisedValue (dragStartValue + delta * (fine ? fineMultiplier : 1.0f));
    if (onDrag)
        onDrag (value());
}

void ZoralKnob::mouseUp (const juce::MouseEvent&)
{
    if (!dragging)
        return;
    dragging = false;
    parameter.endChangeGesture();
}

void ZoralKnob::mouseDoubleClick (const juce::MouseEvent&)
{
    setValueAsGesture (doubleClickValue >= 0.0f ? doubleClickValue : parameter.getDefaultValue());
}

void ZoralKnob::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    const auto notches = wheelNotches (wheel);
    if (notches == 0)
        return;
    const auto step = wheelStep (e.mods.isShiftDown());
    setValueAsGesture (value() + static_cast<float> (notches) * step);
    if (dragging)
    {
        // The drag goes on from where the wheel left the record, not from where it was held.
        dragStartValue = value();
        dragStartY = e.getPosition().y;
    }
}

int ZoralKnob::wheelNotches (const juce::MouseWheelDetails& wheel)
{
    // With the system's scrolling reversed ("natural" scrolling) the deltas come with their sign
    // turned: the record turns the way the wheel or the fingers go, as JUCE's own rotaries do.
    const auto delta = wheel.isReversed ? -wheel.deltaY : wheel.deltaY;
    if (!wheel.isSmooth)
    {
        smoothWheel = 0.0f;
        return delta > 0.0f ? 1 : delta < 0.0f ? -1 : 0;
    }
    // A trackpad sends a stream of small deltas: they add up, and each notch's worth of them is
    // one step. Turning back starts afresh.
    if (!std::isfinite (delta))
        return 0;
    if (delta * smoothWheel < 0.0f)
        smoothWheel = 0.0f;
    smoothWheel += delta;
    const auto notches = std::trunc (smoothWheel / smoothWheelNotch);
    // More than the whole travel in fine steps takes the record to its end all the same.
    constexpr float mostNotches = 1000.0f;
    if (std::abs (notches) > mostNotches)
    {
        smoothWheel = 0.0f;
        return static_cast<int> (std::copysign (mostNotches, notches));
    }
    smoothWheel -= notches * smoothWheelNotch;
    return static_cast<int> (notches);
}

//==================================================================================================
// Accessibility

namespace
{
/** The record as a screen reader meets it: a slider whose value is the parameter's own text, moved
    in the wheel's steps and set as one host gesture. */
class KnobValue : public juce::AccessibilityValueInterface
{
public:
    KnobValue (juce::RangedAudioParameter& p, std::function<void (float)> set, std::function<double()> stepOf)
        : parameter (p), setAsGesture (std::move (set)), step (std::move (stepOf))
    {
    }

    bool isReadOnly() const override { return false; }
    double getCurrentValue() const override { return parameter.getValue(); }
    juce::String getCurrentValueAsString() const override { return parameter.getCurrentValueAsText(); }
    void setValue (double newValue) override { setAsGesture (static_cast<float> (newValue)); }
    void setValueAsString (const juce::String& text) override { setAsGesture (parameter.getValueForText (text)); }
    AccessibleValueRange getRange() const override { return {{0.0, 1.0}, step()}; }

private:
    juce::RangedAudioParameter& parameter;
    std::function<void (float)> setAsGesture;
    std::function<double()> step;
};
} // namespace

std::unique_ptr<juce::AccessibilityHandler> ZoralKnob::createAccessibilityHandler()
{
    return std::make_unique<juce::AccessibilityHandler> (
        *this, juce::AccessibilityRole::slider, juce::AccessibilityActions{},
        juce::AccessibilityHandler::Interfaces{std::make_unique<KnobValue> (
            parameter, [this] (float v) { setValueAsGesture (v); }, [this] { return static_cast<double> (wheelStep (false)); })});
}

//==================================================================================================
// Motion

void ZoralKnob::advanceSpin (double dt)
{
    if (std::abs (spinSpeed) < 1e-9)
        return;
    spinAngle = std::fmod (spinAngle + spinSpeed * dt * twoPi, twoPi);
}

void ZoralKnob::repaintIfChanged()
{
    const float now[] = {static_cast<float> (spinAngle), value(), static_cast<float> (detents), marker};
    float* const cache[] = {&lastPaintedAngle, &lastPaintedValue, &lastPaintedDetents, &lastPaintedMarker};

    bool changed[4];
    for (size_t i = 0; i < 4; ++i)
        changed[i] = !(now[i] == *cache[i]); // a NaN never equals, so it repaints

    if (!(changed[0] || changed[1] || changed[2] || changed[3]))
        return;
    for (size_t i = 0; i < 4; ++i)
        *cache[i] = now[i];

    // A turn changes the record and nothing around it: the ring, ticks, marker and pointer stay.
    if (!(changed[1] || changed[2] || changed[3]))
    {
        repaint (discArea());
        return;
    }
    repaint();
}

float ZoralKnob::discRadius() const
{
    if (hasSkin)
        return skin.recordRadiusUnits * (static_cast<float> (getWidth()) / 2.0f) / skin.halfWidthUnits;
    return static_cast<float> (fallbackRecord.getWidth()) / 2.0f;
}

juce::Rectangle<int> ZoralKnob::discArea() const
{
    // One rectangle: every rectangle of a repaint is a transfer to the screen of its own, which
    // costs more than the few pixels a closer fit round the disc's edge would leave out. The
    // extra pixel of radius holds the disc's soft edge.
    const auto radius = discRadius() + 1.0f;
    return circle (getLocalBounds().toFloat().getCentre(), radius).getSmallestIntegerContainer().getIntersection (getLocalBounds());
}

//==================================================================================================
// Drawing

void ZoralKnob::resized()
{
    if (!hasSkin)
        buildRecordImage();
}

void ZoralKnob::paint (juce::Graphics& g)
{
    if (hasSkin)
        paintSkinned (g);
    else
        paintFallback (g);
}

void ZoralKnob::paintSkinned (juce::Graphics& g)
{
    const auto w = static_cast<float> (getWidth());
    const auto h = static_cast<float> (getHeight());
    const juce::Point<float> centre (w / 2.0f, h / 2.0f);
    const auto k = (w / 2.0f) / skin.halfWidthUnits;
    const auto recordRadius = skin.recordRadiusUnits * k;
    const auto ringRadius = skin.ringRadiusUnits * k;
    const auto v = value();
    const auto angle = angleOf (v);
    // Most frames repaint only the turning disc: what lies wholly outside the clip is not drawn.
    const auto shows = [&g] (juce::Rectangle<float> area) { return g.clipRegionIntersects (area.getSmallestIntegerContainer()); };

    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);

    const auto mapping = device::mappingOf (g);
    drawRecord (g, mapping, centre, recordRadius);
    g.setOpacity (1.0f);

    const auto [from, to] = arcLimits (mode, angle);
    bool ringDrawn = false;
    if (skin.ringImage.isValid() && to - from > 0.004f)
    {
        const auto halfBand = 40.0f * k;
        {
            juce::Graphics::ScopedSaveState state (g);
            const auto outer = ringRadius + halfBand;
            const auto inner = ringRadius - halfBand;
            juce::Path band;
            band.addPieSegment (circle (centre, outer), from, to, inner / outer);
            if (shows (band.getBounds()))
                drawLitRing (g, mapping, centre, ringRadius, band, from, to);
        }
        // The end the pointer does not cover ends round, as a glowing tube does: the start of
        // travel, or the centre of a bipolar knob.
        if (mode == Mode::unipolar)
            drawRingEnd (g, mapping, centre, ringRadius, halfBand, from, false);
        else
            drawRingEnd (g, mapping, centre, ringRadius, halfBand, 0.0f, angle < 0.0f);
        ringDrawn = true;
    }

    const auto tickBase = ringRadius + 14.0f * k;
    const auto radial = [&] (size_t slot, juce::Colour tint, float at, float inner, float outer, float thickness)
    {
        const juce::Line<float> line (onCircle (centre, inner, at), onCircle (centre, outer, at));
        if (shows (juce::Rectangle<float> (line.getStart(), line.getEnd()).expanded (thickness)))
            drawTick (g, mapping, slot, line, thickness, tint);
    };
    constexpr size_t markerSlot = 0, firstTickSlot = 1;
    if (mode == Mode::unipolar && detents >= 2)
    {
        const auto selected = selectedDetent (detents, v);
        for (int i = 0; i < detents; ++i)
        {
            const auto at = static_cast<float> (i) / static_cast<float> (detents - 1) * 2.0f * halfTravel - halfTravel;
            const auto isSelected = i == selected;
            radial (firstTickSlot + static_cast<size_t> (i),
                    isSelected ? skin.accent.brighter (0.4f) : juce::Colours::white.withAlpha (static_cast<juce::uint8> (0x73)), at,
                    tickBase, ringRadius + (isSelected ? 30.0f : 24.0f) * k, juce::jmax ((isSelected ? 3.2f : 1.8f) * k, 1.0f));
        }
    }
    else if (mode == Mode::bipolar)
    {
        radial (firstTickSlot, juce::Colours::white.withAlpha (static_cast<juce::uint8> (0xBF)), 0.0f, ringRadius - 16.0f * k,
                ringRadius + 22.0f * k, juce::jmax (2.4f * k, 1.0f));
    }

    if (marker >= 0.0f)
        radial (markerSlot, skin::amber, angleOf (marker), tickBase, ringRadius + 32.0f * k, juce::jmax (3.0f * k, 1.0f));

    const auto pointer = onCircle (centre, ringRadius, angle);
    if (shows (circle (pointer, pointerGlowRadius (k))))
        drawPointer (g, mapping, pointer, k, ringDrawn);
}

float ZoralKnob::pointerGlowRadius (float k)
{
    return 25.6f * k;
}

void ZoralKnob::paintPointer (juce::Graphics& g, juce::Point<float> pointer, float k, bool glowing) const
{
    const auto shadowRadius = 19.2f * k;
    g.setGradientFill (juce::ColourGradient (juce::Colours::black.withAlpha (static_cast<juce::uint8> (140)), pointer,
                                             juce::Colours::transparentBlack, pointer.translated (shadowRadius, 0.0f), true));
    g.fillEllipse (circle (pointer, shadowRadius));
    if (glowing)
    {
        const auto glowRadius = pointerGlowRadius (k);
        g.setGradientFill (juce::ColourGradient (skin.accent.withAlpha (static_cast<juce::uint8> (230)), pointer,
                                                 skin.accent.withAlpha (static_cast<juce::uint8> (0)),
                                                 pointer.translated (glowRadius, 0.0f), true));
        g.fillEllipse (circle (pointer, glowRadius));
    }
    g.setColour (juce::Colours::white);
    g.fillEllipse (circle (pointer, 8.0f * k));
}

void ZoralKnob::drawPointer (juce::Graphics& g, const device::Mapping& mapping, juce::Point<float> pointer, float k, bool glowing)
{
    if (!mapping.exact)
    {
        paintPointer (g, pointer, k, glowing);
        return;
    }
    // Drawn once into a picture on the screen's pixels, then blended on every turn of the record
    // whose repaint reaches it: its radial gradients cost more than the whole record's ring.
    const auto place = device::placeAround (mapping, pointer, pointerGlowRadius (k) * mapping.scale + 2.0f);
    pointerPicture.draw (g, mapping, place, {pointer, glowing}, [&] (juce::Graphics& pg) { paintPointer (pg, pointer, k, glowing); });
}

void ZoralKnob::drawTick (juce::Graphics& g, const device::Mapping& mapping, size_t slot, juce::Line<float> line, float thickness,
                          juce::Colour tint)
{
    const auto paintTick = [&] (juce::Graphics& to)
    {
        to.setColour (tint);
        to.drawLine (line, thickness);
    };
    if (!mapping.exact)
    {
        paintTick (g);
        return;
    }
    // One line alone in its picture: blending the picture gives the pixels the line gives drawn
    // straight over what lies under it.
    const auto place = device::placeAround (mapping, line.getPointAlongLineProportionally (0.5f),
                                            (line.getLength() / 2.0f + thickness) * mapping.scale + 2.0f);
    if (slot >= tickPictures.size())
        tickPictures.resize (slot + 1);
    tickPictures[slot].draw (g, mapping, place, {line, thickness, tint}, paintTick);
}

void ZoralKnob::drawRecord (juce::Graphics& g, const device::Mapping& mapping, juce::Point<float> centre, float recordRadius)
{
    const auto scale = mapping.scale;
    const auto diameter = 2.0f * recordRadius / skin.recordFill * scale;
    if (skin.recordImage.isValid() && diameter != recordCacheDiameter)
    {
        // A pixel of margin keeps the disc's edge clear of the picture's edge when it is turned.
        const auto side = static_cast<int> (std::ceil (diameter)) + 2;
        const auto middle = static_cast<float> (side) / 2.0f;
        juce::Image picture (juce::Image::ARGB, side, side, true, juce::SoftwareImageType());
        juce::Graphics cg (picture);
        cg.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
        cg.drawImageTransformed (skin.recordImage,
                                 juce::AffineTransform::scale (diameter / static_cast<float> (skin.recordImage.getWidth()))
                                     .translated (middle - diameter / 2.0f, middle - diameter / 2.0f));

        // The scratches turn with the record, so they are drawn onto it, at the width they show.
        const auto onRecord = juce::AffineTransform::scale (recordRadius * scale).translated (middle, middle);
        for (const auto& scratch : scratches)
        {
            cg.setColour (juce::Colours::white.withAlpha (scratch.alpha));
            cg.strokePath (scratch.curve,
                           juce::PathStrokeType (juce::jmax (scratch.width * recordRadius, 0.5f) * scale,
                                                 juce::PathStrokeType::mitered, juce::PathStrokeType::butt),
                           onRecord);
        }
        record.setPicture (picture);
        recordCacheDiameter = diameter;
        recordCacheScale = scale;
    }

    if (record.isEmpty())
        return;
    const auto deviceCentre = centre.transformedBy (mapping.toDevice);
    const auto angle = static_cast<float> (spinAngle) + mapping.rotation;
    // Turned straight onto the screen's pixels where the context allows it; else into a frame on
    // whole device pixels, which JUCE then copies. Either way only where this paint may draw.
    if (const auto canvas = device::canvasOf (g))
    {
        const juce::Image::BitmapData pixels (canvas->image, juce::Image::BitmapData::readWrite);
        if (record.renderOnto (pixels, canvas->clip, deviceCentre, angle))
            return;
    }
    const auto needed = device::devicePixelsOf (mapping, g.getClipBounds().toFloat()).expanded (1);
    const auto frame = record.render (deviceCentre, angle, needed);
    device::drawAtDevicePixels (g, mapping, record.frame(), frame.getPosition());
}

juce::RectangleList<int> ZoralKnob::coveredArea() const
{
    if (!hasSkin || record.isEmpty() || recordCacheScale <= 0.0f)
        return {};
    // Bands across the record's opaque middle, each as wide as the circle is at its edge further
    // from the centre, less a pixel for the screen's rounding. Nine of them cover about 85 % of it.
    const auto radius = record.opaqueRadius() / recordCacheScale - 1.0f;
    if (radius <= 1.0f)
        return {};
    constexpr int bands = 9;
    const auto centre = getLocalBounds().toFloat().getCentre();
    const auto height = 2.0f * radius / static_cast<float> (bands);
    juce::RectangleList<int> covered;
    for (int i = 0; i < bands; ++i)
    {
        const auto top = -radius + height * static_cast<float> (i);
        const auto bottom = top + height;
        const auto far = std::max (std::abs (top), std::abs (bottom));
        const auto halfWidth = std::sqrt (std::max (0.0f, radius * radius - far * far));
        const auto band = juce::Rectangle<int>::leftTopRightBottom (
            static_cast<int> (std::ceil (centre.x - halfWidth)), static_cast<int> (std::ceil (centre.y + top)),
            static_cast<int> (std::floor (centre.x + halfWidth)), static_cast<int> (std::floor (centre.y + bottom)));
        if (!band.isEmpty())
            covered.addWithoutMerging (band);
    }
    return covered;
}

void ZoralKnob::drawLitRing (juce::Graphics& g, const device::Mapping& mapping, juce::Point<float> centre, float ringRadius,
                             const juce::Path& band, float from, float to)
{
    prepareRing (mapping, centre, ringRadius);
    const auto corner = ringCacheBounds.getPosition();
    if (!mapping.exact)
    {
        juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (band);
        device::drawAtDevicePixels (g, mapping, ringCache, corner);
        return;
    }

    // A new size, scale or place between the screen's pixels made prepareRing drop it.
    if (litRing.isEmpty() || from != litFrom || to != litTo)
    {
        juce::Image lit (juce::Image::ARGB, ringCache.getWidth(), ringCache.getHeight(), true, juce::SoftwareImageType());
        {
            juce::Graphics lg (lit);
            lg.reduceClipRegion (band, mapping.toDevice.translated (-corner.toFloat()));
            lg.drawImageAt (ringCache, 0, 0);
        }
        litRing = device::SparseImage (lit);
        litFrom = from;
        litTo = to;
    }
    litRing.draw (g, mapping, corner);
}

void ZoralKnob::prepareRing (const device::Mapping& mapping, juce::Point<float> centre, float ringRadius)
{
    const auto side = 2.0f * ringRadius / skin.ringFill * mapping.scale;
    const auto exact = juce::Rectangle<float> (side, side).withCentre (centre.transformedBy (mapping.toDevice));
    const juce::Point<int> corner (static_cast<int> (std::floor (exact.getX())), static_cast<int> (std::floor (exact.getY())));
    const auto placed = exact - corner.toFloat();
    constexpr float tolerance = 1.0e-3f;
    if (ringCache.isNull() || placed.getPosition().getDistanceFrom (ringCacheArea.getPosition()) > tolerance
        || std::abs (placed.getWidth() - ringCacheArea.getWidth()) > tolerance)
    {
        // Placed on whole device pixels, so that each frame copies it instead of resampling it.
        const auto size = placed.getSmallestIntegerContainer();
        ringCache = juce::Image (juce::Image::ARGB, size.getRight(), size.getBottom(), true, juce::SoftwareImageType());
        juce::Graphics cg (ringCache);
        cg.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
        cg.drawImageTransformed (skin.ringImage,
                                 juce::AffineTransform::scale (side / static_cast<float> (skin.ringImage.getWidth()),
                                                               side / static_cast<float> (skin.ringImage.getHeight()))
                                     .translated (placed.getPosition()));
        ringCacheArea = placed;
        litRing = {};
        for (auto& end : ringEnds)
            end = {};
    }
    ringCacheBounds = ringCache.getBounds() + corner;
}

void ZoralKnob::drawRingEnd (juce::Graphics& g, const device::Mapping& mapping, juce::Point<float> centre, float ringRadius,
                             float halfBand, float endAngle, bool beyondClockwise)
{
    const auto reach = halfBand * mapping.scale;
    const auto end = onCircle (centre, ringRadius, endAngle);
    if (!g.clipRegionIntersects (circle (end, halfBand).getSmallestIntegerContainer()))
        return;

    prepareRing (mapping, centre, ringRadius);
    auto& cached = ringEnds[beyondClockwise ? 1 : 0];
    if (cached.image.isNull())
    {
        const auto deviceAngle = endAngle + mapping.rotation;
        const auto at = onCircle (centre.transformedBy (mapping.toDevice), ringRadius * mapping.scale, deviceAngle);
        const juce::Point<float> outward (std::sin (deviceAngle), -std::cos (deviceAngle));
        const juce::Point<float> clockwise (std::cos (deviceAngle), std::sin (deviceAngle));
        std::tie (cached.image, cached.position) =
            roundedRingEnd (ringCache, ringCacheBounds.getPosition(), at, outward, beyondClockwise ? clockwise : -clockwise, reach);
        cached.position -= ringCacheBounds.getPosition();
    }
    device::drawAtDevicePixels (g, mapping, cached.image, ringCacheBounds.getPosition() + cached.position);
}

void ZoralKnob::paintFallback (juce::Graphics& g)
{
    if (!fallbackRecord.isValid())
        return;

    const auto half = static_cast<float> (fallbackRecord.getWidth()) / 2.0f;
    const auto f = half + 7.0f;
    const juce::Point<float> centre (static_cast<float> (getWidth()) / 2.0f, static_cast<float> (getHeight()) / 2.0f);
    const auto v = value();
    const auto angle = angleOf (v);

    g.setColour (juce::Colours::black.withAlpha (static_cast<juce::uint8> (0x73)));
    g.fillEllipse (centre.x - half - 2.0f, centre.y - half + 6.0f, 2.0f * half + 4.0f, 2.0f * half + 4.0f);

    // Images take the current colour's opacity: the record itself is opaque, not as faint as its shadow.
    g.setOpacity (1.0f);
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    g.drawImageTransformed (fallbackRecord, juce::AffineTransform::translation (centre.x - half, centre.y - half)
                                                .rotated (static_cast<float> (spinAngle), centre.x, centre.y));

    g.setColour (juce::Colours::white.withAlpha (static_cast<juce::uint8> (0x1A)));
    strokeArc (g, centre, f, -halfTravel, halfTravel);
    const auto [from, to] = arcLimits (mode, angle);
    g.setColour (colour.brighter (0.3f));
    strokeArc (g, centre, f, from, to);

    if (mode == Mode::unipolar && detents >= 2)
    {
        const auto selected = selectedDetent (detents, v);
        for (int i = 0; i < detents; ++i)
        {
            const auto at = static_cast<float> (i) / static_cast<float> (detents - 1) * 2.0f * halfTravel - halfTravel;
            if (i == selected)
            {
                g.setColour (colour.brighter (0.6f));
                strokeRadial (g, centre, at, f + 6.0f, f + 13.0f, 2.0f);
            }
            else
            {
                g.setColour (juce::Colours::white.withAlpha (static_cast<juce::uint8> (0x59)));
                strokeRadial (g, centre, at, f + 6.0f, f + 10.0f, 1.2f);
            }
        }
    }
    else if (mode == Mode::bipolar)
    {
        g.setColour (juce::Colours::white.withAlpha (static_cast<juce::uint8> (0x8C)));
        g.drawLine (centre.x, centre.y - f - 5.0f, centre.x, centre.y - f + 5.0f, 1.5f);
        if (marker >= 0.0f)
        {
            const auto at = angleOf (marker);
            g.setColour (juce::Colour (0xFFF0C060));
            strokeRadial (g, centre, at, f + 6.0f, f + 14.0f, 2.0f);
            const auto tip = onCircle (centre, f + 14.0f, at);
            g.setFont (juce::Font (11.0f, juce::Font::bold));
            g.drawText ("+1", juce::Rectangle<float> (tip.x - 12.0f, tip.y - 16.0f, 24.0f, 14.0f),
                        juce::Justification::centred, false);
        }
    }

    g.setColour (juce::Colours::white);
    g.fillEllipse (circle (onCircle (centre, f, angle), 4.0f));
}

} // namespace zoral

// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/Skin.h"

#include "editor/DevicePixels.h"
#include "editor/FittedText.h"
#include "editor/SkinGeometry.h"

#include <TavoSkin.h>

#include <algorithm>

namespace zoral::skin
{

namespace
{
/** A family and its two weights, as the font system names them. */
struct Typeface
{
    juce::String family, boldStyle, plainStyle;
};

/** The style of 'family' whose name reads 'wanted' once spaces and case are ignored ("Semi Bold",
    "SemiBold" and "semibold" are one style to different font files); empty when it has none. */
juce::String findStyle (const juce::String& family, const juce::String& wanted)
{
    for (const auto& style : juce::Font::findAllTypefaceStyles (family))
        if (style.removeCharacters (" ").equalsIgnoreCase (wanted))
            return style;
    return {};
}

/** Picks the typeface once. Where a named family is missing JUCE does not substitute on every
    platform (on Linux it draws no glyphs at all), so the stand-in is chosen here. */
const Typeface& uiTypeface()
{
    static const Typeface chosen = []
    {
        const auto families = juce::Font::findAllTypefaceNames();
        if (families.contains ("Avenir Next"))
            return Typeface{"Avenir Next", "Demi Bold", "Medium"};
        if (families.contains ("Inter"))
        {
            const auto semiBold = findStyle ("Inter", "SemiBold");
            const auto medium = findStyle ("Inter", "Medium");
            if (semiBold.isNotEmpty() && medium.isNotEmpty())
                return Typeface{"Inter", semiBold, medium};
        }
        return Typeface{};
    }();
    return chosen;
}
} // namespace

juce::Font font (float height, bool bold)
{
    const auto& face = uiTypeface();
    if (face.family.isEmpty())
        return juce::Font (height, bold ? juce::Font::bold : juce::Font::plain);
    return juce::Font (face.family, bold ? face.boldStyle : face.plainStyle, height);
}

juce::Font monospacedFont (float height)
{
    static const juce::String family = []
    {
        const auto installed = juce::Font::findAllTypefaceNames();
        for (const char* candidate : {"Menlo", "JetBrains Mono", "DejaVu Sans Mono"})
            if (installed.contains (candidate))
                return juce::String (candidate);
        return juce::Font::getDefaultMonospacedFontName();
    }();
    return juce::Font (family, "Regular", height);
}

juce::Colour accentFor (const juce::String& word)
{
    return word == "pink" ? pink : cyan;
}

juce::Image image (const char* fileName)
{
    const auto resourceName = juce::String (fileName).replaceCharacter ('.', '_');
    int size = 0;
    if (const auto* data = TavoSkin::getNamedResource (resourceName.toRawUTF8(), size))
        return juce::ImageCache::getFromMemory (data, size);
    return {};
}

juce::Image recordWithLabel (const juce::Image& record, const juce::Image& label)
{
    if (!record.isValid() || !label.isValid() || record.getBounds() != label.getBounds())
        return record;
    // A copy: the record image is the image cache's, shared with every knob that shows it.
    auto printed = record.createCopy();
    juce::Graphics g (printed);
    g.drawImageAt (label, 0, 0);
    return printed;
}

void drawButtonImage (juce::Graphics& g, const juce::Image& image, juce::Rectangle<float> area, float opacity)
{
    if (!image.isValid() || area.getWidth() <= 0.0f || area.getHeight() <= 0.0f)
        return;

    const auto scale = area.getHeight() / static_cast<float> (geometry::buttonDesignHeight);
    const auto glow = static_cast<float> (geometry::buttonGlowMargin) * scale;
    const auto x = area.getX() - glow;
    const auto y = area.getY() - glow;
    const auto w = juce::jmax (0.0f, area.getWidth() + 2.0f * glow);
    const auto h = juce::jmax (0.0f, area.getHeight() + 2.0f * glow);

    const auto iw = image.getWidth();
    const auto ih = image.getHeight();
    const auto cs = iw / 2 < geometry::buttonMaxCapColumns + 1 ? iw / 2 - 1 : geometry::buttonMaxCapColumns;
    const auto cd = scale * static_cast<float> (cs);
    const auto m = w - 2.0f * cd;

    juce::Graphics::ScopedSaveState state (g);
    g.setOpacity (opacity);
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);

    // Each slice goes through a transform rather than drawImage's whole-pixel destination, so the
    // slices meet where they are meant to.
    const auto drawSlice = [&] (int sx, int sw, float dx, float dw)
    {
        if (sw <= 0 || dw <= 0.0f)
            return;
        const auto slice = image.getClippedImage ({sx, 0, sw, ih});
        g.drawImageTransformed (slice, juce::AffineTransform::scale (dw / static_cast<float> (sw),
                                                                     h / static_cast<float> (ih))
                                           .translated (dx, y));
    };

    if (m > 0.0f)
    {
        const auto caps = cd > 0.0f && iw >= 4;
        if (caps)
            drawSlice (0, cs, x, cd);
        drawSlice (cs, iw - 2 * cs, x + cd - 0.35f, m + 0.7f);
        if (caps)
            drawSlice (iw - cs, cs, x + w - cd, cd);
    }
    else
    {
        g.drawImageTransformed (image, juce::AffineTransform::scale (w / static_cast<float> (iw),
                                                                     h / static_cast<float> (ih))
                                           .translated (x, y));
    }
}

void drawButtonText (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> button, bool on, bool enabled)
{
    const auto face = font (juce::jmin (0.44f * static_cast<float> (button.getHeight()), 16.0f), true);
    const juce::Rectangle<int> area (button.getX() + 6, button.getY() + 2, juce::jmax (button.getWidth() - 12, 0),
                                     juce::jmax (button.getHeight() - 4, 0));
    const auto draw = [&] (juce::Rectangle<int> at)
    { drawFittedText (g, text, face, at.toFloat(), juce::Justification::centred); };

    if (on)
    {
        g.setColour (juce::Colours::black.withAlpha (static_cast<juce::uint8> (0x59)));
        draw (area.translated (0, 1));
        g.setColour (juce::Colours::white.withAlpha (static_cast<juce::uint8> (0xF7)));
        draw (area);
    }
    else
    {
        g.setColour (juce::Colours::white.withAlpha (static_cast<juce::uint8> (enabled ? 0x99 : 0x4C)));
        draw (area);
    }
}

juce::Rectangle<float> drawSmallKnob (juce::Graphics& g, const juce::Image& knob, juce::Rectangle<float> area,
                                      float angle, juce::Colour accent)
{
    const auto radius = juce::jmin (area.getWidth(), area.getHeight()) / 2.0f
                        * static_cast<float> (geometry::smallKnobRadiusFraction);
    const auto centre = area.getCentre();

    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    const auto side = 2.0f * radius / static_cast<float> (geometry::smallKnobBodyFill);
    g.drawImage (knob, juce::Rectangle<float> (side, side).withCentre (centre));

    const juce::Line<float> pointer (centre.getPointOnCircumference (0.3f * radius, angle),
                                     centre.getPointOnCircumference (0.82f * radius, angle));
    const auto stroke = [&] (juce::Colour colour, float thickness)
    {
        juce::Path p;
        p.addLineSegment (pointer, 0.0f);
        g.setColour (colour);
        g.strokePath (p, juce::PathStrokeType (thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    };
    stroke (accent.withAlpha (static_cast<juce::uint8> (0x40)), 0.3f * radius);
    stroke (accent.withAlpha (static_cast<juce::uint8> (0xCC)), 0.13f * radius);
    stroke (juce::Colours::white.withAlpha (static_cast<juce::uint8> (0xF2)), juce::jmax (0.05f * radius, 1.0f));
    return {centre.x - radius, centre.y - radius, 2.0f * radius, 2.0f * radius};
}

void LedSegmentPictures::draw (juce::Graphics& g, juce::Point<float> centre, float reach, juce::Colour colour,
                               const std::function<void (juce::Graphics&)>& drawCircles)
{
    // A picture fits wherever the centre falls on the same point between the screen's pixels at
    // the same scale: the repaint's own origin only moves it by whole pixels.
    const auto mapping = device::mappingOf (g);
    const auto place = device::placeAround (mapping, centre, reach * mapping.scale + 1.0f);

    auto found = std::find_if (pictures.begin(), pictures.end(), [&] (const Picture& p)
    { return p.centre == centre && p.colour == colour.getARGB() && p.place.fits (place); });
    if (found == pictures.end())
    {
        Picture p{centre, colour.getARGB(), place, place.paint (mapping, drawCircles)};
        // One picture for each segment and colour: a new scale or place replaces the old ones.
        pictures.erase (std::remove_if (pictures.begin(), pictures.end(), [&] (const Picture& q)
                                        { return q.centre == centre && q.colour == p.colour; }),
                        pictures.end());
        pictures.push_back (std::move (p));
        found = std::prev (pictures.end());
    }
    device::drawAtDevicePixels (g, mapping, found->image, place.corner);
}

juce::Range<float> ledMeterRowsChanged (float from, float to)
{
    constexpr auto art = geometry::windowPixelsPerArtPixel;
    constexpr auto segments = static_cast<float> (geometry::meterSegments);
    // Segment i shows at the strength clamp (lit - i, 0, 1): those from the lower level's segment
    // up to the higher level's differ.
    const auto lower = juce::jlimit (0.0f, segments, segments * std::min (from, to));
    const auto upper = juce::jlimit (0.0f, segments, segments * std::max (from, to));
    if (!(upper > lower))
        return {};
    const auto first = std::floor (lower);
    const auto last = std::ceil (upper) - 1.0f;
    const auto centreY = [] (float i)
    { return static_cast<float> ((geometry::meterTopArtY + (geometry::meterSegments - 1 - i) * geometry::meterStepArt) * art); };
    const auto glow = static_cast<float> (geometry::meterGlowArtRadius * art) + 1.0f;
    return {centreY (last) - glow, centreY (first) + glow};
}

void drawLedMeter (juce::Graphics& g, float level, juce::Colour accent, double columnArtX, LedSegmentPictures* pictures)
{
    /** Segments from this index up are drawn whiter than the accent. */
    constexpr int hotSegment = 14;
    constexpr auto art = geometry::windowPixelsPerArtPixel;
    const auto x = static_cast<float> (columnArtX) * art;
    const auto top = static_cast<float> (geometry::meterTopArtY);
    const auto pitch = static_cast<float> (geometry::meterStepArt);
    const auto glow = static_cast<float> (geometry::meterGlowArtRadius) * art;
    const auto dot = static_cast<float> (geometry::meterDotArtDiameter) * art;
    const auto core = static_cast<float> (geometry::meterCoreArtDiameter) * art;

    const float lit = static_cast<float> (geometry::meterSegments) * level;
    // The meter's own column as the clip: JUCE fits each circle to the clip's bounds, and a clip
    // of several distant areas (a turning record's, say) would make every circle cost as much as
    // all of them.
    juce::Graphics::ScopedSaveState state (g);
    const auto firstY = top * art;
    const auto lastY = (top + static_cast<float> (geometry::meterSegments - 1) * pitch) * art;
    if (!g.reduceClipRegion (juce::Rectangle<float>::leftTopRightBottom (x - glow, firstY - glow, x + glow, lastY + glow)
                                 .getSmallestIntegerContainer()))
        return;
    for (int i = 0; i < geometry::meterSegments; ++i)
    {
        const float f = juce::jlimit (0.0f, 1.0f, lit - static_cast<float> (i));
        if (f <= 0.0f)
            break;
        const float y = (top + static_cast<float> (geometry::meterSegments - 1 - i) * pitch) * art;
        if (!g.clipRegionIntersects (juce::Rectangle<float> (x - glow, y - glow, 2.0f * glow, 2.0f * glow).getSmallestIntegerContainer()))
            continue;
        const auto q = i < hotSegment ? accent : juce::Colours::white.interpolatedWith (accent, 0.35f);

        const auto circles = [&] (juce::Graphics& to)
        {
            to.setGradientFill (juce::ColourGradient (q.withAlpha (0.55f * f), x, y, q.withAlpha (0.0f), x + glow, y, true));
            to.fillEllipse (x - glow, y - glow, 2.0f * glow, 2.0f * glow);
            to.setColour (q.withAlpha (0.95f * f));
            to.fillEllipse (x - dot * 0.5f, y - dot * 0.5f, dot, dot);
            to.setColour (juce::Colours::white.withAlpha (0.7f * f));
            to.fillEllipse (x - core * 0.5f, y - core * 0.5f, core, core);
        };
        if (pictures != nullptr && f >= 1.0f)
            pictures->draw (g, {x, y}, glow, q, circles);
        else
            circles (g);
    }
}

} // namespace zoral::skin

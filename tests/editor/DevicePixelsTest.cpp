// SPDX-License-Identifier: GPL-3.0-or-later
// Painting on the screen's own pixels: the mapping read from JUCE's software renderer, an image
// placed on whole device pixels whatever the scale and the component's place, and pixels copied
// straight onto the renderer's image inside its clip only.

#include "SkinTestSupport.h"

#include "editor/DevicePixels.h"

namespace zoral
{
namespace
{

/** Noise with no two neighbours alike: any resampling shows. */
juce::Image noise (int width, int height)
{
    juce::Image image (juce::Image::ARGB, width, height, false);
    juce::Random random (17);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixelAt (x, y, juce::Colour (static_cast<juce::uint32> (random.nextInt()) | 0xFF000000u));
    return image;
}

bool samePixels (const juce::Image& image, juce::Rectangle<int> area, const juce::Image& source, juce::Point<int> sourceCorner)
{
    for (int y = 0; y < area.getHeight(); ++y)
        for (int x = 0; x < area.getWidth(); ++x)
            if (image.getPixelAt (area.getX() + x, area.getY() + y) != source.getPixelAt (sourceCorner.x + x, sourceCorner.y + y))
                return false;
    return true;
}

/** Soft-edged, partly transparent content, as the strip's waveform and the window's small
    pictures are. */
juce::Image softContent()
{
    juce::Image content (juce::Image::ARGB, 60, 30, true);
    juce::Graphics g (content);
    g.setColour (juce::Colours::orange.withAlpha (0.7f));
    g.fillEllipse (3.3f, 2.1f, 50.0f, 20.0f);
    g.setColour (juce::Colours::white);
    g.drawLine (0.0f, 29.0f, 59.0f, 4.0f, 1.3f);
    return content;
}

/** A copy of 'backdrop' with 'draw' painted over it. */
juce::Image paintedOver (const juce::Image& backdrop, const std::function<void (juce::Graphics&)>& draw)
{
    auto image = backdrop.createCopy();
    juce::Graphics g (image);
    draw (g);
    return image;
}

/** A component's paint as JUCE starts it in a window at a display scale: the scale, then the
    component's place in the window. */
struct ScaledPaint
{
    ScaledPaint (float scale, juce::Point<int> place)
        : target (juce::Image::ARGB, 400, 400, true)
        , g (target)
    {
        g.addTransform (juce::AffineTransform::scale (scale));
        g.setOrigin (place);
    }

    juce::Image target;
    juce::Graphics g;
};

TEST (DevicePixels, MappingIsTheRenderersOwnTransform)
{
    ScaledPaint paint (1.5f, {45, 30});
    const auto m = device::mappingOf (paint.g);
    EXPECT_TRUE (m.exact);
    EXPECT_FLOAT_EQ (m.scale, 1.5f);
    EXPECT_FLOAT_EQ (m.rotation, 0.0f);
    const auto corner = juce::Point<float>().transformedBy (m.toDevice);
    EXPECT_FLOAT_EQ (corner.x, 67.5f);
    EXPECT_FLOAT_EQ (corner.y, 45.0f);
}

TEST (DevicePixels, WholeDevicePixelOnlyWhereAPointLandsOnOne)
{
    struct Case
    {
        const char* name;
        float scale;
        juce::Point<int> place;
        bool whole;
    };
    const Case cases[] = {{"scale 1", 1.0f, {45, 164}, true},
                          {"scale 1.5, odd place", 1.5f, {45, 164}, false},
                          {"scale 1.5, even place", 1.5f, {46, 164}, true},
                          {"scale 1.25, place of four", 1.25f, {44, 164}, true},
                          {"scale 1.25, other place", 1.25f, {45, 164}, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ScaledPaint paint (c.scale, c.place);
        const auto at = device::wholeDevicePixelAt (device::mappingOf (paint.g), {});
        ASSERT_EQ (at.has_value(), c.whole);
        if (c.whole)
        {
            EXPECT_EQ (*at, (c.place.toFloat() * c.scale).roundToInt());
        }
    }
}

TEST (DevicePixels, AnImageAtDevicePixelsIsCopiedNotResampled)
{
    // The component's corner falls between device pixels (45 x 1.25 = 56.25).
    for (const auto scale : {1.25f, 1.5f, 2.0f})
    {
        SCOPED_TRACE (scale);
        ScaledPaint paint (scale, {45, 31});
        const auto m = device::mappingOf (paint.g);
        const auto image = noise (50, 40);
        device::drawAtDevicePixels (paint.g, m, image, {100, 90});
        EXPECT_TRUE (samePixels (paint.target, {100, 90, 50, 40}, image, {}));
    }
}

TEST (DevicePixels, APictureAtDevicePixelsBlendsAsJuceDrawsItThroughTheClipAndOpacity)
{
    // Clips of several areas (a record's and a meter's, say) in the component's own pixels, each
    // on whole device pixels at its scale; the picture straddles their edges.
    struct Case
    {
        const char* name;
        float scale;
        juce::Point<int> place;
        float opacity;
    };
    const Case cases[] = {{"scale 1", 1.0f, {45, 31}, 1.0f},
                          {"scale 1.5", 1.5f, {46, 30}, 1.0f},
                          {"scale 2", 2.0f, {45, 31}, 1.0f},
                          {"scale 1, part opacity", 1.0f, {45, 31}, 0.6f}};
    const auto picture = softContent();
    const auto backdrop = noise (400, 400);
    const juce::Rectangle<int> areas[] = {{30, 36, 20, 12}, {56, 46, 30, 6}};
    // The same picture kept as a sparse one: only its rows' runs of pixels (of every length, so
    // every remainder after whole groups of eight) are blended.
    const device::SparseImage sparse (picture);
    for (const auto& c : cases)
        for (const bool asSparse : {false, true})
        {
            SCOPED_TRACE (juce::String (c.name) + (asSparse ? ", sparse" : ", whole"));
            // The component's (40, 40), where the picture starts.
            const auto corner = ((c.place + juce::Point<int> (40, 40)).toFloat() * c.scale).toInt();

            const auto through = [&] (juce::Graphics& g, float scale, juce::Point<int> place)
            {
                juce::RectangleList<int> clip;
                for (const auto& area : areas)
                    clip.add (((area + place).toFloat() * scale).toNearestInt());
                g.reduceClipRegion (clip);
                g.setOpacity (c.opacity);
            };
            const auto ours = paintedOver (backdrop,
                                           [&] (juce::Graphics& g)
                                           {
                                               g.addTransform (juce::AffineTransform::scale (c.scale));
                                               g.setOrigin (c.place);
                                               through (g, 1.0f, {});
                                               if (asSparse)
                                                   sparse.draw (g, device::mappingOf (g), corner);
                                               else
                                                   device::drawAtDevicePixels (g, device::mappingOf (g), picture, corner);
                                           });
            const auto juces = paintedOver (backdrop,
                                            [&] (juce::Graphics& g)
                                            {
                                                through (g, c.scale, c.place);
                                                g.drawImageAt (picture, corner.x, corner.y);
                                            });
            EXPECT_FALSE (test::differ (ours, juces, ours.getBounds()));
        }
}

TEST (DevicePixels, CopyOntoStaysInsideTheClipAndLeavesOutWhatItIsTold)
{
    const auto grey = juce::Colour (0xFF404040);
    ScaledPaint paint (1.5f, {45, 31});
    paint.target.clear (paint.target.getBounds(), grey);
    // Clip regions of a component are set in its own pixels.
    juce::RectangleList<int> clip;
    clip.add ({0, 0, 60, 60});
    clip.add ({100, 100, 40, 40});
    paint.g.reduceClipRegion (clip);

    const auto image = noise (300, 300);
    const juce::Rectangle<int> leaveOut (80, 80, 20, 20);
    ASSERT_TRUE (device::copyOnto (paint.g, image, {50, 40}, juce::RectangleList<int> (leaveOut)));

    // The clip in device pixels: (67.5, 46.5) .. (157.5, 136.5) and (217.5, 196.5) .. (277.5, 256.5).
    const auto m = device::mappingOf (paint.g);
    juce::RectangleList<int> open;
    for (const auto& r : clip)
        open.add (device::devicePixelsOf (m, r.toFloat()));
    for (int y = 0; y < paint.target.getHeight(); ++y)
        for (int x = 0; x < paint.target.getWidth(); ++x)
        {
            const auto copied = open.containsPoint ({x, y}) && !leaveOut.contains (x, y) && image.getBounds().contains (x - 50, y - 40);
            const auto expected = copied ? image.getPixelAt (x - 50, y - 40) : grey;
            // The clip's edge pixels may go either way; what matters is inside and outside.
            const auto onEdge = open.containsPoint ({x, y}) != open.containsPoint ({x + 1, y})
                                || open.containsPoint ({x, y}) != open.containsPoint ({x, y + 1})
                                || open.containsPoint ({x, y}) != open.containsPoint ({x - 1, y})
                                || open.containsPoint ({x, y}) != open.containsPoint ({x, y - 1});
            if (!onEdge)
            {
                ASSERT_EQ (paint.target.getPixelAt (x, y), expected) << x << ", " << y;
            }
        }
}

TEST (DevicePixels, AScreenCopyDrawsWhatJuceDrawsEveryTimeAndFollowsChanges)
{
    const auto content = softContent();
    const auto backdrop = noise (400, 400);

    for (const auto scale : {1.0f, 1.25f, 1.5f, 2.0f})
    {
        SCOPED_TRACE (scale);
        device::ScreenCopy copy;
        // The same place twice (the second paint copies what the first made), then another one.
        for (const auto& place : {juce::Point<int> (45, 31), juce::Point<int> (45, 31), juce::Point<int> (46, 30)})
        {
            const auto paintOver = [&] (auto&& draw)
            {
                return paintedOver (backdrop,
                                    [&] (juce::Graphics& g)
                                    {
                                        g.addTransform (juce::AffineTransform::scale (scale));
                                        g.setOrigin (place);
                                        draw (g);
                                    });
            };
            const auto ours = paintOver ([&] (juce::Graphics& g) { copy.draw (g, content, {7, 5}); });
            const auto juces = paintOver ([&] (juce::Graphics& g) { g.drawImageAt (content, 7, 5); });
            EXPECT_FALSE (test::differ (ours, juces, ours.getBounds())) << place.toString();
        }
    }
}

TEST (DevicePixels, NoCanvasThroughAShapedClipOrAtPartOpacity)
{
    const auto image = noise (20, 20);
    {
        ScaledPaint paint (1.0f, {});
        juce::Path round;
        round.addEllipse (10.0f, 10.0f, 100.0f, 100.0f);
        paint.g.reduceClipRegion (round);
        EXPECT_FALSE (device::canvasOf (paint.g).has_value());
        EXPECT_FALSE (device::copyOnto (paint.g, image, {20, 20}, {}));
    }
    {
        ScaledPaint paint (1.0f, {});
        paint.g.setOpacity (0.5f);
        EXPECT_FALSE (device::copyOnto (paint.g, image, {20, 20}, {}));
        EXPECT_EQ (paint.target.getPixelAt (25, 25), juce::Colour());
    }
}

} // namespace
} // namespace zoral

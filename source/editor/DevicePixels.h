// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_graphics/juce_graphics.h>

#include <functional>
#include <optional>
#include <vector>

/** Painting on the screen's own pixels. A window at a display scale between whole numbers, or a
    component whose corner falls between the screen's pixels (45 x 1.5 = 67.5), makes JUCE resample
    every image it is given, on every paint. These read where a paint's pixels really land, so that
    cached pictures can be made for those pixels and then copied, and so that the busiest pictures
    (a turning record, the window's art) can be written straight into the image JUCE's software
    renderer paints into. Message thread only, like every paint. */
namespace zoral::device
{

/** How a Graphics maps the painting component's coordinates onto the pixels it draws into. */
struct Mapping
{
    juce::AffineTransform toDevice; ///< component coordinates to device pixels
    float scale = 1.0f;             ///< device pixels per component pixel
    float rotation = 0.0f;          ///< the mapping's own turn, radians clockwise
    /** toDevice is the context's own transform. Without it (a context other than JUCE's software
        renderer) it is only the scale, counted from the component's corner, and pictures placed
        on its whole pixels may still land between the device's. */
    bool exact = false;
};

/** The mapping of the context 'g' draws through. */
Mapping mappingOf (juce::Graphics& g);

/** Draws 'image', whose pixels are device pixels with its top left corner at 'devicePosition',
    through 'm': on whole device pixels, without resampling. Where 'g' offers a canvas (see
    canvasOf) an ARGB image is blended straight onto it, as JUCE would blend it but without the
    edge table JUCE builds for every image it draws. */
void drawAtDevicePixels (juce::Graphics& g, const Mapping& m, const juce::Image& image, juce::Point<int> devicePosition);

/** The device pixels that 'area' (component coordinates) covers, as a rectangle of whole pixels. */
juce::Rectangle<int> devicePixelsOf (const Mapping& m, juce::Rectangle<float> area);
/** The whole device pixels that lie wholly inside 'area' (component coordinates). */
juce::Rectangle<int> devicePixelsWithin (const Mapping& m, juce::Rectangle<float> area);
/** The device pixel that the component's point 'p' falls on the corner of, when it falls on a
    corner (to within rounding) and the mapping neither turns nor skews; otherwise nothing. */
std::optional<juce::Point<int>> wholeDevicePixelAt (const Mapping& m, juce::Point<float> p);

/** The pixels a paint may write itself: the image JUCE's software renderer draws into, and the
    whole device pixels its clip leaves open. */
struct Canvas
{
    juce::Image image;
    juce::RectangleList<int> clip;
};

/** The canvas of 'g', while it draws images at full opacity through a clip of whole rectangles (as
    a component's paint does); otherwise nothing, and the caller draws through 'g'. */
std::optional<Canvas> canvasOf (juce::Graphics& g);

/** Copies the opaque ARGB 'image', whose pixels are device pixels, with its top left corner on the
    device pixel 'corner', straight onto the canvas of 'g' inside its clip, leaving out the device
    pixels 'leaveOut': what JUCE would draw, without its per-pixel blending. Returns false, having
    copied nothing, when 'g' offers no such canvas. */
bool copyOnto (juce::Graphics& g, const juce::Image& image, juce::Point<int> corner, const juce::RectangleList<int>& leaveOut);

/** Where a small picture drawn about a point lands on the screen's pixels. A picture made for one
    place fits every place with the same shape and offset: a repaint's own origin moves it only
    by whole pixels. */
struct PicturePlace
{
    juce::Point<int> corner;     ///< the device pixel of the picture's top left corner
    juce::Point<float> offset;   ///< the point's place inside the picture, device pixels
    juce::AffineTransform shape; ///< the mapping, less its translation
    float reach = 0.0f;          ///< device pixels the picture reaches round the point

    /** True when a picture made for 'other' shows the same here. */
    bool fits (const PicturePlace& other) const;
    /** A transparent picture for this place, 'draw' painting into it in the coordinates of the
        mapping it was placed through. */
    juce::Image paint (const Mapping& m, const std::function<void (juce::Graphics&)>& draw) const;
};

/** The place of a picture about the point 'p' (component coordinates) that reaches 'deviceReach'
    device pixels round it. */
PicturePlace placeAround (const Mapping& m, juce::Point<float> p, float deviceReach);

/** A mostly transparent picture on device pixels, drawn over what lies under it on many paints (a
    lit arc of the knob's ring). Its rows' runs of pixels that are not wholly transparent are found
    once; a paint blends only those, inside the clip, straight onto the canvas: the pixels JUCE's
    own drawing of the whole image would give. */
class SparseImage
{
public:
    SparseImage() = default;
    /** Takes 'image' (ARGB, premultiplied, its pixels device pixels) and finds its runs. */
    explicit SparseImage (juce::Image image);

    bool isEmpty() const noexcept { return picture.isNull(); }

    /** Draws it through 'm' with its top left corner on the device pixel 'corner'. */
    void draw (juce::Graphics& g, const Mapping& m, juce::Point<int> corner) const;

private:
    struct Run
    {
        int from, to;  ///< columns, end excluded
        size_t offset; ///< where its pixels start in runPixels
    };
    juce::Image picture;
    std::vector<Run> runs;
    /** Every run's pixels, one run after another, row by row: a paint reads them as one stream,
        where from the picture itself each run would be a row of its own to fetch from memory. */
    std::vector<juce::uint32> runPixels;
    std::vector<size_t> rowStarts; ///< row y's runs are runs[rowStarts[y]] .. runs[rowStarts[y + 1]]
};

/** A small drawing (a knob's pointer, a tick) kept as a picture on device pixels and blended on
    every paint that reaches it: painted again only when what it shows ('Shown', compared with ==)
    or its place between whole pixels changes. */
template <typename Shown>
class KeptPicture
{
public:
    /** Blends the picture of 'shown' at 'place' onto 'g' at full opacity, first painting it
        with 'paint' when the one kept shows something else or lies otherwise between pixels. */
    template <typename Paint>
    void draw (juce::Graphics& g, const Mapping& m, const PicturePlace& place, const Shown& shown, Paint&& paint)
    {
        if (picture.isEmpty() || !(kept == shown) || !keptPlace.fits (place))
        {
            picture = SparseImage (place.paint (m, paint));
            kept = shown;
            keptPlace = place;
        }
        g.setOpacity (1.0f); // a colour set before it would otherwise lend the picture its alpha
        picture.draw (g, m, place.corner);
    }

private:
    SparseImage picture;
    Shown kept{};
    PicturePlace keptPlace; ///< where it was made for (its reach follows the component's size)
};

/** An image that a component draws at a place of its own on every paint: resampled once for the
    screen's pixels, where the display scale or the component's place between them would make JUCE
    resample it on every paint, and copied from then on. The pixels are those JUCE's own drawing
    would give. */
class ScreenCopy
{
public:
    /** Draws 'image' through 'g' with its top left corner at 'position' (component coordinates),
        as juce::Graphics::drawImageAt would. */
    void draw (juce::Graphics& g, const juce::Image& image, juce::Point<int> position);

private:
    juce::Image source;  ///< what the copy was made from (held, so that it is never another image at the same address)
    juce::Image copy;
    juce::AffineTransform shape;  ///< the mapping it was made for, less its translation
    juce::Point<float> offset;    ///< the source's corner inside the copy
    juce::Graphics::ResamplingQuality quality = juce::Graphics::mediumResamplingQuality;
};

} // namespace zoral::device

// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/DevicePixels.h"

#include "editor/TurnedDisc.h"

#include <cmath>
#include <cstring>

namespace zoral::device
{
namespace
{
using SoftwareState = juce::RenderingHelpers::SoftwareRendererSavedState;
using SoftwareContext = juce::RenderingHelpers::StackBasedLowLevelGraphicsContext<SoftwareState>;
using RectangleClip = juce::RenderingHelpers::ClipRegions<SoftwareState>::RectangleListRegion;

/** JUCE 7's contexts do not say what transform they draw through, nor into what; the software
    renderer keeps both in its state stack, a protected member. A pointer to that member, taken
    from a class derived from the renderer's base, reads it from any software context without
    touching anything else. */
struct StateStack : SoftwareContext
{
    static constexpr auto member = &StateStack::stack;
};

const SoftwareState* softwareStateOf (juce::Graphics& g)
{
    if (auto* software = dynamic_cast<juce::LowLevelGraphicsSoftwareRenderer*> (&g.getInternalContext()))
        return &*(software->*StateStack::member);
    return nullptr;
}

/** JUCE copies an image instead of resampling it when the transform it ends up with is a
    translation within 1/8 pixel above a whole pixel. Aiming 1/32 above keeps float rounding on
    the right side of the whole pixel. */
constexpr float wholePixelAim = 1.0f / 32.0f;

/** Writes 'image' (ARGB, its pixels device pixels), with its top left corner on the device pixel
    'corner', straight onto the canvas of 'g', inside its clip and outside 'leaveOut': 'writeSpan'
    (target, source, y, from, to) writes the canvas's row y from column 'from' to 'to' (end
    excluded) from the image's pixels under them. Returns false, having written nothing, when 'g'
    offers no such canvas. */
template <typename WriteSpan>
bool writeOnto (juce::Graphics& g, const juce::Image& image, juce::Point<int> corner, const juce::RectangleList<int>& leaveOut,
                WriteSpan&& writeSpan)
{
    const auto canvas = canvasOf (g);
    if (!canvas || canvas->image.getFormat() != juce::Image::ARGB || image.getFormat() != juce::Image::ARGB)
        return false;

    const juce::Image::BitmapData target (canvas->image, juce::Image::BitmapData::readWrite);
    const juce::Image::BitmapData source (image, juce::Image::BitmapData::readOnly);
    if (target.pixelStride != 4 || source.pixelStride != 4)
        return false;

    auto area = canvas->clip;
    area.clipTo (image.getBounds() + corner);
    area.clipTo (canvas->image.getBounds());
    if (!leaveOut.isEmpty())
        area.subtract (leaveOut);
    for (const auto& r : area)
        for (int y = r.getY(); y < r.getBottom(); ++y)
            writeSpan (target, source, y, r.getX(), r.getRight());
    return true;
}

/** Blends the premultiplied 'image' onto the canvas of 'g' as writeOnto places it: the pixels
    JUCE's own drawing of it at full opacity gives, without the edge table JUCE builds for every
    image. Only the runs of each of the image's rows that 'forEachRun' (row, blend (from, to,
    pixels)) hands on are blended: 'pixels' holds the run's own pixels from 'from' on, or is null
    where they are read from the image. */
template <typename ForEachRun>
bool blendOnto (juce::Graphics& g, const juce::Image& image, juce::Point<int> corner, ForEachRun&& forEachRun)
{
    return writeOnto (g, image, corner, {},
                      [&] (const juce::Image::BitmapData& target, const juce::Image::BitmapData& source, int y, int left, int right)
                      {
                          forEachRun (y - corner.y,
                                      [&] (int runFrom, int runTo, const juce::uint32* pixels)
                                      {
                                          const auto from = juce::jmax (runFrom + corner.x, left);
                                          const auto to = juce::jmin (runTo + corner.x, right);
                                          if (from >= to)
                                              return;
                                          const auto* run = pixels != nullptr ? pixels + (from - corner.x - runFrom)
                                                                              : reinterpret_cast<const juce::uint32*> (
                                                                                    source.getPixelPointer (from - corner.x, y - corner.y));
                                          blendPixels (reinterpret_cast<juce::uint32*> (target.getPixelPointer (from, y)), run, to - from);
                                      });
                      });
}
} // namespace

Mapping mappingOf (juce::Graphics& g)
{
    Mapping m;
    if (const auto* state = softwareStateOf (g))
    {
        m.toDevice = state->transform.getTransform();
        m.exact = true;
    }
    else
    {
        m.toDevice = juce::AffineTransform::scale (g.getInternalContext().getPhysicalPixelScaleFactor());
    }
    const auto& t = m.toDevice;
    m.scale = std::sqrt (std::abs (t.getDeterminant()));
    m.rotation = std::atan2 (t.mat10, t.mat00);
    return m;
}

void drawAtDevicePixels (juce::Graphics& g, const Mapping& m, const juce::Image& image, juce::Point<int> devicePosition)
{
    const auto wholeRow = [width = image.getWidth()] (int, const auto& blend) { blend (0, width, nullptr); };
    if (m.exact && blendOnto (g, image, devicePosition, wholeRow))
        return;
    const auto aim = devicePosition.toFloat() + juce::Point<float> (wholePixelAim, wholePixelAim);
    g.drawImageTransformed (image, juce::AffineTransform::translation (aim).followedBy (m.toDevice.inverted()));
}

juce::Rectangle<int> devicePixelsOf (const Mapping& m, juce::Rectangle<float> area)
{
    return area.transformedBy (m.toDevice).getSmallestIntegerContainer();
}

juce::Rectangle<int> devicePixelsWithin (const Mapping& m, juce::Rectangle<float> area)
{
    const auto d = area.transformedBy (m.toDevice);
    const auto left = static_cast<int> (std::ceil (d.getX()));
    const auto top = static_cast<int> (std::ceil (d.getY()));
    const auto right = static_cast<int> (std::floor (d.getRight()));
    const auto bottom = static_cast<int> (std::floor (d.getBottom()));
    if (right <= left || bottom <= top)
        return {};
    return juce::Rectangle<int>::leftTopRightBottom (left, top, right, bottom);
}

std::optional<juce::Point<int>> wholeDevicePixelAt (const Mapping& m, juce::Point<float> p)
{
    constexpr float tolerance = 1.0e-3f;
    const auto& t = m.toDevice;
    if (!m.exact || std::abs (t.mat01) > tolerance || std::abs (t.mat10) > tolerance)
        return std::nullopt;
    const auto d = p.transformedBy (t);
    const auto whole = d.roundToInt();
    if (d.getDistanceFrom (whole.toFloat()) > tolerance)
        return std::nullopt;
    return whole;
}

std::optional<Canvas> canvasOf (juce::Graphics& g)
{
    const auto* state = softwareStateOf (g);
    if (state == nullptr || state->fillType.colour.getAlpha() != 255 || !state->fillType.isColour())
        return std::nullopt;
    const auto* rectangles = dynamic_cast<const RectangleClip*> (state->clip.get());
    if (rectangles == nullptr)
        return std::nullopt;
    return Canvas{state->image, rectangles->clip};
}

bool copyOnto (juce::Graphics& g, const juce::Image& image, juce::Point<int> corner, const juce::RectangleList<int>& leaveOut)
{
    return writeOnto (g, image, corner, leaveOut,
                      [corner] (const juce::Image::BitmapData& target, const juce::Image::BitmapData& source, int y, int from, int to)
                      {
                          std::memcpy (target.getPixelPointer (from, y), source.getPixelPointer (from - corner.x, y - corner.y),
                                       static_cast<size_t> (to - from) * 4);
                      });
}

bool PicturePlace::fits (const PicturePlace& other) const
{
    constexpr float tolerance = 1.0e-3f;
    return shape == other.shape && reach == other.reach && offset.getDistanceFrom (other.offset) < tolerance;
}

juce::Image PicturePlace::paint (const Mapping& m, const std::function<void (juce::Graphics&)>& draw) const
{
    const auto side = static_cast<int> (std::ceil (2.0f * reach)) + 2;
    juce::Image picture (juce::Image::ARGB, side, side, true, juce::SoftwareImageType());
    juce::Graphics pg (picture);
    pg.addTransform (m.toDevice.translated (-corner.toFloat()));
    draw (pg);
    return picture;
}

PicturePlace placeAround (const Mapping& m, juce::Point<float> p, float deviceReach)
{
    const auto onDevice = p.transformedBy (m.toDevice);
    const juce::Point<int> corner (static_cast<int> (std::floor (onDevice.x - deviceReach)),
                                   static_cast<int> (std::floor (onDevice.y - deviceReach)));
    return {corner, onDevice - corner.toFloat(), m.toDevice.withAbsoluteTranslation (0.0f, 0.0f), deviceReach};
}

SparseImage::SparseImage (juce::Image image)
    : picture (image.convertedToFormat (juce::Image::ARGB))
{
    const juce::Image::BitmapData pixels (picture, juce::Image::BitmapData::readOnly);
    rowStarts.reserve (static_cast<size_t> (pixels.height) + 1);
    for (int y = 0; y < pixels.height; ++y)
    {
        rowStarts.push_back (runs.size());
        const auto* line = reinterpret_cast<const juce::uint32*> (pixels.getLinePointer (y));
        for (int x = 0; x < pixels.width;)
        {
            if (line[x] == 0)
            {
                ++x;
                continue;
            }
            const auto from = x;
            while (x < pixels.width && line[x] != 0)
                ++x;
            runs.push_back ({from, x, runPixels.size()});
            runPixels.insert (runPixels.end(), line + from, line + x);
        }
    }
    rowStarts.push_back (runs.size());
}

void SparseImage::draw (juce::Graphics& g, const Mapping& m, juce::Point<int> corner) const
{
    if (picture.isNull())
        return;
    const auto rowRuns = [this] (int row, const auto& blend)
    {
        const auto y = static_cast<size_t> (row);
        for (auto i = rowStarts[y]; i < rowStarts[y + 1]; ++i)
            blend (runs[i].from, runs[i].to, runPixels.data() + runs[i].offset);
    };
    if (!blendOnto (g, picture, corner, rowRuns))
        drawAtDevicePixels (g, m, picture, corner);
}

void ScreenCopy::draw (juce::Graphics& g, const juce::Image& image, juce::Point<int> position)
{
    const auto m = mappingOf (g);
    const auto& t = m.toDevice;
    const auto* state = softwareStateOf (g);
    // At full size JUCE copies the image anyway; on whole pixels it is blended straight in.
    if (state == nullptr || (t.mat00 == 1.0f && t.mat11 == 1.0f && t.mat01 == 0.0f && t.mat10 == 0.0f))
    {
        if (const auto corner = wholeDevicePixelAt (m, position.toFloat()); corner && image.getFormat() == juce::Image::ARGB)
            drawAtDevicePixels (g, m, image, *corner);
        else
            g.drawImageAt (image, position.x, position.y);
        return;
    }

    const auto placed = image.getBounds().toFloat() + position.toFloat();
    const auto onDevice = placed.transformedBy (t);
    const juce::Point<float> corner (std::floor (onDevice.getX()) - 1.0f, std::floor (onDevice.getY()) - 1.0f);
    const auto newOffset = placed.getPosition().transformedBy (t) - corner;
    const auto newShape = t.withAbsoluteTranslation (0.0f, 0.0f);
    const auto newQuality = state->interpolationQuality;
    constexpr float tolerance = 1.0e-3f;
    if (source != image || copy.isNull() || shape != newShape || offset.getDistanceFrom (newOffset) > tolerance || quality != newQuality)
    {
        source = image;
        shape = newShape;
        offset = newOffset;
        quality = newQuality;
        const auto size = (onDevice.getBottomRight() - corner).toInt() + juce::Point<int> (2, 2);
        copy = juce::Image (juce::Image::ARGB, size.x, size.y, true, juce::SoftwareImageType());
        juce::Graphics cg (copy);
        cg.setImageResamplingQuality (quality);
        cg.addTransform (t.translated (-corner));
        cg.drawImageAt (image, position.x, position.y);
    }
    drawAtDevicePixels (g, m, copy, corner.toInt());
}

} // namespace zoral::device

// SPDX-License-Identifier: GPL-3.0-or-later
// The embedded skin images are the artwork program's output, and they hold the proportions the
// knobs, the look-and-feel and the window draw them by. Everything here is measured on the images
// the build embeds (resources/skin/), decoded as the window decodes them.

#include "art/ArtText.h"
#include "art/SkinArt.h"

#include "editor/EditorFixtures.h"
#include "editor/Skin.h"
#include "editor/SkinPlaces.h"

#include <TavoSkin.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <optional>

namespace zoral::skinart
{
namespace
{

namespace geometry = zoral::skin::geometry;

constexpr float pi = juce::MathConstants<float>::pi;
// Factor from design units to background-image pixels: boxes and offsets given in design units are
// multiplied by it before they are used to sample background.png.
constexpr float art = static_cast<float> (geometry::backgroundScale);

/** The image as it comes back from a PNG file: what the window would decode had it been committed. */
juce::Image throughPng (const juce::Image& image)
{
    // Encodes the drawn image as PNG in memory and decodes it back, so it is compared in the form
    // a decoded file has, pixel format included, rather than as it was drawn.
    juce::MemoryOutputStream out;
    juce::PNGImageFormat png;
    // If encoding fails, an invalid image comes back, and difference() then reports it as a size
    // mismatch against the valid committed image.
    if (!png.writeImageToStream (image, out))
        return {};
    // The stream does not copy the bytes, so `out` must outlive `in`; both are locals and
    // decodeImage finishes before either goes away.
    juce::MemoryInputStream in (out.getData(), out.getDataSize(), false);
    return png.decodeImage (in);
}

/** How two images differ: nothing, or a description (size, kind, or how many pixels and the first). */
std::optional<juce::String> difference (const juce::Image& a, const juce::Image& b)
{
    // Bounds are checked first because the byte comparison below indexes both images by the same
    // coordinates.
    if (a.getBounds() != b.getBounds())
        return "size " + juce::String (a.getWidth()) + " x " + juce::String (a.getHeight()) + " against "
               + juce::String (b.getWidth()) + " x " + juce::String (b.getHeight());
    // Equal formats mean equal pixel strides, which lets da.pixelStride stand for both images in
    // the memcmp below.
    if (a.getFormat() != b.getFormat())
        return juce::String ("pixel format");
    const juce::Image::BitmapData da (a, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData db (b, juce::Image::BitmapData::readOnly);
    // Every differing pixel is counted; `first` is set only when count was still zero, so it holds
    // the earliest difference in row-major order.
    int count = 0;
    juce::Point<int> first;
    // Raw bytes are compared with no tolerance, so a change of a single channel by one step is
    // reported.
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (std::memcmp (da.getPixelPointer (x, y), db.getPixelPointer (x, y), static_cast<size_t> (da.pixelStride)) != 0)
                if (count++ == 0)
                    first = {x, y};
    if (count == 0)
        return std::nullopt;
    return juce::String (count) + " pixels, the first at " + juce::String (first.x) + ", " + juce::String (first.y);
}

float alphaAt (const juce::Image& image, int x, int y)
{
    return image.getPixelAt (x, y).getFloatAlpha();
}

/** Alpha between pixel centres, interpolated as the knobs' resampling does. */
float alphaAt (const juce::Image& image, juce::Point<float> p)
{
    // Pixel (i, j) has its centre at (i + 0.5, j + 0.5), hence the half-pixel shift. For example,
    // p = (10.5, 4.5) gives x0 = 10, tx = 0 and exactly pixel 10's alpha; p = (11.0, 4.5) gives tx
    // = 0.5, the mean of pixels 10 and 11.
    const auto fx = p.x - 0.5f;
    const auto fy = p.y - 0.5f;
    const auto x0 = static_cast<int> (std::floor (fx));
    const auto y0 = static_cast<int> (std::floor (fy));
    const auto tx = fx - static_cast<float> (x0);
    const auto ty = fy - static_cast<float> (y0);
    // The two rows are interpolated across first, then blended down by ty.
    const auto top = alphaAt (image, x0, y0) * (1.0f - tx) + alphaAt (image, x0 + 1, y0) * tx;
    const auto bottom = alphaAt (image, x0, y0 + 1) * (1.0f - tx) + alphaAt (image, x0 + 1, y0 + 1) * tx;
    return top * (1.0f - ty) + bottom * ty;
}

/** The radius, between 'from' and 'to' along the ray, where alpha first falls through 'level'. */
std::optional<float> fallRadius (const juce::Image& image, juce::Point<float> centre, float angle, float from, float to, float level)
{
    // Samples the ray every 0.05 px from `from` outward and stops at the first sample pair that
    // goes from at or above `level` to below it. A ray that starts below `level` must rise above
    // it before a fall can count.
    constexpr float step = 0.05f;
    auto previous = alphaAt (image, centre.getPointOnCircumference (from, angle));
    for (auto r = from + step; r <= to; r += step)
    {
        const auto a = alphaAt (image, centre.getPointOnCircumference (r, angle));
        if (previous >= level && a < level)
            return r - step + step * (previous - level) / (previous - a);
        previous = a;
    }
    // No fall within [from, to], for example when the shape is still opaque at `to`.
    return std::nullopt;
}

float luminance (juce::Colour c)
{
    // Rec. 709 luma weights applied directly to the stored, gamma-encoded channel values; the
    // tests only use it to compare areas as brighter or darker.
    return 0.2126f * c.getFloatRed() + 0.7152f * c.getFloatGreen() + 0.0722f * c.getFloatBlue();
}

// ---- The committed images are the program's output ------------------------------------------------

std::vector<std::string> committedFileNames()
{
    // The embedded file names from TavoSkin, namedResourceListSize of them in resource order. They
    // serve both as the test parameters and as the exact list, in that order, the artwork program
    // must draw.
    return {TavoSkin::originalFilenames, TavoSkin::originalFilenames + TavoSkin::namedResourceListSize};
}

// An empty fixture that exists only so the test below runs once per committed file name.
class CommittedSkinImage : public ::testing::TestWithParam<std::string>
{
};

TEST_P (CommittedSkinImage, IsExactlyWhatTheArtworkProgramDraws)
{
    // The artwork is lettered, so drawing it with a different font would change pixels and fail
    // the comparison for a reason unrelated to the artwork.
    ASSERT_TRUE (interIsInstalled()) << "the artwork is lettered in Inter (fonts-inter, installed by scripts/setup.sh)";
    const auto committed = zoral::skin::image (GetParam().c_str());
    ASSERT_TRUE (committed.isValid());
    const auto drawn = drawSkinImage (GetParam());
    ASSERT_TRUE (drawn.isValid()) << "the artwork program does not draw " << GetParam();

    // Only the drawn image is round-tripped; the committed one was already decoded from its file.
    const auto diff = difference (throughPng (drawn), committed);
    EXPECT_FALSE (diff.has_value()) << GetParam() << " differs from the artwork program's output: " << diff.value_or ("")
                                    << ". Redraw resources/skin/ (cmake --build <build> --target tavo_skin_images) and commit it.";
}

// gtest test names may not contain '.', so "knob_pink.png" is reported as "knob_pink_png".
INSTANTIATE_TEST_SUITE_P (SkinArtwork, CommittedSkinImage, ::testing::ValuesIn (committedFileNames()),
                          [] (const ::testing::TestParamInfo<std::string>& param)
                          { return juce::String (param.param).replaceCharacter ('.', '_').toStdString(); });

TEST (SkinArtwork, DrawsEveryEmbeddedImageAndNoOther)
{
    std::vector<std::string> drawn;
    // Vector equality also checks order, so skinImages() must list the images in the same order as
    // the embedded resources.
    for (const auto& image : skinImages())
        drawn.emplace_back (image.fileName);
    EXPECT_EQ (drawn, committedFileNames());
    // A name outside the embedded set must draw nothing, which gives an invalid image.
    EXPECT_FALSE (drawSkinImage ("preview.png").isValid());
}

// ---- Record knob artwork --------------------------------------------------------------------------

struct RecordCase
{
    const char* record;
    const char* label;
    const char* ring;
    // The ring's centre-line radius as a fraction of half the ring image's width.
    double ringFill;
};

constexpr RecordCase kRecords[] = {
    {"record_speed.png", "label_speed.png", "ring_speed.png", geometry::ringFillSpeed},
    {"record_retrig.png", "label_retrig.png", "ring_retrig.png", geometry::ringFillRetrig},
};

TEST (SkinArtwork, RecordDiscFillsItsShareOfTheImage)
{
    for (const auto& c : kRecords)
    {
        SCOPED_TRACE (c.record);
        const auto image = zoral::skin::image (c.record);
        const auto half = static_cast<float> (image.getWidth()) * 0.5f;
        const juce::Point<float> centre (half, half);
        // Expected disc radius in pixels. For a hypothetical 200 px image with recordFill 0.9,
        // half is 100 and the edge should lie at 90.
        const auto expected = static_cast<float> (geometry::recordFill) * half;
        for (int i = 0; i < 72; ++i)
        {
            const auto angle = 2.0f * pi * static_cast<float> (i) / 72.0f;
            // The search ends half a pixel inside the image edge and looks for the half-coverage
            // point of the antialiased rim, starting at 90% of the expected radius.
            const auto edge = fallRadius (image, centre, angle, 0.9f * expected, half - 0.5f, 0.5f);
            ASSERT_TRUE (edge.has_value()) << "no edge at " << angle;
            EXPECT_NEAR (*edge, expected, 0.6f) << "at angle " << angle;
        }
        // Opaque all the way in: the spindle and the label close the centre.
        for (const auto r : {0.0f, 0.2f * expected, 0.5f * expected, 0.95f * expected})
            EXPECT_EQ (alphaAt (image, centre.getPointOnCircumference (r, 1.0f)), 1.0f) << "at radius " << r;
    }
}

TEST (SkinArtwork, RingCentreLineLiesAtItsShareOfTheImage)
{
    for (const auto& c : kRecords)
    {
        SCOPED_TRACE (c.ring);
        const auto image = zoral::skin::image (c.ring);
        const auto half = static_cast<float> (image.getWidth()) * 0.5f;
        const auto expected = static_cast<float> (c.ringFill) * half;
        for (int i = 0; i < 36; ++i)
        {
            const auto angle = 2.0f * pi * static_cast<float> (i) / 36.0f;
            // The glow's half-height points on either side of the line lie symmetrically round it.
            const juce::Point<float> centre {half, half};
            // The alpha on the expected centre line serves as the peak. Both half-height points
            // are measured against it, and it must itself be almost solid.
            const auto peak = alphaAt (image, centre.getPointOnCircumference (expected, angle));
            const auto outer = fallRadius (image, centre, angle, expected, half - 0.5f, 0.5f * peak);
            // Inward, the same search on the mirrored ray through the centre.
            std::optional<float> inner;
            // Steps inward along the same angle in 0.05 px steps, without interpolation, and takes
            // the first radius whose alpha is below half the peak; the search stops before the
            // centre.
            for (auto r = expected; r > 0.0f && !inner; r -= 0.05f)
                if (alphaAt (image, centre.getPointOnCircumference (r, angle)) < 0.5f * peak)
                    inner = r;
            ASSERT_TRUE (outer && inner) << "at angle " << angle;
            // If the glow is symmetric, the midpoint of the two half-height radii lies on the
            // centre line; 0.6 px is allowed.
            EXPECT_NEAR ((*outer + *inner) * 0.5f, expected, 0.6f) << "at angle " << angle;
            EXPECT_GT (peak, 0.99f) << "the core is not solid at angle " << angle;
        }
        // Nothing but the ring: the middle and the corners are clear.
        EXPECT_EQ (alphaAt (image, static_cast<int> (half), static_cast<int> (half)), 0.0f);
        EXPECT_EQ (alphaAt (image, 0, 0), 0.0f);
    }
}

TEST (SkinArtwork, LabelImageIsTheRecordsLabelAlone)
{
    for (const auto& c : kRecords)
    {
        SCOPED_TRACE (c.label);
        const auto label = zoral::skin::image (c.label);
        const auto record = zoral::skin::image (c.record);
        ASSERT_EQ (label.getBounds(), record.getBounds());
        const auto half = static_cast<float> (label.getWidth()) * 0.5f;
        int covered = 0;
        int mismatched = 0;
        int strayOutside = 0;
        // Every second pixel in each direction is sampled, a quarter of the image.
        for (int y = 0; y < label.getHeight(); y += 2)
            for (int x = 0; x < label.getWidth(); x += 2)
            {
                // Distance from the pixel's centre to the image centre, in pixels.
                const auto r = juce::Point<float> (static_cast<float> (x) + 0.5f, static_cast<float> (y) + 0.5f).getDistanceFrom ({half, half});
                const auto l = label.getPixelAt (x, y);
                // Any trace of alpha beyond 45% of half the width counts as stray, since the label
                // must lie within that disc.
                if (r > 0.45f * half && l.getAlpha() > 0)
                    ++strayOutside;
                // Only fully opaque label pixels are compared with the record, and pixels within
                // 5% of half the width of the centre are left out.
                if (l.getAlpha() == 255 && r > 0.05f * half)
                {
                    ++covered;
                    const auto p = record.getPixelAt (x, y);
                    // A test::channelDistance above 2 between the record and the label at the same
                    // pixel counts as a mismatch.
                    if (test::channelDistance (p, l) > 2)
                        ++mismatched;
                }
            }
        // At least 1000 compared pixels, so an empty or nearly empty label cannot pass trivially.
        EXPECT_GT (covered, 1000);
        EXPECT_EQ (mismatched, 0) << "the label is not the record's own label, in place";
        EXPECT_EQ (strayOutside, 0) << "the label image holds more than the label";
    }
}

TEST (SkinArtwork, ChopLabelIsTheRetriggerLabelWithItsOwnTitle)
{
    // The chop knob prints it over the retrigger record's label: it covers that label exactly, and
    // only the title under the spindle differs.
    const auto chop = zoral::skin::image ("label_chop.png");
    const auto retrig = zoral::skin::image ("label_retrig.png");
    ASSERT_EQ (chop.getBounds(), retrig.getBounds());
    const auto centre = static_cast<float> (chop.getHeight()) * 0.5f;
    // The label radius is taken as 0.36 of the record's disc radius, which is recordFill times
    // half the image height.
    const auto labelRadius = 0.36f * static_cast<float> (geometry::recordFill) * centre;
    int title = 0;
    int elsewhere = 0;
    for (int y = 0; y < chop.getHeight(); ++y)
        for (int x = 0; x < chop.getWidth(); ++x)
            if (chop.getPixelAt (x, y) != retrig.getPixelAt (x, y))
            {
                // Vertical offset below the centre, in label radii; the column plays no part. If
                // labelRadius were 30 px, rows whose centres lie 6 to 19.5 px below the centre
                // would fall in the title band.
                const auto below = (static_cast<float> (y) + 0.5f - centre) / labelRadius;
                // The conditional picks which counter is incremented: differences inside the band
                // count as title, all others as elsewhere.
                ++(below > 0.2f && below < 0.65f ? title : elsewhere);
            }
    EXPECT_GT (title, 1000);
    EXPECT_EQ (elsewhere, 0);
}

// ---- Small knobs --------------------------------------------------------------------------------

TEST (SkinArtwork, SmallKnobBodyFillsItsShareOfTheImage)
{
    for (const auto* name : {"knob_pink.png", "knob_cyan.png"})
    {
        SCOPED_TRACE (name);
        const auto image = zoral::skin::image (name);
        const auto half = static_cast<float> (image.getWidth()) * 0.5f;
        const auto expected = static_cast<float> (geometry::smallKnobBodyFill) * half;
        for (int i = 0; i < 36; ++i)
        {
            const auto angle = 2.0f * pi * static_cast<float> (i) / 36.0f;
            // Searches from 80% of the expected body radius to half a pixel inside the edge, at
            // half coverage.
            const auto edge = fallRadius (image, {half, half}, angle, 0.8f * expected, half - 0.5f, 0.5f);
            ASSERT_TRUE (edge.has_value());
            EXPECT_NEAR (*edge, expected, 0.6f) << "at angle " << angle;
        }
    }
}

// ---- Buttons ------------------------------------------------------------------------------------

struct ButtonCase
{
    const char* file;
    // Whether the button is lit and throws a glow round its body.
    bool glows;
};

constexpr ButtonCase kButtons[] = {
    {"btn_amber.png", true}, {"btn_blue.png", true}, {"btn_cyan.png", true},
    {"btn_pink.png", true},  {"btn_off.png", false}, {"btn_readout.png", false},
};

/** The first column (or row) from the start where alpha reaches 0.9 along a line through the image. */
int firstSolid (const juce::Image& image, bool alongRow, int line, bool fromEnd)
{
    // Returns a distance counted from the chosen end, not an absolute coordinate, so both ends can
    // be checked against the same margin. With width 100 and fromEnd set, a first solid pixel at x
    // = 94 gives 5; -1 means alpha never reaches 0.9 along the line.
    const auto length = alongRow ? image.getWidth() : image.getHeight();
    for (int i = 0; i < length; ++i)
    {
        const auto at = fromEnd ? length - 1 - i : i;
        if ((alongRow ? alphaAt (image, at, line) : alphaAt (image, line, at)) >= 0.9f)
            return i;
    }
    return -1;
}

TEST (SkinArtwork, ButtonBodySitsInsideItsGlowMargin)
{
    // Total design height in design units: the body plus a glow margin above and below.
    const auto designHeight = geometry::buttonDesignHeight + 2.0 * geometry::buttonGlowMargin;
    for (const auto& c : kButtons)
    {
        SCOPED_TRACE (c.file);
        const auto image = zoral::skin::image (c.file);
        // One source column is one design unit across; the image's height spans the whole design height.
        const auto marginAcross = geometry::buttonGlowMargin;
        // Scales the margin by image pixels per design unit. A hypothetical margin of 10 with a
        // body of 30 gives a design height of 50; an image 100 px high then expects 20 rows of
        // margin.
        const auto marginDown = geometry::buttonGlowMargin * image.getHeight() / designHeight;
        const auto midRow = image.getHeight() / 2;
        const auto midColumn = image.getWidth() / 2;
        // The mid row and mid column are measured from both ends, each within 1.5 px; a -1 from
        // firstSolid fails these checks.
        EXPECT_NEAR (firstSolid (image, true, midRow, false), marginAcross, 1.5);
        EXPECT_NEAR (firstSolid (image, true, midRow, true), marginAcross, 1.5);
        EXPECT_NEAR (firstSolid (image, false, midColumn, false), marginDown, 1.5);
        EXPECT_NEAR (firstSolid (image, false, midColumn, true), marginDown, 1.5);
    }
}

TEST (SkinArtwork, ButtonEndsFitInTheCapsSoTheMiddleStretchesCleanly)
{
    const auto cap = geometry::buttonMaxCapColumns;
    for (const auto& c : kButtons)
    {
        SCOPED_TRACE (c.file);
        const auto image = zoral::skin::image (c.file);
        const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
        int unequal = 0;
        // Every column from cap up to width − cap − 1 must equal column cap byte for byte. With
        // cap 12 and width 60, columns 12 to 47 must be identical.
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = cap + 1; x < image.getWidth() - cap; ++x)
                if (std::memcmp (data.getPixelPointer (x, y), data.getPixelPointer (cap, y), static_cast<size_t> (data.pixelStride)) != 0)
                    ++unequal;
        EXPECT_EQ (unequal, 0) << "columns between the caps differ, so stretching the middle would smear them";
    }
}

TEST (SkinArtwork, ButtonGlowFadesOutBeforeTheImageEdge)
{
    for (const auto& c : kButtons)
    {
        SCOPED_TRACE (c.file);
        const auto image = zoral::skin::image (c.file);
        float most = 0.0f;
        for (int x = 0; x < image.getWidth(); ++x)
            most = std::max ({most, alphaAt (image, x, 0), alphaAt (image, x, image.getHeight() - 1)});
        for (int y = 0; y < image.getHeight(); ++y)
            most = std::max ({most, alphaAt (image, 0, y), alphaAt (image, image.getWidth() - 1, y)});
        // The limit is 6 out of 255.
        EXPECT_LE (most, 6.0f / 255.0f) << "the image would end in a visible edge";
        // A lit button throws light round its body; an unlit one and the plate do not glow.
        const auto beside = alphaAt (image, static_cast<int> (geometry::buttonGlowMargin) - 4, image.getHeight() / 2);
        if (c.glows)
            EXPECT_GT (beside, 0.2f);
        else
            EXPECT_LT (beside, 0.5f);
    }
}

// ---- Background ---------------------------------------------------------------------------------

TEST (SkinArtwork, BackgroundHasAnLedSocketUnderEveryMeterSegment)
{
    const auto image = zoral::skin::image ("background.png");
    // The left meter's lenses are pinkish; the right meter's are checked for blue.
    for (const auto& [x, pinkish] : {std::pair<double, bool> {geometry::meterLeftArtX, true}, {geometry::meterRightArtX, false}})
        for (int i = 0; i < geometry::meterSegments; ++i)
        {
            SCOPED_TRACE ("meter at x " + juce::String (x) + ", segment " + juce::String (i));
            // Segment i lies i steps up from the bottom segment. `between` is half a step lower in
            // the image, between two sockets, and the socket must be brighter than it by more than
            // 0.01.
            const auto y = geometry::meterBottomArtY - i * geometry::meterStepArt;
            const auto socket = image.getPixelAt (static_cast<int> (x), static_cast<int> (y));
            const auto between = image.getPixelAt (static_cast<int> (x), static_cast<int> (y + 0.5 * geometry::meterStepArt));
            EXPECT_GT (luminance (socket), luminance (between) + 0.01f) << "no LED lens where the segment lights";
            // Only the lowest 14 segments, 0 to 13, are checked for their colour.
            if (i <= 13)
            {
                // The unlit lens shows its meter's colour.
                if (pinkish)
                    EXPECT_GT (socket.getRed(), socket.getGreen() + 8);
                else
                    EXPECT_GT (socket.getBlue(), socket.getRed() + 8);
            }
        }
}

TEST (SkinArtwork, BackgroundRingChannelRunsUnderEachLitRing)
{
    const auto image = zoral::skin::image ("background.png");
    struct Knob
    {
        geometry::Box box;
        bool pink;
    };
    for (const auto& knob : {Knob {geometry::speedKnobBox, true}, Knob {geometry::retrigKnobBox, false}})
    {
        const auto bounds = geometry::rectangleOf (knob.box).toFloat() * art;
        const auto centre = bounds.getCentre();
        // The ring radius in pixels: the ring's share of the knob's half width, in design units,
        // times the scaled box's half width.
        const auto ring = static_cast<float> (geometry::knobRingRadiusUnits / geometry::knobHalfWidthUnits) * bounds.getWidth() * 0.5f;
        // JUCE measures these angles in radians clockwise from 12 o'clock, so the samples run
        // round the ring at up to about 126° from the top on either side.
        for (const auto angle : {-2.2f, -1.5f, -0.6f, 0.0f, 0.7f, 1.5f, 2.2f})
        {
            SCOPED_TRACE ("knob at " + juce::String (knob.box.x) + ", angle " + juce::String (angle));
            // The unlit tube shows the knob's colour: its tint, across the channel, is centred where
            // the lit ring will lie.
            const auto tint = [&] (float r)
            {
                const auto p = centre.getPointOnCircumference (r, angle);
                const auto c = image.getPixelAt (static_cast<int> (p.x), static_cast<int> (p.y));
                // Tint is the meter colour's lead over the other channel, read from the nearest
                // pixel by truncating the coordinates.
                return knob.pink ? c.getFloatRed() - c.getFloatGreen() : c.getFloatBlue() - c.getFloatRed();
            };
            auto peak = 0.0f;
            // The strongest tint within 20 px either side of the ring radius, sampled every 0.5
            // px, must exceed 0.04.
            for (auto r = ring - 20.0f; r <= ring + 20.0f; r += 0.5f)
                peak = std::max (peak, tint (r));
            EXPECT_GT (peak, 0.04f);
            auto inner = ring;
            // Walks outward from the ring radius in both directions until the tint drops below
            // half the peak, going no further than 20 px.
            while (inner > ring - 20.0f && tint (inner) >= 0.5f * peak)
                inner -= 0.5f;
            auto outer = ring;
            while (outer < ring + 20.0f && tint (outer) >= 0.5f * peak)
                outer += 0.5f;
            EXPECT_NEAR ((inner + outer) * 0.5f, ring, 1.5f);
        }
    }
}

TEST (SkinArtwork, BackgroundSeatsEveryButtonAndTheTempoPlate)
{
    const auto image = zoral::skin::image ("background.png");
    std::vector<juce::Rectangle<float>> places;
    for (const auto b : {geometry::playButtonBox, geometry::chopButtonBox, geometry::recButtonBox, geometry::varispeedButtonBox,
                         geometry::pitchLockButtonBox, geometry::bpmSyncButtonBox, geometry::syncButtonBox, geometry::hzButtonBox})
        places.push_back (geometry::rectangleOf (b).toFloat() * art);
    // The tempo plate is already in background pixels, so it is not scaled by art.
    places.push_back (geometry::tempoPlateArt());
    for (const auto& place : places)
    {
        SCOPED_TRACE ("place at " + place.toString());
        // The seat's dark floor lies under the whole place, at its centre and just inside each edge,
        // well below the panel just above it.
        const auto panel = place.getCentre().withY (place.getY() - 7.0f * art);
        const auto around = luminance (image.getPixelAt (static_cast<int> (panel.x), static_cast<int> (panel.y)));
        const auto inside = place.reduced (4.0f * art);
        for (const auto p : {place.getCentre(), juce::Point<float> (inside.getX(), place.getCentreY()),
                             juce::Point<float> (inside.getRight(), place.getCentreY()), juce::Point<float> (place.getCentreX(), inside.getY()),
                             juce::Point<float> (place.getCentreX(), inside.getBottom())})
            EXPECT_LT (luminance (image.getPixelAt (static_cast<int> (p.x), static_cast<int> (p.y))), 0.5f * around) << "at " << p.toString();
    }
}

TEST (SkinArtwork, BackgroundKeepsTheStripAndTheTitlesPlainAndDark)
{
    const auto image = zoral::skin::image ("background.png");
    struct Area
    {
        const char* what;
        geometry::Box box;
        float brightest;
        // brightest caps the highest luminance in the area; spread caps highest minus lowest.
        float spread;
    };
    // The strip's waveform and texts and the white titles and readouts are drawn over these areas.
    for (const auto& a : {Area {"strip", geometry::stripBox, 0.09f, 0.08f}, Area {"speed titles", geometry::speedTitleBox, 0.12f, 0.06f},
                          Area {"retrigger titles", geometry::retrigTitleBox, 0.12f, 0.06f}})
    {
        SCOPED_TRACE (a.what);
        auto low = 1.0f;
        auto high = 0.0f;
        // Box edges are scaled to pixels and truncated; the range is half-open, and every pixel in
        // it is read.
        for (int y = static_cast<int> (a.box.y * art); y < static_cast<int> ((a.box.y + a.box.height) * art); ++y)
            for (int x = static_cast<int> (a.box.x * art); x < static_cast<int> ((a.box.x + a.box.width) * art); ++x)
            {
                const auto l = luminance (image.getPixelAt (x, y));
                low = std::min (low, l);
                high = std::max (high, l);
            }
        EXPECT_LT (high, a.brightest);
        EXPECT_LT (high - low, a.spread);
    }
}

} // namespace
} // namespace zoral::skinart

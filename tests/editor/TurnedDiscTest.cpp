// SPDX-License-Identifier: GPL-3.0-or-later
// The fast turned record against JUCE's own renderer: the same picture turned by the same angle must
// come out the same to within rounding, wherever its centre falls between pixels, by every loop the
// processor runs (and those loops the same to the bit); drawn straight onto a target it must blend
// as JUCE blends, inside the clip only.

#include "SkinTestSupport.h"

#include "editor/TurnedDisc.h"
#include "support/NamedCases.h"

namespace zoral
{
namespace
{
using test::CaseName;
using test::NamedCaseTest;
using Kernel = TurnedDisc::Kernel;

const char* nameOf (Kernel k)
{
    return k == Kernel::avx2 ? "avx2" : k == Kernel::sse2 ? "sse2" : "plain";
}

/** A disc of fine detail (seeded noise, sharp rings and spokes) with a transparent border. */
juce::Image detailedDisc (int side)
{
    juce::Image image (juce::Image::ARGB, side, side, true);
    juce::Random random (99);
    const auto middle = static_cast<float> (side) / 2.0f;
    for (int y = 1; y < side - 1; ++y)
        for (int x = 1; x < side - 1; ++x)
        {
            const auto d = juce::Point<float> (static_cast<float> (x) + 0.5f - middle, static_cast<float> (y) + 0.5f - middle);
            if (d.getDistanceFromOrigin() > middle - 1.5f)
                continue;
            const auto alpha = static_cast<juce::uint8> (128 + random.nextInt (128));
            image.setPixelAt (x, y, juce::Colour (static_cast<juce::uint8> (random.nextInt (256)),
                                                  static_cast<juce::uint8> ((x * 7) & 255),
                                                  static_cast<juce::uint8> ((y * 13) & 255), alpha));
        }
    return image;
}

/** The premultiplied channels as stored, so that faint pixels are not magnified by unpremultiplying. */
juce::Colour premultiplied (const juce::Image& image, int x, int y)
{
    const auto p = image.getPixelAt (x, y).getPixelARGB();
    return juce::Colour (p.getRed(), p.getGreen(), p.getBlue(), p.getAlpha());
}

/** The largest channel difference between two images of one size, and where it is. */
std::pair<int, juce::Point<int>> worstDifference (const juce::Image& a, const juce::Image& b)
{
    int worst = 0;
    juce::Point<int> at;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (const auto d = test::channelDistance (premultiplied (a, x, y), premultiplied (b, x, y)); d > worst)
            {
                worst = d;
                at = {x, y};
            }
    return {worst, at};
}

struct TurnCase
{
    const char* name;
    float centreX, centreY, angle;
};

const TurnCase turns[] = {{"unturnedOnPixelCentres", 100.5f, 80.5f, 0.0f},
                          {"smallTurn", 100.0f, 80.0f, 0.05f},
                          {"quarterTurnBetweenPixels", 70.3f, 90.8f, 1.5707964f},
                          {"backwards", 64.0f, 64.0f, -2.5f},
                          {"nearlyWhole", 88.25f, 61.75f, 6.2f}};

using TurnedDiscMatchesJuce = NamedCaseTest<TurnCase>;

TEST_P (TurnedDiscMatchesJuce, SamePixelsAsJucesTransformedDrawing)
{
    const auto& c = GetParam();
    const auto picture = detailedDisc (101);
    const juce::Point<float> centre (c.centreX, c.centreY);

    for (const auto kernel : TurnedDisc::availableKernels())
    {
        SCOPED_TRACE (nameOf (kernel));
        TurnedDisc disc;
        disc.kernel = kernel;
        disc.setPicture (picture);
        const auto area = disc.render (centre, c.angle);
        ASSERT_FALSE (area.isEmpty());
        EXPECT_TRUE (area.toFloat().contains (juce::Rectangle<float> (101.0f, 101.0f).withCentre (centre)));

        // JUCE's renderer, drawing the picture turned about its centre into the same pixels.
        juce::Image reference (juce::Image::ARGB, area.getWidth(), area.getHeight(), true);
        {
            juce::Graphics g (reference);
            g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
            g.drawImageTransformed (picture, juce::AffineTransform::translation (-50.5f, -50.5f)
                                                 .rotated (c.angle)
                                                 .translated (centre - area.getPosition().toFloat()));
        }

        const auto [worst, at] = worstDifference (disc.frame(), reference);
        EXPECT_LE (worst, 3) << "at " << at.x << ", " << at.y << ": " << premultiplied (disc.frame(), at.x, at.y).toString()
                             << " against " << premultiplied (reference, at.x, at.y).toString();
    }
}

INSTANTIATE_TEST_SUITE_P (Cases, TurnedDiscMatchesJuce, testing::ValuesIn (turns), CaseName{});

TEST (TurnedDisc, EveryLoopTurnsTheSameBits)
{
    // An odd side and odd centres leave every loop rows whose length is no multiple of its stride.
    const auto picture = detailedDisc (97);
    for (const auto& c : turns)
    {
        SCOPED_TRACE (c.name);
        TurnedDisc plain;
        plain.kernel = Kernel::scalar;
        plain.setPicture (picture);
        plain.render ({c.centreX, c.centreY}, c.angle);
        for (const auto kernel : TurnedDisc::availableKernels())
        {
            SCOPED_TRACE (nameOf (kernel));
            TurnedDisc disc;
            disc.kernel = kernel;
            disc.setPicture (picture);
            disc.render ({c.centreX, c.centreY}, c.angle);
            EXPECT_EQ (worstDifference (disc.frame(), plain.frame()).first, 0);
        }
    }
}

TEST (TurnedDisc, MovedCentreLeavesNothingBehind)
{
    const auto picture = detailedDisc (61);
    TurnedDisc moved, fresh;
    moved.setPicture (picture);
    fresh.setPicture (picture);
    // The same frame size, the disc a fraction of a pixel further on.
    moved.render ({50.2f, 50.2f}, 0.3f);
    moved.render ({50.7f, 50.6f}, 0.3f);
    fresh.render ({50.7f, 50.6f}, 0.3f);
    ASSERT_EQ (moved.frame().getBounds(), fresh.frame().getBounds());
    EXPECT_EQ (worstDifference (moved.frame(), fresh.frame()).first, 0);
}

/** An opaque red disc of radius 30 in a faint white rim out to 45, in a 101 pixel picture. */
juce::Image discWithOpaqueMiddle()
{
    juce::Image picture (juce::Image::ARGB, 101, 101, true);
    {
        juce::Graphics g (picture);
        g.setColour (juce::Colours::white.withAlpha (0.3f));
        g.fillEllipse (juce::Rectangle<float> (90.0f, 90.0f).withCentre ({50.5f, 50.5f}));
    }
    for (int y = 0; y < 101; ++y)
        for (int x = 0; x < 101; ++x)
            if (juce::Point<float> (static_cast<float> (x) + 0.5f - 50.5f, static_cast<float> (y) + 0.5f - 50.5f).getDistanceFromOrigin() < 30.0f)
                picture.setPixelAt (x, y, juce::Colours::red);
    return picture;
}

struct OntoCase
{
    const char* name;
    bool opaqueMiddle; ///< the picture: an opaque middle in a faint rim, or fine detail that is nowhere opaque
    juce::Point<float> centre;
};

// A centre on a half pixel across (a record at 150 %) puts the middle column's pixel centres on the
// disc's own centre line, above and below its opaque middle as well as across it.
const OntoCase ontoCases[] = {{"detailBetweenPixels", false, {70.4f, 55.7f}},
                              {"detailOnAHalfPixelAcross", false, {70.5f, 55.7f}},
                              {"opaqueMiddleBetweenPixels", true, {70.4f, 55.7f}},
                              {"opaqueMiddleOnAHalfPixelAcross", true, {70.5f, 55.5f}}};

using TurnedDiscOntoATarget = NamedCaseTest<OntoCase>;

TEST_P (TurnedDiscOntoATarget, BlendsAsJuceInsideTheClipOnly)
{
    const auto& c = GetParam();
    const auto picture = c.opaqueMiddle ? discWithOpaqueMiddle() : detailedDisc (81);
    constexpr float angle = 0.9f;

    // Something to blend over, with some transparency of its own.
    juce::Image backdrop (juce::Image::ARGB, 140, 120, true);
    juce::Random random (5);
    for (int y = 0; y < backdrop.getHeight(); ++y)
        for (int x = 0; x < backdrop.getWidth(); ++x)
            backdrop.setPixelAt (x, y, juce::Colour (static_cast<juce::uint32> (random.nextInt())).withAlpha (static_cast<juce::uint8> (100 + (x + y) % 156)));
    juce::RectangleList<int> clip;
    clip.add ({10, 5, 60, 40});
    clip.add ({70, 0, 1, 120}); // the middle column, top to bottom
    clip.add ({75, 30, 50, 70});
    clip.add ({20, 80, 30, 30});

    for (const auto kernel : TurnedDisc::availableKernels())
    {
        SCOPED_TRACE (nameOf (kernel));
        TurnedDisc disc;
        disc.kernel = kernel;
        disc.setPicture (picture);

        auto onto = backdrop.createCopy();
        {
            const juce::Image::BitmapData pixels (onto, juce::Image::BitmapData::readWrite);
            ASSERT_TRUE (disc.renderOnto (pixels, clip, c.centre, angle));
        }

        auto reference = backdrop.createCopy();
        const auto area = disc.render (c.centre, angle);
        {
            juce::Graphics g (reference);
            g.reduceClipRegion (clip);
            g.drawImageAt (disc.frame(), area.getX(), area.getY());
        }
        const auto [worst, at] = worstDifference (onto, reference);
        EXPECT_EQ (worst, 0) << "at " << at.x << ", " << at.y;
    }
}

INSTANTIATE_TEST_SUITE_P (Cases, TurnedDiscOntoATarget, testing::ValuesIn (ontoCases), CaseName{});

TEST (TurnedDisc, OntoATargetOtherThanArgbDrawsNothing)
{
    TurnedDisc disc;
    disc.setPicture (detailedDisc (41));
    auto target = test::solidImage (60, 60, juce::Colours::grey).convertedToFormat (juce::Image::RGB);
    const auto before = target.createCopy();
    {
        const juce::Image::BitmapData pixels (target, juce::Image::BitmapData::readWrite);
        EXPECT_FALSE (disc.renderOnto (pixels, juce::RectangleList<int> (target.getBounds()), {30.0f, 30.0f}, 0.4f));
    }
    EXPECT_EQ (worstDifference (target, before).first, 0);
}

TEST (TurnedDisc, OpaqueRadiusIsWhereEveryTurnIsOpaque)
{
    TurnedDisc disc;
    disc.setPicture (discWithOpaqueMiddle());
    const auto radius = disc.opaqueRadius();
    EXPECT_GT (radius, 26.0f);
    EXPECT_LT (radius, 30.0f);

    const juce::Point<float> centre (60.3f, 59.8f);
    for (const auto angle : {0.0f, 0.4f, 1.3f, 2.9f})
    {
        const auto area = disc.render (centre, angle);
        for (int y = 0; y < area.getHeight(); ++y)
            for (int x = 0; x < area.getWidth(); ++x)
            {
                const juce::Point<float> at (static_cast<float> (area.getX() + x) + 0.5f, static_cast<float> (area.getY() + y) + 0.5f);
                if (at.getDistanceFrom (centre) < radius)
                {
                    ASSERT_EQ (disc.frame().getPixelAt (x, y).getAlpha(), 255) << angle << " at " << x << ", " << y;
                }
            }
    }
}

TEST (TurnedDisc, EmptyOrNonSquarePictureDrawsNothing)
{
    TurnedDisc disc;
    EXPECT_TRUE (disc.render ({50.0f, 50.0f}, 1.0f).isEmpty());
    disc.setPicture (juce::Image (juce::Image::ARGB, 40, 30, true));
    EXPECT_TRUE (disc.isEmpty());
    disc.setPicture (detailedDisc (41));
    EXPECT_FALSE (disc.isEmpty());
    disc.setPicture ({});
    EXPECT_TRUE (disc.render ({50.0f, 50.0f}, 1.0f).isEmpty());
    EXPECT_EQ (disc.opaqueRadius(), 0.0f);
}

} // namespace
} // namespace zoral

// SPDX-License-Identifier: GPL-3.0-or-later
// The fast turned record against JUCE's own renderer: the same picture turned by the same angle must
// come out the same to within rounding, wherever its centre falls between pixels.

#include "SkinTestSupport.h"

#include "editor/TurnedDisc.h"
#include "support/NamedCases.h"

namespace zoral
{
namespace
{
using test::CaseName;
using test::NamedCaseTest;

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

struct TurnCase
{
    const char* name;
    float centreX, centreY, angle;
};

using TurnedDiscMatchesJuce = NamedCaseTest<TurnCase>;

TEST_P (TurnedDiscMatchesJuce, SamePixelsAsJucesTransformedDrawing)
{
    const auto& c = GetParam();
    const auto picture = detailedDisc (101);
    TurnedDisc disc;
    disc.setPicture (picture);
    const juce::Point<float> centre (c.centreX, c.centreY);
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

    // Compared premultiplied, as both were drawn: unpremultiplying faint pixels would magnify rounding.
    const auto premultiplied = [] (const juce::Image& image, int x, int y)
    {
        const auto p = image.getPixelAt (x, y).getPixelARGB();
        return juce::Colour (p.getRed(), p.getGreen(), p.getBlue(), p.getAlpha());
    };
    int worst = 0;
    juce::Point<int> worstAt;
    for (int y = 0; y < area.getHeight(); ++y)
        for (int x = 0; x < area.getWidth(); ++x)
        {
            const auto d = test::channelDistance (premultiplied (disc.frame(), x, y), premultiplied (reference, x, y));
            if (d > worst)
            {
                worst = d;
                worstAt = {x, y};
            }
        }
    EXPECT_LE (worst, 3) << "at " << worstAt.x << ", " << worstAt.y << ": " << premultiplied (disc.frame(), worstAt.x, worstAt.y).toString()
                         << " against " << premultiplied (reference, worstAt.x, worstAt.y).toString();
}

INSTANTIATE_TEST_SUITE_P (
    Cases, TurnedDiscMatchesJuce,
    testing::Values (TurnCase{"unturnedOnPixelCentres", 100.5f, 80.5f, 0.0f},
                     TurnCase{"smallTurn", 100.0f, 80.0f, 0.05f},
                     TurnCase{"quarterTurnBetweenPixels", 70.3f, 90.8f, 1.5707964f},
                     TurnCase{"backwards", 64.0f, 64.0f, -2.5f},
                     TurnCase{"nearlyWhole", 88.25f, 61.75f, 6.2f}),
    CaseName{});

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
}

} // namespace
} // namespace zoral

// SPDX-License-Identifier: GPL-3.0-or-later
// What the record knob draws, read back from createComponentSnapshot: the lit ring along the value
// arc (none at the centre of a bipolar knob), the marker at its angle, detent ticks, the pointer, the
// turning record, and the procedural record when the skin's images are missing.

#include "SkinTestSupport.h"

#include "editor/Skin.h"
#include "editor/SkinGeometry.h"
#include "editor/ZoralKnob.h"
#include "support/NamedCases.h"

namespace zoral
{
namespace
{
using test::CaseName;
using test::NamedCaseTest;
using test::channelDistance;
using test::countNear;
using test::pixelOnCircle;

constexpr float degrees = juce::MathConstants<float>::pi / 180.0f;
const juce::Colour ringGreen (0xFF00FF00);
const juce::Colour spotRed (0xFFFF0000);

// The window's knob: 424 px, so the design scale is 212 / 318 and the centre (212, 212).
constexpr int size = 424;
constexpr float k = 212.0f / 318.0f;
constexpr float ringRadius = 280.0f * k;
const juce::Point<float> centre (212.0f, 212.0f);

/** A record picture: a grey disc to the image's disc radius with a red spot high above its centre. */
juce::Image recordFixture()
{
    juce::Image image (juce::Image::ARGB, 760, 760, true);
    juce::Graphics g (image);
    const auto r = 380.0f * static_cast<float> (skin::geometry::recordFill);
    g.setColour (juce::Colour (0xFF303030));
    g.fillEllipse (380.0f - r, 380.0f - r, 2.0f * r, 2.0f * r);
    g.setColour (spotRed);
    g.fillEllipse (380.0f - 20.0f, 80.0f - 20.0f, 40.0f, 40.0f);
    return image;
}

/** The skin the window gives its speed knob, with fixture pictures: a green ring that shows exactly
    where the lit band is revealed. */
ZoralKnob::Skin skinFixture (bool withRecord = true, bool withRing = true)
{
    return ZoralKnob::Skin::fromImages (withRecord ? recordFixture() : juce::Image(), {},
                                        withRing ? test::solidImage (800, 800, ringGreen) : juce::Image(),
                                        skin::geometry::ringFillSpeed, skin::pink);
}

struct DrawRig
{
    explicit DrawRig (ZoralKnob::Mode mode = ZoralKnob::Mode::bipolar, const char* parameterId = "speed")
        : parameter (*processor.apvts.getParameter (parameterId))
        , knob (parameter, mode, mode == ZoralKnob::Mode::bipolar ? skin::pink : skin::cyan, "PLAYBACK SPEED", 7)
    {
        knob.setBounds (0, 0, size, size);
    }

    juce::Image draw (float value, float scale = 1.0f)
    {
        parameter.setValueNotifyingHost (value);
        return knob.createComponentSnapshot (knob.getLocalBounds(), true, scale);
    }

    ZoralAudioProcessor processor;
    juce::RangedAudioParameter& parameter;
    ZoralKnob knob;
};

/** The smallest colour distance to 'colour' among the 3 x 3 pixels around 'p'. */
int distanceNear (const juce::Image& image, juce::Point<int> p, juce::Colour colour)
{
    int best = 255;
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            best = juce::jmin (best, channelDistance (image.getPixelAt (p.x + dx, p.y + dy), colour));
    return best;
}

//==================================================================================================
// Skinned

TEST (ZoralKnobSkinned, BipolarAtTheCentreLightsNoRingAndNoGlow)
{
    DrawRig rig;
    rig.knob.setSkin (skinFixture());
    const auto image = rig.draw (0.5f);
    EXPECT_EQ (countNear (image, ringGreen, 60), 0);
    // The pointer's glow is the accent; without a lit ring there is none, only the white dot.
    EXPECT_EQ (countNear (image, skin::pink, 90), 0);
    EXPECT_LE (distanceNear (image, pixelOnCircle (centre, ringRadius, 0.0f), juce::Colours::white), 8);
}

struct ArcCase
{
    const char* name;
    ZoralKnob::Mode mode;
    float value;
    float litDegrees;
    float darkDegrees;
};

using ZoralKnobRing = NamedCaseTest<ArcCase>;

TEST_P (ZoralKnobRing, LitAlongTheValueArcOnly)
{
    const auto& c = GetParam();
    DrawRig rig (c.mode);
    rig.knob.setSkin (skinFixture());
    const auto image = rig.draw (c.value);
    EXPECT_LE (distanceNear (image, pixelOnCircle (centre, ringRadius, c.litDegrees * degrees), ringGreen), 2);
    EXPECT_GT (distanceNear (image, pixelOnCircle (centre, ringRadius, c.darkDegrees * degrees), ringGreen), 100);
    // The band is 80 design units wide about the ring's centre line.
    EXPECT_LE (distanceNear (image, pixelOnCircle (centre, ringRadius + 35.0f * k, c.litDegrees * degrees), ringGreen), 2);
    EXPECT_GT (distanceNear (image, pixelOnCircle (centre, ringRadius + 46.0f * k, c.litDegrees * degrees), ringGreen), 100);
}

INSTANTIATE_TEST_SUITE_P (
    Cases, ZoralKnobRing,
    testing::Values (ArcCase{"bipolarRight", ZoralKnob::Mode::bipolar, 0.75f, 35.0f, -35.0f},
                     ArcCase{"bipolarLeft", ZoralKnob::Mode::bipolar, 0.25f, -35.0f, 35.0f},
                     ArcCase{"unipolarFromTheStart", ZoralKnob::Mode::unipolar, 0.5f, -100.0f, 60.0f}),
    CaseName{});

struct RingEndCase
{
    const char* name;
    ZoralKnob::Mode mode;
    float value;
    float endDegrees;       ///< where the lit ring ends without the pointer over it
    bool beyondIsClockwise; ///< the side of that end the ring does not run on
};

using ZoralKnobRingEnd = NamedCaseTest<RingEndCase>;

TEST_P (ZoralKnobRingEnd, EndsRoundWhereThePointerDoesNotCoverIt)
{
    const auto& c = GetParam();
    DrawRig rig (c.mode);
    rig.knob.setSkin (skinFixture());
    const auto image = rig.draw (c.value);

    // The fixture's ring is solid green, so the lit band shows exactly where it is drawn: past the
    // end it goes on as a half disc as wide as the band (40 design units each side of the ring's
    // centre line), not as a square-cut end.
    const auto end = centre.getPointOnCircumference (ringRadius, c.endDegrees * degrees);
    const juce::Point<float> outward (std::sin (c.endDegrees * degrees), -std::cos (c.endDegrees * degrees));
    const auto clockwise = juce::Point<float> (std::cos (c.endDegrees * degrees), std::sin (c.endDegrees * degrees));
    const auto beyond = c.beyondIsClockwise ? clockwise : -clockwise;
    const auto at = [&] (float along, float across) { return (end + beyond * along + outward * across).roundToInt(); };
    const auto halfBand = 40.0f * k;

    EXPECT_LE (distanceNear (image, at (8.0f, 0.0f), ringGreen), 2) << "on the centre line, just past the end";
    EXPECT_LE (distanceNear (image, at (0.7f * halfBand, 0.0f), ringGreen), 2) << "on the centre line, near the round";
    EXPECT_LE (distanceNear (image, at (8.0f, 0.6f * halfBand), ringGreen), 2) << "inside the round, off the centre line";
    // Where a square end would still be lit, the round has turned away.
    EXPECT_GT (distanceNear (image, at (0.8f * halfBand, 0.8f * halfBand), ringGreen), 100) << "outer corner";
    EXPECT_GT (distanceNear (image, at (0.8f * halfBand, -0.8f * halfBand), ringGreen), 100) << "inner corner";
    EXPECT_GT (distanceNear (image, at (halfBand + 3.0f, 0.0f), ringGreen), 100) << "past the round";
}

INSTANTIATE_TEST_SUITE_P (
    Cases, ZoralKnobRingEnd,
    testing::Values (RingEndCase{"unipolarAtTheStartOfTravel", ZoralKnob::Mode::unipolar, 0.6f, -140.0f, false},
                     RingEndCase{"bipolarLitRightOfTheCentre", ZoralKnob::Mode::bipolar, 0.8f, 0.0f, false},
                     RingEndCase{"bipolarLitLeftOfTheCentre", ZoralKnob::Mode::bipolar, 0.2f, 0.0f, true}),
    CaseName{});

TEST (ZoralKnobSkinned, MarkerIsAmberAtItsAngleAndAbsentWhenNegative)
{
    DrawRig rig;
    rig.knob.setSkin (skinFixture());
    rig.knob.marker = 0.25f; // -70 degrees
    const auto markerAt = pixelOnCircle (centre, ringRadius + 23.0f * k, -70.0f * degrees);
    EXPECT_LE (distanceNear (rig.draw (0.5f), markerAt, skin::amber), 4);

    rig.knob.marker = -1.0f;
    EXPECT_EQ (countNear (rig.draw (0.5f), skin::amber, 40), 0);
}

TEST (ZoralKnobSkinned, MarkerIsDrawnOnUnipolarKnobsToo)
{
    DrawRig rig (ZoralKnob::Mode::unipolar, "retrig");
    rig.knob.setSkin (skinFixture());
    rig.knob.marker = 0.75f; // +70 degrees
    EXPECT_LE (distanceNear (rig.draw (0.1f), pixelOnCircle (centre, ringRadius + 23.0f * k, 70.0f * degrees), skin::amber), 4);
}

TEST (ZoralKnobSkinned, SelectedDetentTickIsTheBrightenedAccent)
{
    DrawRig rig (ZoralKnob::Mode::unipolar, "retrig");
    rig.knob.setSkin (skinFixture());
    rig.knob.detents = 13;
    const auto image = rig.draw (4.0f / 12.0f);
    const auto tickAngle = (4.0f / 12.0f * 280.0f - 140.0f) * degrees;
    EXPECT_LE (distanceNear (image, pixelOnCircle (centre, ringRadius + 22.0f * k, tickAngle), skin::pink.brighter (0.4f)), 8);
    // An unselected tick (the tenth, at +70 degrees): faint white.
    const auto at = pixelOnCircle (centre, ringRadius + 19.0f * k, 70.0f * degrees);
    EXPECT_LE (distanceNear (image, at, juce::Colours::white.withAlpha (static_cast<juce::uint8> (0x73))), 8);
}

TEST (ZoralKnobSkinned, RecordTurnsClockwiseWithTheSpin)
{
    DrawRig rig;
    rig.knob.setSkin (skinFixture());
    // The spot lies at 300 of the picture's 380 half width.
    const auto spotRadius = 300.0f / 380.0f * (262.0f * k / static_cast<float> (skin::geometry::recordFill));

    auto image = rig.draw (0.5f);
    EXPECT_LE (distanceNear (image, pixelOnCircle (centre, spotRadius, 0.0f), spotRed), 6);

    rig.knob.spinSpeed = 0.25;
    rig.knob.advanceSpin (1.0);
    image = rig.draw (0.5f);
    EXPECT_LE (distanceNear (image, pixelOnCircle (centre, spotRadius, 90.0f * degrees), spotRed), 6);
    EXPECT_GT (distanceNear (image, pixelOnCircle (centre, spotRadius, 0.0f), spotRed), 100);
}

TEST (ZoralKnobSkinned, HighDensityDisplayDrawsTheSamePictureAtTwiceThePixels)
{
    DrawRig rig;
    rig.knob.setSkin (skinFixture());
    rig.knob.marker = 0.25f;
    const auto image = rig.draw (0.75f, 2.0f);
    ASSERT_EQ (image.getWidth(), 2 * size);
    const auto twice = [] (juce::Point<int> p) { return p * 2; };
    EXPECT_LE (distanceNear (image, twice (pixelOnCircle (centre, ringRadius, 35.0f * degrees)), ringGreen), 2);
    EXPECT_LE (distanceNear (image, twice (pixelOnCircle (centre, ringRadius + 23.0f * k, -70.0f * degrees)), skin::amber), 4);
    EXPECT_LE (distanceNear (image, twice (pixelOnCircle (centre, 300.0f / 380.0f * 175.2f, 0.0f)), spotRed), 6);
}

TEST (ZoralKnobSkinned, APaintThatStartsAtAnotherScreenPixelDrawsTheSameKnob)
{
    // A window's repaint starts where its changed areas start, so the knob's pictures, made on one
    // paint, are drawn on the next at another offset: the same knob, as one drawn there afresh.
    const auto paintAt = [] (ZoralKnob& knob, juce::Point<int> origin, float scale)
    {
        const auto side = static_cast<int> (std::ceil (static_cast<float> (size) * scale));
        juce::Image image (juce::Image::ARGB, side + origin.x, side + origin.y, true);
        {
            juce::Graphics g (image);
            g.addTransform (juce::AffineTransform::scale (scale).translated (origin.toFloat()));
            knob.paintEntireComponent (g, true);
        }
        return image.getClippedImage ({origin.x, origin.y, side, side}).createCopy();
    };
    // The pictures of the ticks and the marker are made for one selected detent and marker place
    // first, and must follow when those change.
    struct Case
    {
        const char* name;
        ZoralKnob::Mode mode;
        const char* parameterId;
        int detents;
        float firstValue, value, firstMarker, marker;
    };
    const Case cases[] = {
        {"speed record", ZoralKnob::Mode::bipolar, "speed", 0, 0.75f, 0.75f, -1.0f, -1.0f},
        {"speed record turned back", ZoralKnob::Mode::bipolar, "speed", 0, 0.75f, 0.2f, -1.0f, -1.0f},
        {"speed record, marker moved", ZoralKnob::Mode::bipolar, "speed", 0, 0.75f, 0.75f, 0.6f, 0.25f},
        {"retrigger record, another detent", ZoralKnob::Mode::unipolar, "retrig", 13, 0.3f, 0.8f, -1.0f, 0.7f},
    };
    const auto windowSkin = [] (ZoralKnob::Mode mode)
    {
        return mode == ZoralKnob::Mode::bipolar
                   ? ZoralKnob::Skin::fromFiles ("record_speed.png", "label_speed.png", "ring_speed.png",
                                                 skin::geometry::ringFillSpeed, skin::pink)
                   : ZoralKnob::Skin::fromFiles ("record_retrig.png", "label_retrig.png", "ring_retrig.png",
                                                 skin::geometry::ringFillRetrig, skin::cyan);
    };
    for (const auto scale : {1.0f, 1.5f})
        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (scale) + " " + c.name);
            DrawRig moved (c.mode, c.parameterId);
            moved.knob.setSkin (windowSkin (c.mode));
            moved.knob.detents = c.detents;
            moved.knob.marker = c.firstMarker;
            moved.parameter.setValueNotifyingHost (c.firstValue);
            paintAt (moved.knob, {}, scale);
            moved.knob.marker = c.marker;
            moved.parameter.setValueNotifyingHost (c.value);
            const auto later = paintAt (moved.knob, {7, 13}, scale);

            DrawRig fresh (c.mode, c.parameterId);
            fresh.knob.setSkin (windowSkin (c.mode));
            fresh.knob.detents = c.detents;
            fresh.knob.marker = c.marker;
            fresh.parameter.setValueNotifyingHost (c.value);
            const auto afresh = paintAt (fresh.knob, {7, 13}, scale);

            int largest = 0;
            for (int y = 0; y < later.getHeight(); ++y)
                for (int x = 0; x < later.getWidth(); ++x)
                    largest = juce::jmax (largest, channelDistance (later.getPixelAt (x, y), afresh.getPixelAt (x, y)));
            EXPECT_LE (largest, 1);
        }
}

/** The sum of squared brightness steps between neighbouring pixels inside 'circle': how sharp a
    picture is. */
double edgeEnergy (const juce::Image& image, juce::Point<float> middle, float radius)
{
    double sum = 0.0;
    const auto brightness = [&] (int x, int y) { return static_cast<double> (image.getPixelAt (x, y).getBrightness()); };
    for (int y = 0; y < image.getHeight() - 1; ++y)
        for (int x = 0; x < image.getWidth() - 1; ++x)
            if (juce::Point<float> (static_cast<float> (x), static_cast<float> (y)).getDistanceFrom (middle) < radius)
            {
                const auto here = brightness (x, y);
                sum += std::pow (brightness (x + 1, y) - here, 2.0) + std::pow (brightness (x, y + 1) - here, 2.0);
            }
    return sum;
}

TEST (ZoralKnobSkinned, AtEveryScaleTheRecordIsAsSharpAsJucesOwnDrawing)
{
    // The window's speed knob at its place in the window, whose corner (45, 164) falls between the
    // screen's pixels at 1.25 and 1.5, against the same knob one place over, where it falls on them,
    // and against JUCE drawing the record at that scale.
    struct Case
    {
        float scale;
        juce::Point<int> between, on;
    };
    const Case cases[] = {{1.25f, {45, 164}, {44, 164}}, {1.5f, {45, 164}, {46, 164}}, {2.0f, {45, 164}, {45, 164}}};
    constexpr float turn = 0.7f;
    const auto recordImage = skin::image ("record_speed.png");
    const juce::Rectangle<int> window (0, 0, 500, 600);
    // Inside the disc, clear of its edge and of the ring's inner glow.
    const auto sharpness = [&] (const juce::Image& image, juce::Point<int> place, float scale)
    { return edgeEnergy (image, (place.toFloat() + centre) * scale, 0.85f * 262.0f * k * scale); };

    const auto draw = [&] (float scale, juce::Point<int> place)
    {
        DrawRig rig;
        rig.knob.setSkin (ZoralKnob::Skin::fromImages (recordImage, {}, skin::image ("ring_speed.png"),
                                                       skin::geometry::ringFillSpeed, skin::pink));
        rig.knob.spinSpeed = turn / juce::MathConstants<double>::twoPi;
        rig.knob.advanceSpin (1.0);
        rig.parameter.setValueNotifyingHost (0.5f); // no lit ring
        juce::Component parent;
        parent.setBounds (window);
        parent.addAndMakeVisible (rig.knob);
        rig.knob.setTopLeftPosition (place);
        return sharpness (parent.createComponentSnapshot (window, true, scale), place, scale);
    };

    // JUCE's own drawing at that scale: the picture resampled to the disc's size on the screen, then
    // turned about the disc's centre on the screen's pixels.
    const auto juceDrawing = [&] (float scale, juce::Point<int> place)
    {
        const auto diameter = 2.0f * 262.0f * k / static_cast<float> (skin::geometry::recordFill) * scale;
        const auto side = static_cast<int> (std::ceil (diameter)) + 2;
        juce::Image picture (juce::Image::ARGB, side, side, true);
        {
            juce::Graphics g (picture);
            g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
            g.drawImageTransformed (recordImage, juce::AffineTransform::scale (diameter / static_cast<float> (recordImage.getWidth()))
                                                     .translated ((static_cast<float> (side) - diameter) / 2.0f,
                                                                  (static_cast<float> (side) - diameter) / 2.0f));
        }
        juce::Image image (juce::Image::ARGB, juce::roundToInt (500.0f * scale), juce::roundToInt (600.0f * scale), true);
        juce::Graphics g (image);
        g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
        const auto half = static_cast<float> (side) / 2.0f;
        g.drawImageTransformed (picture, juce::AffineTransform::translation (-half, -half)
                                             .rotated (turn)
                                             .translated ((place.toFloat() + centre) * scale));
        return sharpness (image, place, scale);
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.scale);
        const auto between = draw (c.scale, c.between);
        EXPECT_GT (between / draw (c.scale, c.on), 0.95);
        EXPECT_GT (between / juceDrawing (c.scale, c.between), 0.95);
    }
}

TEST (ZoralKnobSkinned, MissingRingDropsOnlyTheRingAndGlow)
{
    DrawRig rig;
    rig.knob.setSkin (skinFixture (true, false));
    ASSERT_TRUE (rig.knob.isSkinned());
    const auto image = rig.draw (0.9f);
    EXPECT_EQ (countNear (image, ringGreen, 60), 0);
    EXPECT_EQ (countNear (image, skin::pink, 90), 0);
    EXPECT_LE (distanceNear (image, pixelOnCircle (centre, 100.0f, 30.0f * degrees), juce::Colour (0xFF303030)), 6);
}

//==================================================================================================
// Without skin images

TEST (ZoralKnobFallback, MissingRecordImageDrawsTheProceduralRecord)
{
    DrawRig rig;
    rig.knob.setSkin (skinFixture (false, true));
    EXPECT_FALSE (rig.knob.isSkinned());
    ASSERT_TRUE (rig.knob.getFallbackRecord().isValid());
    EXPECT_EQ (rig.knob.getFallbackRecord().getWidth(), size - 24);

    const auto image = rig.draw (0.75f);
    EXPECT_EQ (countNear (image, ringGreen, 60), 0); // the skin's ring belongs to the skinned drawing
    // The label in the knob's colour, left of the spindle where nothing is printed.
    const auto label = image.getPixelAt (212 - 42, 212);
    EXPECT_GT (label.getRed(), label.getBlue());
    EXPECT_GT (label.getBlue(), label.getGreen());
    // The value arc just outside the record, in the brightened knob colour.
    EXPECT_LE (distanceNear (image, pixelOnCircle (centre, 207.0f, 35.0f * degrees), skin::pink.brighter (0.3f)), 6);
}

TEST (ZoralKnobFallback, FallbackMarkerOnlyOnBipolarKnobs)
{
    const juce::Colour markerGold (0xFFF0C060);
    for (const auto mode : {ZoralKnob::Mode::bipolar, ZoralKnob::Mode::unipolar})
    {
        SCOPED_TRACE (mode == ZoralKnob::Mode::bipolar ? "bipolar" : "unipolar");
        DrawRig rig (mode);
        rig.knob.marker = 0.25f;
        const auto image = rig.draw (0.5f);
        const auto at = pixelOnCircle (centre, 207.0f + 10.0f, -70.0f * degrees);
        if (mode == ZoralKnob::Mode::bipolar)
            EXPECT_LE (distanceNear (image, at, markerGold), 6);
        else
            EXPECT_EQ (countNear (image, markerGold, 30), 0);
    }
}

TEST (ZoralKnobFallback, TooSmallToBuildDrawsNothingUntilItHasAnEarlierImage)
{
    ZoralAudioProcessor processor;
    ZoralKnob knob (*processor.apvts.getParameter ("speed"), ZoralKnob::Mode::bipolar, skin::pink, "PLAYBACK SPEED", 7);
    knob.setBounds (0, 0, 63, 200);
    EXPECT_FALSE (knob.getFallbackRecord().isValid());
    EXPECT_EQ (test::inkBounds (knob.createComponentSnapshot (knob.getLocalBounds())), juce::Rectangle<int>());

    knob.setSize (100, 100);
    ASSERT_TRUE (knob.getFallbackRecord().isValid());
    knob.setSize (50, 50);
    EXPECT_EQ (knob.getFallbackRecord().getWidth(), 76); // the 100 px knob's record stays
}

} // namespace
} // namespace zoral

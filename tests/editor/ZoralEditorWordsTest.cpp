// SPDX-License-Identifier: GPL-3.0-or-later
// What the window says: the chop record's own label.

#include "editor/EditorRig.h"
#include "editor/Skin.h"
#include "editor/SkinGeometry.h"

#include <gtest/gtest.h>

#include <cmath>

namespace zoral::test
{
namespace
{
namespace geometry = skin::geometry;

//==================================================================================================
// The chop record

/** How a record's label image shows on a knob of the window's size whose record is turned by
    'angle' (radians, clockwise), drawn by JUCE's own resampling. */
juce::Image labelOnKnob (const juce::Image& label, juce::Rectangle<int> knob, float angle)
{
    const auto half = static_cast<float> (knob.getWidth()) * 0.5f;
    const auto recordRadius = static_cast<float> (geometry::knobRecordRadiusUnits / geometry::knobHalfWidthUnits) * half;
    const auto scale = 2.0f * recordRadius / static_cast<float> (geometry::recordFill) / static_cast<float> (label.getWidth());
    const auto middle = static_cast<float> (label.getWidth()) * 0.5f;

    juce::Image out (juce::Image::ARGB, knob.getWidth(), knob.getHeight(), true);
    juce::Graphics g (out);
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    g.drawImageTransformed (label, juce::AffineTransform::translation (-middle, -middle)
                                       .scaled (scale)
                                       .rotated (angle)
                                       .translated (half, static_cast<float> (knob.getHeight()) * 0.5f));
    return out;
}

int distance (juce::Colour a, juce::Colour b)
{
    return std::abs (a.getRed() - b.getRed()) + std::abs (a.getGreen() - b.getGreen()) + std::abs (a.getBlue() - b.getBlue());
}

TEST (ZoralEditorChopRecord, CarriesItsOwnLabelTurningWithTheRecord)
{
    EditorRig r;
    auto& e = r.window();
    r.hostSets ("playMode", 1.0f);
    ASSERT_TRUE (e.chopKnob.isVisible());
    const auto chopLabel = skin::image ("label_chop.png");
    const auto retrigLabel = skin::image ("label_retrig.png");
    ASSERT_TRUE (chopLabel.isValid());

    // Upright, part way round, and upside down as every label is half the time.
    for (const double angle : {0.0, 1.3, juce::MathConstants<double>::pi})
    {
        SCOPED_TRACE (angle);
        e.chopKnob.spinSpeed = (angle - e.chopKnob.getSpinAngle()) / juce::MathConstants<double>::twoPi;
        e.chopKnob.advanceSpin (1.0);
        const auto shown = render (e.chopKnob);
        const auto asChop = labelOnKnob (chopLabel, e.chopKnob.getLocalBounds(), static_cast<float> (angle));
        const auto asRetrig = labelOnKnob (retrigLabel, e.chopKnob.getLocalBounds(), static_cast<float> (angle));

        // Where the two labels differ (their titles), the record shows the chop label's pixels.
        double fromChop = 0.0;
        double fromRetrig = 0.0;
        int pixels = 0;
        for (int y = 0; y < shown.getHeight(); ++y)
            for (int x = 0; x < shown.getWidth(); ++x)
                if (distance (asChop.getPixelAt (x, y), asRetrig.getPixelAt (x, y)) > 150)
                {
                    fromChop += distance (shown.getPixelAt (x, y), asChop.getPixelAt (x, y));
                    fromRetrig += distance (shown.getPixelAt (x, y), asRetrig.getPixelAt (x, y));
                    ++pixels;
                }
        ASSERT_GT (pixels, 100);
        // (The knob resamples the art twice, once to its size and once turned, so even the right
        // label differs a little at the letters' edges.)
        EXPECT_LT (fromChop, 0.4 * fromRetrig) << fromChop / pixels << " against " << fromRetrig / pixels << " a pixel";
    }
}

} // namespace
} // namespace zoral::test

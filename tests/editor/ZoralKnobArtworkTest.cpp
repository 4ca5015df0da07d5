// SPDX-License-Identifier: GPL-3.0-or-later
// The record artwork is seeded: the same seed gives the same marks on every run and every machine,
// and a thrown-away scratch still uses up its random values.

#include "editor/Skin.h"
#include "editor/ZoralKnob.h"
#include "plugin/PluginProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace zoral
{
namespace
{
/** The documented generator, written out on its own: 48-bit linear congruential, each value bits
    16..47 of the new state over 2^32. */
class ReferenceRandom
{
public:
    // The seed becomes the starting state unchanged; the 48-bit mask in next() trims it from the
    // first step on.
    explicit ReferenceRandom (std::int64_t seed)
        : state (static_cast<std::uint64_t> (seed))
    {
    }

    float next()
    {
        // Unsigned overflow wraps, and the mask then keeps only the low 48 bits, so the result is
        // the state times the multiplier plus 11, modulo 2^48.
        state = (state * 0x5DEECE66Dull + 11) & ((1ull << 48) - 1);
        const auto bits = static_cast<std::uint32_t> (state >> 16);
        // Bits 16..47 over 2^32 land in [0, 1], but float rounding can reach 1.0: bits 0xFFFFFFFF
        // gives 4294967295 / 4294967296, which rounds to exactly 1.0f.
        const auto v = static_cast<float> (bits) / 4294967296.0f;
        // A rounded-up 1.0 is pulled back to 1 - 2^-23, just below 1, so callers scaling by 2π or
        // a width never reach the top of the range.
        return v >= 1.0f ? 1.0f - std::ldexp (1.0f, -23) : v;
    }

private:
    std::uint64_t state;
};

/** The start points of the straight scratches the seed must give: sixteen attempts of four values,
    three more values for each one kept, ends outside 0.4 .. 0.97 of the radius thrown away. */
std::vector<juce::Point<float>> expectedScratchStarts (int seed)
{
    // Each attempt draws its four values in the order angle, radius, length and direction, so the
    // order here must match the knob's own draws.
    ReferenceRandom random (seed);
    std::vector<juce::Point<float>> starts;
    constexpr float twoPi = 6.2831853f;
    for (int attempt = 0; attempt < 16; ++attempt)
    {
        const auto t1 = twoPi * random.next();
        // The start radius is 0.42 .. 0.94. For example, 0.94 with a 0.22 length pointing outward
        // reaches 1.16, so that attempt is thrown away.
        const auto rad = 0.42f + 0.52f * random.next();
        const auto len = 0.04f + 0.18f * random.next();
        const auto t2 = twoPi * random.next();
        const juce::Point<float> p1 (rad * std::cos (t1), rad * std::sin (t1));
        const auto reach = (p1 + juce::Point<float> (len * std::cos (t2), len * std::sin (t2))).getDistanceFromOrigin();
        if (reach > 0.97f || reach < 0.4f)
            continue;
        // A kept scratch draws three more values that are unused here. Drawing them keeps later
        // attempts on the same values as the knob's generator.
        random.next();
        random.next();
        random.next();
        starts.push_back (p1);
    }
    return starts;
}

// A path's first iterator element is its start-new-subpath point, so x1 and y1 give where the
// scratch begins.
juce::Point<float> startOf (const juce::Path& path)
{
    juce::Path::Iterator it (path);
    it.next();
    return {it.x1, it.y1};
}

struct ArtRig
{
    // The knob's initialiser reads processor.apvts, which works only because processor is
    // declared, and so constructed, before knob.
    ArtRig (int seed, const char* label)
        : knob (*processor.apvts.getParameter ("retrig"), ZoralKnob::Mode::unipolar, skin::cyan, label, seed)
    {
    }
    ZoralAudioProcessor processor;
    ZoralKnob knob;
};

TEST (ZoralKnobArtwork, ScratchesFollowTheSeededGeneratorIncludingThrownAwayAttempts)
{
    for (const auto seed : {7, 42})
    {
        SCOPED_TRACE (seed);
        ArtRig rig (seed, "X");
        // The scratches are read after setSkin with an empty skin.
        rig.knob.setSkin ({});
        const auto expected = expectedScratchStarts (seed);
        const auto& scratches = rig.knob.getScratches();
        ASSERT_EQ (scratches.size(), expected.size() + 3); // three long arcs follow the straight ones
        for (size_t i = 0; i < expected.size(); ++i)
        {
            EXPECT_NEAR (startOf (scratches[i].curve).x, expected[i].x, 1e-5f);
            EXPECT_NEAR (startOf (scratches[i].curve).y, expected[i].y, 1e-5f);
            // Straight scratches get an alpha between 0.1 and 0.26; the long arcs after them have
            // a fixed 0.08 alpha and 0.003 width.
            EXPECT_GE (scratches[i].alpha, 0.1f);
            EXPECT_LE (scratches[i].alpha, 0.26f);
        }
        for (size_t i = expected.size(); i < scratches.size(); ++i)
        {
            EXPECT_FLOAT_EQ (scratches[i].alpha, 0.08f);
            EXPECT_FLOAT_EQ (scratches[i].width, 0.003f);
        }
    }
}

TEST (ZoralKnobArtwork, SameSeedSameScratchesAndANewSkinMakesThemAgain)
{
    ArtRig retrig (42, "RETRIGGER SPEED");
    ArtRig chop (42, "CHOP SLICES");
    ArtRig speed (7, "PLAYBACK SPEED");
    for (auto* rig : {&retrig, &chop, &speed})
        rig->knob.setSkin ({});

    // The labels differ but the seed is the same, so every curve must match. Seed 7 must give a
    // different first curve.
    ASSERT_EQ (retrig.knob.getScratches().size(), chop.knob.getScratches().size());
    for (size_t i = 0; i < retrig.knob.getScratches().size(); ++i)
        EXPECT_EQ (retrig.knob.getScratches()[i].curve.toString(), chop.knob.getScratches()[i].curve.toString());
    EXPECT_NE (retrig.knob.getScratches().front().curve.toString(), speed.knob.getScratches().front().curve.toString());

    const auto first = retrig.knob.getScratches().front().curve.toString();
    retrig.knob.setSkin ({});
    EXPECT_EQ (retrig.knob.getScratches().front().curve.toString(), first);
}

TEST (ZoralKnobArtwork, SameSeedSameFallbackRecordApartFromTheLabelText)
{
    ArtRig retrig (42, "RETRIGGER SPEED");
    ArtRig chop (42, "CHOP SLICES");
    retrig.knob.setBounds (0, 0, 224, 224);
    chop.knob.setBounds (0, 0, 224, 224);
    const auto& a = retrig.knob.getFallbackRecord();
    const auto& b = chop.knob.getFallbackRecord();
    ASSERT_EQ (a.getBounds(), b.getBounds());

    const auto middle = static_cast<float> (a.getWidth()) / 2.0f;
    // If the record is 200 px wide, middle is 100 and the label radius is 35 px.
    const auto labelRadius = 0.35f * middle;
    int differentOutside = 0;
    int differentInside = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto d = juce::Point<float> (static_cast<float> (x) + 0.5f, static_cast<float> (y) + 0.5f)
                               .getDistanceFrom ({middle, middle});
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                ++(d > labelRadius + 1.0f ? differentOutside : differentInside);
        }
    EXPECT_EQ (differentOutside, 0);
    // Some difference inside the radius shows the label text is drawn; none outside shows
    // everything else comes from the seed alone.
    EXPECT_GT (differentInside, 0);
}

} // namespace
} // namespace zoral

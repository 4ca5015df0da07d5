// SPDX-License-Identifier: GPL-3.0-or-later
// BPM SYNC on tonal and mixed material. The instrument's stretch may split the work, but what it
// makes of a pad, a plucked melody, a pad with kicks, swells into hits or a sweep must sound as
// clean as one pass of the same engine over the whole file: no click, dip, level step, sudden
// change of timbre or pitch glitch beyond what that pass itself shows.
#include "engine/analysis/Stretch.h"

#include "support/NamedCases.h"
#include "support/StretchMeasures.h"
#include "support/TonalLoops.h"
#include "support/WholeFileStretch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace zoral
{
namespace
{
using test::Material;

constexpr double loopSeconds = 6.0;
constexpr double rate = 44100.0;

/** What one stretch sounds like, measured. */
struct Figures
{
    test::Worst click, flux, dip, step, pitch;
    double peakDb = 0.0;
};

Figures measure (const SampleData& stretched, const std::vector<double>& typicalFlux, Material material, double ratio)
{
    Figures f;
    f.click = test::largestSecondDifference (stretched);
    f.flux = test::worstFluxZ (test::spectralFlux (stretched), typicalFlux);
    f.dip = test::worstDipDb (stretched);
    f.step = test::worstLevelStepDb (stretched);
    f.peakDb = test::peakDb (stretched);
    if (material == Material::sweep)
        f.pitch = test::worstPitchCents (stretched, [ratio] (double seconds)
                                         { return test::tonal::sweepHz (seconds / ratio, loopSeconds); });
    return f;
}

/** One whole-file pass's figures against ours, for the messages of a failed check. */
std::string describe (const Figures& whole, const Figures& ours)
{
    char text[512];
    std::snprintf (text, sizeof (text),
                   "whole-file / ours: click %.4f / %.4f, flux z %.1f / %.1f, dip %.2f / %.2f dB, step %.2f / %.2f dB, "
                   "pitch %.0f / %.0f cents, peak %.2f / %.2f dB",
                   whole.click.value, ours.click.value, whole.flux.value, ours.flux.value, whole.dip.value,
                   ours.dip.value, whole.step.value, ours.step.value, whole.pitch.value, ours.pitch.value, whole.peakDb,
                   ours.peakDb);
    return text;
}

struct TonalCase
{
    std::string name;
    Material material;
    double ratio;
};

using StretchTonalLoops = test::NamedCaseTest<TonalCase>;

TEST_P (StretchTonalLoops, SoundAsCleanAsOneWholeFilePass)
{
    const auto& c = GetParam();
    const auto loop = test::tonalLoop (c.material, loopSeconds, rate);
    const auto reference = test::wholeFileStretch (loop.sample, c.ratio, test::finerEngine);
    const auto copy = stretch::stretchedCopy (loop.sample, c.ratio);
    ASSERT_TRUE (isValid (*copy));
    ASSERT_EQ (copy->numFrames, reference.numFrames);

    const auto typicalFlux = test::spectralFlux (reference);
    const auto whole = measure (reference, typicalFlux, c.material, c.ratio);
    const auto ours = measure (*copy, typicalFlux, c.material, c.ratio);
    SCOPED_TRACE (describe (whole, ours));

    EXPECT_LE (ours.click.value, 1.5 * whole.click.value) << "a click at frame " << ours.click.frame;
    EXPECT_LE (ours.flux.value, 1.5 * whole.flux.value) << "a jump of timbre at frame " << ours.flux.frame;
    EXPECT_LE (ours.dip.value, whole.dip.value + 0.5) << "a dip at frame " << ours.dip.frame;
    EXPECT_LE (ours.step.value, whole.step.value + 0.5) << "a level step at frame " << ours.step.frame;
    EXPECT_LE (ours.peakDb, whole.peakDb + 0.5);
    if (c.material == Material::sweep)
    {
        EXPECT_LE (ours.pitch.value, whole.pitch.value + 35.0) << "cents, at frame " << ours.pitch.frame;
    }
}

std::vector<TonalCase> tonalCases()
{
    const std::pair<const char*, Material> materials[] = {{"Pad", Material::pad},
                                                          {"PluckedMelody", Material::pluck},
                                                          {"PadWithKicks", Material::padAndKicks},
                                                          {"SwellsIntoHits", Material::swells},
                                                          {"SineSweep", Material::sweep}};
    const std::pair<const char*, double> ratios[] = {
        {"DoubleTime", 0.5}, {"HundredToHundredTwenty", 0.8333}, {"HundredToEighty", 1.25}, {"HalfTime", 2.0}};
    std::vector<TonalCase> cases;
    for (const auto& [material, m] : materials)
        for (const auto& [ratio, r] : ratios)
            cases.push_back ({std::string (material) + ratio, m, r});
    return cases;
}

INSTANTIATE_TEST_SUITE_P (Materials, StretchTonalLoops, testing::ValuesIn (tonalCases()), test::CaseName{});

} // namespace
} // namespace zoral

// SPDX-License-Identifier: GPL-3.0-or-later
// The feel profiles: which one a feel matches.
#include "engine/FeelProfiles.h"

#include <gtest/gtest.h>

#include <functional>

namespace zoral
{
namespace
{

// Each case starts from the default feel, applies one change, and checks the names that both
// profile matchers return; a value still matches when it lies within one millionth of the
// profile's value.
TEST (FeelProfiles, MatchWithinOneMillionthOfEveryValueTheProfileSets)
{
    struct Case
    {
        const char* name;
        std::function<void (FeelSettings&)> change;
        const char* playback;
        const char* retrig;
    };
    // The hair-off and little-more cases put 3 + 5e-7 and 3 + 5e-6 against the built-in curve
    // power of 3, so the match tolerance must fall between those two offsets.
    const Case cases[] = {
        {"built-in feel", [] (FeelSettings&) {}, "DIRECT", "EVEN"},
        {"a hair off still matches", [] (FeelSettings& f) { f.zeroCurvePower = 3.0 + 5e-7; }, "DIRECT", "EVEN"},
        {"a little more does not", [] (FeelSettings& f) { f.zeroCurvePower = 3.0 + 5e-6; }, "CUSTOM", "EVEN"},
        {"full reverse away from 2", [] (FeelSettings& f) { f.maxReverse = 1.5; }, "CUSTOM", "EVEN"},
        {"full forward away from 2", [] (FeelSettings& f) { f.maxForward = 3.0; }, "CUSTOM", "EVEN"},
        {"EXTREME FINE",
         [] (FeelSettings& f)
         {
             // EXTREME FINE is reached by a linear mix of 0.1 together with a curve power of 5,
             // with every other playback value left at its default.
             f.zeroLinearMix = 0.1;
             f.zeroCurvePower = 5.0;
         },
         "EXTREME FINE", "EVEN"},
        {"PERFORMANCE",
         [] (FeelSettings& f)
         {
             // PERFORMANCE is reached by moving only the retrigger rate range, to 1 Hz and 60 Hz,
             // while the playback profile stays DIRECT.
             f.retrigMinHz = 1.0;
             f.retrigMaxHz = 60.0;
         },
         "DIRECT", "PERFORMANCE"},
        {"a retrigger threshold away from 0.03", [] (FeelSettings& f) { f.retrigOff = 0.05; }, "DIRECT", "CUSTOM"},
        {"settings outside both profiles count for neither",
         [] (FeelSettings& f)
         {
             // Neither matcher looks at these five keys, so changing them leaves the default
             // result of DIRECT and EVEN.
             f.rateSmoothMs = 9.0;
             f.stretchHopMs = 70.0;
             f.zeroMode = 1.0;
             f.dragPixels = 900.0;
             f.crossfadeMs = 0.5;
         },
         "DIRECT", "EVEN"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        FeelSettings feel;
        // Each change runs on a fresh default object, so a case differs from the built-in feel
        // only in the values it sets.
        c.change (feel);
        EXPECT_STREQ (matchPlaybackProfile (feel), c.playback);
        EXPECT_STREQ (matchRetrigProfile (feel), c.retrig);
    }
}

} // namespace
} // namespace zoral

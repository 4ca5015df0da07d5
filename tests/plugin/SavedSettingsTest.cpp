// SPDX-License-Identifier: GPL-3.0-or-later
// The standalone application's check of the state in its settings file: a state as JUCE writes it
// (or cut short, which the restore itself refuses cleanly) is left to the restore; a byte count that
// JUCE's reader would fail to allocate, or allocate far beyond the text, is dropped.

#include "plugin/SavedSettings.h"
#include "support/NamedCases.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

namespace
{
using zoral::test::CaseName;
using zoral::test::NamedCaseTest;

/** A saved state block, encoded as the standalone's settings file holds it. */
juce::String savedStateText()
{
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (
        *juce::parseXML (R"(<ZORAL samplePath="/music/loop.wav"><PARAM id="speed" value="0.25"/></ZORAL>)"), block);
    return block.toBase64Encoding();
}

juce::String encodedPart()
{
    return savedStateText().fromFirstOccurrenceOf (".", false, false);
}

struct StateTextCase
{
    std::string name;
    juce::String value;
    bool readable;
};

using StateText = NamedCaseTest<StateTextCase>;

TEST_P (StateText, IsReadableOnlyWhenItsCountFitsTheText)
{
    const auto& row = GetParam();
    EXPECT_EQ (zoral::settings::isReadableStateText (row.value), row.readable) << row.value;
    if (row.readable)
    {
        // What is let through decodes within the size of the text.
        juce::MemoryBlock block;
        block.fromBase64Encoding (row.value);
        EXPECT_LE (static_cast<int> (block.getSize()), row.value.length());
    }
}

INSTANTIATE_TEST_SUITE_P (
    Values, StateText,
    testing::Values (StateTextCase{"asWritten", savedStateText(), true},
                     StateTextCase{"emptyBlock", "0.", true},
                     StateTextCase{"cutShortByOneCharacter", savedStateText().dropLastCharacters (1), true},
                     StateTextCase{"countEqualsCharacters", "4.ABCD", true},
                     StateTextCase{"countAboveCharacters", "5.ABCD", false},
                     StateTextCase{"negativeCount", "-5." + encodedPart(), false},
                     StateTextCase{"countBeyondInt", "3000000000." + encodedPart(), false},
                     StateTextCase{"elevenDigits", "99999999999.ABCDEF", false},
                     StateTextCase{"signedCount", "+5.ABCDEF", false},
                     StateTextCase{"spaceInCount", " 5.ABCDEF", false},
                     StateTextCase{"noCount", ".ABCDEF", false},
                     StateTextCase{"noDot", "ABCDEF", false},
                     StateTextCase{"empty", "", false}),
    CaseName{});

TEST (StateText, OnlyAnUnreadableStateLeavesTheSettings)
{
    juce::PropertySet settings;
    settings.setValue ("windowX", 40);
    EXPECT_FALSE (zoral::settings::dropUnreadableState (settings)); // none saved yet

    settings.setValue (zoral::settings::stateKey, savedStateText());
    EXPECT_FALSE (zoral::settings::dropUnreadableState (settings));
    EXPECT_EQ (settings.getValue (zoral::settings::stateKey), savedStateText());

    settings.setValue (zoral::settings::stateKey, "-5." + encodedPart());
    EXPECT_TRUE (zoral::settings::dropUnreadableState (settings));
    EXPECT_FALSE (settings.containsKey (zoral::settings::stateKey));
    EXPECT_EQ (settings.getIntValue ("windowX"), 40);
}
} // namespace

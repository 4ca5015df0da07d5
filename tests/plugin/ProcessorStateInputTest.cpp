// SPDX-License-Identifier: GPL-3.0-or-later
// Hostile or damaged state blocks: whatever a project file holds, the parameters a restore leaves
// are numbers inside their ranges, and so is every state saved afterwards.

#include "plugin/ProcessorFixtures.h"
#include "support/NamedCases.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
using zoral::test::CaseName;
using zoral::test::NamedCaseTest;
using zoral::test::blockOf;
using zoral::test::blockWithLength;
using zoral::test::parameterValue;

juce::MemoryBlock blockWith (const juce::String& xml)
{
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (*juce::parseXML (xml), block);
    return block;
}

juce::MemoryBlock stateWithValue (const juce::String& id, const juce::String& value)
{
    return blockWith ("<ZORAL><PARAM id=\"" + id + "\" value=\"" + value + "\"/></ZORAL>");
}

struct ValueCase
{
    const char* name;
    const char* id;
    const char* text;
    float expected;
};

using ProcessorStateInput = NamedCaseTest<ValueCase>;

TEST_P (ProcessorStateInput, RestoredParameterIsANumberInItsRange)
{
    const auto& c = GetParam();
    zoral::ZoralAudioProcessor p;
    // Moved off the default first, so "takes the default" is seen to happen.
    const auto block = stateWithValue (c.id, "200");
    p.setStateInformation (block.getData(), static_cast<int> (block.getSize()));

    const auto damaged = stateWithValue (c.id, c.text);
    p.setStateInformation (damaged.getData(), static_cast<int> (damaged.getSize()));
    EXPECT_EQ (parameterValue (p, c.id), c.expected);

    // What is saved now is a plain number that restores to the same value elsewhere.
    juce::MemoryBlock saved;
    p.getStateInformation (saved);
    const auto xml = juce::AudioProcessor::getXmlFromBinary (saved.getData(), static_cast<int> (saved.getSize()));
    ASSERT_NE (xml, nullptr);
    EXPECT_FALSE (xml->toString().containsIgnoreCase ("nan")) << xml->toString();

    zoral::ZoralAudioProcessor other;
    other.setStateInformation (saved.getData(), static_cast<int> (saved.getSize()));
    EXPECT_EQ (parameterValue (other, c.id), c.expected);
}

// A value of "nan" once reached the parameter unchecked (clamping lets NaN through); saving it
// again then converted NaN to int inside the XML writer.
INSTANTIATE_TEST_SUITE_P (Values, ProcessorStateInput,
                          testing::Values (ValueCase{"NaNTakesTheDefault", "bpm", "nan", 120.0f},
                                           ValueCase{"UpperCaseNaN", "volume", "NaN", 0.0f},
                                           ValueCase{"NegativeNaN", "bpm", "-nan", 120.0f},
                                           ValueCase{"NaNOnAChoice", "playMode", "nan", 0.0f},
                                           ValueCase{"InfinityClampsToTheTop", "bpm", "inf", 300.0f},
                                           ValueCase{"MinusInfinityClampsToTheBottom", "volume", "-inf", -60.0f},
                                           ValueCase{"TextThatIsNoNumberReadsZero", "bpm", "fast", 40.0f}),
                          CaseName{});

struct IgnoredCase
{
    const char* name;
    std::string text;
    int lengthCut; ///< bytes the length field leaves off the end of the text
};

using ProcessorStateIgnored = NamedCaseTest<IgnoredCase>;

// Text that is not valid UTF-8 is not XML, and JUCE's parser cannot read a processing instruction
// inside the state: the block is ignored and nothing changes.
TEST_P (ProcessorStateIgnored, BlockChangesNothing)
{
    const auto& c = GetParam();
    zoral::ZoralAudioProcessor p;
    const auto before = stateWithValue ("bpm", "200");
    p.setStateInformation (before.getData(), static_cast<int> (before.getSize()));

    const auto block =
        blockWithLength (c.text, static_cast<juce::uint32> (c.text.size()) - static_cast<juce::uint32> (c.lengthCut));
    p.setStateInformation (block.getData(), static_cast<int> (block.getSize()));
    EXPECT_EQ (parameterValue (p, "bpm"), 200.0f);
}

const std::string bpm90 = "<ZORAL><PARAM id=\"bpm\" value=\"90\"/>";

// The first row once made JUCE's XML parser read past the end of its buffer (found by fuzzing the
// state block): the length field cuts the text inside a two-byte sequence.
INSTANTIATE_TEST_SUITE_P (
    Utf8, ProcessorStateIgnored,
    testing::Values (IgnoredCase{"TextEndsInsideASequence", bpm90 + "x\xd7\xd7</ZORAL>", 9},
                     IgnoredCase{"LoneLeadByte", bpm90 + "\xd7</ZORAL>", 0},
                     IgnoredCase{"StrayContinuationByte", bpm90 + "\x80</ZORAL>", 0},
                     IgnoredCase{"BadByteInAnAttribute",
                                 "<ZORAL samplePath=\"\xff\"><PARAM id=\"bpm\" value=\"90\"/></ZORAL>", 0}),
    CaseName{});

// Not well-formed either: the tree kept both values of the attribute but saved only one, so each
// save after such a restore differed from the one before (found by fuzzing the state block).
INSTANTIATE_TEST_SUITE_P (
    Attributes, ProcessorStateIgnored,
    testing::Values (IgnoredCase{"DuplicateAttribute", "<ZORAL><PARAM id=\"bpm\" id=\"volume\" value=\"90\"/></ZORAL>",
                                 0},
                     IgnoredCase{"DuplicateAttributeOnTheRoot",
                                 "<ZORAL a=\"1\" a=\"2\"><PARAM id=\"bpm\" value=\"90\"/></ZORAL>", 0}),
    CaseName{});

// The first row once hung the restore for good (found by fuzzing the state block): after the
// processing instruction the parser went back to it again and again.
INSTANTIATE_TEST_SUITE_P (
    Instructions, ProcessorStateIgnored,
    testing::Values (
        IgnoredCase{"InstructionBeforeText", bpm90 + "<?x?>b</ZORAL>", 0},
        IgnoredCase{"InstructionAfterTheDeclaration", "<?xml version=\"1.0\"?><?x?>" + bpm90 + "</ZORAL>", 0},
        IgnoredCase{"SecondDeclaration", "<?xml version=\"1.0\"?>" + bpm90 + "<?xml version=\"1.0\"?></ZORAL>", 0}),
    CaseName{});

TEST (ProcessorStateIgnored, DeclarationAfterWhiteSpaceIsRestored)
{
    zoral::ZoralAudioProcessor p;
    const std::string text = "\r\n <?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + bpm90 + "</ZORAL>";
    const auto block = blockOf (text);
    p.setStateInformation (block.getData(), static_cast<int> (block.getSize()));
    EXPECT_EQ (parameterValue (p, "bpm"), 90.0f);
}

TEST (ProcessorStateIgnored, ValidMultiByteTextIsRestored)
{
    zoral::ZoralAudioProcessor p;
    const auto block = blockWithLength (bpm90 + "\xc3\xa9</ZORAL>", static_cast<juce::uint32> (bpm90.size() + 10));
    p.setStateInformation (block.getData(), static_cast<int> (block.getSize()));
    EXPECT_EQ (parameterValue (p, "bpm"), 90.0f);
}
} // namespace

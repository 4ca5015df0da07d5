// SPDX-License-Identifier: GPL-3.0-or-later
#include "plugin/PluginProcessor.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>

namespace
{
using zoral::ZoralAudioProcessor;

struct ParameterRow
{
    const char* id;
    const char* name;
    // The three range fields are compared with exact equality against the host's range, so a float
    // row must give them exactly as the layout builds them; choice rows carry zeros there, which
    // go unread.
    float start, end, interval; ///< float parameters only
    float defaultValue;         ///< choice parameters: the index
    // Compared with the choice names joined by "|", so the names must appear in host order with
    // exactly this spelling and case.
    const char* choices;        ///< "|"-separated, nullptr for a float parameter
};

// The host-visible table, in host order.
const ParameterRow kRows[] = {
    {"speed", "Playback Speed", 0, 1, 0, 0.868041098f, nullptr},
    {"retrig", "Retrigger Speed", 0, 1, 0, 0, nullptr},
    {"retrigPoint", "Retrigger Point", 0, 1, 0, 0, nullptr},
    {"retrigMode", "Retrigger Mode", 0, 0, 0, 0, "SYNC|HZ"},
    {"bpm", "Tempo (no host)", 40, 300, 0.01f, 120, nullptr},
    {"speedMode", "Speed Mode", 0, 0, 0, 0, "VARISPEED|PITCH LOCK"},
    {"volume", "Volume", -60, 6, 0.01f, 0, nullptr},
    {"playMode", "Mode", 0, 0, 0, 0, "SCRATCH|CHOP"},
    {"chopVoices", "Chop Voices", 0, 0, 0, 0, "ONE AT A TIME|OVERLAP"},
    {"chopSlices", "Chop Slices", 0, 1, 0, 0.4f, nullptr},
    {"chopSens", "Chop Sensitivity", 0, 1, 0, 0.5f, nullptr},
    {"chopSliceMode", "Chop Slicing", 0, 0, 0, 0, "TRANSIENT|EVEN|FREE"},
    {"selStart", "Selection Start", 0, 1, 0, 0, nullptr},
    {"selEnd", "Selection End", 0, 1, 0, 1, nullptr},
    {"bpmSync", "BPM Sync", 0, 0, 0, 0, "OFF|ON"},
    {"sampleBpm", "Sample BPM", 0, 300, 0.1f, 0, nullptr},
};

// Copies the float's bytes so tests can compare a value to an exact bit pattern rather than within
// a tolerance; memcpy is the defined way to read a float's representation.
std::uint32_t bitsOf (float f)
{
    std::uint32_t bits = 0;
    std::memcpy (&bits, &f, sizeof (bits));
    return bits;
}

// Google Test builds a new fixture for each test, so every test starts from a fresh processor with
// default values and the default feel.
class ParameterLayoutTest : public testing::Test
{
protected:
    ZoralAudioProcessor processor;

    // Throws instead of returning null so an unknown id fails the running test rather than
    // dereferencing null; Google Test reports the exception as a failure.
    juce::RangedAudioParameter& param (const char* id)
    {
        auto* p = processor.apvts.getParameter (id);
        if (p == nullptr)
            throw std::runtime_error (std::string ("no parameter ") + id);
        return *p;
    }

    /** The text the host shows for a value in the parameter's own units. */
    juce::String textAt (const char* id, float value)
    {
        auto& p = param (id);
        // The value is converted to the normalised 0..1 position that getText expects; 1024 is
        // room enough that the whole text comes back untruncated.
        return p.getText (p.convertTo0to1 (value), 1024);
    }

    void setChoice (const char* id, int index)
    {
        auto& p = param (id);
        // The index goes through the parameter's range to its normalised position, and the
        // notifying setter also updates the raw value that other parameters' texts read, such as
        // the retrigger mode behind the retrigger text.
        p.setValueNotifyingHost (p.convertTo0to1 (static_cast<float> (index)));
    }
};

TEST_F (ParameterLayoutTest, HostSeesTheSixteenParametersInOrder)
{
    const auto& params = processor.getParameters();
    // Asserted before the loop because the loop indexes kRows by the host index, and kRows has
    // sixteen rows.
    ASSERT_EQ (params.size(), 16);
    for (int i = 0; i < params.size(); ++i)
    {
        const auto& row = kRows[i];
        SCOPED_TRACE (row.id);
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (params[i]);
        ASSERT_NE (ranged, nullptr);
        EXPECT_EQ (ranged->getParameterID(), row.id);
        EXPECT_EQ (ranged->getVersionHint(), 1);
        EXPECT_EQ (ranged->getName (1024), row.name);
        // Every label is empty: units such as dB, BPM or x are part of the value text instead, as
        // the text tests show.
        EXPECT_EQ (ranged->getLabel(), "");
        EXPECT_TRUE (ranged->isAutomatable());
        EXPECT_FALSE (ranged->isMetaParameter());
        EXPECT_EQ (ranged->getCategory(), juce::AudioProcessorParameter::genericParameter);

        if (row.choices == nullptr)
        {
            auto* f = dynamic_cast<juce::AudioParameterFloat*> (ranged);
            ASSERT_NE (f, nullptr);
            EXPECT_EQ (f->range.start, row.start);
            EXPECT_EQ (f->range.end, row.end);
            EXPECT_EQ (f->range.interval, row.interval);
            // The processor is fresh, so the current value is the default.
            EXPECT_FLOAT_EQ (f->get(), row.defaultValue);
            // Volume is left out here because its skew is deliberately not 1; its own test pins
            // that skew.
            if (std::strcmp (row.id, "volume") != 0)
            {
                EXPECT_EQ (f->range.skew, 1.0f);
            }
        }
        else
        {
            auto* c = dynamic_cast<juce::AudioParameterChoice*> (ranged);
            ASSERT_NE (c, nullptr);
            EXPECT_EQ (c->choices.joinIntoString ("|"), row.choices);
            // Every choice parameter starts at its first choice, which is also the normalised
            // default of 0.
            EXPECT_EQ (c->getIndex(), 0);
            EXPECT_EQ (ranged->getDefaultValue(), 0.0f);
            EXPECT_EQ (ranged->getCurrentValueAsText(), c->choices[0]);
        }
    }
}

TEST_F (ParameterLayoutTest, RawValuePointersFollowTheirParameters)
{
    const std::pair<const char*, std::atomic<float>*> pointers[] = {
        {"speed", processor.speedParam},
        {"retrig", processor.retrigParam},
        {"retrigPoint", processor.retrigPointParam},
        {"retrigMode", processor.retrigModeParam},
        {"bpm", processor.bpmParam},
        {"speedMode", processor.speedModeParam},
        {"volume", processor.volumeParam},
        {"playMode", processor.playModeParam},
        {"chopVoices", processor.chopVoicesParam},
        {"chopSlices", processor.chopSlicesParam},
        {"chopSens", processor.chopSensParam},
        {"chopSliceMode", processor.chopSliceModeParam},
        {"bpmSync", processor.bpmSyncParam},
        {"sampleBpm", processor.sampleBpmParam},
        {"selStart", processor.selStartParam},
        {"selEnd", processor.selEndParam},
    };
    for (const auto& [id, raw] : pointers)
    {
        SCOPED_TRACE (id);
        ASSERT_NE (raw, nullptr);
        auto& p = param (id);
        // Normalised 1.0 is the top of the range, so the raw atomic, which holds the value in the
        // parameter's own units, must read the range end; a pointer bound to the wrong parameter
        // or left null fails here.
        p.setValueNotifyingHost (1.0f);
        EXPECT_EQ (raw->load(), p.getNormalisableRange().end);
    }
}

TEST_F (ParameterLayoutTest, SpeedDefaultIsTheExactUnityKnob)
{
    // The default is pinned bit for bit, since a default that is only close would not show the
    // exact text checked next.
    EXPECT_EQ (bitsOf (dynamic_cast<juce::AudioParameterFloat&> (param ("speed")).get()), 0x3F5E37F1u);
    EXPECT_EQ (param ("speed").getCurrentValueAsText(), "+1.00x");
}

TEST_F (ParameterLayoutTest, VolumeCentreIsMinusTwelveDecibels)
{
    const auto& range = param ("volume").getNormalisableRange();
    // The skew is pinned bit for bit and is not symmetric, so the knob's middle maps to -12 dB, as
    // the next two checks confirm in both directions.
    EXPECT_EQ (bitsOf (range.skew), 0x400B4D75u);
    EXPECT_FALSE (range.symmetricSkew);
    EXPECT_NEAR (range.convertTo0to1 (-12.0f), 0.5f, 1e-6f);
    EXPECT_NEAR (range.convertFrom0to1 (0.5f), -12.0f, 1e-4f);
}

struct TextCase
{
    const char* id;
    float value;
    const char* expected;
};

// Combines the fixture with a parameter per case, so each text case also gets a fresh processor.
class ValueTextTest : public ParameterLayoutTest, public testing::WithParamInterface<TextCase>
{
};

/** The value a host's value field (or a screen reader) hands over for 'typed': typed back, a text
    means the value it shows. */
float typedValue (juce::RangedAudioParameter& p, const juce::String& typed)
{
    // Returns a normalised position, the same scale getText takes, so a text can be turned into a
    // value and shown again.
    return p.getValueForText (typed);
}

TEST_P (ValueTextTest, ShowsTheTextAndReadsItBack)
{
    const auto& c = GetParam();
    EXPECT_EQ (textAt (c.id, c.value), c.expected);
    auto& p = param (c.id);
    // Reading the expected text back and showing it again must give the same text, so a displayed
    // value survives being typed back.
    EXPECT_EQ (p.getText (typedValue (p, c.expected), 1024), c.expected);
}

// Speed is symmetric about the knob's middle and not linear: a quarter of the way from the middle
// shows 0.48x, not 1.00x.
INSTANTIATE_TEST_SUITE_P (Speed, ValueTextTest,
                          testing::Values (TextCase{"speed", 0.0f, "-2.00x"}, TextCase{"speed", 0.5f, "+0.00x"},
                                           TextCase{"speed", 0.75f, "+0.48x"}, TextCase{"speed", 1.0f, "+2.00x"},
                                           TextCase{"speed", 0.25f, "-0.48x"}));

// The bottom of the range and values rounding to it show -inf, and values just either side of zero
// both show 0.0 dB with no minus sign.
INSTANTIATE_TEST_SUITE_P (Volume, ValueTextTest,
                          testing::Values (TextCase{"volume", -60.0f, "-inf dB"},
                                           TextCase{"volume", -59.95f, "-inf dB"},
                                           TextCase{"volume", -59.9f, "-59.9 dB"}, TextCase{"volume", 0.04f, "0.0 dB"},
                                           TextCase{"volume", -0.04f, "0.0 dB"}, TextCase{"volume", -12.0f, "-12.0 dB"},
                                           TextCase{"volume", 6.0f, "6.0 dB"}, TextCase{"volume", -3.25f, "-3.3 dB"}));

// Percent texts round ties to even.
INSTANTIATE_TEST_SUITE_P (Percent, ValueTextTest,
                          testing::Values (TextCase{"retrigPoint", 0.125f, "12%"},
                                           TextCase{"retrigPoint", 0.375f, "38%"}, TextCase{"selEnd", 1.0f, "100%"},
                                           TextCase{"selStart", 0.0f, "0%"}, TextCase{"chopSens", 0.5f, "50%"},
                                           TextCase{"chopSens", 0.333f, "33%"}));

// A sample tempo of 0 is the automatic setting and shows AUTO instead of a tempo.
INSTANTIATE_TEST_SUITE_P (Tempo, ValueTextTest,
                          testing::Values (TextCase{"bpm", 120.0f, "120.0 BPM"}, TextCase{"bpm", 40.0f, "40.0 BPM"},
                                           TextCase{"bpm", 97.25f, "97.3 BPM"},
                                           TextCase{"sampleBpm", 95.5f, "95.5 BPM"},
                                           TextCase{"sampleBpm", 0.0f, "AUTO"}));

// The count is not linear in the knob: 0.4, the default, gives 8 slices, while 0.75 already gives
// 32.
INSTANTIATE_TEST_SUITE_P (SliceCount, ValueTextTest,
                          testing::Values (TextCase{"chopSlices", 0.0f, "2 SLICES"},
                                           TextCase{"chopSlices", 0.4f, "8 SLICES"},
                                           TextCase{"chopSlices", 0.75f, "32 SLICES"},
                                           TextCase{"chopSlices", 1.0f, "64 SLICES"}));

// A fresh processor's retrigMode is SYNC.
INSTANTIATE_TEST_SUITE_P (RetrigSync, ValueTextTest,
                          testing::Values (TextCase{"retrig", 0.0f, "OFF"}, TextCase{"retrig", 0.04f, "OFF"},
                                           TextCase{"retrig", 0.05f, "1/1"}, TextCase{"retrig", 0.25f, "1/4"},
                                           TextCase{"retrig", 0.5f, "1/8T"}, TextCase{"retrig", 1.0f, "1/128"}));

// Shared by the Hz test and the test without a mode pointer; below the first rate position the
// knob is OFF, and rates of 6.51 Hz and below show two decimals while 25.5 Hz and above show one.
const TextCase kRetrigHz[] = {
    {"retrig", 0.02f, "OFF"},     {"retrig", 0.1f, "0.73 Hz"},  {"retrig", 0.5f, "6.51 Hz"},
    {"retrig", 0.75f, "25.5 Hz"}, {"retrig", 1.0f, "100.0 Hz"},
};

TEST_F (ParameterLayoutTest, RetrigInHzModeShowsTheRate)
{
    // Hz mode must be set before any text is asked for, because the retrigger text is chosen from
    // the live mode.
    setChoice ("retrigMode", 1);
    for (const auto& c : kRetrigHz)
    {
        SCOPED_TRACE (c.value);
        EXPECT_EQ (textAt (c.id, c.value), c.expected);
        EXPECT_EQ (param (c.id).getText (typedValue (param (c.id), c.expected), 1024), c.expected);
    }
}

TEST_F (ParameterLayoutTest, RetrigWithoutAModePointerFollowsTheHzRule)
{
    // As while the layout is still being built: the mode is not known yet, whatever it says.
    setChoice ("retrigMode", 0);
    auto* const mode = processor.retrigModeParam;
    // With the mode pointer null the retrigger text falls back to the Hz rule even though the mode
    // says SYNC.
    processor.retrigModeParam = nullptr;
    for (const auto& c : kRetrigHz)
    {
        SCOPED_TRACE (c.value);
        EXPECT_EQ (textAt (c.id, c.value), c.expected);
    }
    // The pointer is restored before the fixture is destroyed, and the check after it shows the
    // SYNC text returns at once.
    processor.retrigModeParam = mode;
    EXPECT_EQ (textAt ("retrig", 1.0f), "1/128");
}

TEST_F (ParameterLayoutTest, SampleTempoShowsTheDetectedTempoAtAuto)
{
    // The detected tempo is read live, so the AUTO text shows it in brackets without the parameter
    // moving.
    processor.effectiveSampleBpm.store (128.0f);
    EXPECT_EQ (textAt ("sampleBpm", 0.0f), "AUTO (128.0)");
    EXPECT_EQ (textAt ("sampleBpm", 95.5f), "95.5 BPM");
}

TEST_F (ParameterLayoutTest, TextsFollowTheLiveFeel)
{
    zoral::FeelSettings f;
    f.maxForward = 4.0;
    f.retrigMaxHz = 50.0;
    // The feel changes the text mapping of the parameters at once, with no re-creation of the
    // layout.
    processor.setFeel (f);
    setChoice ("retrigMode", 1);
    EXPECT_EQ (textAt ("speed", 1.0f), "+4.00x");
    EXPECT_EQ (textAt ("speed", 0.0f), "-2.00x");
    // The top retrigger rate follows the feel's maximum rate.
    EXPECT_EQ (textAt ("retrig", 1.0f), "50.0 Hz");
    // The default position stays where it was: it does not follow the feel.
    EXPECT_EQ (bitsOf (dynamic_cast<juce::AudioParameterFloat&> (param ("speed")).get()), 0x3F5E37F1u);
}

TEST_F (ParameterLayoutTest, ChoicesShowTheirNames)
{
    setChoice ("chopSliceMode", 2);
    EXPECT_EQ (param ("chopSliceMode").getCurrentValueAsText(), "FREE");
    // A choice's raw value is its index in its own units, not a normalised position.
    EXPECT_EQ (processor.chopSliceModeParam->load(), 2.0f);
    setChoice ("speedMode", 1);
    EXPECT_EQ (param ("speedMode").getCurrentValueAsText(), "PITCH LOCK");
}

struct TypedCase
{
    const char* id;
    // Set before each case is read, because the retrigger text is parsed differently in SYNC and
    // Hz.
    int retrigMode; ///< 0 SYNC, 1 HZ
    const char* typed;
    const char* shows;
};

// Typed text is read in the units its parameter shows; a number without them as well.
const TypedCase kTyped[] = {
    {"bpm", 0, "133.5 BPM", "133.5 BPM"},
    {"volume", 0, "-6", "-6.0 dB"},
    {"playMode", 0, "CHOP", "CHOP"},
    {"retrigPoint", 0, "50", "50%"},
    {"chopSens", 0, " 75 % ", "75%"},
    {"selEnd", 0, "250%", "100%"},
    {"chopSlices", 0, "12", "12 SLICES"},
    {"chopSlices", 0, "5 SLICES", "4 SLICES"}, // the nearest count, the smaller of two as near
    {"chopSlices", 0, "1000", "64 SLICES"},
    {"speed", 0, "1", "+1.00x"},
    {"speed", 0, "-0.5x", "-0.50x"},
    {"speed", 0, "0", "+0.00x"},
    {"speed", 0, "9x", "+2.00x"},
    {"speed", 0, "inf", "+2.00x"},
    {"speed", 0, "-inf", "-2.00x"},
    {"retrig", 0, "1/4t", "1/4T"},
    {"retrig", 0, "OFF", "OFF"},
    {"retrig", 1, "12", "12.0 Hz"},
    {"retrig", 1, "0.1 Hz", "0.50 Hz"}, // below the slowest rate: the slowest, not off
    {"retrig", 1, "500 Hz", "100.0 Hz"},
    {"retrig", 1, "OFF", "OFF"},
    {"retrig", 1, "off", "OFF"},
    {"retrig", 1, "inf", "100.0 Hz"},
    // A decimal comma, as typed where it is the decimal separator.
    {"volume", 0, "-3,5 dB", "-3.5 dB"},
    {"bpm", 0, "133,5", "133.5 BPM"},
    {"speed", 0, "+1,5x", "+1.50x"},
    {"retrigPoint", 0, "12,5%", "12%"},
    // Choices by their names in any case.
    {"playMode", 0, "chop", "CHOP"},
    {"bpmSync", 0, " on ", "ON"},
    {"speedMode", 0, "Pitch Lock", "PITCH LOCK"},
    {"speedMode", 0, "varispeed", "VARISPEED"},
    {"sampleBpm", 0, "95.5", "95.5 BPM"},
    {"sampleBpm", 0, "auto", "AUTO"},
};

TEST_F (ParameterLayoutTest, TypedTextIsReadAsItsParameterShowsIt)
{
    for (const auto& c : kTyped)
    {
        SCOPED_TRACE (juce::String (c.id) + " '" + c.typed + "'");
        // Each case sets its mode afresh; reading a text does not move the parameter, so cases do
        // not affect one another.
        setChoice ("retrigMode", c.retrigMode);
        auto& p = param (c.id);
        EXPECT_EQ (p.getText (typedValue (p, c.typed), 1024), c.shows);
    }
}

TEST_F (ParameterLayoutTest, TypedRatesFollowTheLiveFeel)
{
    zoral::FeelSettings f;
    f.maxForward = 4.0;
    f.retrigOff = 0.2;
    processor.setFeel (f);
    setChoice ("retrigMode", 1);
    // With a forward maximum of 4, typing that maximum lands exactly on the top of the knob.
    EXPECT_EQ (typedValue (param ("speed"), "+4.00x"), 1.0f);
    EXPECT_EQ (param ("speed").getText (typedValue (param ("speed"), "3x"), 1024), "+3.00x");
    // The slowest rate sits at the moved threshold.
    EXPECT_EQ (param ("retrig").getText (typedValue (param ("retrig"), "0.5 Hz"), 1024), "0.50 Hz");
}

TEST_F (ParameterLayoutTest, EveryTextReadsBackToItself)
{
    // Whatever a host shows, typed back (or pasted from one instance into another), shows again.
    for (const float detectedTempo : {0.0f, 128.0f})
        for (const int mode : {0, 1})
        {
            // Each detected tempo and mode combination reruns the round trip, since both change
            // what sampleBpm and retrig show.
            processor.effectiveSampleBpm.store (detectedTempo);
            setChoice ("retrigMode", mode);
            for (auto* p : processor.getParameters())
            {
                SCOPED_TRACE (p->getName (64));
                // Each parameter is moved off its default first, so the texts are checked with a
                // current value other than a fresh one; retrig comes before retrigMode in host
                // order, so its texts are checked in the mode this loop set.
                p->setValueNotifyingHost (0.37f);
                for (int step = 0; step <= 256; ++step)
                {
                    // 257 evenly spaced positions from 0 to 1 inclusive; each step divided by 256
                    // is exact in float.
                    const auto shown = p->getText (static_cast<float> (step) / 256.0f, 1024);
                    // A rate a hair below standstill reads as standstill.
                    const auto expected = shown == "-0.00x" ? juce::String ("+0.00x") : shown;
                    // An assert, so the first text that fails to read back stops this test instead
                    // of flooding the output.
                    ASSERT_EQ (p->getText (p->getValueForText (shown), 1024), expected);
                }
            }
        }
}

TEST_F (ParameterLayoutTest, TextWithoutANumberOrAChoiceLeavesTheValueAsItIs)
{
    // An emptied field, a slip of the keyboard: JUCE would read 0 there (0 dB, 40 BPM, a standing
    // record, the first choice) and "nan" as a value that is not a number.
    setChoice ("retrigMode", 1);
    for (auto* p : processor.getParameters())
    {
        auto& ranged = dynamic_cast<juce::RangedAudioParameter&> (*p);
        SCOPED_TRACE (ranged.getParameterID());
        // Every parameter is moved off its default, and retrigMode stays on HZ, so keeping the
        // current value can be told apart from falling back to zero or the default.
        ranged.setValueNotifyingHost (ranged.getParameterID() == "retrigMode" ? 1.0f : 0.74f);
        for (const char* typed : {"", "   ", "abc", "nan", "-nan", "-", "+", ".", "x5", "choppy"})
        {
            SCOPED_TRACE (typed);
            // Each such text returns the current normalised value, so a host that applies it
            // leaves the parameter where it was.
            EXPECT_EQ (ranged.getValueForText (typed), ranged.getValue());
        }
    }
}

TEST_F (ParameterLayoutTest, ResetOrSetToNotANumberEveryParameterHoldsWhatAFreshInstanceHolds)
{
    // A host's reset to the default it was told, and a host's automation point or controller
    // value that is NaN: that must not reach the engine (a NaN speed plays at full speed, a NaN
    // volume is silence) nor the saved state.
    const ZoralAudioProcessor fresh;
    for (const bool reset : {true, false})
    {
        for (auto* p : processor.getParameters())
        {
            auto& ranged = dynamic_cast<juce::RangedAudioParameter&> (*p);
            const auto id = ranged.getParameterID();
            SCOPED_TRACE (id + (reset ? " reset" : " NaN"));
            // Moving to 0.74 first makes the reset or NaN a real change away from the default.
            ranged.setValueNotifyingHost (0.74f);
            ranged.setValueNotifyingHost (reset ? ranged.getDefaultValue() : std::numeric_limits<float>::quiet_NaN());
            EXPECT_EQ (processor.apvts.getRawParameterValue (id)->load(),
                       fresh.apvts.getRawParameterValue (id)->load());
            // After either a reset or a NaN, the parameter must hold its default, in normalised,
            // raw and text form alike.
            EXPECT_EQ (ranged.getValue(), ranged.getDefaultValue());
            EXPECT_EQ (ranged.getCurrentValueAsText(), fresh.apvts.getParameter (id)->getCurrentValueAsText());
        }
        juce::MemoryBlock saved;
        // The state is saved after every parameter has gone through this branch, so any NaN still
        // held would show up in the saved text.
        processor.getStateInformation (saved);
        EXPECT_FALSE (saved.toString().containsIgnoreCase ("nan"));
    }
}

struct ShortTextCase
{
    const char* id;
    float value; ///< in the parameter's own units
    // The most characters the host allows for the text.
    int room;
    const char* expected;
};

// Hosts with small displays ask for texts of a few characters.
const ShortTextCase kShortTexts[] = {
    {"bpm", 120.0f, 8, "120.0"},
    {"bpm", 120.0f, 9, "120.0 BPM"},
    {"bpm", 120.0f, 4, "120"},
    {"volume", -60.0f, 4, "-inf"},
    {"volume", -12.5f, 8, "-12.5 dB"},
    {"volume", -12.5f, 5, "-12.5"},
    {"speed", 0.0f, 4, "-2.0"},
    {"speed", 0.0f, 3, "-2"},
    {"chopSlices", 0.5f, 8, "12"},
    {"sampleBpm", 0.0f, 8, "AUTO"},
    {"sampleBpm", 0.0f, 12, "AUTO (128.0)"},
    {"chopVoices", 0.0f, 8, "ONE AT A"},
    {"chopVoices", 0.0f, 4, "ONE"},
    {"speedMode", 1.0f, 8, "PITCH LO"},
    {"chopSliceMode", 0.0f, 8, "TRANSIEN"},
};

TEST_F (ParameterLayoutTest, ValueTextsFitTheRoomTheHostGives)
{
    // Sets a detected tempo so the AUTO text of sampleBpm has a bracketed part that can be cut
    // away when room is short.
    processor.effectiveSampleBpm.store (128.0f);
    for (const auto& c : kShortTexts)
    {
        SCOPED_TRACE (juce::String (c.id) + " in " + juce::String (c.room));
        auto& p = param (c.id);
        EXPECT_EQ (p.getText (p.convertTo0to1 (c.value), c.room), c.expected);
    }

    // Every text of every parameter, in both retrigger modes: never longer than asked for, and the
    // whole text wherever it fits.
    for (const int mode : {0, 1})
    {
        setChoice ("retrigMode", mode);
        for (auto* p : processor.getParameters())
        {
            SCOPED_TRACE (p->getName (64));
            for (int step = 0; step <= 64; ++step)
            {
                const float v = static_cast<float> (step) / 64.0f;
                const auto whole = p->getText (v, 1024);
                for (int room = 1; room <= 16; ++room)
                {
                    const auto shown = p->getText (v, room);
                    // No text may be longer than the room given, and none may come back empty,
                    // even with room for a single character.
                    ASSERT_LE (shown.length(), room) << whole;
                    ASSERT_FALSE (shown.isEmpty()) << whole;
                    // A shortened form is used only when the whole text does not fit.
                    if (whole.length() <= room)
                    {
                        ASSERT_EQ (shown, whole);
                    }
                }
            }
        }
    }
}
} // namespace

// SPDX-License-Identifier: GPL-3.0-or-later
#include "plugin/PluginProcessor.h"

#include <gtest/gtest.h>

// The JUCE plug-in entry point that the format wrappers call to create the processor; the caller
// owns the result, hence the unique_ptr below.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();

namespace
{
using juce::AudioChannelSet;

TEST (ProcessorIdentity, EntryFunctionMakesTheInstrument)
{
    std::unique_ptr<juce::AudioProcessor> p (createPluginFilter());
    // Stops the test here unless the entry point built the instrument's own processor class, since
    // the checks that follow describe that class.
    ASSERT_NE (dynamic_cast<zoral::ZoralAudioProcessor*> (p.get()), nullptr);
    EXPECT_EQ (p->getName(), "Morvenza TAVO");
    EXPECT_TRUE (p->acceptsMidi());
    EXPECT_FALSE (p->producesMidi());
    EXPECT_FALSE (p->isMidiEffect());
    EXPECT_EQ (p->getTailLengthSeconds(), 0.0);
    EXPECT_TRUE (p->hasEditor());
}

TEST (ProcessorIdentity, OneProgramThatNeverChanges)
{
    zoral::ZoralAudioProcessor p;
    EXPECT_EQ (p.getNumPrograms(), 1);
    EXPECT_EQ (p.getCurrentProgram(), 0);
    // Program 3 does not exist; whatever index is set, the current program stays 0.
    p.setCurrentProgram (3);
    EXPECT_EQ (p.getCurrentProgram(), 0);
    // Renaming is ignored: every index, including out-of-range and negative ones, still reports an
    // empty name.
    p.changeProgramName (0, "Mine");
    for (const int index : {0, 1, -1, 7})
        EXPECT_EQ (p.getProgramName (index), "") << index;
}

TEST (ProcessorIdentity, OneStereoOutputNamedOutputAndNoInput)
{
    zoral::ZoralAudioProcessor p;
    EXPECT_EQ (p.getBusCount (true), 0);
    ASSERT_EQ (p.getBusCount (false), 1);
    const auto* out = p.getBus (false, 0);
    EXPECT_EQ (out->getName(), "Output");
    EXPECT_TRUE (out->isEnabledByDefault());
    EXPECT_EQ (out->getDefaultLayout(), AudioChannelSet::stereo());
    EXPECT_EQ (p.getTotalNumOutputChannels(), 2);
}

TEST (ProcessorIdentity, StartsAtFortyEightKilohertzBeforeAnyPrepare)
{
    zoral::ZoralAudioProcessor p;
    // Before any prepareToPlay supplies the host's rate, currentSampleRate already holds 48000.
    EXPECT_EQ (p.currentSampleRate.load(), 48000.0);
}

// One bus layout to offer isBusesLayoutSupported; 'accepted' is the expected answer, and 'name'
// labels the case in failure output through SCOPED_TRACE.
struct LayoutCase
{
    const char* name;
    std::vector<AudioChannelSet> inputs;
    std::vector<AudioChannelSet> outputs;
    bool accepted;
};

TEST (ProcessorBuses, AcceptsMonoOrStereoOutputWhateverTheInputs)
{
    // The table pins down the rule: the first output bus must be mono or stereo, while inputs and
    // any further output buses do not matter. Two discrete channels, a disabled set and a missing
    // output bus are refused.
    const LayoutCase cases[] = {
        {"stereo out", {}, {AudioChannelSet::stereo()}, true},
        {"mono out", {}, {AudioChannelSet::mono()}, true},
        {"mono out, stereo in", {AudioChannelSet::stereo()}, {AudioChannelSet::mono()}, true},
        {"stereo out, 5.1 in", {AudioChannelSet::create5point1()}, {AudioChannelSet::stereo()}, true},
        {"stereo out, then a 5.1 aux out", {}, {AudioChannelSet::stereo(), AudioChannelSet::create5point1()}, true},
        {"three channels", {}, {AudioChannelSet::createLCR()}, false},
        {"quadraphonic", {}, {AudioChannelSet::quadraphonic()}, false},
        {"5.1", {}, {AudioChannelSet::create5point1()}, false},
        {"two discrete channels are not stereo", {}, {AudioChannelSet::discreteChannels (2)}, false},
        {"disabled output", {}, {AudioChannelSet::disabled()}, false},
        {"no output bus", {AudioChannelSet::stereo()}, {}, false},
        {"nothing at all", {}, {}, false},
    };

    // One processor answers every case, because isBusesLayoutSupported only answers a query and
    // changes no buses.
    zoral::ZoralAudioProcessor p;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        juce::AudioProcessor::BusesLayout layout;
        for (const auto& set : c.inputs)
            layout.inputBuses.add (set);
        for (const auto& set : c.outputs)
            layout.outputBuses.add (set);
        EXPECT_EQ (p.isBusesLayoutSupported (layout), c.accepted);
    }
}

TEST (ProcessorBuses, HostCanSwitchToMonoAndBack)
{
    zoral::ZoralAudioProcessor p;
    ASSERT_TRUE (p.setChannelLayoutOfBus (false, 0, AudioChannelSet::mono()));
    EXPECT_EQ (p.getTotalNumOutputChannels(), 1);
    // A refused layout leaves the bus as it was, so the mono output stays at one channel.
    EXPECT_FALSE (p.setChannelLayoutOfBus (false, 0, AudioChannelSet::createLCR()));
    EXPECT_EQ (p.getTotalNumOutputChannels(), 1);
    ASSERT_TRUE (p.setChannelLayoutOfBus (false, 0, AudioChannelSet::stereo()));
    EXPECT_EQ (p.getTotalNumOutputChannels(), 2);
}
} // namespace

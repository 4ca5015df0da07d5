// SPDX-License-Identifier: GPL-3.0-or-later
// Loads the built VST3 bundle through JUCE's VST3 hosting, as a host does, and checks what a host
// sees: the plug-in's description, its buses, its parameters and a state round trip.

#include "host/TavoBundlePath.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>

namespace
{
const char* const kParameterNames[] = {
    "Playback Speed",  "Retrigger Speed", "Retrigger Point",  "Retrigger Mode",
    "Tempo (no host)", "Speed Mode",      "Volume",           "Mode",
    "Chop Voices",     "Chop Slices",     "Chop Sensitivity", "Chop Slicing",
    "Selection Start", "Selection End",   "BPM Sync",         "Sample BPM",
};
constexpr int kNumParameters = 16;

juce::File bundle()
{
    // <bundle>/Contents/<arch>-linux/<name>.so
    return juce::File (zoral::test::vst3Binary).getParentDirectory().getParentDirectory().getParentDirectory();
}

class VstHostTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (bundle().isDirectory()) << bundle().getFullPathName();
        format.findAllTypesForFile (types, bundle().getFullPathName());
        ASSERT_EQ (types.size(), 1);

        juce::String error;
        plugin = format.createInstanceFromDescription (*types[0], 48000.0, 512, error);
        ASSERT_NE (plugin, nullptr) << error;
    }

    juce::AudioProcessorParameter& parameter (int index) { return *plugin->getParameters()[index]; }

    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    std::unique_ptr<juce::AudioPluginInstance> plugin;
};

TEST_F (VstHostTest, ScanDescribesAnInstrument)
{
    const auto& d = *types[0];
    EXPECT_EQ (d.name, "Morvenza TAVO");
    EXPECT_EQ (d.manufacturerName, "Morvenza");
    EXPECT_EQ (d.pluginFormatName, "VST3");
    EXPECT_EQ (d.category, "Instrument|Sampler");
    EXPECT_EQ (d.version, "1.0.0");
    EXPECT_TRUE (d.isInstrument);
    EXPECT_EQ (d.numInputChannels, 0);
    EXPECT_EQ (d.numOutputChannels, 2);
}

TEST_F (VstHostTest, InstanceTakesMidiAndHasOneStereoOutput)
{
    EXPECT_EQ (plugin->getName(), "Morvenza TAVO");
    EXPECT_TRUE (plugin->acceptsMidi());
    EXPECT_FALSE (plugin->producesMidi());
    EXPECT_EQ (plugin->getBusCount (true), 0);
    ASSERT_EQ (plugin->getBusCount (false), 1);
    EXPECT_EQ (plugin->getChannelLayoutOfBus (false, 0), juce::AudioChannelSet::stereo());
}

TEST_F (VstHostTest, SixteenParametersInOrderThenOnlyTheWrappersOwn)
{
    const auto& params = plugin->getParameters();
    ASSERT_GE (params.size(), kNumParameters);
    for (int i = 0; i < kNumParameters; ++i)
    {
        SCOPED_TRACE (i);
        EXPECT_EQ (params[i]->getName (1024), kParameterNames[i]);
        EXPECT_TRUE (params[i]->isAutomatable());
    }

    // The VST3 wrapper adds a bypass switch and, so that MIDI controllers reach the instrument,
    // hidden parameters standing for them; none of those is ours.
    int bypass = 0;
    for (int i = kNumParameters; i < params.size(); ++i)
    {
        SCOPED_TRACE (i);
        const auto name = params[i]->getName (1024);
        if (name == "Bypass")
            ++bypass;
        else
        {
            EXPECT_TRUE (name.startsWith ("MIDI CC ")) << name;
            EXPECT_FALSE (params[i]->isAutomatable());
        }
    }
    EXPECT_EQ (bypass, 1);
}

TEST_F (VstHostTest, ValueTextsCrossTheBoundary)
{
    EXPECT_EQ (parameter (0).getCurrentValueAsText(), "+1.00x");
    EXPECT_EQ (parameter (4).getCurrentValueAsText(), "120.0 BPM");
    EXPECT_EQ (parameter (6).getCurrentValueAsText(), "0.0 dB");
    EXPECT_EQ (parameter (9).getCurrentValueAsText(), "8 SLICES");
    EXPECT_EQ (parameter (15).getCurrentValueAsText(), "AUTO");
}

TEST_F (VstHostTest, StateRestoresWhatWasSaved)
{
    auto& volume = parameter (6);
    auto& mode = parameter (7);
    volume.setValue (0.25f);
    mode.setValue (1.0f);

    juce::MemoryBlock saved;
    plugin->getStateInformation (saved);
    ASSERT_GT (saved.getSize(), 8u);

    volume.setValue (0.75f);
    mode.setValue (0.0f);
    plugin->setStateInformation (saved.getData(), static_cast<int> (saved.getSize()));

    EXPECT_NEAR (volume.getValue(), 0.25f, 1e-4f);
    EXPECT_EQ (mode.getValue(), 1.0f);
    EXPECT_EQ (mode.getCurrentValueAsText(), "CHOP");
}

TEST_F (VstHostTest, RendersABlockWithANote)
{
    plugin->setPlayConfigDetails (0, 2, 48000.0, 512);
    plugin->prepareToPlay (48000.0, 512);
    juce::AudioBuffer<float> buffer (2, 512);
    buffer.clear();
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, 0.8f), 10);
    plugin->processBlock (buffer, midi);
    plugin->releaseResources();

    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            ASSERT_TRUE (std::isfinite (buffer.getSample (ch, i)));
}
} // namespace

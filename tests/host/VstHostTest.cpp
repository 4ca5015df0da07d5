// SPDX-License-Identifier: GPL-3.0-or-later
// Loads the built VST3 bundle through JUCE's VST3 hosting, as a host does, and checks what a host
// sees: the plug-in's description, its buses, its parameters, a state round trip, a sample
// restored from a saved state played from MIDI in both modes, and its window opened on the screen
// in a host window (which needs a display).

#include "host/TavoBundlePath.h"
#include "support/TestHome.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>
#include <memory>
#include <vector>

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

    // What a host's value field hands back is read in the units the parameter shows.
    EXPECT_EQ (parameter (0).getText (parameter (0).getValueForText ("+1.00x"), 1024), "+1.00x");
    EXPECT_EQ (parameter (2).getText (parameter (2).getValueForText ("25%"), 1024), "25%");
    EXPECT_EQ (parameter (9).getText (parameter (9).getValueForText ("12 SLICES"), 1024), "12 SLICES");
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

//==================================================================================================
// Playing a sample restored from a saved state

constexpr double kRate = 48000.0;
constexpr int kHalf = 12000; // frames of each half of the test sample

/** Frame n of the test sample: 440 Hz for the first half, 880 Hz for the second, each half a
    whole number of cycles, the same on both channels. One more frame, 0, ends the sample, so a
    head parked on its last frame reads silence. */
float testSampleFrame (int n)
{
    const double hz = n < kHalf ? 440.0 : 880.0;
    return static_cast<float> (0.5 * std::sin (2.0 * juce::MathConstants<double>::pi * hz * (n % kHalf) / kRate));
}

juce::File writeTestSample()
{
    const auto file = juce::File (zoral::test::testHome()).getChildFile ("host test sample.wav");
    file.deleteFile();
    juce::AudioBuffer<float> audio (2, 2 * kHalf + 1);
    for (int n = 0; n <= 2 * kHalf; ++n)
        for (int ch = 0; ch < 2; ++ch)
            audio.setSample (ch, n, testSampleFrame (n));
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (file.createOutputStream().release(), kRate, 2, 24, {}, 0));
    writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
    return file;
}

/** The host's state block of a plug-in taken apart. The plug-in's own block (magic, length, XML,
    zero byte) sits at the start of the component state, which the host keeps base64-encoded in its
    own XML. Each layer is null or empty where it cannot be read. */
struct HostState
{
    std::unique_ptr<juce::XmlElement> head;
    juce::XmlElement* component = nullptr; ///< inside 'head'
    juce::MemoryBlock inner;               ///< the component state
    std::unique_ptr<juce::XmlElement> ours;
};

HostState readHostState (juce::AudioPluginInstance& plugin)
{
    HostState state;
    juce::MemoryBlock hostState;
    plugin.getStateInformation (hostState);
    state.head = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), static_cast<int> (hostState.getSize()));
    if (state.head == nullptr)
        return state;
    state.component = state.head->getChildByName ("IComponent");
    if (state.component == nullptr || !state.inner.fromBase64Encoding (state.component->getAllSubText()) ||
        state.inner.getSize() < 9)
        return state;
    state.ours =
        juce::AudioProcessor::getXmlFromBinary (state.inner.getData(), static_cast<int> (state.inner.getSize()));
    return state;
}

/** The host's state block of 'plugin' with the plug-in's own saved sample path replaced by 'path'. */
juce::MemoryBlock stateWithSamplePath (juce::AudioPluginInstance& plugin, const juce::String& path)
{
    auto state = readHostState (plugin);
    if (state.ours == nullptr)
        return {};
    const auto& inner = state.inner;
    const auto ourSize = 9 + static_cast<size_t> (juce::ByteOrder::littleEndianInt (inner.begin() + 4));
    state.ours->setAttribute ("samplePath", path);

    juce::MemoryBlock rebuilt;
    juce::AudioProcessor::copyXmlToBinary (*state.ours, rebuilt);
    rebuilt.append (inner.begin() + ourSize, inner.getSize() - ourSize);
    state.component->deleteAllTextElements();
    state.component->addTextElement (rebuilt.toBase64Encoding());

    juce::MemoryBlock result;
    juce::AudioProcessor::copyXmlToBinary (*state.head, result);
    return result;
}

/** The samplePath the plug-in saves now: it names the sample only once that has been loaded. */
juce::String savedSamplePath (juce::AudioPluginInstance& plugin)
{
    const auto state = readHostState (plugin);
    return state.ours != nullptr ? state.ours->getStringAttribute ("samplePath") : juce::String();
}

/** Zero crossings of channel 0 of 'out' over frames [from, to). */
int zeroCrossings (const std::vector<float>& out, int from, int to)
{
    int crossings = 0;
    for (int i = from + 1; i < to; ++i)
        if ((out[static_cast<size_t> (i - 1)] < 0.0f) != (out[static_cast<size_t> (i)] < 0.0f))
            ++crossings;
    return crossings;
}

/** Last frame louder than -34 dB, or -1: above the output DC blocker's tail (below 0.01 after a
    tone at 0.5), so the sample's own end shows. */
int lastAudibleFrame (const std::vector<float>& out)
{
    for (int i = static_cast<int> (out.size()); --i >= 0;)
        if (std::abs (out[static_cast<size_t> (i)]) > 0.02f)
            return i;
    return -1;
}

/** The host's window with the plug-in's editor in it, on the screen, as a host opens it. */
struct OpenEditor
{
    explicit OpenEditor (juce::AudioPluginInstance& plugin)
        : editor (plugin.createEditorIfNeeded())
    {
        if (editor == nullptr)
            return;
        editor->addToDesktop (0);
        editor->setVisible (true);
        pump (50);
    }

    static void pump (int ms) { juce::MessageManager::getInstance()->runDispatchLoopUntil (ms); }

    std::unique_ptr<juce::AudioProcessorEditor> editor;
};

TEST_F (VstHostTest, EditorOpensAtTheWindowSize)
{
    ASSERT_TRUE (plugin->hasEditor());
    OpenEditor open (*plugin);
    ASSERT_NE (open.editor, nullptr);
    EXPECT_TRUE (open.editor->isOnDesktop());
    EXPECT_EQ (open.editor->getWidth(), 965);
    EXPECT_EQ (open.editor->getHeight(), 724);
}

TEST_F (VstHostTest, EditorOpensAndClosesTenTimes)
{
    for (int i = 0; i < 10; ++i)
    {
        SCOPED_TRACE (i);
        OpenEditor open (*plugin);
        ASSERT_NE (open.editor, nullptr);
        EXPECT_EQ (open.editor->getBounds().getWidth(), 965);
    }
    EXPECT_EQ (plugin->getActiveEditor(), nullptr);
}

TEST_F (VstHostTest, EditorKeepsItsSizeThroughTheHostsScaleChanges)
{
    // The host's window takes the size the plug-in's view asks for at each scale. Returning to a
    // scale gives the size that scale gave before: nothing is left over from the ones between.
    OpenEditor open (*plugin);
    ASSERT_NE (open.editor, nullptr);
    const auto near = [&] (float scale)
    {
        return std::abs (open.editor->getWidth() - 965.0f * scale) <= 1.0f &&
               std::abs (open.editor->getHeight() - 724.0f * scale) <= 1.0f;
    };
    for (const float scale : {1.5f, 2.0f, 1.25f, 1.75f, 1.1f, 1.0f})
    {
        SCOPED_TRACE (scale);
        open.editor->setScaleFactor (scale);
        // The view's resize reaches the host's window through the plug-in's message loop.
        for (int wait = 0; wait < 250 && !near (scale); ++wait)
            OpenEditor::pump (20);
        OpenEditor::pump (50);
        EXPECT_NEAR (open.editor->getWidth(), 965.0f * scale, 1.0f);
        EXPECT_NEAR (open.editor->getHeight(), 724.0f * scale, 1.0f);
    }
    EXPECT_EQ (open.editor->getWidth(), 965);
    EXPECT_EQ (open.editor->getHeight(), 724);
}

class VstHostPlaybackTest : public VstHostTest
{
protected:
    /** Restores a state naming the test sample and waits until the plug-in plays it: the state
        names the sample from the restore on, so the host listens for it, with a note on its
        first key (which sounds in both modes) in blocks between turns of the message loop. */
    void loadTestSample() { loadTestSample (*plugin); }

    static void loadTestSample (juce::AudioPluginInstance& instance)
    {
        const auto file = writeTestSample();
        const auto state = stateWithSamplePath (instance, file.getFullPathName());
        ASSERT_GT (state.getSize(), 0u);
        instance.setPlayConfigDetails (0, 2, kRate, kBlock);
        instance.prepareToPlay (kRate, kBlock);
        instance.setStateInformation (state.getData(), static_cast<int> (state.getSize()));
        EXPECT_EQ (savedSamplePath (instance), file.getFullPathName());

        bool sounds = false;
        for (int i = 0; i < 250 && !sounds; ++i)
        {
            juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
            juce::AudioBuffer<float> buffer (2, kBlock);
            buffer.clear();
            juce::MidiBuffer midi;
            midi.addEvent (juce::MidiMessage::noteOn (1, 36, 0.8f), 0);
            instance.processBlock (buffer, midi);
            sounds = buffer.getMagnitude (0, kBlock) > 0.01f;
        }
        ASSERT_TRUE (sounds);

        // Ready to play from the start again, as after a host's transport stop.
        instance.releaseResources();
        instance.prepareToPlay (kRate, kBlock);
    }

    /** Holds 'key' from the first frame and renders 'numFrames'; returns channel 0. With
        'windowTicks', the message thread runs for a moment after each block, as a host's does
        while its window is open. */
    std::vector<float> play (int key, int numFrames, bool windowTicks = false)
    {
        return play (*plugin, key, numFrames, windowTicks);
    }

    static std::vector<float> play (juce::AudioPluginInstance& instance, int key, int numFrames,
                                    bool windowTicks = false)
    {
        std::vector<float> out;
        juce::AudioBuffer<float> buffer (2, kBlock);
        for (int done = 0; done < numFrames; done += kBlock)
        {
            if (windowTicks)
                OpenEditor::pump (2);
            juce::MidiBuffer midi;
            if (done == 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, key, 0.8f), 0);
            buffer.clear();
            instance.processBlock (buffer, midi);
            out.insert (out.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + kBlock);
        }
        return out;
    }

    /** The sample at its own speed from a note: 440 Hz, then 880 Hz, then silence at its end. */
    static void expectWholeTestSample (const std::vector<float>& out)
    {
        EXPECT_NEAR (lastAudibleFrame (out), 2 * kHalf, 50);
        EXPECT_NEAR (zeroCrossings (out, 1000, 11000), 2 * 440 * 10000 / 48000, 4);
        EXPECT_NEAR (zeroCrossings (out, 13000, 23000), 2 * 880 * 10000 / 48000, 4);
    }

    static constexpr int kBlock = 512;
};

TEST_F (VstHostPlaybackTest, ScratchPlaysTheRestoredSampleFromANote)
{
    loadTestSample();
    const auto out = play (60, 4 * kHalf);
    plugin->releaseResources();

    expectWholeTestSample (out);
    float loudest = 0.0f;
    for (const float x : out)
        loudest = std::max (loudest, std::abs (x));
    EXPECT_NEAR (loudest, 0.5f, 0.02f);
}

TEST_F (VstHostPlaybackTest, PlaysWhileTheEditorIsOpen)
{
    loadTestSample();
    OpenEditor open (*plugin);
    ASSERT_NE (open.editor, nullptr);
    const auto out = play (60, 4 * kHalf, true);
    plugin->releaseResources();

    expectWholeTestSample (out);
}

TEST_F (VstHostPlaybackTest, TwoInstancesKeepPlayingAsTheirWindowsAndTheOtherInstanceGo)
{
    // A project with two instances: each window opened and closed in turn, then one instance
    // removed while the other's window stays open. What is left plays and shows on.
    juce::String error;
    std::unique_ptr<juce::AudioPluginInstance> second (
        format.createInstanceFromDescription (*types[0], kRate, kBlock, error));
    ASSERT_NE (second, nullptr) << error;
    loadTestSample (*plugin);
    loadTestSample (*second);

    auto first = std::make_unique<OpenEditor> (*plugin);
    OpenEditor other (*second);
    ASSERT_NE (first->editor, nullptr);
    ASSERT_NE (other.editor, nullptr);
    first.reset();
    OpenEditor::pump (50);
    {
        SCOPED_TRACE ("first window closed");
        expectWholeTestSample (play (*second, 60, 4 * kHalf, true));
        second->releaseResources();
        second->prepareToPlay (kRate, kBlock);
    }

    first = std::make_unique<OpenEditor> (*plugin);
    ASSERT_NE (first->editor, nullptr);
    first.reset();
    plugin.reset();
    OpenEditor::pump (600); // past the survivor's own timers
    {
        SCOPED_TRACE ("first instance removed");
        EXPECT_TRUE (other.editor->isOnDesktop());
        EXPECT_EQ (other.editor->getWidth(), 965);
        expectWholeTestSample (play (*second, 60, 4 * kHalf, true));
        second->releaseResources();
    }

    other.editor.reset();
    {
        OpenEditor reopened (*second);
        ASSERT_NE (reopened.editor, nullptr);
        EXPECT_EQ (reopened.editor->getWidth(), 965);
    }

    // With no instance left the plug-in's framework shuts down; an instance added after that
    // starts it again.
    second.reset();
    OpenEditor::pump (100);
    plugin = format.createInstanceFromDescription (*types[0], kRate, kBlock, error);
    ASSERT_NE (plugin, nullptr) << error;
    loadTestSample (*plugin);
    OpenEditor again (*plugin);
    ASSERT_NE (again.editor, nullptr);
    EXPECT_EQ (again.editor->getWidth(), 965);
    SCOPED_TRACE ("an instance added after all were gone");
    expectWholeTestSample (play (*plugin, 60, 4 * kHalf, true));
    plugin->releaseResources();
}

TEST_F (VstHostPlaybackTest, ChopKey36PlaysTheFirstSlice)
{
    parameter (7).setValue (1.0f);  // Mode: CHOP
    parameter (11).setValue (0.5f); // Chop Slicing: EVEN
    parameter (9).setValue (0.0f);  // Chop Slices: 2
    loadTestSample();
    const auto out = play (36, 4 * kHalf);
    plugin->releaseResources();

    // Slice 0 is the 440 Hz half, released so that its fade ends at the slice's edge.
    EXPECT_NEAR (lastAudibleFrame (out), kHalf, 50);
    EXPECT_NEAR (zeroCrossings (out, 1000, 11000), 2 * 440 * 10000 / 48000, 4);
}

} // namespace

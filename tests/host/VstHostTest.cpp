// SPDX-License-Identifier: GPL-3.0-or-later
// Loads the built VST3 bundle through JUCE's VST3 hosting, as a host does, and checks what a host
// sees: the plug-in's description, its buses, its parameters, a state round trip, a sample
// restored from a saved state played from MIDI in both modes, and its window opened on the screen
// in a host window (which needs a display). Further down, the plug-in's own VST3 interfaces are
// driven directly, as a host's engine drives them: bus arrangements, activation cycles at other
// rates and block sizes, automation point queues, the host's bypass and controller parameters,
// and a state restored while another thread plays.

#include "host/TavoBundlePath.h"
#include "support/TestHome.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivstevents.h>
#include <pluginterfaces/vst/ivstparameterchanges.h>
#include <pluginterfaces/vst/ivstprocesscontext.h>

#include <atomic>
#include <cmath>
#include <deque>
#include <limits>
#include <memory>
#include <thread>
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
        names the sample from the restore on, and then the host listens for it. */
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
        listenUntilItPlays (instance);
    }

    /** Plays a note on the first key (which sounds in both modes) in blocks between turns of the
        message loop until the restored sample sounds, then prepares 'instance' again. */
    static void listenUntilItPlays (juce::AudioPluginInstance& instance)
    {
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

//==================================================================================================
// Driving the plug-in's VST3 interfaces directly, as a host's engine does: bus arrangements,
// activation cycles, process calls with parameter point queues and note events.

namespace vst = Steinberg::Vst;
using Steinberg::kResultOk;
using Steinberg::kResultTrue;

// The SDK's interfaces have no virtual destructor: COM objects are released, never deleted
// through them.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"

/** A COM object the test owns on the stack; the plug-in only borrows it for one call. */
template <class Interface>
struct Borrowed : Interface
{
    virtual ~Borrowed() = default;
    Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID wanted, void** obj) override
    {
        if (Steinberg::FUnknownPrivate::iidEqual (wanted, Interface::iid) ||
            Steinberg::FUnknownPrivate::iidEqual (wanted, Steinberg::FUnknown::iid))
        {
            *obj = this;
            return kResultOk;
        }
        *obj = nullptr;
        return Steinberg::kNoInterface;
    }
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }
};

/** The automation points of one parameter in one block. */
struct PointQueue : Borrowed<vst::IParamValueQueue>
{
    PointQueue (vst::ParamID i, std::vector<std::pair<int, double>> p)
        : id (i)
        , points (std::move (p))
    {
    }
    vst::ParamID PLUGIN_API getParameterId() override { return id; }
    Steinberg::int32 PLUGIN_API getPointCount() override { return static_cast<Steinberg::int32> (points.size()); }
    Steinberg::tresult PLUGIN_API getPoint (Steinberg::int32 index, Steinberg::int32& offset, vst::ParamValue& value) override
    {
        if (index < 0 || index >= getPointCount())
            return Steinberg::kResultFalse;
        offset = points[static_cast<size_t> (index)].first;
        value = points[static_cast<size_t> (index)].second;
        return kResultTrue;
    }
    Steinberg::tresult PLUGIN_API addPoint (Steinberg::int32, vst::ParamValue, Steinberg::int32&) override
    {
        return Steinberg::kResultFalse;
    }

    vst::ParamID id;
    std::vector<std::pair<int, double>> points; ///< (frame in the block, normalised value)
};

struct ParameterChanges : Borrowed<vst::IParameterChanges>
{
    void add (vst::ParamID id, std::vector<std::pair<int, double>> points) { queues.emplace_back (id, std::move (points)); }
    Steinberg::int32 PLUGIN_API getParameterCount() override { return static_cast<Steinberg::int32> (queues.size()); }
    vst::IParamValueQueue* PLUGIN_API getParameterData (Steinberg::int32 index) override
    {
        return index >= 0 && index < getParameterCount() ? &queues[static_cast<size_t> (index)] : nullptr;
    }
    vst::IParamValueQueue* PLUGIN_API addParameterData (const vst::ParamID&, Steinberg::int32&) override { return nullptr; }

    std::deque<PointQueue> queues;
};

struct NoteEvents : Borrowed<vst::IEventList>
{
    void noteOn (int key, int frame) { add (vst::Event::kNoteOnEvent, key, frame); }
    void noteOff (int key, int frame) { add (vst::Event::kNoteOffEvent, key, frame); }
    void add (vst::Event::EventTypes type, int key, int frame)
    {
        vst::Event e{};
        e.type = static_cast<Steinberg::uint16> (type);
        e.sampleOffset = frame;
        if (type == vst::Event::kNoteOnEvent)
            e.noteOn = {0, static_cast<Steinberg::int16> (key), 0.0f, 0.8f, 0, -1};
        else
            e.noteOff = {0, static_cast<Steinberg::int16> (key), 0.0f, -1, 0.0f};
        events.push_back (e);
    }
    Steinberg::int32 PLUGIN_API getEventCount() override { return static_cast<Steinberg::int32> (events.size()); }
    Steinberg::tresult PLUGIN_API getEvent (Steinberg::int32 index, vst::Event& e) override
    {
        if (index < 0 || index >= getEventCount())
            return Steinberg::kResultFalse;
        e = events[static_cast<size_t> (index)];
        return kResultTrue;
    }
    Steinberg::tresult PLUGIN_API addEvent (vst::Event&) override { return Steinberg::kResultFalse; }

    std::vector<vst::Event> events;
};

#pragma GCC diagnostic pop

/** The plug-in's own VST3 component and audio processor inside a JUCE-hosted instance, driven
    without JUCE's hosting in between. JUCE's instance is never prepared meanwhile; whatever this
    activates is deactivated again when it goes. */
class DirectHost
{
public:
    explicit DirectHost (juce::AudioPluginInstance& instance)
    {
        struct Visitor : juce::ExtensionsVisitor
        {
            void visitVST3Client (const VST3Client& client) override { found = client.getIComponentPtr(); }
            vst::IComponent* found = nullptr;
        } visitor;
        instance.getExtensions (visitor);
        component = visitor.found;
        if (component != nullptr)
            component->queryInterface (vst::IAudioProcessor::iid, reinterpret_cast<void**> (&processor));
    }

    ~DirectHost()
    {
        if (active)
            activate (false);
        if (processor != nullptr)
            processor->release();
    }

    bool valid() const { return processor != nullptr; }

    bool arrange (std::vector<vst::SpeakerArrangement> ins, std::vector<vst::SpeakerArrangement> outs)
    {
        return processor->setBusArrangements (ins.data(), static_cast<Steinberg::int32> (ins.size()), outs.data(),
                                              static_cast<Steinberg::int32> (outs.size())) == kResultTrue;
    }

    vst::SpeakerArrangement outputArrangement()
    {
        vst::SpeakerArrangement arrangement = 0;
        processor->getBusArrangement (vst::kOutput, 0, arrangement);
        return arrangement;
    }

    /** setupProcessing while inactive, as a host does before activating. */
    bool setup (double rate, int maxBlock)
    {
        vst::ProcessSetup s{};
        s.processMode = vst::kRealtime;
        s.symbolicSampleSize = vst::kSample32;
        s.maxSamplesPerBlock = maxBlock;
        s.sampleRate = rate;
        maxSamples = maxBlock;
        sampleRate = rate;
        return processor->setupProcessing (s) == kResultOk;
    }

    void activate (bool on)
    {
        if (on)
        {
            // Buses are switched on while inactive, as hosts do before each activation.
            component->activateBus (vst::kAudio, vst::kOutput, 0, outputBusOn);
            component->activateBus (vst::kEvent, vst::kInput, 0, true);
            component->setActive (true);
            processor->setProcessing (true);
        }
        else
        {
            processor->setProcessing (false);
            component->setActive (false);
        }
        active = on;
    }

    /** One process call of 'frames' on 'channels' output channels (none: no output bus at all).
        The output starts as NaN, so a frame the plug-in left unwritten shows. */
    std::vector<std::vector<float>> process (int frames, int channels, ParameterChanges* changes = nullptr,
                                             NoteEvents* events = nullptr)
    {
        std::vector<std::vector<float>> out (static_cast<size_t> (channels),
                                             std::vector<float> (static_cast<size_t> (std::max (frames, 1)),
                                                                 std::numeric_limits<float>::quiet_NaN()));
        std::vector<float*> pointers;
        for (auto& channel : out)
            pointers.push_back (channel.data());

        vst::AudioBusBuffers bus{};
        bus.numChannels = channels;
        bus.channelBuffers32 = pointers.data();

        vst::ProcessContext context{};
        context.sampleRate = sampleRate;
        context.tempo = 120.0;
        context.state = vst::ProcessContext::kTempoValid;

        vst::ProcessData data;
        data.processMode = vst::kRealtime;
        data.symbolicSampleSize = vst::kSample32;
        data.numSamples = frames;
        data.numOutputs = channels > 0 ? 1 : 0;
        data.outputs = channels > 0 ? &bus : nullptr;
        data.inputParameterChanges = changes;
        data.inputEvents = events;
        data.processContext = &context;
        processed = processor->process (data);
        for (auto& channel : out)
            channel.resize (static_cast<size_t> (frames));
        return out;
    }

    vst::IComponent* component = nullptr;
    vst::IAudioProcessor* processor = nullptr;
    Steinberg::tresult processed = kResultOk;
    double sampleRate = 48000.0;
    int maxSamples = 512;
    bool active = false;
    bool outputBusOn = true;
};

/** The VST3 ID of a hosted parameter. */
vst::ParamID vstID (juce::AudioProcessorParameter& p)
{
    auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (&p);
    return hosted != nullptr ? static_cast<vst::ParamID> (hosted->getParameterID().getLargeIntValue()) : 0;
}

bool allFinite (const std::vector<std::vector<float>>& out)
{
    for (const auto& channel : out)
        for (const float x : channel)
            if (!std::isfinite (x))
                return false;
    return true;
}

float loudest (const std::vector<std::vector<float>>& out)
{
    float peak = 0.0f;
    for (const auto& channel : out)
        for (const float x : channel)
            peak = std::max (peak, std::abs (x));
    return peak;
}
/** Channel 0 of 'numFrames' rendered through 'host' in its announced blocks on 'channels'
    channels, 'key' held from the first frame. Clears 'sound' when a frame of any channel was left
    unwritten or is not finite. */
std::vector<float> playDirect (DirectHost& host, int key, int numFrames, int channels, bool& sound)
{
    std::vector<float> left;
    for (int done = 0; done < numFrames; done += host.maxSamples)
    {
        NoteEvents notes;
        if (done == 0)
            notes.noteOn (key, 0);
        const auto out = host.process (host.maxSamples, channels, nullptr, &notes);
        sound = sound && host.processed == kResultOk && allFinite (out);
        if (channels > 0)
            left.insert (left.end(), out[0].begin(), out[0].end());
    }
    return left;
}

/** The 440 Hz half of the test sample sounds at its own pitch and level at the host's 'rate'. */
void expect440At (const std::vector<float>& left, double rate)
{
    const auto frame = [rate] (double seconds) { return static_cast<int> (seconds * rate); };
    EXPECT_NEAR (zeroCrossings (left, frame (0.05), frame (0.2)), 2 * 440 * 0.15, 4);
    EXPECT_NEAR (loudest ({left}), 0.5f, 0.02f);
}

class VstDirectTest : public VstHostPlaybackTest
{
protected:
    /** The test sample restored through JUCE's hosting, which then stands aside. */
    void loadAndStandAside()
    {
        loadTestSample();
        plugin->releaseResources();
    }

    /** The test sample restored, then the direct host active at the test rate and block size. */
    std::unique_ptr<DirectHost> playingDirectly()
    {
        loadAndStandAside();
        auto host = std::make_unique<DirectHost> (*plugin);
        if (!host->valid() || !host->setup (kRate, kBlock))
            return nullptr;
        host->activate (true);
        return host;
    }

    /** The VST3 ID of the hosted parameter called 'name' (the wrapper's own ones too), or 0. */
    vst::ParamID idOf (const juce::String& name)
    {
        for (auto* p : plugin->getParameters())
            if (p->getName (64) == name)
                return vstID (*p);
        return 0;
    }
};

TEST_F (VstDirectTest, OutputArrangementsAreTakenOrRefusedAndPlayOnWhatWasTaken)
{
    loadAndStandAside();
    DirectHost host (*plugin);
    ASSERT_TRUE (host.valid());

    struct Case
    {
        const char* name;
        std::vector<vst::SpeakerArrangement> inputs, outputs;
        vst::SpeakerArrangement playing; ///< the output arrangement afterwards
    };
    const Case cases[] = {
        {"mono", {}, {vst::SpeakerArr::kMono}, vst::SpeakerArr::kMono},
        {"stereo", {}, {vst::SpeakerArr::kStereo}, vst::SpeakerArr::kStereo},
        {"5.1, refused", {}, {vst::SpeakerArr::k51}, vst::SpeakerArr::kStereo},
        {"no channels, refused", {}, {vst::SpeakerArr::kEmpty}, vst::SpeakerArr::kStereo},
        {"an input bus, which there is none of", {vst::SpeakerArr::kStereo}, {vst::SpeakerArr::kStereo},
         vst::SpeakerArr::kStereo},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ASSERT_TRUE (host.arrange ({}, {vst::SpeakerArr::kStereo}));
        host.arrange (c.inputs, c.outputs);
        ASSERT_EQ (host.outputArrangement(), c.playing);

        ASSERT_TRUE (host.setup (kRate, kBlock));
        host.activate (true);
        bool sound = true;
        const auto left =
            playDirect (host, 60, 4 * kHalf, vst::SpeakerArr::getChannelCount (c.playing), sound);
        host.activate (false);
        EXPECT_TRUE (sound);
        expectWholeTestSample (left);
    }

    // A host that switches the output bus off, then calls with no bus or with buffers all the same.
    host.outputBusOn = false;
    ASSERT_TRUE (host.setup (kRate, kBlock));
    host.activate (true);
    host.process (kBlock, 0);
    EXPECT_EQ (host.processed, kResultOk);
    host.process (kBlock, 2);
    EXPECT_EQ (host.processed, kResultOk);
    host.activate (false);
    host.outputBusOn = true;
    host.activate (true);
    bool sound = true;
    expectWholeTestSample (playDirect (host, 60, 4 * kHalf, 2, sound));
    EXPECT_TRUE (sound);
}

TEST_F (VstDirectTest, ActivationCyclesWhileASampleLoadsThenAtEachRateAndBlockSize)
{
    // Restored, and while the sample loads the host cycles through rates and block sizes with a
    // key held across each cycle, calling with no frames, the largest block and while inactive.
    const auto file = writeTestSample();
    const auto state = stateWithSamplePath (*plugin, file.getFullPathName());
    ASSERT_GT (state.getSize(), 0u);
    DirectHost host (*plugin);
    ASSERT_TRUE (host.valid());
    plugin->setStateInformation (state.getData(), static_cast<int> (state.getSize()));

    const std::pair<double, int> setups[] = {{44100.0, 256}, {96000.0, 4096}, {22050.0, 1},
                                             {192000.0, 2048}, {8000.0, 64}, {48000.0, 512}};
    NoteEvents held;
    held.noteOn (60, 0);
    bool sounded = false;
    for (int cycle = 0; cycle < 200 && !sounded; ++cycle)
    {
        const auto [rate, block] = setups[static_cast<size_t> (cycle) % std::size (setups)];
        ASSERT_TRUE (host.setup (rate, block));
        host.activate (true);
        for (const int frames : {0, block, 0, block})
        {
            const auto out = host.process (frames, 2, nullptr, frames == 0 ? &held : nullptr);
            ASSERT_TRUE (allFinite (out)) << rate << " Hz, " << frames << " frames";
            sounded = sounded || loudest (out) > 0.01f;
        }
        host.activate (false);
        ASSERT_TRUE (allFinite (host.process (block, 2)));
        OpenEditor::pump (50);
    }
    ASSERT_TRUE (sounded);

    for (const auto& [rate, block] : setups)
    {
        SCOPED_TRACE (testing::Message() << rate << " Hz, blocks of " << block);
        ASSERT_TRUE (host.setup (rate, block));
        host.activate (true);
        bool sound = true;
        const auto left = playDirect (host, 60, static_cast<int> (0.25 * rate), 2, sound);
        host.activate (false);
        EXPECT_TRUE (sound);
        expect440At (left, rate);
    }
}

TEST_F (VstDirectTest, AutomationLandsOnEachParametersLastPointAndShowsWhatIsPlayed)
{
    // Several points in one block, the last on the block's last frame: the processor holds that
    // one. Its value comes back to the host's side through a state round trip (the controller
    // reads the processor's parameters), so the text the host shows is the processor's.
    DirectHost host (*plugin);
    ASSERT_TRUE (host.valid());
    ASSERT_TRUE (host.setup (kRate, kBlock));
    host.activate (true);

    // 0.26 and 0.74 fall between the steps of the choices, the slice counts and the divisions.
    for (const double target : {0.0, 1.0, 0.26, 0.74})
        for (int index = 0; index < kNumParameters; ++index)
        {
            auto& p = parameter (index);
            SCOPED_TRACE (testing::Message() << p.getName (64) << " to " << target);
            ParameterChanges changes;
            changes.add (vstID (p), {{0, 1.0 - target}, {kBlock / 3, 0.5}, {kBlock - 1, target}});
            ASSERT_TRUE (allFinite (host.process (kBlock, 2, &changes)));

            juce::MemoryBlock saved;
            plugin->getStateInformation (saved);
            plugin->setStateInformation (saved.getData(), static_cast<int> (saved.getSize()));
            EXPECT_EQ (p.getCurrentValueAsText(), p.getText (static_cast<float> (target), 1024));
            if (target == 0.0 || target == 1.0)
            {
                EXPECT_EQ (p.getValue(), static_cast<float> (target));
            }
        }
}

TEST_F (VstDirectTest, AutomationPointsThatAreNotANumberLeaveTheHeldNotePlaying)
{
    // A host's lane that hands over NaN (a broken envelope, a division by zero in its curve)
    // mid-note, on the block's first and last frames: the speed and the volume go back to their
    // defaults, where they stood, instead of full speed and silence.
    const auto direct = playingDirectly();
    ASSERT_NE (direct, nullptr);
    auto& host = *direct;
    const auto speed = idOf ("Playback Speed");
    const auto volume = idOf ("Volume");
    ASSERT_NE (speed, 0u);
    ASSERT_NE (volume, 0u);

    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    std::vector<float> left;
    bool finite = true;
    for (int b = 0; b < 24; ++b)
    {
        ParameterChanges changes;
        if (b == 4)
        {
            changes.add (speed, {{0, nan}});
            changes.add (volume, {{0, 0.5}, {kBlock - 1, nan}});
        }
        NoteEvents notes;
        if (b == 0)
            notes.noteOn (60, 0);
        const auto out = host.process (kBlock, 2, &changes, &notes);
        finite = finite && allFinite (out);
        left.insert (left.end(), out[0].begin(), out[0].end());
    }
    EXPECT_TRUE (finite);
    const auto saved = readHostState (*plugin);
    ASSERT_NE (saved.ours, nullptr);
    EXPECT_FALSE (saved.ours->toString().containsIgnoreCase ("nan"));
    // Still the first half of the test sample at its own pitch and level.
    EXPECT_NEAR (zeroCrossings (left, 6 * kBlock, 11000), 2 * 440 * (11000 - 6 * kBlock) / kRate, 4);
    EXPECT_NEAR (loudest ({std::vector<float> (left.begin() + 6 * kBlock, left.begin() + 11000)}), 0.5f, 0.02f);
}

TEST_F (VstDirectTest, TheHostsBypassFadesBothWaysAndTheHeldNotePlaysOn)
{
    const auto direct = playingDirectly();
    ASSERT_NE (direct, nullptr);
    auto& host = *direct;
    const auto bypass = idOf ("Bypass");
    ASSERT_NE (bypass, 0u);

    // Bypassed in block 10 (its last point mid-block), back on block 20's last frame.
    std::vector<float> left;
    for (int b = 0; b < 40; ++b)
    {
        ParameterChanges changes;
        if (b == 10)
            changes.add (bypass, {{0, 0.0}, {300, 1.0}});
        if (b == 20)
            changes.add (bypass, {{kBlock - 1, 0.0}});
        NoteEvents notes;
        if (b == 0)
            notes.noteOn (60, 0);
        const auto out = host.process (kBlock, 2, &changes, &notes);
        left.insert (left.end(), out[0].begin(), out[0].end());
    }
    const auto step = [&] (int from, int to)
    {
        float s = 0.0f;
        for (int i = from + 1; i < to; ++i)
            s = std::max (s, std::abs (left[static_cast<size_t> (i)] - left[static_cast<size_t> (i) - 1]));
        return s;
    };
    const auto peak = [&] (int from, int to)
    { return loudest ({std::vector<float> (left.begin() + from, left.begin() + to)}); };

    const float steady = step (2 * kBlock, 10 * kBlock);
    EXPECT_LE (step (10 * kBlock - 1, 12 * kBlock), 1.5f * steady) << "into the bypass";
    EXPECT_LE (step (20 * kBlock - 1, 22 * kBlock), 1.5f * steady) << "out of it";
    EXPECT_EQ (peak (11 * kBlock, 20 * kBlock), 0.0f) << "silent while bypassed";
    EXPECT_NEAR (peak (22 * kBlock, 40 * kBlock), 0.5f, 0.02f) << "the held note plays on afterwards";
}

TEST_F (VstDirectTest, StateLoadedIntoAFreshInstanceWhileItPlaysOnAnotherThread)
{
    const auto file = writeTestSample();
    parameter (6).setValue (0.3f);  // Volume
    parameter (9).setValue (0.73f); // Chop Slices
    parameter (4).setValue (0.6f);  // Tempo (no host)
    parameter (3).setValue (1.0f);  // Retrigger Mode: HZ (the knob stays off)
    const auto state = stateWithSamplePath (*plugin, file.getFullPathName());
    ASSERT_GT (state.getSize(), 0u);

    juce::String error;
    std::unique_ptr<juce::AudioPluginInstance> fresh (
        format.createInstanceFromDescription (*types[0], kRate, kBlock, error));
    ASSERT_NE (fresh, nullptr) << error;
    fresh->setPlayConfigDetails (0, 2, kRate, kBlock);
    fresh->prepareToPlay (kRate, kBlock);

    std::atomic<bool> stop{false};
    std::atomic<bool> wild{false};
    std::atomic<int> blocks{0};
    std::thread audio (
        [&]
        {
            juce::AudioBuffer<float> buffer (2, kBlock);
            while (!stop)
            {
                buffer.clear();
                juce::MidiBuffer midi;
                if (blocks % 50 == 0)
                    midi.addEvent (juce::MidiMessage::noteOn (1, 60, 0.8f), 0);
                fresh->processBlock (buffer, midi);
                for (int ch = 0; ch < 2; ++ch)
                    for (int i = 0; i < kBlock; ++i)
                        if (!(std::abs (buffer.getSample (ch, i)) <= 1.0f))
                            wild = true;
                ++blocks;
                std::this_thread::sleep_for (std::chrono::microseconds (200));
            }
        });
    for (int i = 0; i < 5; ++i)
    {
        fresh->setStateInformation (state.getData(), static_cast<int> (state.getSize()));
        OpenEditor::pump (30);
    }
    stop = true;
    audio.join();
    EXPECT_GT (blocks.load(), 0);
    EXPECT_FALSE (wild.load());
    listenUntilItPlays (*fresh);

    // The host's side (the controller) and the processor agree, and the sample plays.
    const auto saved = readHostState (*fresh);
    ASSERT_NE (saved.ours, nullptr);
    EXPECT_EQ (saved.ours->getStringAttribute ("samplePath"), file.getFullPathName());
    for (int index = 0; index < kNumParameters; ++index)
    {
        SCOPED_TRACE (kParameterNames[index]);
        EXPECT_NEAR (fresh->getParameters()[index]->getValue(), parameter (index).getValue(), 1e-4f);
        EXPECT_EQ (fresh->getParameters()[index]->getCurrentValueAsText(), parameter (index).getCurrentValueAsText());
    }
    const auto out = play (*fresh, 60, 4 * kHalf);
    fresh->releaseResources();
    EXPECT_NEAR (zeroCrossings (out, 1000, 11000), 2 * 440 * 10000 / 48000, 4);
}

TEST_F (VstHostPlaybackTest, EditorOpenedBeforeAnyProcessingStaysThroughPlaybackAt192kHz)
{
    OpenEditor open (*plugin);
    ASSERT_NE (open.editor, nullptr);
    loadTestSample();
    plugin->releaseResources();
    constexpr double rate = 192000.0;
    constexpr int block = 1024;
    plugin->prepareToPlay (rate, block);

    std::vector<float> out;
    juce::AudioBuffer<float> buffer (2, block);
    for (int done = 0; done < static_cast<int> (rate / 4); done += block)
    {
        OpenEditor::pump (2);
        juce::MidiBuffer midi;
        if (done == 0)
            midi.addEvent (juce::MidiMessage::noteOn (1, 60, 0.8f), 0);
        buffer.clear();
        plugin->processBlock (buffer, midi);
        out.insert (out.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + block);
    }
    plugin->releaseResources();
    expect440At (out, rate);
    EXPECT_TRUE (open.editor->isOnDesktop());
    EXPECT_EQ (open.editor->getWidth(), 965);
}

TEST_F (VstDirectTest, AllNotesOffThroughTheHostsControllerParametersSilencesAndOthersDoNot)
{
    // A VST3 host has no MIDI controller events: it sends controllers as the parameters the
    // plug-in maps them to, at their frame in the block.
    const auto direct = playingDirectly();
    ASSERT_NE (direct, nullptr);
    auto& host = *direct;

    struct Case
    {
        const char* parameter;
        bool silences;
    };
    for (const auto& c : {Case{"MIDI CC 0|123", true}, Case{"MIDI CC 9|120", true}, Case{"MIDI CC 0|7", false},
                          Case{"MIDI CC 0|64", false}})
    {
        SCOPED_TRACE (c.parameter);
        const auto id = idOf (c.parameter);
        ASSERT_NE (id, 0u);
        std::vector<float> left;
        for (int b = 0; b < 30; ++b)
        {
            ParameterChanges changes;
            if (b == 10)
                changes.add (id, {{kBlock / 2, 0.0}});
            NoteEvents notes;
            if (b == 0)
                notes.noteOn (60, 0);
            const auto out = host.process (kBlock, 2, &changes, &notes);
            left.insert (left.end(), out[0].begin(), out[0].end());
        }
        EXPECT_NEAR (loudest ({std::vector<float> (left.begin() + 5 * kBlock, left.begin() + 10 * kBlock)}), 0.5f, 0.02f);
        const float after = loudest ({std::vector<float> (left.begin() + 12 * kBlock, left.end())});
        if (c.silences)
            EXPECT_LT (after, 0.01f);
        else
            EXPECT_NEAR (after, 0.5f, 0.02f);

        // Released, whatever the case left sounding.
        NoteEvents off;
        off.noteOff (60, 0);
        host.process (kBlock, 2, nullptr, &off);
        for (int b = 0; b < 10; ++b)
            host.process (kBlock, 2);
    }
}

} // namespace

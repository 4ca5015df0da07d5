// SPDX-License-Identifier: GPL-3.0-or-later
// Helpers for processor tests that go through the message thread: counting change messages,
// hand-made state blocks, reading back written WAV files, clean take and calibration folders (with
// pumping posted work and setting parameters as a host does, from ProcessorHost.h).
#pragma once

#include "engine/SampleFixtures.h"
#include "engine/TakeFiles.h"
#include "plugin/PluginProcessor.h"
#include "plugin/ProcessorHost.h"
#include "support/SignalFixtures.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>

namespace zoral::test
{

/** A named channel count and sample rate, for tables of files written or buses hosted. */
struct AudioFormatCase
{
    const char* name;
    int channels;
    double rate;
};

/** Tests that write takes or selections: the instrument's folder is gone before and after each. */
class TakeFolderTest : public testing::Test
{
protected:
    void SetUp() override { takefiles::folder().deleteRecursively(); }
    void TearDown() override
    {
        pumpMessages();
        takefiles::folder().deleteRecursively();
    }
};

/** Tests that read or write the calibration folder: it is gone (and nothing is in its place) before
    and after each. */
class CalibrationFolderTest : public testing::Test
{
protected:
    void SetUp() override { removeCalibrationFolder(); }
    void TearDown() override { removeCalibrationFolder(); }

    static void removeCalibrationFolder()
    {
        const auto dir = ZoralAudioProcessor::calibrationDir();
        if (dir.isDirectory())
            dir.deleteRecursively();
        else
            dir.deleteFile();
    }

    static juce::File calibrationFile (const char* name)
    {
        return ZoralAudioProcessor::calibrationDir().getChildFile (name);
    }

    /** The bytes of a file in the calibration folder as they are on disk; empty when unreadable. */
    static std::string fileBytes (const char* name)
    {
        std::ifstream in (calibrationFile (name).getFullPathName().toStdString(), std::ios::binary);
        return {std::istreambuf_iterator<char> (in), std::istreambuf_iterator<char>()};
    }

    /** Puts a plain file where the calibration folder belongs, so that nothing can be written there. */
    static void blockCalibrationFolder()
    {
        const auto dir = ZoralAudioProcessor::calibrationDir();
        ASSERT_TRUE (dir.getParentDirectory().createDirectory());
        ASSERT_TRUE (dir.replaceWithText ("in the way"));
    }
};

/** Holds the processor's one pool thread from the moment it reaches this job until release(): the
    loads queued behind it wait, as they do behind a long file being decoded. */
class HeldPool
{
public:
    explicit HeldPool (juce::ThreadPool& pool)
    {
        pool.addJob (
            [held = held]
            {
                while (held->load())
                    juce::Thread::sleep (1);
            });
    }
    ~HeldPool() { release(); }

    void release() { held->store (false); }

private:
    std::shared_ptr<std::atomic<bool>> held = std::make_shared<std::atomic<bool>> (true);
};

/** Counts the change messages a processor broadcasts (they arrive while the loop is pumped). */
class ChangeCounter : public juce::ChangeListener
{
public:
    explicit ChangeCounter (ZoralAudioProcessor& p)
        : processor (p)
    {
        processor.addChangeListener (this);
    }
    ~ChangeCounter() override { processor.removeChangeListener (this); }

    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }

    int count = 0;

private:
    ZoralAudioProcessor& processor;
};

/** A state block built by hand: magic "VC2!", 'lengthField' (little-endian), the text and a zero
    byte. A length that does not match the text makes a damaged block. */
inline juce::MemoryBlock blockWithLength (const std::string& text, juce::uint32 lengthField)
{
    juce::MemoryBlock block;
    block.append ("VC2!", 4);
    const juce::uint32 le = juce::ByteOrder::swapIfBigEndian (lengthField);
    block.append (&le, 4);
    block.append (text.data(), text.size());
    block.append ("", 1);
    return block;
}

/** A well-formed state block around 'text'. */
inline juce::MemoryBlock blockOf (const std::string& text)
{
    return blockWithLength (text, static_cast<juce::uint32> (text.size()));
}

/** The whole content of a WAV file as floats (empty buffer when it cannot be read). */
inline juce::AudioBuffer<float> readWav (const juce::File& file)
{
    auto reader = openWav (file);
    if (reader == nullptr)
        return {};
    juce::AudioBuffer<float> audio (static_cast<int> (reader->numChannels), static_cast<int> (reader->lengthInSamples));
    reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);
    return audio;
}

/** A sample of 'frames' frames whose channel c holds 0.25 c + 0.5 n / frames at frame n. */
inline std::shared_ptr<SampleData> rampSample (int frames, int channels = 1, double sampleRate = 48000.0)
{
    std::vector<std::vector<float>> audio;
    for (int c = 0; c < channels; ++c)
        audio.push_back (ramp (frames, static_cast<float> (c) * 0.25f, 0.5f / static_cast<float> (frames)));
    auto sample = makeSample (std::move (audio), sampleRate);
    sample->path = "/samples/ramp.wav";
    return sample;
}

} // namespace zoral::test

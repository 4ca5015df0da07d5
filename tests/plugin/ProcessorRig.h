// SPDX-License-Identifier: GPL-3.0-or-later
// A processor driven as a host drives it: a play head the test sets, parameters set through the
// parameter objects, blocks with MIDI events at chosen sample positions.
#pragma once

#include "engine/SampleFixtures.h"
#include "plugin/PluginProcessor.h"
#include "plugin/ProcessorHost.h"
#include "support/TestPlayHead.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <utility>
#include <vector>

namespace zoral::test
{

/** One MIDI event at a sample position of a block. */
struct MidiAt
{
    int position;
    juce::MidiMessage message;
};

inline MidiAt noteOnAt (int position, int key = 60, int channel = 1, juce::uint8 velocity = 100)
{
    return {position, juce::MidiMessage::noteOn (channel, key, velocity)};
}

inline MidiAt noteOffAt (int position, int key = 60, int channel = 1)
{
    return {position, juce::MidiMessage::noteOff (channel, key)};
}

class ProcessorRig
{
public:
    explicit ProcessorRig (int numChannels = 2, double sampleRate = 48000.0, int blockSize = 512)
        : channels (numChannels)
        , rate (sampleRate)
    {
        processor.setPlayHead (&playHead);
        processor.setPlayConfigDetails (0, numChannels, sampleRate, blockSize);
        processor.prepareToPlay (sampleRate, blockSize);
    }

    ~ProcessorRig() { processor.setPlayHead (nullptr); }

    /** Sets a parameter to 'value' in its own units, as the host would. */
    void set (const char* id, float value) { setParameter (processor, id, value); }

    /** Delivers 'sample' as a finished load does (selection reset to the whole sample); the
        audio thread takes it over at the start of the next block. */
    void load (std::shared_ptr<SampleData> sample) { processor.deliverSample (std::move (sample)); }

    /** Renders one block of 'numSamples' frames with 'events'; the buffer starts out silent. */
    juce::AudioBuffer<float> block (int numSamples, const std::vector<MidiAt>& events = {})
    {
        juce::AudioBuffer<float> buffer (channels, numSamples);
        buffer.clear();
        render (buffer, events);
        return buffer;
    }

    void render (juce::AudioBuffer<float>& buffer, const std::vector<MidiAt>& events = {})
    {
        juce::MidiBuffer midi;
        for (const auto& e : events)
            midi.addEvent (e.message, e.position);
        if (bypassed)
            processor.processBlockBypassed (buffer, midi);
        else
            processor.processBlock (buffer, midi);
    }

    /** Renders 'numSamples' in blocks of 'blockSize' without events; returns channel 0. */
    std::vector<float> run (int numSamples, int blockSize = 512)
    {
        std::vector<float> out;
        while (numSamples > 0)
        {
            const int n = juce::jmin (numSamples, blockSize);
            const auto b = block (n);
            out.insert (out.end(), b.getReadPointer (0), b.getReadPointer (0) + n);
            numSamples -= n;
        }
        return out;
    }

    ZoralAudioProcessor processor;
    TestPlayHead playHead;
    /** The host's bypass switch: blocks go to processBlockBypassed while it is on. */
    bool bypassed = false;
    int channels;
    double rate;
};

/** A host playing a loop (cycle) of the beats loopStart .. loopEnd at the play head's tempo, from
    'ppq' on, and reporting the loop: each block is reported at the beat of its first frame. One
    that 'cutsBlocks' ends a block that reaches the loop's end there, the next one starting at the
    loop's start; otherwise the block runs on through the jump back. */
struct LoopingHost
{
    LoopingHost (ProcessorRig& r, double start, double end, double from, bool cuts = true)
        : rig (r)
        , loopStart (start)
        , loopEnd (end)
        , ppq (from)
        , cutsBlocks (cuts)
    {
        rig.playHead.playing = true;
        rig.playHead.loop = std::make_pair (start, end);
    }

    /** Renders one block of at most 'maxFrames' (fewer when the host cuts it at the loop's end). */
    juce::AudioBuffer<float> block (int maxFrames)
    {
        const double beatsPerFrame = *rig.playHead.bpm / 60.0 / rig.rate;
        int frames = maxFrames;
        wrapped = ppq + frames * beatsPerFrame >= loopEnd - 1e-9;
        if (wrapped && cutsBlocks)
            frames = static_cast<int> (std::lround ((loopEnd - ppq) / beatsPerFrame));
        rig.playHead.ppq = ppq;
        auto out = rig.block (frames);
        ppq += frames * beatsPerFrame;
        if (wrapped)
            ppq += loopStart - loopEnd;
        return out;
    }

    ProcessorRig& rig;
    double loopStart, loopEnd, ppq;
    bool cutsBlocks;
    /** The last block reached the loop's end. */
    bool wrapped = false;
};

/** A stereo sample of 'frames' frames at 'sampleRate': a 220 Hz sine on the left and 330 Hz on the
    right, 0.5 around 0.25 so that the very first frame is already non-zero, from the file 'path'.
    With a 'stretchRatio' other than 1 it stands for a BPM SYNC copy (a pure tone stretched is the
    same tone, shorter or longer). */
inline std::shared_ptr<SampleData> toneSample (int frames = 96000, double sampleRate = 48000.0, std::string path = {},
                                               double stretchRatio = 1.0)
{
    auto left = sine (frames, 220.0, sampleRate, 0.5f);
    auto right = sine (frames, 330.0, sampleRate, 0.5f);
    for (int i = 0; i < frames; ++i)
    {
        left[static_cast<size_t> (i)] += 0.25f;
        right[static_cast<size_t> (i)] += 0.25f;
    }
    auto tone = makeSample ({std::move (left), std::move (right)}, sampleRate);
    tone->path = std::move (path);
    tone->stretchRatio = stretchRatio;
    return tone;
}

} // namespace zoral::test

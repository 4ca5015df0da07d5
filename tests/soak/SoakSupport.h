// SPDX-License-Identifier: GPL-3.0-or-later
// What the soaks share: their length and seed, the files and states the message side hands the
// processor, the host's audio thread with its checks of every output sample and of what each
// block allocates, and the heap measure that tells memory given back from memory kept.
//
// Built without a sanitizer, a soak program carries the real-time harness, which counts every
// allocation, free and lock wait of the audio thread around each block. Under a sanitizer (which
// owns the allocator) that count is left to the plain build, and the sanitizer's own allocator
// statistics measure the memory held.
#pragma once

#include "engine/SampleData.h"
#include "plugin/ProcessorFixtures.h"
#include "support/SignalFixtures.h"

#include <gtest/gtest.h>

#if TAVO_SOAK_COUNTS_ALLOCATIONS
#include "realtime/AllocationCounter.h"
#else
// The sanitizer runtimes' allocator statistics (declared here: not every compiler ships the header).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <iterator>
#include <malloc.h>
#include <random>
#include <set>
#include <thread>
#include <vector>

namespace zoral::test::soak
{

using Clock = std::chrono::steady_clock;

constexpr int maxBlock = 1024;
constexpr int blockSizes[] = {1, 32, 64, 100, 128, 256, 480, 512, 1024};
inline const float loudestAllowed = std::pow (10.0f, 24.0f / 20.0f); // +24 dBFS

/** TAVO_SOAK_SECONDS, or 20. */
inline double soakSeconds()
{
    const char* text = std::getenv ("TAVO_SOAK_SECONDS");
    const double seconds = text != nullptr ? std::atof (text) : 20.0;
    return seconds > 0.0 ? seconds : 20.0;
}

/** TAVO_SOAK_SEED, or one taken from the clock (the soaks print it, so a run can be repeated). */
inline unsigned soakSeed()
{
    if (const char* text = std::getenv ("TAVO_SOAK_SEED"))
        return static_cast<unsigned> (std::strtoul (text, nullptr, 10));
    return static_cast<unsigned> (Clock::now().time_since_epoch().count());
}

inline Clock::time_point after (double seconds)
{
    return Clock::now() + std::chrono::duration_cast<Clock::duration> (std::chrono::duration<double> (seconds));
}

/** Files for the message side: every accepted format, mono and stereo, rates other than the
    host's, a loop with a clear tempo (so BPM SYNC stretches), a two-frame file, a damaged file and
    a path with nothing there. */
inline std::vector<juce::File> makeSoakFiles (const juce::File& folder)
{
    const auto loop = drumLoop (120.0, 8.0, 44100.0);          // 4 s
    const auto slowLoop = drumLoop (96.0, 8.0, 48000.0);       // 5 s
    const auto clicksAt100 = clickTrack (100.0, 6.0, 22050.0); // 3.6 s
    auto quieter = slowLoop;
    for (auto& x : quieter)
        x *= 0.5f;
    std::vector<juce::File> files;
    const auto write = [&] (const char* name, juce::AudioFormat&& format, const Channels& channels, double rate,
                            int bits, int quality = 0)
    {
        files.push_back (folder.getChildFile (name));
        writeAudioFile (files.back(), format, channels, rate, bits, quality);
    };
    write ("loop.wav", juce::WavAudioFormat(), {loop, loop}, 44100.0, 24);
    write ("slow.aiff", juce::AiffAudioFormat(), {slowLoop}, 48000.0, 16);
    write ("slow.flac", juce::FlacAudioFormat(), {slowLoop, quieter}, 48000.0, 24);
    write ("clicks.ogg", juce::OggVorbisAudioFormat(), {clicksAt100, clicksAt100}, 22050.0, 16, 4);
    write ("float.wav", juce::WavAudioFormat(), {clicksAt100}, 96000.0, 32);
    write ("two-frames.wav", juce::WavAudioFormat(), {{0.5f, -0.5f}}, 44100.0, 16);

    files.push_back (folder.getChildFile ("damaged.wav"));
    files.back().replaceWithText ("RIFF....WAVEfmt this is not audio");
    files.push_back (folder.getChildFile ("missing.wav"));
    return files;
}

/** A state block as a host would hand back: every parameter at a random value, maybe a sample path
    and maybe hand-placed cuts. */
inline juce::MemoryBlock randomState (ZoralAudioProcessor& p, std::mt19937& random,
                                      const std::vector<juce::File>& files)
{
    std::uniform_real_distribution<float> unit (0.0f, 1.0f);
    juce::ValueTree state ("ZORAL");
    if (unit (random) < 0.7f)
        state.setProperty ("samplePath", files[random() % files.size()].getFullPathName(), nullptr);
    if (unit (random) < 0.5f)
        state.setProperty ("chopFreeSlices", "0,0.125,0.3,0.5,0.5,0.9,1", nullptr);
    for (auto* parameter : p.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        juce::ValueTree child ("PARAM");
        child.setProperty ("id", ranged->paramID, nullptr);
        child.setProperty ("value", ranged->convertFrom0to1 (unit (random)), nullptr);
        state.appendChild (child, nullptr);
    }
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (*state.createXml(), block);
    return block;
}

/** The host's side of states: it saves the processor's state now and then, keeping the last
    few, and restores one of those or a random one. */
class HostStates
{
public:
    void save (ZoralAudioProcessor& p, std::mt19937& random)
    {
        juce::MemoryBlock block;
        p.getStateInformation (block);
        if (saved.size() < 8)
            saved.push_back (block);
        else
            saved[random() % saved.size()] = block;
    }

    void restore (ZoralAudioProcessor& p, std::mt19937& random, const std::vector<juce::File>& files)
    {
        const auto block = !saved.empty() && random() % 2 == 0 ? saved[random() % saved.size()]
                                                                : randomState (p, random, files);
        p.setStateInformation (block.getData(), static_cast<int> (block.getSize()));
    }

private:
    std::vector<juce::MemoryBlock> saved;
};

/** Heap bytes in use by the whole program, as its allocator counts them. */
inline long long heapBytesInUse()
{
#if TAVO_SOAK_COUNTS_ALLOCATIONS
    const auto info = mallinfo2(); // every arena, plus the blocks mapped on their own
    return static_cast<long long> (info.uordblks + info.hblkhd);
#else
    return static_cast<long long> (__sanitizer_get_current_allocated_bytes());
#endif
}

/** Bytes a sample holds on the heap. */
inline long long sampleBytes (const SampleData& s)
{
    long long bytes = static_cast<long long> (s.onsets.capacity() * sizeof (Onset) + s.path.capacity());
    for (const auto& channel : s.channels)
        bytes += static_cast<long long> (channel.capacity() * sizeof (float));
    return bytes;
}

/** The heap in use beyond 'baseline' less what the samples the processor keeps for the user
    hold ('samplesHeld' gets their number); what is left is what the soak kept. */
inline long long heldBeyond (ZoralAudioProcessor& processor, long long baseline, std::size_t& samplesHeld)
{
    std::set<const SampleData*> held{processor.activeSample.get(), processor.sourceSample.get(),
                                     processor.sampleHandOff.playing()};
    held.erase (nullptr);
    samplesHeld = held.size();
    long long bytes = 0;
    for (const auto* sample : held)
        bytes += sampleBytes (*sample);
    return heapBytesInUse() - baseline - bytes;
}

/** The processor's memory beyond 'baseline' and the samples it keeps must come back below
    'limit' bytes. A load or a retired sample may still be on its way out when a slow (sanitized,
    loaded) machine gets here, so this waits for it; a real leak never comes back. */
inline void expectMemoryGivenBack (ZoralAudioProcessor& processor, long long baseline, long long limit,
                                   const char* soak)
{
    std::size_t heldCount = 0;
    const auto extraBytes = [&] { return heldBeyond (processor, baseline, heldCount); };
    pumpUntil ([&] { return extraBytes() < limit; }, 15000);
    EXPECT_LE (processor.sampleHandOff.ownersHeld(), 2u);
    const long long extra = extraBytes();
    std::cout << soak << ": " << heldCount << " samples held, " << extra / 1024
              << " KiB more than at the start and those samples" << std::endl;
    EXPECT_LT (extra, limit);
}

/** What the audio side saw. Written by the audio thread, read by the test after it has joined. */
struct AudioFindings
{
    long long blocks = 0;
    long long frames = 0;
    long long memoryCalls = 0; ///< allocations and frees inside processBlock
    long long lockWaits = 0;   ///< locks inside processBlock that may wait, beyond the take writer's
    long long badSamples = 0;  ///< NaN, infinite or louder than +24 dBFS
    float loudest = 0.0f;
};

/** The host's audio thread: blocks of changing sizes with random notes, controllers and silence,
    paced at about twice real time so the message side gets its share of a small machine.
    'afterBlock' (when given) runs on the audio thread after each block with its frame count, as a
    host moves its play head on. */
class AudioRole
{
public:
    AudioRole (ZoralAudioProcessor& p, unsigned seed, double sampleRate,
               std::function<void (int frames)> afterEachBlock = {})
        : processor (p)
        , random (seed)
        , rate (sampleRate)
        , afterBlock (std::move (afterEachBlock))
    {
        midi.ensureSize (4096);
        thread = std::thread ([this] { run(); });
    }

    ~AudioRole() { stop(); }

    void stop()
    {
        stopping.store (true);
        if (thread.joinable())
            thread.join();
    }

    const AudioFindings& findings() const { return found; }

private:
    void run()
    {
        juce::AudioBuffer<float> storage (2, maxBlock);
        const auto start = Clock::now();
        while (!stopping.load())
        {
            const int n = blockSizes[random() % std::size (blockSizes)];
            juce::AudioBuffer<float> buffer (storage.getArrayOfWritePointers(), 2, n);
            buffer.clear();
            addRandomMidi (n);

            render (buffer);
            check (buffer);
            if (afterBlock)
                afterBlock (n);

            found.frames += n;
            ++found.blocks;
            const auto due = start + std::chrono::duration<double> (static_cast<double> (found.frames) / (2.0 * rate));
            std::this_thread::sleep_until (std::chrono::time_point_cast<Clock::duration> (due));
        }
    }

    void render (juce::AudioBuffer<float>& buffer)
    {
#if TAVO_SOAK_COUNTS_ALLOCATIONS
        const bool recordingBefore = processor.recording.load();
        AllocationScope scope;
        processor.processBlock (buffer, midi);
        const auto counts = scope.counts();
        found.memoryCalls += counts.memoryCalls();
        // While a take records, the framework's threaded writer wakes its disk thread once a
        // block, which takes that thread's event lock; any other lock is one too many.
        const bool recordingBlock = recordingBefore || processor.recording.load();
        found.lockWaits += std::max (0LL, counts.mutexLocks - (recordingBlock ? 1 : 0));
#else
        processor.processBlock (buffer, midi);
#endif
    }

    void addRandomMidi (int n)
    {
        midi.clear();
        std::uniform_int_distribution<int> key (24, 108);
        const int events = static_cast<int> (random() % 4);
        for (int e = 0; e < events; ++e)
        {
            const int at = static_cast<int> (random() % static_cast<unsigned> (n));
            const auto pick = random() % 20;
            if (pick < 9)
                midi.addEvent (
                    juce::MidiMessage::noteOn (1, key (random), static_cast<juce::uint8> (1 + random() % 127)), at);
            else if (pick < 18)
                midi.addEvent (juce::MidiMessage::noteOff (1, key (random)), at);
            else if (pick == 18)
                midi.addEvent (juce::MidiMessage::noteOn (1, key (random), static_cast<juce::uint8> (0)), at);
            else
                midi.addEvent (juce::MidiMessage::controllerEvent (1, random() % 2 == 0 ? 120 : 123, 0), at);
        }
    }

    void check (const juce::AudioBuffer<float>& buffer)
    {
        for (int c = 0; c < buffer.getNumChannels(); ++c)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
            {
                const float x = buffer.getSample (c, i);
                if (!std::isfinite (x) || std::abs (x) > loudestAllowed)
                    ++found.badSamples;
                else
                    found.loudest = std::max (found.loudest, std::abs (x));
            }
    }

    ZoralAudioProcessor& processor;
    std::mt19937 random;
    double rate;
    std::function<void (int)> afterBlock;
    juce::MidiBuffer midi;
    AudioFindings found;
    std::atomic<bool> stopping{false};
    std::thread thread;
};

/** Every block rendered clean: some blocks, no sample out of bounds, nothing allocated or waited
    for (the last two are counted in the plain build only). */
inline void expectCleanAudio (const AudioFindings& found)
{
    EXPECT_GT (found.blocks, 0);
    EXPECT_EQ (found.badSamples, 0) << "samples that are NaN, infinite or above +24 dBFS";
    EXPECT_EQ (found.memoryCalls, 0) << "allocations or frees inside processBlock";
    EXPECT_EQ (found.lockWaits, 0) << "locks that may wait inside processBlock";
}

/** Adds the audio side's findings of one run to a total. */
inline void addFindings (AudioFindings& total, const AudioFindings& run)
{
    total.blocks += run.blocks;
    total.frames += run.frames;
    total.memoryCalls += run.memoryCalls;
    total.lockWaits += run.lockWaits;
    total.badSamples += run.badSamples;
    total.loudest = std::max (total.loudest, run.loudest);
}

} // namespace zoral::test::soak

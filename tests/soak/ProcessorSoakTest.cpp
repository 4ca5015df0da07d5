// SPDX-License-Identifier: GPL-3.0-or-later
// The processor under load from both sides at once, as in a long session: the audio role renders
// blocks of changing sizes with random MIDI on its own thread while the message role loads files
// of every format, restores and saves states, moves every parameter, starts and stops takes,
// toggles BPM SYNC and FREE cuts and changes the feel. Throughout, every output sample must be a
// number no louder than +24 dBFS and no block may allocate; at the end, with everything drained,
// the memory held must be back to what the processor and its current sample account for, and
// back to where it started once the processor is gone.
//
// TAVO_SOAK_SECONDS sets how long the load lasts (default 20), TAVO_SOAK_SEED the random seed
// (printed on every run, so a failing run can be repeated).
//
// Built without a sanitizer, the program carries the real-time harness, which counts every
// allocation, free and lock wait of the audio thread around each block. Under a sanitizer (which
// owns the allocator) that count is left to the plain build, and the sanitizer's own allocator
// statistics measure the memory held.

#include "engine/TakeFiles.h"
#include "plugin/ProcessorFixtures.h"
#include "support/SignalFixtures.h"
#include "support/TestPlayHead.h"

#if TAVO_SOAK_COUNTS_ALLOCATIONS
#include "realtime/AllocationCounter.h"
#else
// The sanitizer runtimes' allocator statistics (declared here: not every compiler ships the header).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <malloc.h>
#include <random>
#include <set>
#include <thread>
#include <vector>

namespace zoral::test
{
namespace
{
using Clock = std::chrono::steady_clock;

constexpr double hostRate = 48000.0;
constexpr int maxBlock = 1024;
constexpr int blockSizes[] = {1, 32, 64, 100, 128, 256, 480, 512, 1024};
const float loudestAllowed = std::pow (10.0f, 24.0f / 20.0f); // +24 dBFS

double soakSeconds()
{
    const char* text = std::getenv ("TAVO_SOAK_SECONDS");
    const double seconds = text != nullptr ? std::atof (text) : 20.0;
    return seconds > 0.0 ? seconds : 20.0;
}

unsigned soakSeed()
{
    if (const char* text = std::getenv ("TAVO_SOAK_SEED"))
        return static_cast<unsigned> (std::strtoul (text, nullptr, 10));
    return static_cast<unsigned> (Clock::now().time_since_epoch().count());
}

/** Files for the message role: every accepted format, mono and stereo, rates other than the
    host's, a loop with a clear tempo (so BPM SYNC stretches), a two-frame file, a damaged file and
    a path with nothing there. */
std::vector<juce::File> makeSoakFiles (const juce::File& folder)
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
juce::MemoryBlock randomState (ZoralAudioProcessor& p, std::mt19937& random, const std::vector<juce::File>& files)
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

/** Heap bytes in use by the whole program, as its allocator counts them. */
long long heapBytesInUse()
{
#if TAVO_SOAK_COUNTS_ALLOCATIONS
    const auto info = mallinfo2(); // every arena, plus the blocks mapped on their own
    return static_cast<long long> (info.uordblks + info.hblkhd);
#else
    return static_cast<long long> (__sanitizer_get_current_allocated_bytes());
#endif
}

/** What the audio role saw. Written by the audio thread, read by the test after it has joined. */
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
    paced at about twice real time so the message role gets its share of a small machine. */
class AudioRole
{
public:
    AudioRole (ZoralAudioProcessor& p, unsigned seed)
        : processor (p)
        , random (seed)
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

            found.frames += n;
            ++found.blocks;
            const auto due =
                start + std::chrono::duration<double> (static_cast<double> (found.frames) / (2.0 * hostRate));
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
    juce::MidiBuffer midi;
    AudioFindings found;
    std::atomic<bool> stopping{false};
    std::thread thread;
};

/** Bytes a sample holds on the heap. */
long long sampleBytes (const SampleData& s)
{
    long long bytes = static_cast<long long> (s.onsets.capacity() * sizeof (Onset) + s.path.capacity());
    for (const auto& channel : s.channels)
        bytes += static_cast<long long> (channel.capacity() * sizeof (float));
    return bytes;
}

/** The message thread's side: one random action of the editor or the host, then the loop runs a
    few milliseconds so that completions, change messages and the processor's timer come in. */
class MessageRole
{
public:
    MessageRole (ZoralAudioProcessor& p, unsigned seed, std::vector<juce::File> soakFiles)
        : processor (p)
        , random (seed)
        , files (std::move (soakFiles))
    {
    }

    void act()
    {
        switch (random() % 10)
        {
        case 0:
            loadFile();
            break;
        case 1:
            restoreState();
            break;
        case 2:
            saveState();
            break;
        case 3:
        case 4:
            moveParameters();
            break;
        case 5:
            toggleTake();
            break;
        case 6:
            toggleBpmSync();
            break;
        case 7:
            toggleFreeCuts();
            break;
        case 8:
            changeFeel();
            break;
        default:
            processor.pressPlay();
            break;
        }
        pumpMessages (static_cast<int> (2 + random() % 10));
    }

    int takes = 0;

private:
    float unit() { return std::uniform_real_distribution<float> (0.0f, 1.0f) (random); }

    void set (const char* id, float normalised)
    {
        processor.apvts.getParameter (id)->setValueNotifyingHost (normalised);
    }

    void loadFile()
    {
        // Loads queue on one worker thread; a user cannot drop files faster than it decodes them.
        if (processor.pool.getNumJobs() < 3)
            processor.loadSampleFile (files[random() % files.size()]);
    }

    void restoreState()
    {
        if (!saved.empty() && random() % 2 == 0)
        {
            const auto& block = saved[random() % saved.size()];
            processor.setStateInformation (block.getData(), static_cast<int> (block.getSize()));
            return;
        }
        const auto block = randomState (processor, random, files);
        processor.setStateInformation (block.getData(), static_cast<int> (block.getSize()));
    }

    void saveState()
    {
        juce::MemoryBlock block;
        processor.getStateInformation (block);
        if (saved.size() < 8)
            saved.push_back (block);
        else
            saved[random() % saved.size()] = block;
    }

    void moveParameters()
    {
        const auto& parameters = processor.getParameters();
        for (int i = 1 + static_cast<int> (random() % 3); i > 0; --i)
            parameters[static_cast<int> (random() % static_cast<unsigned> (parameters.size()))]->setValueNotifyingHost (
                unit());
    }

    void toggleTake()
    {
        if (processor.recording.load())
        {
            processor.stopTake();
        }
        else
        {
            // Old takes go, so that a long soak does not fill the disk; a missing file is just
            // what a restored state may name anyway.
            const auto old = takefiles::folder().findChildFiles (juce::File::findFiles, false, "*.wav");
            if (old.size() > 8)
                for (const auto& file : old)
                    if (file != processor.takeFile)
                        file.deleteFile();
            processor.startTake();
            ++takes;
        }
    }

    void toggleBpmSync()
    {
        set ("bpmSync", processor.bpmSyncParam->load() >= 0.5f ? 0.0f : 1.0f);
        // The tempo without a host, and now and then a typed sample tempo (0 is AUTO).
        set ("bpm", processor.apvts.getParameter ("bpm")->convertTo0to1 (60.0f + 120.0f * unit()));
        if (random() % 3 == 0)
            set ("sampleBpm", random() % 2 == 0 ? 0.0f : unit());
    }

    void toggleFreeCuts()
    {
        // chopSliceMode: TRANSIENT, EVEN, FREE; playMode: SCRATCH, CHOP.
        set ("chopSliceMode", static_cast<float> (random() % 3) / 2.0f);
        set ("playMode", random() % 3 == 0 ? 0.0f : 1.0f);
        const auto sample = processor.activeSample;
        if (sample == nullptr || random() % 4 == 0)
        {
            processor.clearFreeSlices();
            return;
        }
        chop::SliceSet cuts;
        cuts.count = 1 + static_cast<int> (random() % chop::SliceSet::maxSlices);
        for (int i = 0; i <= cuts.count; ++i)
            cuts.bounds[i] = static_cast<int> (random() % static_cast<unsigned> (sample->numFrames + 1));
        std::sort (cuts.bounds, cuts.bounds + cuts.count + 1);
        processor.publishFreeSlices (cuts);
    }

    void changeFeel()
    {
        FeelSettings feel;
        for (int i = 0; i < FeelSettings::numValues; ++i)
        {
            const auto& row = FeelSettings::info (i);
            feel.set (i, row.minValue + (row.maxValue - row.minValue) * unit());
        }
        processor.setFeel (feel);
    }

    ZoralAudioProcessor& processor;
    std::mt19937 random;
    std::vector<juce::File> files;
    std::vector<juce::MemoryBlock> saved;
};

TEST (ProcessorSoak, BothThreadsUnderLoadStayCleanAndGiveBackTheirMemory)
{
    const double seconds = soakSeconds();
    const unsigned seed = soakSeed();
    std::cout << "soak: " << seconds << " s, TAVO_SOAK_SEED=" << seed << std::endl;

    const auto folder = freshFixtureFolder ("Soak");
    const auto files = makeSoakFiles (folder);
    takefiles::folder().deleteRecursively();
    pumpMessages();

    const long long baseline = heapBytesInUse();
    {
        ZoralAudioProcessor processor;
        TestPlayHead playHead;
        playHead.hasPosition = false; // no host tempo: the tempo parameter drives BPM SYNC
        processor.setPlayHead (&playHead);
        processor.setPlayConfigDetails (0, 2, hostRate, maxBlock);
        processor.prepareToPlay (hostRate, maxBlock);
        pumpMessages();
        const long long processorBaseline = heapBytesInUse();

        AudioRole audio (processor, seed);
        MessageRole message (processor, seed + 1, files);
        long long actions = 0;
        const auto end =
            Clock::now() + std::chrono::duration_cast<Clock::duration> (std::chrono::duration<double> (seconds));
        while (Clock::now() < end)
        {
            message.act();
            ++actions;
        }

        // Drain: the last take ends (and is loaded), every queued load and stretch is delivered,
        // the audio role takes over the last delivery and the timer releases what it retired.
        processor.stopTake();
        ASSERT_TRUE (
            pumpUntil ([&] { return processor.pool.getNumJobs() == 0 && !processor.stretchJobRunning.load(); }, 120000))
            << "the worker did not drain";
        pumpMessages (1200);
        audio.stop();
        pumpMessages (600);

        const auto& found = audio.findings();
        std::cout << "soak: " << actions << " message actions, " << message.takes << " takes, " << found.blocks
                  << " blocks, " << found.frames / hostRate << " s of audio, loudest |x| " << found.loudest
                  << std::endl;
        EXPECT_GT (found.blocks, 0);
        EXPECT_EQ (found.badSamples, 0) << "samples that are NaN, infinite or above +24 dBFS";
        EXPECT_EQ (found.memoryCalls, 0) << "allocations or frees inside processBlock";
        EXPECT_EQ (found.lockWaits, 0) << "locks that may wait inside processBlock";

        // What is still held: the processor itself and the samples it keeps for the user. A load
        // or a retired sample may still be on its way out when a slow (sanitized, loaded) machine
        // gets here, so wait for the memory to come back; a real leak never does.
        long long heldBytes = 0;
        std::size_t heldCount = 0;
        const auto extraBytes = [&]
        {
            std::set<const SampleData*> held{processor.activeSample.get(), processor.sourceSample.get(),
                                             processor.sampleHandOff.playing()};
            held.erase (nullptr);
            heldCount = held.size();
            heldBytes = 0;
            for (const auto* sample : held)
                heldBytes += sampleBytes (*sample);
            return heapBytesInUse() - processorBaseline - heldBytes;
        };
        pumpUntil ([&] { return extraBytes() < 512 * 1024; }, 15000);
        EXPECT_LE (processor.sampleHandOff.ownersHeld(), 2u);
        const long long extra = extraBytes();
        std::cout << "soak: " << heldCount << " samples held (" << heldBytes / 1024 << " KiB), " << extra / 1024
                  << " KiB more than a fresh processor" << std::endl;
        // A leaked sample would be megabytes; a few hundred KiB are the framework's own growth.
        EXPECT_LT (extra, 512 * 1024);

        processor.setPlayHead (nullptr);
    }
    pumpUntil ([&] { return heapBytesInUse() - baseline < 512 * 1024; }, 15000);
    const long long afterwards = heapBytesInUse() - baseline;
    std::cout << "soak: " << afterwards / 1024 << " KiB more than before the processor existed" << std::endl;
    EXPECT_LT (afterwards, 512 * 1024);

    takefiles::folder().deleteRecursively();
}

} // namespace
} // namespace zoral::test

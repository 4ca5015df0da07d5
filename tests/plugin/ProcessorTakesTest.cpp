// SPDX-License-Identifier: GPL-3.0-or-later
#include "plugin/ProcessorFixtures.h"
#include "plugin/ProcessorRig.h"

#include "engine/TakeFiles.h"
#include "support/FileSizeLimit.h"
#include "support/SliceFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace zoral::test
{
namespace
{
/** Block b of a take: a sine per channel whose phase runs on across blocks. */
juce::AudioBuffer<float> takeBlock (int channels, int frames, int b)
{
    juce::AudioBuffer<float> block (channels, frames);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < frames; ++i)
            block.setSample (c, i, 0.5f * std::sin (0.01f * static_cast<float> ((c + 1) * (b * frames + i))));
    return block;
}

/** Every frame of 'file' equals the concatenated blocks within 24-bit resolution. */
void expectTakeHolds (const juce::File& file, int channels, int frames, int blocks)
{
    const auto audio = readWav (file);
    ASSERT_EQ (audio.getNumChannels(), channels);
    ASSERT_EQ (audio.getNumSamples(), frames * blocks);
    for (int b = 0; b < blocks; ++b)
    {
        const auto expected = takeBlock (channels, frames, b);
        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < frames; ++i)
                ASSERT_NEAR (audio.getSample (c, b * frames + i), expected.getSample (c, i), 1e-6f)
                    << "block " << b << " channel " << c << " frame " << i;
    }
}

class ProcessorTakesTest : public TakeFolderTest
{
protected:
    /** A processor as a host with 'channels' outputs at 'rate' sets it up. */
    static std::unique_ptr<ZoralAudioProcessor> hosted (int channels = 2, double rate = 48000.0, int block = 480)
    {
        auto p = std::make_unique<ZoralAudioProcessor>();
        juce::AudioProcessor::BusesLayout layout;
        layout.outputBuses.add (channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo());
        EXPECT_TRUE (p->setBusesLayout (layout));
        p->setRateAndBufferSizeDetails (rate, block);
        p->prepareToPlay (rate, block);
        return p;
    }

    static void feedBlocks (ZoralAudioProcessor& p, int channels, int frames, int blocks)
    {
        for (int b = 0; b < blocks; ++b)
            p.feedTake (takeBlock (channels, frames, b));
    }
};

/** Takes whose threads meet: the audio thread and the message thread at the take-writer lock, the
    take writer thread falling behind, loads coming back from the pool. */
using ProcessorTakesThreads = ProcessorTakesTest;

TEST_F (ProcessorTakesTest, TakeHoldsWhatWasFedAtTheHostRate)
{
    const AudioFormatCase cases[] = {{"mono bus", 1, 44100.0}, {"stereo bus", 2, 96000.0}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto p = hosted (c.channels, c.rate);
        ChangeCounter changes (*p);
        p->startTake();
        ASSERT_TRUE (p->recording.load());
        EXPECT_EQ (p->takeFile.getParentDirectory(), takefiles::folder());
        EXPECT_TRUE (p->takeFile.getFileName().startsWith ("TAVO take "));
        EXPECT_DOUBLE_EQ (p->takeSeconds.load(), 0.0);

        // Less than the FIFO holds, so the writer thread can never fall behind and drop a block.
        feedBlocks (*p, c.channels, 480, 40);
        EXPECT_NEAR (p->takeSeconds.load(), 40 * 480 / c.rate, 1e-9);

        p->stopTake();
        EXPECT_FALSE (p->recording.load());
        EXPECT_EQ (p->activeWriter, nullptr);
        auto reader = openWav (p->takeFile);
        ASSERT_NE (reader, nullptr);
        EXPECT_EQ (reader->bitsPerSample, 24u);
        EXPECT_EQ (reader->sampleRate, c.rate);
        reader.reset();
        expectTakeHolds (p->takeFile, c.channels, 480, 40);
        EXPECT_TRUE (p->takeLoadPending) << "a take with audio in it becomes the sample";
        pumpMessages();
        EXPECT_GE (changes.count, 1);
    }
}

TEST_F (ProcessorTakesTest, AHostRateChangeEndsTheTakeWithWhatWasPlayedBeforeIt)
{
    // The host changed its rate under a running take (a device switch, a bounce at another
    // rate). Blocks at the new rate cannot go into a file at the old one (that stretch would play
    // an octave off and twice as long), and REC stayed lit with its counter frozen while nothing
    // was recorded any more; a rate that came back went on recording after a silent gap, cut
    // into the take where the player heard none.
    struct RateCase
    {
        const char* name;
        bool offline;
        std::vector<double> ratesAfter; // the host's rates after the take's 48 kHz, in order
    };
    const RateCase cases[] = {
        {"48 -> 96 kHz", false, {96000.0}},
        {"48 -> 96 -> 48 kHz", false, {96000.0, 48000.0}},
        {"48 -> 96 -> 48 kHz offline", true, {96000.0, 48000.0}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto p = hosted (2, 48000.0);
        p->setNonRealtime (c.offline);
        p->deliverSample (toneSample());
        const auto render = [&p] (bool noteOn)
        {
            juce::AudioBuffer<float> buffer (2, 480);
            buffer.clear();
            juce::MidiBuffer midi;
            if (noteOn)
                midi.addEvent (juce::MidiMessage::noteOn (1, 60, 1.0f), 0);
            p->processBlock (buffer, midi);
            return buffer;
        };

        p->startTake();
        juce::AudioBuffer<float> played (2, 20 * 480);
        for (int b = 0; b < 20; ++b)
        {
            const auto block = render (b == 0);
            for (int ch = 0; ch < 2; ++ch)
                played.copyFrom (ch, b * 480, block, ch, 0, 480);
        }
        ASSERT_GT (played.getMagnitude (0, 0, played.getNumSamples()), 0.1f) << "the take holds sound";
        for (const double rate : c.ratesAfter)
        {
            p->prepareToPlay (rate, 480);
            for (int b = 0; b < 20; ++b)
                render (false);
        }

        EXPECT_TRUE (pumpUntil ([&] { return !p->recording.load(); })) << "the take ended at the change";
        EXPECT_DOUBLE_EQ (p->takeSeconds.load(), 20 * 480 / 48000.0);
        // What was played at the take's own rate, and nothing after it.
        const auto file = readWav (p->takeFile);
        ASSERT_EQ (file.getNumSamples(), played.getNumSamples());
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < played.getNumSamples(); ++i)
                ASSERT_NEAR (file.getSample (ch, i), played.getSample (ch, i), 1e-6f) << "channel " << ch << " frame " << i;
        // It becomes the sample, as any take that ends does.
        ASSERT_TRUE (pumpUntil ([&] { return !p->takeLoadPending; }));
        ASSERT_NE (p->activeSample, nullptr);
        EXPECT_EQ (p->activeSample->path, p->takeFile.getFullPathName().toStdString());
        EXPECT_EQ (p->activeSample->sampleRate, 48000.0);
    }
}

TEST_F (ProcessorTakesTest, OnlyAChangeOfRateEndsATake)
{
    // A host prepares again at the same rate for a new block size: the take records on.
    auto p = hosted (2, 48000.0);
    p->startTake();
    feedBlocks (*p, 2, 480, 10);
    p->prepareToPlay (48000.0, 1024);
    for (int b = 10; b < 20; ++b)
        p->feedTake (takeBlock (2, 480, b));
    pumpMessages (600); // the timer looks at the take and leaves it running
    ASSERT_TRUE (p->recording.load());
    p->prepareToPlay (96000.0, 480);
    feedBlocks (*p, 2, 480, 2);
    ASSERT_TRUE (pumpUntil ([&] { return !p->recording.load(); }));
    expectTakeHolds (p->takeFile, 2, 480, 20);
    ASSERT_TRUE (pumpUntil ([&] { return !p->takeLoadPending; }));

    // The change ends the take it cut short, not the next one, which records at the new rate.
    p->startTake();
    feedBlocks (*p, 2, 480, 40);
    pumpMessages (600);
    ASSERT_TRUE (p->recording.load());
    p->stopTake();
    expectTakeHolds (p->takeFile, 2, 480, 40);
    EXPECT_EQ (openWav (p->takeFile)->sampleRate, 96000.0);
    pumpMessages();
}

TEST_F (ProcessorTakesTest, AStoppedTakeBecomesTheSample)
{
    auto p = hosted (2, 44100.0);
    p->startTake();
    feedBlocks (*p, 2, 441, 20);
    p->stopTake();
    ASSERT_TRUE (p->takeLoadPending);

    ASSERT_TRUE (pumpUntil ([&] { return !p->takeLoadPending; }));
    ASSERT_NE (p->activeSample, nullptr);
    EXPECT_EQ (p->activeSample->path, p->takeFile.getFullPathName().toStdString());
    EXPECT_EQ (p->activeSample->numFrames, 20 * 441);
    EXPECT_EQ (p->activeSample->numChannels, 2);
    EXPECT_EQ (p->activeSample->sampleRate, 44100.0);
}

TEST_F (ProcessorTakesThreads, EachLoadIsATakeOnlyWhenItsOwnJobWas)
{
    // One flag stood for "a take is loading": the first completion to arrive after a take stopped
    // took it, whoever's it was. A file dropped just before took the tempo in use as its own (BPM
    // SYNC then left it off the beat) and lost its cuts; the take itself, or the second of two
    // quick takes, arrived as an ordinary file and was stretched by the tempo's rounding.
    const juce::File folder = freshFixtureFolder ("take-loads");
    const juce::File dropped = folder.getChildFile ("clicks.wav");
    const juce::File broken = folder.getChildFile ("clicks.xyz");
    {
        juce::WavAudioFormat wav;
        const auto clicks = clickTrack (100.0, 8, 44100.0);
        writeAudioFile (dropped, wav, {clicks, clicks}, 44100.0, 16);
        writeAudioFile (broken, wav, {clicks}, 44100.0, 16);
    }
    enum class Step
    {
        take,    // REC, some blocks played, REC again
        drop,    // a file dropped on the strip
        badDrop, // a file dropped that fails to load
    };
    struct Case
    {
        const char* name;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {"a take stopped while the last one loads", {Step::take, Step::take}},
        {"a take stopped while a dropped file loads", {Step::drop, Step::take}},
        {"a file dropped while a take loads", {Step::take, Step::drop}},
        {"a take stopped while a failing file loads", {Step::badDrop, Step::take}},
        {"a failing file dropped while a take loads", {Step::take, Step::badDrop, Step::drop}},
    };
    constexpr float tempo = 93.75f; // between two steps of the sampleBpm parameter
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto p = hosted (2, 44100.0, 441);
        setParameter (*p, "bpmSync", 1.0f);
        setParameter (*p, "bpm", tempo);
        juce::MidiBuffer midi;
        const auto play = [&] (int blocks)
        {
            for (int b = 0; b < blocks; ++b)
            {
                juce::AudioBuffer<float> block (2, 441);
                block.clear();
                p->processBlock (block, midi);
            }
        };
        play (1);
        ASSERT_EQ (p->tempoInUse.load(), tempo);

        // Every load waits behind a hold of its own, so the steps all happen before any loads.
        std::vector<std::unique_ptr<HeldPool>> holds;
        std::vector<juce::File> files;
        for (const Step step : c.steps)
        {
            holds.push_back (std::make_unique<HeldPool> (p->pool));
            if (step == Step::take)
            {
                p->startTake();
                play (20);
                p->stopTake();
                files.push_back (p->takeFile);
            }
            else
            {
                files.push_back (step == Step::drop ? dropped : broken);
                p->loadSampleFile (files.back());
            }
            play (1);
        }

        for (size_t i = 0; i < c.steps.size(); ++i)
        {
            SCOPED_TRACE ("load " + std::to_string (i));
            const bool laterTake =
                std::find (c.steps.begin() + static_cast<std::ptrdiff_t> (i) + 1, c.steps.end(), Step::take) !=
                c.steps.end();
            // Cuts placed on what plays now; the sample tempo as it stands before this load.
            p->publishFreeSlices (sliceSet ({0, 100, 200}));
            const float sampleBpmBefore = p->sampleBpmParam->load();
            const auto path = files[i].getFullPathName();

            holds[i]->release();
            if (c.steps[i] == Step::badDrop)
            {
                ASSERT_TRUE (pumpUntil ([&] { return p->missingSamplePath == path; }));
                EXPECT_EQ (p->statusMessage, "Unsupported format");
                EXPECT_EQ (p->freeSlices.count, 2);
            }
            else
            {
                ASSERT_TRUE (pumpUntil ([&]
                                        { return p->sourceSample != nullptr && p->sourceSample->path == path.toStdString(); }));
                if (c.steps[i] == Step::take)
                {
                    // Played at the tempo in use, so BPM SYNC leaves it as it is; the cuts were
                    // for another sample.
                    EXPECT_NEAR (p->sampleBpmParam->load(), tempo, 0.06f);
                    EXPECT_EQ (p->syncRatio.load(), 1.0f);
                    EXPECT_EQ (p->freeSlices.count, 0);
                }
                else
                {
                    // Stretched from its own tempo, with the cuts that lie inside it.
                    EXPECT_EQ (p->sampleBpmParam->load(), sampleBpmBefore);
                    EXPECT_EQ (p->freeSlices.count, 2);
                }
            }
            // REC shows "..." until the last take has loaded.
            EXPECT_EQ (p->takeLoadPending, laterTake);
            play (1);
        }
        pumpUntil ([&] { return !p->stretchBusy.load(); });
    }
    folder.deleteRecursively();
}

TEST_F (ProcessorTakesTest, RecWhileRecordingStartsANewFileWithinTheSameSecond)
{
    auto p = hosted();
    p->startTake();
    feedBlocks (*p, 2, 480, 10);
    const juce::File first = p->takeFile;
    p->startTake();
    const juce::File second = p->takeFile;
    EXPECT_NE (first, second);
    EXPECT_TRUE (p->recording.load());
    expectTakeHolds (first, 2, 480, 10); // closed and complete
    p->stopTake();
}

TEST_F (ProcessorTakesTest, ATinyTakeStaysOnDiskButIsNotLoaded)
{
    auto p = hosted();
    p->startTake();
    feedBlocks (*p, 2, 10, 1);
    p->stopTake();
    ASSERT_TRUE (p->takeFile.existsAsFile());
    EXPECT_LE (p->takeFile.getSize(), 1024);
    EXPECT_FALSE (p->takeLoadPending);
}

// No audio came while REC was on (no audio device, or a host that does not call the processor):
// there is nothing to keep, and everything stays as it was before the take.
TEST_F (ProcessorTakesTest, ATakeWithoutFramesIsDiscarded)
{
    auto p = hosted();
    p->startTake();
    feedBlocks (*p, 2, 480, 10);
    p->stopTake();
    const juce::File last = p->takeFile;
    ASSERT_TRUE (pumpUntil ([&] { return !p->takeLoadPending; }));
    const auto sample = p->activeSample;
    ASSERT_NE (sample, nullptr);

    ChangeCounter changes (*p);
    p->startTake();
    ASSERT_TRUE (p->recording.load());
    const juce::File empty = p->takeFile;
    p->feedTake (juce::AudioBuffer<float> (2, 0)); // a block of no frames writes nothing
    p->stopTake();
    pumpMessages();

    EXPECT_FALSE (p->recording.load());
    EXPECT_FALSE (empty.exists());
    EXPECT_EQ (takefiles::folder().getNumberOfChildFiles (juce::File::findFiles), 1);
    EXPECT_EQ (p->takeFile, last) << "REC drags out the last take that holds audio";
    EXPECT_FALSE (p->takeLoadPending);
    EXPECT_EQ (p->activeSample, sample);
    EXPECT_EQ (changes.count, 0) << "nothing was delivered";
}

TEST_F (ProcessorTakesTest, StopWithoutATakeDoesNothing)
{
    auto p = hosted();
    ChangeCounter changes (*p);
    p->stopTake();
    pumpMessages();
    EXPECT_EQ (changes.count, 0);
    EXPECT_EQ (p->takeFile, juce::File());
}

TEST_F (ProcessorTakesTest, NoFileToWriteMeansNoTakeAndTheLastTakeStays)
{
    for (const bool diskFull : {false, true})
    {
        SCOPED_TRACE (diskFull ? "a disk with no room for the header" : "no folder");
        auto p = hosted();
        p->startTake();
        feedBlocks (*p, 2, 480, 1);
        p->stopTake();
        const juce::File last = p->takeFile;
        ASSERT_TRUE (last.existsAsFile());

        std::unique_ptr<FileSizeLimit> full;
        if (diskFull)
        {
            full = std::make_unique<FileSizeLimit> (16);
        }
        else
        {
            takefiles::folder().deleteRecursively();
            ASSERT_TRUE (takefiles::folder().create().wasOk()); // a plain file where the folder belongs
        }
        p->startTake();
        EXPECT_FALSE (p->recording.load());
        EXPECT_EQ (p->takeFile, last) << "REC drags out the last take";
        EXPECT_EQ (p->activeWriter, nullptr);
        full.reset();
        if (diskFull)
        {
            EXPECT_EQ (takefiles::folder().getNumberOfChildFiles (juce::File::findFiles), 1) << "no broken file is left";
        }
        p->stopTake();
        pumpMessages();
        takefiles::folder().deleteRecursively();
    }
}

TEST_F (ProcessorTakesTest, ATakeTheDiskStopsTakingStopsAndKeepsWhatItHolds)
{
    // A full disk took a third of a take; REC went on counting seconds that never reached the file
    // for as long as the user let it run.
    auto p = hosted();
    p->startTake();
    feedBlocks (*p, 2, 480, 10);
    pumpMessages (600); // the timer looks at a healthy take and leaves it running
    ASSERT_TRUE (p->recording.load());
    p->stopTake();
    ASSERT_TRUE (pumpUntil ([&] { return !p->takeLoadPending; }));

    p->startTake();
    {
        const FileSizeLimit full (65536);
        feedBlocks (*p, 2, 480, 40); // 115,200 bytes of audio
        EXPECT_TRUE (pumpUntil ([&] { return !p->recording.load(); })) << "the timer ends the take";
    }
    EXPECT_EQ (p->activeWriter, nullptr);
    // What the file holds is the take, and it becomes the sample.
    const auto isTheTake = [&]
    { return p->activeSample != nullptr && p->activeSample->path == p->takeFile.getFullPathName().toStdString(); };
    ASSERT_TRUE (pumpUntil ([&] { return !p->takeLoadPending && isTheTake(); }));
    // It ends in what was played, not in silence the file never held.
    const auto& played = p->activeSample->channels[0];
    ASSERT_LT (played.size(), 65536 / 6);
    float tailPeak = 0.0f;
    for (size_t i = played.size() - 100; i < played.size(); ++i)
        tailPeak = std::max (tailPeak, std::abs (played[i]));
    EXPECT_GT (tailPeak, 0.1f);
}

TEST_F (ProcessorTakesThreads, BlocksThatCannotBeWrittenAreNotCounted)
{
    auto p = hosted();
    p->startTake();

    // The message thread holds the lock (it is swapping writers): the block is skipped, not waited for.
    std::atomic<bool> held{false}, release{false};
    std::thread message (
        [&]
        {
            const juce::ScopedLock lock (p->writerLock);
            held.store (true);
            while (!release.load())
                std::this_thread::yield();
        });
    while (!held.load())
        std::this_thread::yield();
    p->feedTake (takeBlock (2, 480, 0));
    release.store (true);
    message.join();
    EXPECT_EQ (p->takeSeconds.load(), 0.0);

    p->feedTake (takeBlock (2, 0, 0));   // empty block
    p->feedTake (takeBlock (1, 480, 0)); // a mono buffer cannot fill a stereo take
    EXPECT_EQ (p->takeSeconds.load(), 0.0);

    // Nothing reached the file, so nothing of it is kept.
    const auto file = p->takeFile;
    p->stopTake();
    EXPECT_FALSE (file.exists());
}

/** Holds the take writer thread up, so the take's FIFO fills: a client of that thread that does
    not return from its time slice until released. */
class StalledWriter : public juce::TimeSliceClient
{
public:
    explicit StalledWriter (juce::TimeSliceThread& t)
        : thread (t)
    {
        thread.addTimeSliceClient (this);
        thread.notify();
        while (!entered.load())
            std::this_thread::yield();
    }
    ~StalledWriter() override
    {
        release();
        thread.removeTimeSliceClient (this);
    }

    void release() { released.store (true); }

    int useTimeSlice() override
    {
        entered.store (true);
        while (!released.load())
            juce::Thread::sleep (1);
        return -1;
    }

private:
    juce::TimeSliceThread& thread;
    std::atomic<bool> entered{false}, released{false};
};

TEST_F (ProcessorTakesThreads, AFullWriterLosesBlocksInRealTimeButNotOffline)
{
    // Rendered faster than the writer drains (an offline bounce, here a writer held up), a take
    // lost 15-70 % of its blocks while takeSeconds counted them all.
    constexpr int frames = 2048, blocks = 40; // 16 blocks fill the FIFO
    for (const bool offline : {false, true})
    {
        SCOPED_TRACE (offline ? "offline" : "real time");
        auto p = hosted (2, 48000.0, frames);
        p->setNonRealtime (offline);
        p->startTake();
        ASSERT_TRUE (p->recording.load());
        {
            StalledWriter stalled (p->takeWriterThread);
            std::thread releaser (
                [&]
                {
                    juce::Thread::sleep (50);
                    stalled.release();
                });
            feedBlocks (*p, 2, frames, blocks);
            releaser.join();
        }
        const int dropped = p->takeDroppedBlocks.load();
        const double seconds = p->takeSeconds.load();
        p->stopTake();

        const auto take = readWav (p->takeFile);
        EXPECT_NEAR (seconds * 48000.0, take.getNumSamples(), 0.5) << "the take's length is what the file holds";
        EXPECT_EQ (take.getNumSamples() + dropped * frames, blocks * frames);
        if (offline)
        {
            EXPECT_EQ (dropped, 0);
            expectTakeHolds (p->takeFile, 2, frames, blocks);
        }
        else
        {
            EXPECT_GT (dropped, 0) << "the writer was held up for longer than the FIFO lasts";
        }
    }
}

TEST_F (ProcessorTakesThreads, AShortDiskStallCostsNoAudioAtAnyRate)
{
    // The FIFO held a fixed number of samples: 680 ms at 48 kHz but 85 ms at 384 kHz, so a
    // hiccup of the disk that a take at 48 kHz rides out cut a gap into one at 384 kHz.
    for (const double rate : {8000.0, 48000.0, 192000.0, 384000.0})
    {
        SCOPED_TRACE (rate);
        const int frames = static_cast<int> (rate / 100.0); // blocks of 10 ms
        constexpr int blocks = 30;                          // the writer is held up for 300 ms of audio
        auto p = hosted (2, rate, frames);
        p->startTake();
        ASSERT_TRUE (p->recording.load());
        {
            StalledWriter stalled (p->takeWriterThread);
            feedBlocks (*p, 2, frames, blocks);
        }
        EXPECT_EQ (p->takeDroppedBlocks.load(), 0);
        p->stopTake();
        expectTakeHolds (p->takeFile, 2, frames, blocks);
        pumpMessages();
    }
}

TEST_F (ProcessorTakesTest, DestroyingWhileRecordingKeepsExactlyTheRenderedOutput)
{
    constexpr int blockSize = 480, blocks = 40; // less than the FIFO holds: nothing can be dropped
    auto rig = std::make_unique<ProcessorRig> (2, 48000.0, blockSize);
    rig->load (toneSample());
    rig->processor.startTake();

    juce::AudioBuffer<float> rendered (2, blockSize * blocks);
    for (int b = 0; b < blocks; ++b)
    {
        const auto out = rig->block (blockSize, b == 0 ? std::vector<MidiAt>{noteOnAt (0)} : std::vector<MidiAt>{});
        for (int c = 0; c < 2; ++c)
            rendered.copyFrom (c, b * blockSize, out, c, 0, blockSize);
    }
    ASSERT_GT (rendered.getMagnitude (0, rendered.getNumSamples()), 0.1f) << "the voice played";
    const juce::File file = rig->processor.takeFile;
    rig.reset();

    const auto take = readWav (file);
    ASSERT_EQ (take.getNumChannels(), 2);
    ASSERT_EQ (take.getNumSamples(), rendered.getNumSamples());
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < rendered.getNumSamples(); ++i)
            ASSERT_NEAR (take.getSample (c, i), rendered.getSample (c, i), 1e-6f) << "channel " << c << " frame " << i;
}

} // namespace
} // namespace zoral::test

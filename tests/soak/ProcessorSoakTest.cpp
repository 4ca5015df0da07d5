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
// (printed on every run, so a failing run can be repeated). What the audio thread checks, and how
// memory is measured with and without a sanitizer: SoakSupport.h.

#include "engine/TakeFiles.h"
#include "soak/SoakSupport.h"
#include "support/TestPlayHead.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace zoral::test
{
namespace
{
using namespace soak;

constexpr double hostRate = 48000.0;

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

    void restoreState() { states.restore (processor, random, files); }

    void saveState() { states.save (processor, random); }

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
    HostStates states;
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

        AudioRole audio (processor, seed, hostRate);
        MessageRole message (processor, seed + 1, files);
        long long actions = 0;
        const auto end = after (seconds);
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
        expectCleanAudio (found);

        // What is still held: the processor itself and the samples it keeps for the user. A leaked
        // sample would be megabytes; a few hundred KiB are the framework's own growth.
        expectMemoryGivenBack (processor, processorBaseline, 512 * 1024, "soak");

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

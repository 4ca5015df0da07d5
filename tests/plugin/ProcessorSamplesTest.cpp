// SPDX-License-Identifier: GPL-3.0-or-later
#include "plugin/ProcessorFixtures.h"

#include "support/AllocationCounter.h"
#include "support/SignalFixtures.h"
#include "support/SliceFixtures.h"

#include <gtest/gtest.h>

#include <chrono>

namespace zoral::test
{
namespace
{
/** Counts the change messages a processor broadcasts. Unlike the fixtures' counter it holds no
    processor, so it may outlive the one a test replaces or destroys. */
struct ChangeCounter : juce::ChangeListener
{
    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }
    int count = 0;
};

/** Records what a parameter announces to its listeners (what a host sees). */
struct ParameterLog : juce::AudioProcessorParameter::Listener
{
    void parameterValueChanged (int, float newValue) override { values.push_back (newValue); }
    void parameterGestureChanged (int, bool) override {}
    std::vector<float> values;
};

/** Counts what a processor tells its host about its state beside the parameters; the format
    wrappers turn it into the host's mark that the project has changed. */
struct ProjectChangedMarks : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
    {
        if (details.nonParameterStateChanged)
            ++count;
    }
    int count = 0;
};

class ProcessorSamplesTest : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        folder = new juce::File (freshFixtureFolder ("processor-samples"));
        juce::WavAudioFormat wav;
        const auto clicks = clickTrack (100.0, 8, 44100.0);
        writeAudioFile (fileA(), wav, {clicks, clicks}, 44100.0, 16);
        writeAudioFile (fileB(), wav, {std::vector<float> (30000, 0.25f)}, 48000.0, 16);
        writeAudioFile (folder->getChildFile ("one.wav"), wav, {{0.5f}}, 44100.0, 16);
        writeAudioFile (folder->getChildFile ("wave.xyz"), wav, {clicks}, 44100.0, 16);
    }

    static void TearDownTestSuite()
    {
        delete folder;
        folder = nullptr;
    }

    static juce::File fileA() { return folder->getChildFile ("a.wav"); }
    static juce::File fileB() { return folder->getChildFile ("b.wav"); }

    void SetUp() override { processor->addChangeListener (&changes); }
    void TearDown() override
    {
        if (processor != nullptr)
            processor->removeChangeListener (&changes);
    }

    /** Loads 'file' and runs the message loop until the processor has made it active. */
    std::shared_ptr<SampleData> load (const juce::File& file)
    {
        processor->loadSampleFile (file);
        return arrived (file);
    }

    /** Loads 'file' as a finished take and runs the message loop until it is active. */
    std::shared_ptr<SampleData> loadTake (const juce::File& file)
    {
        processor->loadTake (file);
        return arrived (file);
    }

    std::shared_ptr<SampleData> arrived (const juce::File& file)
    {
        const auto path = file.getFullPathName().toStdString();
        EXPECT_TRUE (
            pumpUntil ([&] { return processor->activeSample != nullptr && processor->activeSample->path == path; }))
            << path;
        return processor->activeSample;
    }

    /** One block on this thread, which plays the audio thread's role. */
    void render()
    {
        juce::MidiBuffer midi;
        processor->processBlock (block, midi);
    }

    static juce::File* folder;
    ChangeCounter changes; // outlives the processor it listens to
    std::unique_ptr<ZoralAudioProcessor> processor = std::make_unique<ZoralAudioProcessor>();
    juce::AudioBuffer<float> block{2, 64};
};

juce::File* ProcessorSamplesTest::folder = nullptr;

TEST_F (ProcessorSamplesTest, LoadedFileBecomesTheSourceAndReachesTheAudioThread)
{
    setParameter (*processor, "selStart", 0.25f);
    setParameter (*processor, "selEnd", 0.5f);
    ParameterLog selStartLog, selEndLog;
    processor->apvts.getParameter ("selStart")->addListener (&selStartLog);
    processor->apvts.getParameter ("selEnd")->addListener (&selEndLog);
    processor->statusMessage = "Read failed";
    processor->missingSamplePath = "/old/path.wav";
    const int generation = processor->stretchGeneration;

    auto a = load (fileA());
    ASSERT_NE (a, nullptr);
    EXPECT_EQ (a->numChannels, 2);
    EXPECT_EQ (a->numFrames, beatFrame (8, 100.0, 44100.0));
    EXPECT_NEAR (a->bpm, 100.0, 0.5); // analysed on the pool
    EXPECT_FALSE (a->onsets.empty());
    EXPECT_EQ (processor->sourceSample, a);
    EXPECT_EQ (processor->stretchGeneration, generation + 1);
    EXPECT_TRUE (processor->statusMessage.isEmpty());
    EXPECT_TRUE (processor->missingSamplePath.isEmpty());
    EXPECT_EQ (processor->selStartParam->load(), 0.0f);
    EXPECT_EQ (processor->selEndParam->load(), 1.0f);
    EXPECT_EQ (selStartLog.values, std::vector<float>{0.0f});
    EXPECT_EQ (selEndLog.values, std::vector<float>{1.0f});
    EXPECT_TRUE (pumpUntil ([&] { return changes.count > 0; }));
    processor->apvts.getParameter ("selStart")->removeListener (&selStartLog);
    processor->apvts.getParameter ("selEnd")->removeListener (&selEndLog);

    {
        ScopedAllocationCounter allocations;
        render();
        EXPECT_EQ (allocations.count(), 0);
    }
    EXPECT_EQ (processor->sampleHandOff.playing(), a.get());

    // The next file replaces it; the audio thread retires it and the timer frees it.
    const std::weak_ptr<SampleData> first = a;
    const auto* aAddress = a.get();
    processor->loadSampleFile (fileB());
    EXPECT_TRUE (pumpUntil ([&] { return processor->activeSample.get() != aAddress; }));
    render();
    EXPECT_EQ (processor->sampleHandOff.playing(), processor->activeSample.get());
    EXPECT_FALSE (first.expired()); // `a` is still ours
    a.reset();
    EXPECT_FALSE (first.expired());                                  // retired, not yet released
    EXPECT_TRUE (pumpUntil ([&] { return first.expired(); }, 2000)); // the 500 ms timer
}

TEST_F (ProcessorSamplesTest, FailedLoadReportsAndKeepsThePlayingSample)
{
    const auto a = load (fileA());
    render();

    struct Case
    {
        const char* name;
        juce::File file;
        const char* text;
    };
    const Case cases[] = {
        {"missing", folder->getChildFile ("nothing.wav"), "File not found"},
        {"directory", *folder, "File not found"},
        {"unknown extension", folder->getChildFile ("wave.xyz"), "Unsupported format"},
        {"one frame", folder->getChildFile ("one.wav"), "Sample is empty or too long"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        processor->statusMessage.clear();
        const int changesBefore = changes.count;

        // As a take, so that REC stops waiting for it too.
        processor->loadTake (c.file);
        ASSERT_TRUE (pumpUntil ([&] { return processor->statusMessage.isNotEmpty(); }));
        EXPECT_EQ (processor->statusMessage, c.text);
        EXPECT_EQ (processor->missingSamplePath, c.file.getFullPathName());
        EXPECT_FALSE (processor->takeLoadPending);
        EXPECT_TRUE (pumpUntil ([&] { return changes.count > changesBefore; }));

        EXPECT_EQ (processor->activeSample, a);
        EXPECT_EQ (processor->sourceSample, a);
        render();
        EXPECT_EQ (processor->sampleHandOff.playing(), a.get());
    }
}

TEST_F (ProcessorSamplesTest, FinishedTakeTakesTheTempoInUseAndDropsTheCuts)
{
    // Returns the mailbox sequence of the publication.
    const auto publishCuts = [this]
    {
        processor->publishFreeSlices (sliceSet ({0, 100, 200}));
        return processor->freeSliceMailbox.currentSequence();
    };

    struct Case
    {
        const char* name;
        float bpmSync;
        float wantSampleBpm;
    };
    for (const auto& c : {Case{"BPM SYNC on", 1.0f, 128.0f}, Case{"BPM SYNC off", 0.0f, 0.0f}})
    {
        SCOPED_TRACE (c.name);
        processor = std::make_unique<ZoralAudioProcessor>();
        setParameter (*processor, "bpmSync", c.bpmSync);
        processor->tempoInUse = 128.0f;
        const auto published = publishCuts();

        loadTake (fileA());
        EXPECT_FALSE (processor->takeLoadPending);
        EXPECT_EQ (processor->sampleBpmParam->load(), c.wantSampleBpm);
        EXPECT_EQ (processor->freeSlices.count, 0);
        EXPECT_EQ (processor->freeSlices.bounds[1], 0);
        // A new, finished publication of no cuts for the audio thread.
        EXPECT_EQ (processor->freeSliceMailbox.currentSequence(), published + 2);
        chop::SliceSet taken;
        ASSERT_TRUE (processor->freeSliceMailbox.takeOver (taken, true));
        EXPECT_EQ (taken.count, 0);
    }

    // An ordinary file afterwards is not a take.
    setParameter (*processor, "bpmSync", 0.0f);
    setParameter (*processor, "sampleBpm", 90.0f);
    publishCuts();
    const auto file = load (fileB());
    EXPECT_EQ (processor->sampleBpmParam->load(), 90.0f);
    EXPECT_EQ (processor->freeSlices.count, 2) << "the cuts stay, published for the new file";
    chop::SliceSet taken;
    ASSERT_TRUE (processor->freeSliceMailbox.takeOver (taken, true, file.get()));
    EXPECT_EQ (taken.count, 2);
}

TEST_F (ProcessorSamplesTest, AFreshTakeComesBackUnstretchedAtAnyTempo)
{
    // Tempos off the sampleBpm parameter's 0.1 step below about 100 BPM snapped to the next step
    // (70.05 to 70.1), a ratio of 1.0007 that BPM SYNC took for a tempo change and stretched.
    for (const float tempo : {70.05f, 93.75f, 41.234f, 128.0f, 299.99f})
    {
        SCOPED_TRACE (tempo);
        processor = std::make_unique<ZoralAudioProcessor>();
        setParameter (*processor, "bpmSync", 1.0f);
        processor->tempoInUse = tempo;
        const auto take = loadTake (fileA());
        processor->updateTempoSync();
        EXPECT_FLOAT_EQ (processor->syncRatio.load(), 1.0f);
        EXPECT_FALSE (processor->stretchBusy.load());
        EXPECT_EQ (processor->activeSample, take);

        // A tempo change afterwards still stretches it.
        processor->tempoInUse = tempo * 0.5f + 20.0f;
        processor->updateTempoSync();
        EXPECT_TRUE (processor->stretchBusy.load());
        pumpUntil ([&] { return !processor->stretchBusy.load(); });
    }
}

TEST_F (ProcessorSamplesTest, StretchedCopyLeavesSelectionSourceAndTakeAlone)
{
    const auto source = load (fileA());
    setParameter (*processor, "selStart", 0.25f);
    setParameter (*processor, "selEnd", 0.5f);
    // A take stopped meanwhile is still on its way.
    HeldPool held (processor->pool);
    processor->loadTake (fileB());
    const int generation = processor->stretchGeneration;

    auto copy = std::make_shared<SampleData>();
    copy->numChannels = 1;
    copy->numFrames = 1000;
    copy->channels = {std::vector<float> (1000, 0.0f)};
    copy->path = source->path;
    copy->stretchRatio = 0.8;
    processor->deliverSample (copy);

    EXPECT_EQ (processor->activeSample, copy);
    EXPECT_EQ (processor->sourceSample, source);
    EXPECT_TRUE (processor->takeLoadPending);
    EXPECT_EQ (processor->selStartParam->load(), 0.25f);
    EXPECT_EQ (processor->selEndParam->load(), 0.5f);
    EXPECT_EQ (processor->stretchGeneration, generation);

    // Giving the source back starts a new generation; the selection holds, as it is the same
    // audio (only a dropped file or a take is selected whole).
    processor->lastStretchRatio = 0.8;
    processor->deliverSample (source);
    EXPECT_EQ (processor->activeSample, source);
    EXPECT_EQ (processor->selStartParam->load(), 0.25f);
    EXPECT_EQ (processor->selEndParam->load(), 0.5f);
    EXPECT_EQ (processor->lastStretchRatio, 1.0);
    EXPECT_EQ (processor->stretchGeneration, generation + 1);
    EXPECT_TRUE (processor->takeLoadPending) << "the source is not the take REC waits for";

    // The audio thread never saw the copy: it goes as soon as nothing else holds it.
    const std::weak_ptr<SampleData> copyAlive = copy;
    copy.reset();
    EXPECT_TRUE (copyAlive.expired());

    held.release();
    ASSERT_TRUE (pumpUntil ([&] { return !processor->takeLoadPending; }));
    EXPECT_EQ (processor->activeSample->path, fileB().getFullPathName().toStdString());
}

TEST_F (ProcessorSamplesTest, LoadsInARowAreEachDeliveredAndTheLastStays)
{
    // Every unstretched delivery announces selStart, so the log counts deliveries.
    ParameterLog deliveries;
    processor->apvts.getParameter ("selStart")->addListener (&deliveries);
    processor->loadSampleFile (fileA());
    processor->loadSampleFile (fileB());
    processor->loadSampleFile (fileA());
    processor->loadSampleFile (fileB());

    EXPECT_TRUE (pumpUntil ([&] { return deliveries.values.size() == 4; }));
    processor->apvts.getParameter ("selStart")->removeListener (&deliveries);
    ASSERT_NE (processor->activeSample, nullptr);
    EXPECT_EQ (processor->activeSample->path, fileB().getFullPathName().toStdString());

    render();
    EXPECT_EQ (processor->sampleHandOff.playing(), processor->activeSample.get());
    EXPECT_EQ (processor->sampleHandOff.ownersHeld(), 1u); // the overtaken deliveries are gone
}

TEST_F (ProcessorSamplesTest, DestroyingDuringALongLoadReturnsSoonAndIgnoresTheCompletion)
{
    // A header claiming 29,000,000 stereo frames over almost no data: JUCE decodes silence for
    // the missing part, so the load is long without a long file.
    const auto longFile = folder->getChildFile ("long.wav");
    juce::WavAudioFormat wav;
    writeAudioFile (longFile, wav, {std::vector<float> (100, 0.1f), std::vector<float> (100, 0.1f)}, 44100.0, 16);
    {
        juce::MemoryBlock data;
        ASSERT_TRUE (longFile.loadFileAsData (data));
        auto* bytes = static_cast<uint8_t*> (data.getData());
        const size_t dataLength = data.getSize() - 400 - 4; // 100 frames x 4 bytes end the file
        const uint32_t claimed = 29000000u * 4u;
        for (int i = 0; i < 4; ++i)
            bytes[dataLength + static_cast<size_t> (i)] = static_cast<uint8_t> (claimed >> (8 * i));
        ASSERT_TRUE (longFile.replaceWithData (data.getData(), data.getSize()));
    }

    processor->removeChangeListener (&changes);
    processor->loadSampleFile (longFile);
    processor->loadSampleFile (longFile); // queued behind: removed unrun
    juce::Thread::sleep (50);             // the first is decoding now

    const auto start = std::chrono::steady_clock::now();
    processor.reset();
    const auto seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
    EXPECT_LT (seconds, 4.5);

    // Whatever the job posted finds no processor; nothing here may touch the freed one.
    pumpMessages (300);
}

TEST_F (ProcessorSamplesTest, TheHostHearsOfEverySampleOrCutTheUserPutsIntoTheSavedState)
{
    // The saved state names the sample and the cuts, which are no parameters: unless the plug-in
    // says so, the host takes its project for unchanged and closes it without asking to save,
    // and a dropped sample, a take or placed cuts are gone when it is opened again. What the host
    // itself restores, and what follows from a parameter (a BPM SYNC copy), it knows already.
    ProjectChangedMarks marks;
    processor->addListener (&marks);

    struct Step
    {
        const char* name;
        std::function<void()> act;
        bool told;
    };
    const Step steps[] = {
        {"a file dropped", [&] { load (fileA()); }, true},
        {"cuts placed", [&] { processor->publishFreeSlices (sliceSet ({0, 100, 200})); }, true},
        {"a take finished", [&] { loadTake (fileB()); }, true},
        {"a drop that fails",
         [&]
         {
             const int before = changes.count;
             processor->loadSampleFile (folder->getChildFile ("nothing.wav"));
             EXPECT_TRUE (pumpUntil ([&] { return changes.count > before; }));
         },
         false},
        {"the host's own state restored, its sample reloaded",
         [&]
         {
             juce::MemoryBlock saved;
             processor->getStateInformation (saved);
             const auto* before = processor->activeSample.get();
             processor->setStateInformation (saved.getData(), static_cast<int> (saved.getSize()));
             EXPECT_TRUE (pumpUntil ([&] { return processor->activeSample.get() != before; }));
         },
         false},
        {"a BPM SYNC copy",
         [&]
         {
             setParameter (*processor, "bpmSync", 1.0f);
             setParameter (*processor, "sampleBpm", 100.0f);
             processor->tempoInUse = 150.0f;
             processor->updateTempoSync();
             EXPECT_TRUE (pumpUntil ([&] { return processor->activeSample != processor->sourceSample; }));
         },
         false},
    };
    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.name);
        const int before = marks.count;
        step.act();
        pumpMessages (50);
        EXPECT_EQ (marks.count > before, step.told);
    }
    processor->removeListener (&marks);
}

} // namespace
} // namespace zoral::test

// SPDX-License-Identifier: GPL-3.0-or-later
// Offline renders (a bounce or an export) that start while the sample is still on its way: a
// project opened and bounced at once, or a file dropped just before. The host renders as fast as
// it can, mostly on a thread of its own, while the message thread delivers the sample.
#include "plugin/ProcessorFixtures.h"
#include "plugin/ProcessorRig.h"
#include "support/NamedCases.h"
#include "support/SignalFixtures.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <string>
#include <thread>

namespace zoral::test
{
namespace
{
constexpr double rate = 44100.0;
constexpr int blockSize = 512;
constexpr int loopFrames = 88200;

/** What the host's render saw: the first block's level, the length of the sample that block
    played, and how long the first block and the whole render took. */
struct RenderReport
{
    float firstBlockLevel = 0.0f;
    int firstBlockFrames = 0;
    double firstBlockSeconds = 0.0;
    double seconds = 0.0;
};

double secondsSince (std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
}

/** Far below the 30 s an offline render may wait for a sample that does not come. */
constexpr double atOnceSeconds = 5.0;

class ProcessorOfflineRenderTest : public testing::Test
{
protected:
    ProcessorOfflineRenderTest()
    {
        rig.playHead.playing = true; // a bounce plays the host's transport from the start
        rig.playHead.bpm = hostTempo;
    }

    void TearDown() override { pumpMessages(); }

    static constexpr double hostTempo = 150.0;

    /** A two-second mono WAV of a 441 Hz tone. */
    static juce::File writeLoop (const char* name = "loop.wav")
    {
        const juce::File file = freshFixtureFolder (juce::String ("offline-") + name).getChildFile (name);
        juce::WavAudioFormat wav;
        writeAudioFile (file, wav, {sine (loopFrames, 441.0, rate, 0.5f)}, rate, 24);
        return file;
    }

    /** A state naming 'path', with BPM SYNC from a typed 'sampleBpm' when that is above 0. */
    static juce::MemoryBlock stateNaming (const juce::String& path, int sampleBpm = 0)
    {
        const std::string sync = sampleBpm > 0 ? "<PARAM id=\"bpmSync\" value=\"1\"/><PARAM id=\"sampleBpm\" value=\"" +
                                                     std::to_string (sampleBpm) + "\"/>"
                                               : "";
        return blockOf ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ZORAL samplePath=\"" + path.toStdString() +
                        "\">" + sync + "</ZORAL>");
    }

    void restore (const juce::MemoryBlock& block)
    {
        rig.processor.setStateInformation (block.getData(), static_cast<int> (block.getSize()));
    }

    /** Renders 'blocks' blocks on the calling thread, after 'before'; offline unless 'realTime'. */
    RenderReport render (int blocks, const std::function<void()>& before = {}, bool realTime = false)
    {
        if (before)
            before();
        rig.processor.setNonRealtime (!realTime);
        RenderReport report;
        const auto start = std::chrono::steady_clock::now();
        for (int b = 0; b < blocks; ++b)
        {
            const auto out = rig.block (blockSize);
            if (b == 0)
            {
                report.firstBlockSeconds = secondsSince (start);
                report.firstBlockLevel = out.getMagnitude (0, 0, blockSize);
                if (const auto* playing = rig.processor.sampleHandOff.playing())
                    report.firstBlockFrames = playing->numFrames;
            }
        }
        report.seconds = secondsSince (start);
        return report;
    }

    /** render on a host thread of its own, while this (the message) thread runs. */
    RenderReport renderOnHostThread (int blocks, const std::function<void()>& before = {}, bool realTime = false)
    {
        RenderReport report;
        std::atomic<bool> done{false};
        std::thread host (
            [&]
            {
                report = render (blocks, before, realTime);
                done.store (true);
            });
        while (!done.load())
            pumpMessages (2);
        host.join();
        return report;
    }

    ProcessorRig rig{1, rate, blockSize};
};

//==================================================================================================
/** Offline renders on a host thread while the message thread delivers the sample. */
using ProcessorOfflineRenderThreads = ProcessorOfflineRenderTest;

struct EarlyBounceCase
{
    const char* name;
    bool hostRestores; ///< the host restores the project on its render thread (else on the message thread)
    bool bpmSync;      ///< the project plays its 100 BPM sample in BPM SYNC at the host's tempo
    /** The sample arrived and was stretched for the default 120 BPM before the bounce (no audio
        ran meanwhile to tell the instrument the host's tempo). */
    bool stretchedBefore = false;
};

class ProcessorOfflineEarlyBounceThreads : public ProcessorOfflineRenderThreads,
                                           public testing::WithParamInterface<EarlyBounceCase>
{
};

TEST_P (ProcessorOfflineEarlyBounceThreads, TheFirstBlockOfABounceRightAfterARestorePlaysTheSample)
{
    // A project opened and bounced at once rendered silence (and, with BPM SYNC, the sample at its
    // own tempo) until the decode and the stretch reached the audio thread: the exported file
    // started wrong, or was silent throughout for a short export, and nothing told the user.
    const auto& c = GetParam();
    const juce::File file = writeLoop();
    const auto state = stateNaming (file.getFullPathName(), c.bpmSync ? 100 : 0);
    if (!c.hostRestores)
        restore (state);
    if (c.stretchedBefore)
    {
        ASSERT_TRUE (pumpUntil (
            [&]
            {
                return rig.processor.activeSample != nullptr && rig.processor.activeSample->stretchRatio != 1.0 &&
                       !rig.processor.stretchJobRunning.load();
            }));
        ASSERT_EQ (rig.processor.activeSample->numFrames, std::lround (loopFrames * 100.0 / 120.0));
    }

    const auto report = renderOnHostThread (4,
                                            [&]
                                            {
                                                if (c.hostRestores)
                                                    restore (state);
                                            });

    EXPECT_GT (report.firstBlockLevel, 0.1f) << "the sample sounds from the first block";
    // With BPM SYNC, stretched for the host's tempo, which the instrument learns from that block.
    const int expectedFrames = c.bpmSync ? static_cast<int> (std::lround (loopFrames * 100.0 / hostTempo)) : loopFrames;
    EXPECT_EQ (report.firstBlockFrames, expectedFrames);
}

INSTANTIATE_TEST_SUITE_P (Cases, ProcessorOfflineEarlyBounceThreads,
                          testing::Values (EarlyBounceCase{"RestoredOnTheMessageThread", false, false},
                                           EarlyBounceCase{"RestoredOnTheHostThread", true, false},
                                           EarlyBounceCase{"BpmSyncRestoredOnTheMessageThread", false, true},
                                           EarlyBounceCase{"BpmSyncRestoredOnTheHostThread", true, true},
                                           EarlyBounceCase{"BpmSyncStretchedForAnotherTempoBefore", false, true, true}),
                          CaseName{});

TEST_F (ProcessorOfflineRenderThreads, AFileDroppedJustBeforeABounceSoundsFromItsFirstBlock)
{
    const juce::File file = writeLoop ("dropped.wav");
    rig.processor.loadSampleFile (file);

    const auto report = renderOnHostThread (2);

    EXPECT_GT (report.firstBlockLevel, 0.1f);
    EXPECT_EQ (report.firstBlockFrames, loopFrames);
}

struct AtOnceCase
{
    const char* name;
    bool hostThread; ///< rendered on a host thread (else on the message thread)
    bool offline;
    const char* file; ///< "loop", "unreadable" (a WAV name over text) or "missing"
    int sampleBpm;    ///< BPM SYNC from this typed tempo when above 0
    int firstFrames;  ///< length of the sample the first block plays, 0 for none
};

class ProcessorOfflineAtOnceThreads : public ProcessorOfflineRenderThreads,
                                      public testing::WithParamInterface<AtOnceCase>
{
};

TEST_P (ProcessorOfflineAtOnceThreads, ARenderThatCannotGetItsSampleGoesOnAtOnce)
{
    // Waiting must end on a failure the instrument knows of, and never start where it cannot end:
    // in real time, or on the message thread that makes the deliveries.
    const auto& c = GetParam();
    const std::string kind = c.file;
    juce::File file = writeLoop();
    if (kind == "unreadable")
    {
        file = file.getSiblingFile ("text.wav");
        ASSERT_TRUE (file.replaceWithText ("not audio"));
    }
    if (kind == "missing")
        file = file.getSiblingFile ("gone.wav");
    const auto state = stateNaming (file.getFullPathName(), c.sampleBpm);
    const auto restoreState = [&] { restore (state); };

    const auto report =
        c.hostThread ? renderOnHostThread (2, restoreState, !c.offline) : render (2, restoreState, !c.offline);

    EXPECT_LT (report.seconds, atOnceSeconds);
    EXPECT_EQ (report.firstBlockFrames, c.firstFrames);
    if (c.firstFrames > 0)
        EXPECT_GT (report.firstBlockLevel, 0.1f);
    else
        EXPECT_EQ (report.firstBlockLevel, 0.0f);
}

INSTANTIATE_TEST_SUITE_P (Cases, ProcessorOfflineAtOnceThreads,
                          testing::Values (AtOnceCase{"RealTime", true, false, "loop", 0, 0},
                                           AtOnceCase{"OfflineOnTheMessageThread", false, true, "loop", 0, 0},
                                           AtOnceCase{"UnreadableFile", true, true, "unreadable", 0, 0},
                                           AtOnceCase{"MissingFile", true, true, "missing", 0, 0},
                                           // A stretch to 5/150 of the length is refused: the source plays unstretched.
                                           AtOnceCase{"StretchRefused", true, true, "loop", 5, loopFrames}),
                          CaseName{});

TEST_F (ProcessorOfflineRenderThreads, AStretchAbandonedForTheSourceIsNotWaitedFor)
{
    // BPM SYNC turned off while its stretch still waits on the pool: the source is what plays, so
    // the render has nothing to wait for, however long the stretch would take.
    HeldPool held (rig.processor.pool);
    setParameter (rig.processor, "sampleBpm", 100.0f);
    setParameter (rig.processor, "bpmSync", 1.0f);
    rig.processor.deliverSample (toneSample (loopFrames, rate, "/loops/tone.wav"));
    ASSERT_TRUE (rig.processor.stretchJobRunning.load());
    setParameter (rig.processor, "bpmSync", 0.0f);
    rig.processor.updateTempoSync();

    const auto report = renderOnHostThread (1);

    EXPECT_LT (report.seconds, atOnceSeconds);
    EXPECT_EQ (report.firstBlockFrames, loopFrames);
    EXPECT_GT (report.firstBlockLevel, 0.1f);
}

TEST_F (ProcessorOfflineRenderThreads, ASampleThatNeverComesHoldsTheRenderOnceForTheLimitInAll)
{
    // A file on a drive that hangs: the render waits once, then renders on without it rather than
    // waiting again in every block.
    rig.processor.offlineSampleWaitLimitMs = 300;
    HeldPool held (rig.processor.pool);
    rig.processor.loadSampleFile (writeLoop());

    const auto report = renderOnHostThread (20);

    EXPECT_GE (report.firstBlockSeconds, 0.29);
    // Waiting again in each of the 19 later blocks would take 5.7 s.
    EXPECT_LT (report.seconds - report.firstBlockSeconds, 1.5) << "the later blocks do not wait";
    EXPECT_EQ (report.firstBlockFrames, 0);
}

TEST_F (ProcessorOfflineRenderThreads, AHostGoingBackToRealTimeEndsTheWait)
{
    HeldPool held (rig.processor.pool);
    rig.processor.loadSampleFile (writeLoop());
    std::thread host (
        [&]
        {
            std::this_thread::sleep_for (std::chrono::milliseconds (100));
            rig.processor.setNonRealtime (false);
        });

    const auto report = renderOnHostThread (1);
    host.join();

    EXPECT_LT (report.seconds, atOnceSeconds);
    EXPECT_EQ (report.firstBlockFrames, 0);
}

} // namespace
} // namespace zoral::test

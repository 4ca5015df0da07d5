// SPDX-License-Identifier: GPL-3.0-or-later
#include "plugin/ProcessorFixtures.h"

#include <gtest/gtest.h>

#include <functional>

namespace zoral::test
{
namespace
{
/** A one-second 440 Hz loop detected at 'bpm', with hand-placed onsets. */
std::shared_ptr<SampleData> loopAt (double bpm, const char* path = "/loops/a.wav", int frames = 48000)
{
    auto loop = makeSample ({sine (frames, 440.0, 48000.0, 0.5f), sine (frames, 660.0, 48000.0, 0.5f)}, 48000.0);
    loop->path = path;
    loop->bpm = bpm;
    loop->onsets = {{12000, 1.0f}, {0, 0.8f}, {47999, 0.3f}, {7, 0.2f}};
    return loop;
}

class ProcessorStretchTest : public testing::Test
{
protected:
    void TearDown() override { pumpMessages(); }

    /** Waits until no stretch is queued or running and its completion has run. */
    bool settle()
    {
        return pumpUntil ([this] { return !p.stretchJobRunning.load(); });
    }

    void syncOn (float typedBpm = 0.0f)
    {
        setParameter (p, "sampleBpm", typedBpm);
        setParameter (p, "bpmSync", 1.0f);
    }

    ZoralAudioProcessor p;
};

TEST_F (ProcessorStretchTest, OffPlaysTheSourceAtRatioOne)
{
    const auto loop = loopAt (100.0);
    p.tempoInUse.store (120.0f);
    p.deliverSample (loop);
    p.updateTempoSync();
    EXPECT_FLOAT_EQ (p.syncRatio.load(), 1.0f);
    EXPECT_FLOAT_EQ (p.effectiveSampleBpm.load(), 100.0f);
    EXPECT_FALSE (p.stretchBusy.load());
    EXPECT_EQ (p.activeSample, loop);
}

TEST_F (ProcessorStretchTest, HundredBpmLoopAtHundredTwentyPlaysAShortenedCopy)
{
    const auto loop = loopAt (100.0);
    p.tempoInUse.store (120.0f);
    syncOn();
    p.deliverSample (loop); // the delivery re-checks BPM SYNC and starts the stretch
    setParameter (p, "selStart", 0.3f);
    EXPECT_TRUE (p.stretchBusy.load());
    EXPECT_NEAR (p.syncRatio.load(), 100.0 / 120.0, 1e-6);
    ASSERT_TRUE (settle());
    EXPECT_FALSE (p.stretchBusy.load());

    const auto copy = p.activeSample;
    ASSERT_NE (copy, loop);
    EXPECT_EQ (p.sourceSample, loop);
    EXPECT_EQ (copy->numFrames, 40000); // 48000 x 5/6
    EXPECT_EQ (copy->numChannels, 2);
    EXPECT_EQ (copy->sampleRate, 48000.0);
    EXPECT_EQ (copy->path, "/loops/a.wav");
    EXPECT_EQ (copy->bpm, 0.0);
    EXPECT_DOUBLE_EQ (copy->stretchRatio, 100.0 / 120.0);
    ASSERT_EQ (copy->onsets.size(), 4u);
    EXPECT_EQ (copy->onsets[0].position, 10000);
    EXPECT_EQ (copy->onsets[1].position, 0);
    EXPECT_EQ (copy->onsets[2].position, 39999); // 39999.17
    EXPECT_EQ (copy->onsets[3].position, 6);     // 5.83
    EXPECT_NEAR (zeroCrossingHz (copy->channels[0], 48000.0), 440.0, 4.4) << "pitch kept";
    EXPECT_NEAR (zeroCrossingHz (copy->channels[1], 48000.0), 660.0, 6.6);
    EXPECT_FLOAT_EQ (parameterValue (p, "selStart"), 0.3f) << "a stretched copy keeps the selection";
}

TEST_F (ProcessorStretchTest, SwitchingOffGivesTheSourceBackAndKeepsTheSelection)
{
    const auto loop = loopAt (100.0);
    p.tempoInUse.store (120.0f);
    syncOn();
    p.deliverSample (loop);
    ASSERT_TRUE (settle());
    ASSERT_NE (p.activeSample, loop);

    setParameter (p, "selStart", 0.3f);
    setParameter (p, "bpmSync", 0.0f);
    p.updateTempoSync();
    EXPECT_EQ (p.activeSample, loop);
    EXPECT_FLOAT_EQ (p.syncRatio.load(), 1.0f);
    EXPECT_FLOAT_EQ (parameterValue (p, "selStart"), 0.3f) << "the same audio: what the user selected holds";
}

TEST_F (ProcessorStretchTest, BackToRatioOneDuringAStretchGivesTheSourceBackAtOnce)
{
    // A copy for 120 BPM plays; the host moves to 90 and a stretch starts. The player then
    // switches BPM SYNC off, or types the tempo in use as the sample's, or the host comes to the
    // sample's tempo: the source used to wait for the stretch to end (12 s for a two-minute file)
    // while the old copy went on playing at the old tempo, and the stale copy was then delivered.
    struct Case
    {
        const char* name;
        std::function<void (ZoralAudioProcessor&)> backToOne;
    };
    const Case cases[] = {
        {"BPM SYNC off", [] (ZoralAudioProcessor& q) { setParameter (q, "bpmSync", 0.0f); }},
        {"sample tempo typed as the tempo in use",
         [] (ZoralAudioProcessor& q) { setParameter (q, "sampleBpm", 90.0f); }},
        {"host at the sample's tempo", [] (ZoralAudioProcessor& q) { q.tempoInUse.store (100.0f); }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ZoralAudioProcessor q;
        const auto loop = loopAt (100.0);
        q.tempoInUse.store (120.0f);
        setParameter (q, "bpmSync", 1.0f);
        q.deliverSample (loop);
        ASSERT_TRUE (pumpUntil ([&] { return !q.stretchJobRunning.load(); }));
        const auto copy = q.activeSample;
        ASSERT_NE (copy, loop);
        setParameter (q, "selStart", 0.3f);

        q.tempoInUse.store (90.0f);
        q.updateTempoSync();
        ASSERT_TRUE (q.stretchJobRunning.load());

        c.backToOne (q);
        q.updateTempoSync(); // the next timer tick; no completion can have run, it needs this thread
        EXPECT_EQ (q.activeSample, loop) << "the source plays at once";
        EXPECT_FLOAT_EQ (q.syncRatio.load(), 1.0f);
        EXPECT_FALSE (q.stretchBusy.load()) << "nothing shows as stretching for the source";
        EXPECT_FLOAT_EQ (parameterValue (q, "selStart"), 0.3f);

        // The copy for 90 BPM, when it comes, is stale and never delivered.
        ASSERT_TRUE (pumpUntil ([&] { return !q.stretchJobRunning.load(); }));
        pumpMessages (50);
        EXPECT_EQ (q.activeSample, loop);
        EXPECT_FLOAT_EQ (parameterValue (q, "selStart"), 0.3f);
    }
}

TEST_F (ProcessorStretchTest, OffAndOnAgainDuringAStretchTakesItsCopy)
{
    // Comparing with BPM SYNC off for a moment must not cost a second stretch after the first.
    const auto loop = loopAt (100.0);
    p.tempoInUse.store (120.0f);
    syncOn();
    p.deliverSample (loop);
    ASSERT_TRUE (p.stretchJobRunning.load());

    setParameter (p, "bpmSync", 0.0f);
    p.updateTempoSync();
    EXPECT_FALSE (p.stretchBusy.load());
    setParameter (p, "bpmSync", 1.0f);
    p.updateTempoSync();
    EXPECT_TRUE (p.stretchBusy.load()) << "the running stretch is for this tempo again";

    ASSERT_TRUE (settle());
    ASSERT_NE (p.activeSample, loop);
    EXPECT_DOUBLE_EQ (p.activeSample->stretchRatio, 100.0 / 120.0);
    EXPECT_FALSE (p.stretchJobRunning.load()) << "no second stretch";
    EXPECT_FALSE (p.stretchBusy.load());
}

TEST_F (ProcessorStretchTest, RatiosWithinHalfAThousandthOfOneAreOne)
{
    const auto loop = loopAt (120.05); // detected; at 120 BPM that is 1.0004
    p.tempoInUse.store (120.0f);
    syncOn();
    p.deliverSample (loop);
    EXPECT_NEAR (p.syncRatio.load(), 120.05 / 120.0, 1e-6);
    EXPECT_FALSE (p.stretchBusy.load());
    EXPECT_EQ (p.activeSample, loop);
}

TEST_F (ProcessorStretchTest, NoKnownTempoMeansNoStretch)
{
    const auto loop = loopAt (0.0); // nothing detected, nothing typed
    p.tempoInUse.store (90.0f);
    syncOn();
    p.deliverSample (loop);
    EXPECT_FLOAT_EQ (p.syncRatio.load(), 1.0f);
    EXPECT_FALSE (p.stretchBusy.load());
}

TEST_F (ProcessorStretchTest, TempoChangeDuringAStretchWaitsForItsDelivery)
{
    const auto loop = loopAt (100.0);
    p.tempoInUse.store (120.0f);
    syncOn();
    p.deliverSample (loop);
    const int generation = p.stretchGeneration;

    p.tempoInUse.store (121.0f);
    p.updateTempoSync(); // no completion can have run: it needs this thread
    EXPECT_EQ (p.stretchGeneration, generation) << "no second job while one runs";
    EXPECT_NEAR (p.syncRatio.load(), 100.0 / 121.0, 1e-6) << "the readout follows at once";

    // The copy for 120 arrives and its delivery starts the stretch for 121.
    ASSERT_TRUE (pumpUntil ([&] { return p.activeSample != loop; }));
    EXPECT_DOUBLE_EQ (p.activeSample->stretchRatio, 100.0 / 120.0);
    EXPECT_TRUE (p.stretchJobRunning.load());
    ASSERT_TRUE (settle());
    EXPECT_DOUBLE_EQ (p.activeSample->stretchRatio, 100.0 / 121.0);
    EXPECT_EQ (p.activeSample->numFrames, 39669); // 48000 x 100 / 121 = 39669.4
}

TEST_F (ProcessorStretchTest, NewFileDuringAStretchDropsTheOldCopy)
{
    const auto first = loopAt (100.0, "/loops/first.wav");
    const auto second = loopAt (100.0, "/loops/second.wav");
    p.tempoInUse.store (120.0f);
    syncOn();
    p.deliverSample (first);
    ASSERT_TRUE (p.stretchJobRunning.load());
    p.deliverSample (second);

    ASSERT_TRUE (settle());
    EXPECT_EQ (p.activeSample, second) << "the first file's copy is never delivered";

    // The next timer tick sees the new source at ratio 1 and stretches it.
    ASSERT_TRUE (pumpUntil ([&] { return p.activeSample != second && !p.stretchJobRunning.load(); }));
    EXPECT_EQ (p.activeSample->path, "/loops/second.wav");
    EXPECT_DOUBLE_EQ (p.activeSample->stretchRatio, 100.0 / 120.0);
}

TEST_F (ProcessorStretchTest, StretchesThatCannotBeMadeLeaveTheSampleInUse)
{
    struct Case
    {
        const char* name;
        std::shared_ptr<SampleData> source;
        float typedBpm;
        float tempo;
        double ratio;
    };
    const Case cases[] = {
        {"ratio 0.033", loopAt (0.0), 10.0f, 300.0f, 10.0 / 300.0},
        {"40 frames to 60", loopAt (0.0, "/loops/tiny.wav", 40), 180.0f, 120.0f, 1.5},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ZoralAudioProcessor q;
        q.tempoInUse.store (c.tempo);
        setParameter (q, "sampleBpm", c.typedBpm);
        setParameter (q, "bpmSync", 1.0f);
        q.deliverSample (c.source);
        EXPECT_NEAR (q.syncRatio.load(), c.ratio, 1e-6);
        ASSERT_TRUE (pumpUntil ([&] { return !q.stretchJobRunning.load(); }));
        EXPECT_FALSE (q.stretchBusy.load());
        EXPECT_EQ (q.activeSample, c.source);

        // Not retried at the same ratio.
        const int generation = q.stretchGeneration;
        q.updateTempoSync();
        EXPECT_EQ (q.stretchGeneration, generation);
    }
}

TEST_F (ProcessorStretchTest, DestroyingTheProcessorDuringAStretchLeavesNoCallback)
{
    auto doomed = std::make_unique<ZoralAudioProcessor>();
    doomed->tempoInUse.store (120.0f);
    setParameter (*doomed, "bpmSync", 1.0f);
    // Two minutes take the stretcher many seconds: the job must stop when asked, not run out.
    doomed->deliverSample (loopAt (100.0, "/loops/long.wav", 48000 * 120));
    ASSERT_TRUE (doomed->stretchJobRunning.load());
    juce::Thread::sleep (200); // let the job get going
    const auto start = juce::Time::getMillisecondCounterHiRes();
    doomed.reset();
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - start, 2000.0);
    pumpMessages (100); // a completion posted by the job finds no processor
}

} // namespace
} // namespace zoral::test

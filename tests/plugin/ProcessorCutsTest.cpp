// SPDX-License-Identifier: GPL-3.0-or-later
// Hand-placed cuts across the samples a host session brings: BPM SYNC copies of the sample cut,
// the source given back, and other files. What the keys play is listened to.

#include "engine/FreeSliceText.h"
#include "plugin/ProcessorFixtures.h"
#include "plugin/ProcessorRig.h"
#include "support/SliceFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace zoral::test
{
namespace
{
constexpr double kRate = 48000.0;

/** Holds 'key' from the first frame for 'frames' frames, then lets it go; returns channel 0. */
std::vector<float> hold (ProcessorRig& rig, int key, int frames)
{
    auto first = rig.block (512, {noteOnAt (0, key)});
    std::vector<float> out (first.getReadPointer (0), first.getReadPointer (0) + 512);
    const auto rest = rig.run (frames - 512);
    out.insert (out.end(), rest.begin(), rest.end());
    rig.block (512, {noteOffAt (0, key)});
    rig.run (static_cast<int> (kRate / 10)); // the release dies away
    return out;
}

/** Index of the first sample louder than 'level'; -1 when none is. */
int firstAbove (const std::vector<float>& x, float level)
{
    for (size_t i = 0; i < x.size(); ++i)
        if (std::abs (x[i]) > level)
            return static_cast<int> (i);
    return -1;
}

//==================================================================================================
// BPM SYNC copies

/** A 4 s loop at 60 BPM that is silent but for two hits: a 440 Hz one on beat 2 (frame 48000) and
    a 1320 Hz one on beat 4 (frame 144000), each 150 ms long. */
std::shared_ptr<SampleData> twoHits()
{
    std::vector<float> audio (4 * static_cast<size_t> (kRate), 0.0f);
    for (const auto& [at, hz] : {std::pair{48000, 440.0}, std::pair{144000, 1320.0}})
    {
        const auto hit = sine (7200, hz, kRate, 0.6f);
        std::copy (hit.begin(), hit.end(), audio.begin() + at);
    }
    auto loop = makeSample ({std::move (audio)}, kRate);
    loop->path = "/loops/two hits.wav";
    loop->bpm = 60.0;
    return loop;
}

/** Two hits cut by hand on their onsets; the host's tempo and BPM SYNC are the test's to set. */
class ProcessorCutsSync : public testing::Test
{
protected:
    ProcessorCutsSync()
    {
        rig.load (source);
        rig.set ("playMode", 1.0f);
        rig.processor.publishFreeSlices (sliceSet (placed));
        rig.set ("chopSliceMode", 2.0f);
        rig.block (64);
    }

    void TearDown() override { pumpMessages(); }

    /** The host plays at 'bpm' with BPM SYNC 'on'; returns once the processor has settled on the
        sample that tempo asks for and the audio thread has taken it over. */
    bool hostAt (double bpm, bool on = true)
    {
        rig.playHead.bpm = bpm;
        rig.set ("bpmSync", on ? 1.0f : 0.0f);
        rig.block (64); // the tempo in use
        const double ratio = on ? 60.0 / bpm : 1.0;
        const bool settled = pumpUntil (
            [&]
            {
                return !rig.processor.stretchJobRunning.load() && rig.processor.activeSample != nullptr &&
                       std::abs (rig.processor.activeSample->stretchRatio - ratio) < 1e-9;
            });
        rig.block (64);
        return settled;
    }

    /** Key 37 plays the slice between the two cuts: the first hit, at once. */
    void expectKey37PlaysTheFirstHit (int framesOfCopy)
    {
        const auto heard = hold (rig, 37, static_cast<int> (0.7 * kRate));
        const int onset = firstAbove (heard, 0.05f);
        ASSERT_GE (onset, 0) << "key 37 is silent";
        EXPECT_LT (onset, static_cast<int> (0.01 * kRate)) << "heard " << onset * 1000.0 / kRate << " ms late";
        // The hit sounds for 150 ms at the copy's own speed, stretched to the copy's length.
        const int length = static_cast<int> (0.1 * kRate * framesOfCopy / source->numFrames);
        const std::vector<float> hit (heard.begin() + onset, heard.begin() + onset + length);
        EXPECT_NEAR (zeroCrossingHz (hit, kRate), 440.0, 20.0) << "the hit the user cut, not the next one";
    }

    const std::vector<int> placed{0, 48000, 144000, 191999};
    const std::shared_ptr<SampleData> source = twoHits();
    ProcessorRig rig;
};

TEST_F (ProcessorCutsSync, AStretchedCopyPlaysTheCutsScaledByItsLength)
{
    // The cuts stayed on frames 48000 and 144000 of a copy half as long: the strip showed one past
    // its end and key 37 started half a second late, on the second hit.
    ASSERT_TRUE (hostAt (120.0));
    const auto& copy = *rig.processor.activeSample;
    ASSERT_EQ (copy.numFrames, 96000);

    const std::vector<int> scaled{0, 24000, 72000, 95999};
    EXPECT_EQ (boundsOf (rig.processor.freeSlices), scaled);
    EXPECT_EQ (boundsOf (rig.processor.chopEngine.getSlices()), scaled);
    expectKey37PlaysTheFirstHit (copy.numFrames);
}

TEST_F (ProcessorCutsSync, TempoChangesAndSyncOffGiveBackTheUsersFramesExactly)
{
    const auto savedCuts = [this]
    {
        juce::MemoryBlock block;
        rig.processor.getStateInformation (block);
        const auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), static_cast<int> (block.getSize()));
        return xml->getStringAttribute ("chopFreeSlices");
    };
    const juce::String userCuts = chop::freeSlicesToText (sliceSet (placed), source->numFrames);

    for (const double bpm : {120.0, 97.0, 133.0, 71.0, 120.0})
    {
        SCOPED_TRACE (bpm);
        ASSERT_TRUE (hostAt (bpm));
        EXPECT_EQ (savedCuts(), userCuts) << "the state keeps the cuts the user placed";
    }
    expectKey37PlaysTheFirstHit (rig.processor.activeSample->numFrames);

    ASSERT_TRUE (hostAt (120.0, false));
    EXPECT_EQ (rig.processor.activeSample, source);
    EXPECT_EQ (boundsOf (rig.processor.freeSlices), placed);
    EXPECT_EQ (boundsOf (rig.processor.chopEngine.getSlices()), placed);
    EXPECT_EQ (savedCuts(), userCuts);
    expectKey37PlaysTheFirstHit (source->numFrames);
}

TEST_F (ProcessorCutsSync, ACutMovedOnACopyMovesOnTheSourceAndNoOtherDoes)
{
    ASSERT_TRUE (hostAt (120.0));
    // The user drags the second cut on the copy to frame 60000, between the hits.
    rig.processor.publishFreeSlices (sliceSet ({0, 24000, 60000, 95999}));

    ASSERT_TRUE (hostAt (120.0, false));
    // 60000 on the copy is 120001.25 on the source; the cuts the user left alone keep their frames.
    EXPECT_EQ (boundsOf (rig.processor.freeSlices), (std::vector<int>{0, 48000, 120001, 191999}));
    expectKey37PlaysTheFirstHit (source->numFrames);
}

//==================================================================================================
// Another file

TEST (ProcessorCutsNewFile, AShorterFileKeepsTheCutsInsideItAndEveryKeyPlays)
{
    // The cuts of the longer sample stayed: the strip and the engine ran to frame 81701 of a
    // 27000-frame file, the saved cut list ran past 1 and keys 38 and 39 were silent.
    ProcessorRig rig;
    rig.load (toneSample (81701));
    rig.set ("playMode", 1.0f);
    rig.processor.publishFreeSlices (sliceSet ({0, 10000, 40000, 70000, 81701}));
    rig.set ("chopSliceMode", 2.0f);

    rig.load (toneSample (27000, kRate, "/samples/short.wav"));
    rig.block (64);

    const std::vector<int> kept{0, 10000, 26999};
    EXPECT_EQ (boundsOf (rig.processor.freeSlices), kept);
    EXPECT_EQ (boundsOf (rig.processor.chopEngine.getSlices()), kept);
    juce::MemoryBlock block;
    rig.processor.getStateInformation (block);
    const auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), static_cast<int> (block.getSize()));
    EXPECT_EQ (xml->getStringAttribute ("chopFreeSlices"), "0.000000,0.370384,1.000000");

    const int slices = rig.processor.chopEngine.getSlices().count;
    for (int key = 36; key < 36 + slices; ++key)
    {
        SCOPED_TRACE (key);
        const auto heard = hold (rig, key, 4096);
        const int onset = firstAbove (heard, 0.05f);
        EXPECT_GE (onset, 0) << "silent";
        EXPECT_LT (onset, 480);
    }
}

TEST (ProcessorCutsNewFile, ALongerFileKeepsEveryCut)
{
    ProcessorRig rig;
    rig.load (toneSample (30000));
    rig.processor.publishFreeSlices (sliceSet ({0, 10000, 20000, 29999}));
    rig.load (toneSample (90000, kRate, "/samples/long.wav"));
    EXPECT_EQ (boundsOf (rig.processor.freeSlices), (std::vector<int>{0, 10000, 20000, 89999}));
}

} // namespace
} // namespace zoral::test

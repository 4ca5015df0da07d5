// SPDX-License-Identifier: GPL-3.0-or-later
// Around processBlock nothing is allocated or freed and no lock is waited on, in every mode the
// instrument plays in; the one lock it touches, the take writer's, is only ever tried.

#include "plugin/ProcessorFixtures.h"
#include "plugin/ProcessorRig.h"
#include "realtime/AllocationCounter.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <functional>
#include <limits>
#include <mutex>
#include <thread>
#include <utility>

namespace
{
using zoral::test::AllocationCounts;
using zoral::test::AllocationScope;
using zoral::test::MidiAt;
using zoral::test::noteOffAt;
using zoral::test::noteOnAt;
using zoral::test::ProcessorRig;
using zoral::test::toneSample;

// Also bounds the MIDI positions the scenarios compute (taken modulo kBlock so they land inside
// the block) and sets how far the looping host's position moves each block.
constexpr int kBlock = 512;
// The recording scenarios expect exactly this many try-locks, one per block. The rate-change
// scenario acts at blocks 40 and 80.
constexpr int kBlocks = 120;

/** One way of playing: how the instrument is set up, what each block's MIDI holds, and what
    happens on the message thread between blocks. */
struct Scenario
{
    const char* name;
    // Runs once, after the tone is loaded and before any block, outside any counting scope.
    std::function<void (ProcessorRig&)> setUp;
    // Runs before each block with an empty MIDI buffer, outside the scope. Parameter changes,
    // loads and MIDI additions made here are not counted; only what processBlock does with them
    // is.
    std::function<void (ProcessorRig&, int block, juce::MidiBuffer& midi)> beforeBlock;
    // Chooses the expectation: kBlocks try-locks and at most kBlocks locks, instead of no lock at
    // all.
    bool recordsTake = false;
};

// Shared by three scenarios as the CHOP starting point.
void chopWith16Slices (ProcessorRig& rig)
{
    rig.set ("playMode", 1.0f);
    rig.set ("chopSliceMode", 1.0f);
    rig.set ("chopSlices", 0.6f); // 16 slices
    rig.set ("chopVoices", 1.0f);
    rig.set ("speedMode", 1.0f);
}

void addEvent (juce::MidiBuffer& midi, const MidiAt& e)
{
    midi.addEvent (e.message, e.position);
}

// Each entry becomes one test instance, named after its index.
const Scenario kScenarios[] = {
    {"scratch: notes on and off, sysex in the stream", [] (ProcessorRig&) {},
     [] (ProcessorRig&, int b, juce::MidiBuffer& midi)
     {
         // Positions spread through the block. For example, b = 20 gives 740 % 512 = 228. The
         // note-off releases the note started two blocks earlier: at b = 5 it releases 60 + 3 % 5
         // = 63, the note that began at b = 3.
         addEvent (midi, noteOnAt ((b * 37) % kBlock, 60 + b % 5));
         if (b % 3 == 2)
             addEvent (midi, noteOffAt ((b * 53) % kBlock, 60 + (b - 2) % 5));
         // A 20-byte SysEx message at sample 5 on every seventh block.
         if (b % 7 == 0)
             midi.addEvent (juce::MidiMessage::createSysExMessage ("0123456789abcdef0123", 20), 5);
     }},
    {"scratch: pitch lock, 1/32 retrigger synced to a host looping half a bar through its blocks",
     [] (ProcessorRig& rig)
     {
         rig.set ("speedMode", 1.0f);
         rig.set ("retrig", 9.0f / 12.0f);
         rig.playHead.playing = true;
         rig.playHead.ppq = 0.0;
         rig.playHead.loop = std::make_pair (0.0, 2.0);
     },
     [] (ProcessorRig& rig, int, juce::MidiBuffer&)
     {
         // Moves about 0.0213 beats each block (512 / 24000). On the 94th update the position
         // passes 2.0 and wraps to about 0.005, so it stays inside the host's loop.
         const double next = *rig.playHead.ppq + kBlock / 24000.0;
         rig.playHead.ppq = next >= 2.0 ? next - 2.0 : next;
     }},
    {"scratch: internal clock, HZ retrigger, record swept through standstill",
     [] (ProcessorRig& rig)
     {
         rig.set ("retrigMode", 1.0f);
         rig.set ("retrig", 0.6f);
         // The internal clock starts here, outside any scope.
         rig.processor.pressPlay();
     },
     [] (ProcessorRig& rig, int b, juce::MidiBuffer&) { rig.set ("speed", 0.45f + 0.001f * static_cast<float> (b)); }},
    {"scratch: feel, volume, selection and samples change between blocks",
     [] (ProcessorRig& rig) { rig.processor.pressPlay(); },
     [] (ProcessorRig& rig, int b, juce::MidiBuffer&)
     {
         // Blocks 3, 13, 23 and so on. The crossfade cycles through 1 to 4 ms and zeroMode
         // alternates.
         if (b % 10 == 3)
         {
             zoral::FeelSettings feel;
             feel.crossfadeMs = 1.0 + b % 4;
             feel.zeroMode = b % 2;
             rig.processor.setFeel (feel);
         }
         // A new tone is loaded on blocks 10, 35, 60 and 85, between blocks.
         if (b % 25 == 10)
             rig.load (toneSample (4800 + b));
         // Volume steps from 0 down to -12 and back to 0 every 13 blocks.
         rig.set ("volume", static_cast<float> (-(b % 13)));
         rig.set ("selStart", 0.01f * static_cast<float> (b % 30));
     }},
    {"chop: 16 overlapping pitch-locked voices", chopWith16Slices,
     [] (ProcessorRig&, int b, juce::MidiBuffer& midi)
     {
         addEvent (midi, noteOnAt ((b * 31) % kBlock, 36 + b % 16));
         if (b % 4 == 0)
             addEvent (midi, noteOffAt (kBlock - 1, 36 + (b + 8) % 16));
     }},
    {"chop: hand-placed slices republished, BPM SYNC copies, the selection moving, audition, slicing mode switches",
     [] (ProcessorRig& rig)
     {
         chopWith16Slices (rig);
         rig.set ("chopSliceMode", 2.0f);
     },
     [] (ProcessorRig& rig, int b, juce::MidiBuffer& midi)
     {
         auto& p = rig.processor;
         zoral::chop::SliceSet cuts;
         // The slice count cycles from 1 to 64. There are count + 1 bounds at 1000-frame steps, so
         // a count of 3 publishes 0, 1000, 2000 and 3000.
         cuts.count = 1 + b % 64;
         for (int i = 0; i <= cuts.count; ++i)
             cuts.bounds[i] = i * 1000;
         p.publishFreeSlices (cuts);
         // A copy of the sample at another length (its cuts scaled, waiting for it), then the
         // sample itself again; the last slice follows the selection's end.
         if (b % 23 == 11)
         {
             // On blocks 11, 34, 57, 80 and 103. At b = 11 the ratio is 0.5 + 0.1 * 4 = 0.9, and
             // because 11 is odd a tone of 86400 frames is delivered. At b = 34 the source sample
             // itself is delivered again.
             const double ratio = 0.5 + 0.1 * (b % 7);
             p.deliverSample (b % 2 == 0 ? p.sourceSample
                                         : toneSample (static_cast<int> (96000 * ratio), 48000.0, {}, ratio));
         }
         rig.set ("selEnd", 0.6f + 0.01f * static_cast<float> (b % 40));
         // Every fifth block auditions one of slices 0 to 7, chosen by b % 8. On other blocks -1
         // turns the audition off.
         p.previewSlice.store (b % 5 == 0 ? b % 8 : -1);
         // Blocks 0, 17, 34 and 51 select modes 0, 1, 2 and 0.
         if (b % 17 == 0)
             rig.set ("chopSliceMode", static_cast<float> ((b / 17) % 3));
         addEvent (midi, noteOnAt (100, 36 + b % 8));
         if (b % 30 == 29)
             midi.addEvent (juce::MidiMessage::allNotesOff (1), 200);
     }},
    {"a host out of the ordinary: bypass switched, a play head reporting nonsense, a flood of MIDI past the end",
     [] (ProcessorRig& rig)
     {
         chopWith16Slices (rig);
         rig.playHead.playing = true;
     },
     [] (ProcessorRig& rig, int b, juce::MidiBuffer& midi)
     {
         // Blocks 3 and 4 of every 8 go through processBlockBypassed instead of processBlock.
         rig.bypassed = b % 8 == 3 || b % 8 == 4;
         rig.set ("playMode", (b / 16) % 2 == 0 ? 1.0f : 0.0f);
         auto& head = rig.playHead;
         head.hasPosition = b % 5 != 0;
         head.playing = b % 2 == 0;
         // Tempo is NaN, negative or 1e9 in turn. The position is NaN every fourth block,
         // otherwise 64 - b, which goes negative after block 64.
         head.bpm = b % 3 == 0 ? std::numeric_limits<double>::quiet_NaN() : b % 3 == 1 ? -5.0 : 1e9;
         head.ppq = b % 4 == 0 ? std::numeric_limits<double>::quiet_NaN() : 64.0 - b;
         // Positions reach 1535, so about two thirds of the 300 events lie past the block's end.
         // Note-ons at even i carry velocity 0.
         for (int i = 0; i < 300; ++i)
             addEvent (midi, {(i * 37) % (3 * kBlock),
                              i % 3 == 0 ? juce::MidiMessage::noteOff (1, 36 + i % 7)
                                         : juce::MidiMessage::noteOn (1, 36 + i % 20, juce::uint8 (i % 2 * 100))});
     }},
    {"scratch and chop alternating while a take records",
     [] (ProcessorRig& rig)
     {
         rig.processor.pressPlay();
         rig.processor.startTake();
     },
     [] (ProcessorRig& rig, int b, juce::MidiBuffer& midi)
     {
         // CHOP and SCRATCH alternate every 10 blocks while the take records.
         rig.set ("playMode", (b / 10) % 2 == 0 ? 0.0f : 1.0f);
         addEvent (midi, noteOnAt (0, 36 + b % 8));
     },
     true},
    {"a take recording while the host changes its rate and back (48 -> 96 -> 48 kHz), which ends it",
     [] (ProcessorRig& rig)
     {
         rig.processor.pressPlay();
         rig.processor.startTake();
     },
     [] (ProcessorRig& rig, int b, juce::MidiBuffer& midi)
     {
         // At block 40 the host moves to 96 kHz and at block 80 back to 48 kHz. Both calls happen
         // outside the scope.
         if (b == kBlocks / 3 || b == 2 * kBlocks / 3)
             rig.processor.prepareToPlay (b == kBlocks / 3 ? 96000.0 : 48000.0, kBlock);
         addEvent (midi, noteOnAt (0, 60));
     },
     true},
};

class ProcessBlockRealtimeTest : public testing::TestWithParam<Scenario>
{
};

TEST_P (ProcessBlockRealtimeTest, AllocatesNothingAndWaitsOnNoLock)
{
    // Each test instance gets a fresh rig, so no scenario inherits another's state.
    const auto& scenario = GetParam();
    ProcessorRig rig;
    rig.load (toneSample());
    scenario.setUp (rig);

    juce::AudioBuffer<float> buffer (2, kBlock);
    juce::MidiBuffer midi;
    midi.ensureSize (4096);
    AllocationCounts total;
    for (int b = 0; b < kBlocks; ++b)
    {
        midi.clear();
        scenario.beforeBlock (rig, b, midi);
        buffer.clear();
        // Opened after the MIDI and buffer are prepared, so only the processing call is measured.
        // Each new scope resets the counters, which is why the counts are summed into total.
        AllocationScope scope;
        if (rig.bypassed)
            rig.processor.processBlockBypassed (buffer, midi);
        else
            rig.processor.processBlock (buffer, midi);
        const auto c = scope.counts();
        total.newCalls += c.newCalls;
        total.deleteCalls += c.deleteCalls;
        total.mallocCalls += c.mallocCalls;
        total.freeCalls += c.freeCalls;
        total.mutexLocks += c.mutexLocks;
        total.mutexTryLocks += c.mutexTryLocks;
    }
    // The scenario must really have played, or the zeros prove nothing.
    EXPECT_GT (rig.processor.outputPeakLeft.load() + rig.processor.chopVoicesSounding.load(), 0.0f);

    // Every block together must show none of the four memory calls.
    EXPECT_EQ (total.newCalls, 0);
    EXPECT_EQ (total.deleteCalls, 0);
    EXPECT_EQ (total.mallocCalls, 0);
    EXPECT_EQ (total.freeCalls, 0);
    if (scenario.recordsTake)
    {
        // The writer lock is only tried, once a block; the framework's threaded writer then wakes
        // its disk thread, which takes that thread's own event lock once per block.
        EXPECT_EQ (total.mutexTryLocks, kBlocks);
        EXPECT_LE (total.mutexLocks, kBlocks);
        // Stopped after the measurement, outside any scope.
        rig.processor.stopTake();
    }
    else
    {
        // Without a take, even a try-lock would mean a lock is being touched that should not be.
        EXPECT_EQ (total.mutexTryLocks, 0);
        EXPECT_EQ (total.mutexLocks, 0);
    }
}

// The names use the index, since the scenarios' descriptions contain spaces and punctuation that a
// gtest parameter name does not allow.
INSTANTIATE_TEST_SUITE_P (EveryMode, ProcessBlockRealtimeTest, testing::ValuesIn (kScenarios),
                          [] (const auto& test) { return std::string ("mode_") + std::to_string (test.index); });

//==================================================================================================

/** Holds the processor's writer lock on a thread of its own until released. */
class LockHolder
{
public:
    explicit LockHolder (juce::CriticalSection& lockToHold)
        : thread (
              [this, &lockToHold]
              {
                  // The lock is held for the whole lambda and is released only after release is
                  // seen and the lambda returns.
                  const juce::ScopedLock lock (lockToHold);
                  {
                      std::unique_lock<std::mutex> l (mutex);
                      held = true;
                      changed.notify_all();
                      // Both flags are read and written only under mutex.
                      changed.wait (l, [this] { return release; });
                  }
              })
    {
        std::unique_lock<std::mutex> l (mutex);
        // Returns only once the other thread owns the lock, so no block can run before the lock is
        // busy.
        changed.wait (l, [this] { return held; });
    }

    // Once the thread has joined, the writer lock is free again for the blocks that follow.
    ~LockHolder()
    {
        {
            const std::lock_guard<std::mutex> l (mutex);
            release = true;
        }
        changed.notify_all();
        thread.join();
    }

private:
    std::mutex mutex;
    std::condition_variable changed;
    bool held = false;
    bool release = false;
    // Declared last so that mutex, changed and both flags exist before the thread starts using
    // them.
    std::thread thread;
};

TEST (ProcessBlockRealtimeLockTest, ABusyWriterLockSkipsTheTakeAndNeverStallsTheBlock)
{
    ProcessorRig rig;
    rig.load (toneSample());
    rig.processor.pressPlay();
    rig.processor.startTake();
    ASSERT_TRUE (rig.processor.recording.load());
    // Copied while the take is running, so the file can be opened after stopTake.
    const auto file = rig.processor.takeFile;

    juce::AudioBuffer<float> buffer (2, kBlock);
    juce::MidiBuffer midi;
    // Every block reuses the same buffer and an empty MIDI buffer.
    auto blocks = [&] (int n)
    {
        for (int i = 0; i < n; ++i)
            rig.processor.processBlock (buffer, midi);
    };

    blocks (10);
    const double before = rig.processor.takeSeconds.load();
    // Ten blocks of 512 frames at 48 kHz give 5120 / 48000 ≈ 0.107 s.
    EXPECT_DOUBLE_EQ (before, 10.0 * kBlock / 48000.0);
    {
        // Constructed before the scope and destroyed after it, so the holder's own mutex waits and
        // its join are never counted.
        const LockHolder holder (rig.processor.writerLock);
        AllocationScope scope;
        blocks (10); // would hang here if the block waited for the lock
        EXPECT_EQ (scope.counts().mutexLocks, 0);
        // One try per block, and no block waits.
        EXPECT_EQ (scope.counts().mutexTryLocks, 10);
    }
    // The ten blocks with the lock busy added nothing to the take.
    EXPECT_EQ (rig.processor.takeSeconds.load(), before);
    EXPECT_GT (rig.processor.outputPeakLeft.load(), 0.0f); // playback went on meanwhile
    blocks (10);
    rig.processor.stopTake();

    // Only the blocks with the lock free reached the file.
    const auto reader = zoral::test::openWav (file);
    ASSERT_NE (reader, nullptr);
    // The first ten and the last ten blocks: 20 × 512 = 10240 frames.
    EXPECT_EQ (reader->lengthInSamples, 20 * kBlock);
}

} // namespace

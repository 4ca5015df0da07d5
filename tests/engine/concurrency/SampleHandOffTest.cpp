// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/concurrency/SampleHandOff.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

namespace zoral
{
namespace
{
/** Makes samples whose deleter records how many were freed, which ones, and on which thread. */
class SampleFactory
{
public:
    SampleHandOff::SamplePtr make (int id)
    {
        ++made;
        auto* raw = new SampleData();
        raw->numChannels = 1;
        raw->numFrames = 2;
        raw->channels = {{static_cast<float> (id), static_cast<float> (id)}};
        return SampleHandOff::SamplePtr (raw,
                                         [this, id] (SampleData* s)
                                         {
                                             const std::lock_guard<std::mutex> lock (mutex);
                                             freedIds.push_back (id);
                                             if (std::this_thread::get_id() == forbiddenThread)
                                                 ++freedOnForbiddenThread;
                                             delete s;
                                         });
    }

    bool isFreed (int id)
    {
        const std::lock_guard<std::mutex> lock (mutex);
        return std::find (freedIds.begin(), freedIds.end(), id) != freedIds.end();
    }

    size_t freedCount()
    {
        const std::lock_guard<std::mutex> lock (mutex);
        return freedIds.size();
    }

    std::atomic<std::thread::id> forbiddenThread{};
    std::atomic<int> freedOnForbiddenThread{0};
    int made = 0;

private:
    std::mutex mutex;
    std::vector<int> freedIds;
};

float idOf (const SampleData* s)
{
    return s->channels[0][0];
}

class SampleHandOffTest : public testing::Test
{
protected:
    /** Delivers a new sample, keeping no reference of the test's own. */
    SampleData* deliverNew (int id)
    {
        auto s = samples.make (id);
        auto* raw = s.get();
        handOff->deliver (std::move (s));
        return raw;
    }

    SampleFactory samples; // declared first: outlives the hand-off whose samples it frees
    std::unique_ptr<SampleHandOff> handOff = std::make_unique<SampleHandOff>();
};

TEST_F (SampleHandOffTest, FirstSampleRetiresNothing)
{
    EXPECT_EQ (handOff->takeOver(), nullptr);
    EXPECT_EQ (handOff->playing(), nullptr);

    auto* a = deliverNew (1);
    EXPECT_EQ (handOff->takeOver(), a);
    EXPECT_EQ (handOff->playing(), a);
    EXPECT_EQ (handOff->takeOver(), nullptr); // taken once only
    EXPECT_EQ (handOff->playing(), a);

    handOff->serviceRetired();
    EXPECT_EQ (handOff->ownersHeld(), 1u);
    EXPECT_EQ (samples.freedCount(), 0u);
}

TEST_F (SampleHandOffTest, ReplacedSampleIsFreedByServiceNotByTakeOver)
{
    deliverNew (1);
    handOff->takeOver();
    auto* b = deliverNew (2);
    EXPECT_EQ (handOff->takeOver(), b);
    EXPECT_FALSE (samples.isFreed (1)); // retired into the ring, still owned

    handOff->serviceRetired();
    EXPECT_TRUE (samples.isFreed (1));
    EXPECT_FALSE (samples.isFreed (2));
    EXPECT_EQ (handOff->ownersHeld(), 1u);
}

TEST_F (SampleHandOffTest, TwoDeliveriesWhileTheAudioSideSleepsKeepOnlyTheLast)
{
    deliverNew (1);
    auto* b = deliverNew (2);
    EXPECT_TRUE (samples.isFreed (1)); // overtaken before anyone took it: released at once
    EXPECT_EQ (handOff->ownersHeld(), 1u);

    EXPECT_EQ (handOff->takeOver(), b);
    EXPECT_EQ (handOff->takeOver(), nullptr);
}

TEST_F (SampleHandOffTest, SourceRedeliveredOverAStretchedCopyStaysAlive)
{
    auto source = samples.make (1);
    auto* s = source.get();
    handOff->deliver (source);
    handOff->takeOver();

    deliverNew (2); // the stretched copy
    handOff->deliver (source);
    EXPECT_TRUE (samples.isFreed (2)); // the audio side never saw the copy

    source.reset();
    EXPECT_EQ (handOff->takeOver(), s); // the same object again: its earlier take-over is retired
    handOff->serviceRetired();
    EXPECT_FALSE (samples.isFreed (1)); // the latest delivery's owner remains
    EXPECT_EQ (handOff->ownersHeld(), 1u);
    EXPECT_EQ (idOf (handOff->playing()), 1.0f);

    deliverNew (3);
    handOff->takeOver();
    handOff->serviceRetired();
    EXPECT_TRUE (samples.isFreed (1));
}

TEST_F (SampleHandOffTest, FullRingKeepsReplacedSamplesUntilDestroyed)
{
    // Twenty take-overs with no service: the ring takes 15 retirements, the next 4 replaced
    // samples are not retired, and nothing is freed by the take-overs.
    for (int id = 1; id <= 20; ++id)
    {
        deliverNew (id);
        handOff->takeOver();
    }
    EXPECT_EQ (samples.freedCount(), 0u);
    EXPECT_EQ (handOff->ownersHeld(), 20u);

    handOff->serviceRetired();
    EXPECT_EQ (samples.freedCount(), 15u);
    for (int id = 1; id <= 15; ++id)
        EXPECT_TRUE (samples.isFreed (id)) << id;
    EXPECT_EQ (handOff->ownersHeld(), 5u); // 16..19 stranded, 20 playing

    // The ring keeps working after wrapping around.
    for (int id = 21; id <= 40; ++id)
    {
        deliverNew (id);
        handOff->takeOver();
        handOff->serviceRetired();
        EXPECT_TRUE (samples.isFreed (id - 1)) << id;
    }
    EXPECT_EQ (handOff->ownersHeld(), 5u);

    handOff.reset();
    EXPECT_EQ (samples.freedCount(), 40u);
}

TEST (SampleHandOffThreads, AudioThreadNeverFreesAndNothingLeaks)
{
    // An audio-role thread takes over every few microseconds and reads every sample it gets,
    // while this thread delivers hundreds of samples and services the ring now and then.
    constexpr int deliveries = 600;
    SampleFactory samples;
    {
        SampleHandOff handOff;
        std::atomic<bool> stop{false};
        std::atomic<int> taken{0};
        std::atomic<float> lastTaken{0.0f};
        std::atomic<int> wrongContents{0};

        std::thread audio (
            [&]
            {
                samples.forbiddenThread = std::this_thread::get_id();
                float last = -1.0f;
                while (!stop.load())
                {
                    if (const auto* incoming = handOff.takeOver())
                    {
                        ++taken;
                        lastTaken = idOf (incoming);
                    }
                    if (const auto* s = handOff.playing())
                    {
                        // Both frames hold the id, and ids only grow.
                        if (s->channels[0][0] != s->channels[0][1] || s->channels[0][0] < last)
                            ++wrongContents;
                        last = s->channels[0][0];
                    }
                    const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds (3);
                    while (std::chrono::steady_clock::now() < until)
                    {
                    }
                }
            });

        for (int id = 1; id <= deliveries; ++id)
        {
            auto s = samples.make (id);
            handOff.deliver (std::move (s));
            if (id % 3 == 0)
                handOff.serviceRetired();
            std::this_thread::sleep_for (std::chrono::microseconds (id % 7 == 0 ? 40 : 5));
        }
        // Let the audio side take the last one, then stop it as a host stops its callback.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (20);
        while (lastTaken.load() != static_cast<float> (deliveries) || handOff.ownersHeld() > 1)
        {
            ASSERT_LT (std::chrono::steady_clock::now(), deadline) << "the audio side stopped taking over";
            handOff.serviceRetired();
            std::this_thread::yield();
        }
        stop = true;
        audio.join();

        EXPECT_GT (taken.load(), 0);
        EXPECT_EQ (wrongContents.load(), 0);
        EXPECT_EQ (samples.freedOnForbiddenThread.load(), 0);
        EXPECT_EQ (samples.freedCount(), static_cast<size_t> (deliveries - 1));
    }
    EXPECT_EQ (samples.freedCount(), static_cast<size_t> (deliveries)); // none leaks
    EXPECT_EQ (samples.freedOnForbiddenThread.load(), 0);
}

} // namespace
} // namespace zoral

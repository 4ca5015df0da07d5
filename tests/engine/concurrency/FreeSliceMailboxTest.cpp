// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/concurrency/FreeSliceMailbox.h"

#include "support/SliceFixtures.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace zoral
{
namespace
{
using test::boundsOf;
using test::sliceSet;

TEST (FreeSliceMailbox, PublishedCutsAreTakenOverOnceInTextOrder)
{
    FreeSliceMailbox mailbox;
    EXPECT_EQ (mailbox.publish (sliceSet ({0, 900, 100, 1000})), 3);
    EXPECT_EQ (mailbox.currentSequence(), 2u);

    chop::SliceSet taken;
    ASSERT_TRUE (mailbox.takeOver (taken, false));
    EXPECT_EQ (boundsOf (taken), (std::vector<int>{0, 900, 100, 1000}));

    // Nothing new while the engine still holds them...
    EXPECT_FALSE (mailbox.takeOver (taken, true));
    // ...but the same snapshot again once the engine dropped them (FREE left and re-entered).
    chop::SliceSet again;
    ASSERT_TRUE (mailbox.takeOver (again, false));
    EXPECT_EQ (boundsOf (again), (std::vector<int>{0, 900, 100, 1000}));
}

TEST (FreeSliceMailbox, OnlyTheLatestOfSeveralPublicationsArrives)
{
    FreeSliceMailbox mailbox;
    mailbox.publish (sliceSet ({0, 10}));
    mailbox.publish (sliceSet ({0, 5, 10}));
    chop::SliceSet taken;
    ASSERT_TRUE (mailbox.takeOver (taken, true)); // new sequence, although the engine holds cuts
    EXPECT_EQ (boundsOf (taken), (std::vector<int>{0, 5, 10}));
}

TEST (FreeSliceMailbox, CutsForASampleWaitUntilTheReaderPlaysIt)
{
    // Cuts in the frames of a BPM SYNC copy, published just before the copy is handed over: a block
    // still playing the sample before must not cut that one with them.
    const int before = 0, copy = 0;
    FreeSliceMailbox mailbox;
    mailbox.publish (sliceSet ({0, 24000, 72000, 95999}), &copy);

    chop::SliceSet taken;
    EXPECT_FALSE (mailbox.takeOver (taken, true, &before));
    EXPECT_FALSE (mailbox.takeOver (taken, true, &before)) << "still waiting, not used up";
    ASSERT_TRUE (mailbox.takeOver (taken, true, &copy));
    EXPECT_EQ (boundsOf (taken), (std::vector<int>{0, 24000, 72000, 95999}));

    // Cuts for no sample in particular, and an empty set, go to whatever plays.
    mailbox.publish (sliceSet ({0, 10}));
    ASSERT_TRUE (mailbox.takeOver (taken, true, &before));
    mailbox.publish (sliceSet ({0, 5, 10}), &copy);
    mailbox.clear();
    ASSERT_TRUE (mailbox.takeOver (taken, true, &before));
    EXPECT_EQ (taken.count, 0);
}

TEST (FreeSliceMailbox, ClearPublishesAnEmptySetAndKeepsTheCounterEven)
{
    FreeSliceMailbox mailbox;
    mailbox.publish (sliceSet ({0, 500, 1000}));
    chop::SliceSet taken;
    ASSERT_TRUE (mailbox.takeOver (taken, false));

    mailbox.clear();
    EXPECT_EQ (mailbox.currentSequence(), 4u);
    ASSERT_TRUE (mailbox.takeOver (taken, true));
    EXPECT_EQ (taken.count, 0);
}

TEST (FreeSliceMailbox, CountIsLimitedToWhatASliceSetHolds)
{
    struct Case
    {
        const char* name;
        int count;
        int expected;
    };
    const Case cases[] = {{"negative", -3, 0}, {"zero", 0, 0}, {"full", 64, 64}, {"too many", 65, 64}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        FreeSliceMailbox mailbox;
        chop::SliceSet set;
        for (int i = 0; i <= chop::SliceSet::maxSlices; ++i)
            set.bounds[i] = i * 10;
        set.count = c.count;
        EXPECT_EQ (mailbox.publish (set), c.expected);
        chop::SliceSet taken;
        ASSERT_TRUE (mailbox.takeOver (taken, false));
        EXPECT_EQ (taken.count, c.expected);
        EXPECT_EQ (taken.bounds[c.expected], c.expected * 10);
    }
}

TEST (FreeSliceMailbox, AFreshMailboxHandsOverAnEmptySet)
{
    FreeSliceMailbox mailbox;
    chop::SliceSet taken = sliceSet ({1, 2, 3});
    ASSERT_TRUE (mailbox.takeOver (taken, false));
    EXPECT_EQ (taken.count, 0);
    EXPECT_FALSE (mailbox.takeOver (taken, true));
}

TEST (FreeSliceMailboxThreads, ReaderNeverUsesATornSnapshot)
{
    // Every publication is self-describing: publication k has count 1 + k % 64 and all its bounds
    // equal to k. A snapshot mixing two publications shows different bounds or a count that does
    // not match them.
    FreeSliceMailbox mailbox;
    constexpr int publications = 200000;
    std::atomic<bool> done{false};
    std::atomic<int> torn{0}, takenOver{0}, backwards{0};

    std::thread audio (
        [&]
        {
            int lastSeen = -1;
            while (!done.load())
            {
                chop::SliceSet s;
                if (!mailbox.takeOver (s, true))
                    continue;
                takenOver.fetch_add (1);
                const int k = s.bounds[0];
                bool consistent = s.count == 1 + k % 64;
                for (int i = 0; i <= s.count; ++i)
                    consistent = consistent && s.bounds[i] == k;
                if (!consistent)
                    torn.fetch_add (1);
                if (k < lastSeen)
                    backwards.fetch_add (1);
                lastSeen = k;
            }
        });

    // On a busy machine the reader may not get a core while the first publications go by: the
    // writer goes on until the reader has taken a good number over (or gives up far later).
    constexpr int takeOversWanted = 1000;
    int published = 0;
    for (; published < publications || (takenOver.load() < takeOversWanted && published < 100 * publications);
         ++published)
    {
        chop::SliceSet set;
        set.count = 1 + published % 64;
        for (int i = 0; i <= set.count; ++i)
            set.bounds[i] = published;
        mailbox.publish (set);
    }
    done.store (true);
    audio.join();

    EXPECT_EQ (torn.load(), 0);
    EXPECT_EQ (backwards.load(), 0) << "an older publication was taken over after a newer one";
    EXPECT_GT (takenOver.load(), 0);

    chop::SliceSet last;
    ASSERT_TRUE (mailbox.takeOver (last, false));
    EXPECT_EQ (last.bounds[0], published - 1) << "the finished last publication is not lost";
}

} // namespace
} // namespace zoral

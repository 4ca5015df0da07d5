// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>

namespace zoral
{

/** [worker] Runs body (0) .. body (count - 1), each once, on the calling thread and on helper
    threads (one per further core, never more than there are items), each taking the next item
    that is left; returns when all have run. Items must be independent: which thread runs which
    is not fixed, and bodies run at the same time. An exception from a body stops the items not
    yet started and is thrown again here, after every helper has ended. When no helper thread can
    be had, the calling thread runs everything.

    'stopRequested', when given, is asked on the calling thread only (it need not be safe on any
    other): once before anything starts, then before each item that thread starts; once it
    answers true no further item starts,
    and this returns false when the items in hand are done. Items should then be short (a few
    milliseconds), as the answer waits for the items in hand. Returns true when every item ran. */
bool forEachOnCores (int count, const std::function<void (int item)>& body,
                     const std::function<bool()>& stopRequested = {});

/** [worker] The same for long items, which look at the stop request themselves: each body is
    given 'stopping', to ask between steps of a few milliseconds (on the calling thread it asks
    the owner, on a helper it reads the owner's last answer). While it waits for the helpers'
    last items, the calling thread keeps asking the owner, every 5 ms. */
bool forEachOnCores (int count, const std::function<void (int item, const std::function<bool()>& stopping)>& body,
                     const std::function<bool()>& stopRequested);

/** [worker] forEachOnCores over the indices 0 .. count - 1 in runs of 'perRun' (the last may be
    shorter): body (begin, end) measures indices begin .. end - 1. For many short steps of equal
    cost (levels of audio blocks), where one item per index would cost more to hand out than to run. */
bool forEachRunOnCores (int count, int perRun, const std::function<void (int begin, int end)>& body,
                        const std::function<bool()>& stopRequested = {});

/** [any] How many threads forEachOnCores uses at most: the machine's cores, at least 1. */
int coreCount() noexcept;

} // namespace zoral

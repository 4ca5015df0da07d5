// SPDX-License-Identifier: GPL-3.0-or-later
// Wall-clock figures shared by the load and stretch benchmarks: medians of repeated runs, and how
// long a long piece of work takes to return once its stop request answers true.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <vector>

namespace zoral::bench
{

inline double secondsSince (std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
}

/** The middle value (the upper one of an even count); 0 for none. */
inline double median (std::vector<double> values)
{
    std::sort (values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

/** One run of 'work' whose stop request (an owner thread's) answers true after 'delay'. */
struct StoppedRun
{
    bool stopped = false; ///< what 'work' returned: whether the stop ended it
    double wait = 0.0;    ///< seconds from the request answering true to 'work' returning (below 0 when it finished first)
};

/** Runs 'work' (bool (const std::function<bool()>& stopRequested), returning whether it was
    stopped) while an owner thread lets 'delay' pass and then has the stop request answer true. */
template <typename Work>
StoppedRun runStoppedAfter (std::chrono::milliseconds delay, Work&& work)
{
    std::atomic<bool> stop{false};
    std::atomic<double> stoppedAt{0.0};
    const auto start = std::chrono::steady_clock::now();
    std::thread owner (
        [&]
        {
            std::this_thread::sleep_for (delay);
            stoppedAt.store (secondsSince (start));
            stop.store (true);
        });
    const std::function<bool()> stopRequested = [&stop] { return stop.load(); };
    const bool stopped = work (stopRequested);
    const double returned = secondsSince (start);
    owner.join();
    return {stopped, returned - stoppedAt.load()};
}

/** Reports the median and the worst of the waits for a stop, in milliseconds ("stop_ms_median",
    "stop_ms_worst"); nothing when there are none. */
inline void reportStopWaits (benchmark::State& state, const std::vector<double>& waits)
{
    if (waits.empty())
        return;
    state.counters["stop_ms_median"] = 1000.0 * median (waits);
    state.counters["stop_ms_worst"] = 1000.0 * *std::max_element (waits.begin(), waits.end());
}

} // namespace zoral::bench

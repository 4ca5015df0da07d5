// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/analysis/WorkerThreads.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace zoral
{
namespace
{
// How often the calling thread asks its owner whether to stop once it has no item left and waits
// for the helpers.
constexpr auto waitingPoll = std::chrono::milliseconds (5);
} // namespace

int coreCount() noexcept
{
    return static_cast<int> (std::max (1u, std::thread::hardware_concurrency()));
}

bool forEachOnCores (int count, const std::function<void (int item)>& body, const std::function<bool()>& stopRequested)
{
    return forEachOnCores (
        count, [&body] (int item, const std::function<bool()>&) { body (item); }, stopRequested);
}

bool forEachRunOnCores (int count, int perRun, const std::function<void (int begin, int end)>& body,
                        const std::function<bool()>& stopRequested)
{
    const int run = std::max (1, perRun);
    return forEachOnCores (
        (std::max (0, count) + run - 1) / run,
        [&] (int item) { body (item * run, std::min (count, (item + 1) * run)); }, stopRequested);
}

bool forEachOnCores (int count, const std::function<void (int item, const std::function<bool()>& stopping)>& body,
                     const std::function<bool()>& stopRequested)
{
    if (count <= 0)
        return true;
    if (stopRequested && stopRequested()) // asked once before any helper starts, whatever follows
        return false;

    std::atomic<int> next{0};
    std::atomic<bool> stopped{false};
    std::exception_ptr failure;
    std::mutex lock; // guards 'failure' and the helpers' count for 'finished'
    std::condition_variable finished;
    int helpersRunning = 0;
    const auto caller = std::this_thread::get_id();

    // Only the calling thread asks the owner; the helpers read its last answer.
    const std::function<bool()> askOwner = [&]
    {
        if (stopRequested && !stopped.load() && stopRequested())
            stopped.store (true);
        return stopped.load();
    };
    const std::function<bool()> readAnswer = [&stopped] { return stopped.load(); };

    const auto work = [&]
    {
        const auto& stopping = std::this_thread::get_id() == caller ? askOwner : readAnswer;
        for (int item = next++; item < count; item = next++)
        {
            if (stopping())
                return;
            try
            {
                body (item, stopping);
            }
            catch (...)
            {
                const std::lock_guard<std::mutex> guard (lock);
                if (failure == nullptr)
                    failure = std::current_exception();
                next.store (count); // nothing more starts
            }
        }
    };

    std::vector<std::thread> helpers;
    const int helperCount = std::min (count, coreCount()) - 1;
    try
    {
        helpers.reserve (static_cast<size_t> (helperCount));
        for (int h = 0; h < helperCount; ++h)
        {
            {
                const std::lock_guard<std::mutex> guard (lock);
                ++helpersRunning;
            }
            try
            {
                helpers.emplace_back (
                    [&]
                    {
                        work();
                        const std::lock_guard<std::mutex> guard (lock);
                        --helpersRunning;
                        finished.notify_all();
                    });
            }
            catch (...)
            {
                const std::lock_guard<std::mutex> guard (lock);
                --helpersRunning;
                throw;
            }
        }
    }
    catch (...) // no more threads to be had: the ones running share the items
    {
    }

    work();
    {
        // The helpers may still be on long items: keep asking, so they hear a stop soon.
        std::unique_lock<std::mutex> guard (lock);
        while (helpersRunning > 0)
        {
            finished.wait_for (guard, waitingPoll);
            guard.unlock();
            askOwner();
            guard.lock();
        }
    }
    for (auto& helper : helpers)
        helper.join();
    if (failure != nullptr)
        std::rethrow_exception (failure);
    return !stopped.load();
}

} // namespace zoral

// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/analysis/WorkerThreads.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace zoral
{

int coreCount() noexcept
{
    return static_cast<int> (std::max (1u, std::thread::hardware_concurrency()));
}

bool forEachOnCores (int count, const std::function<void (int item)>& body, const std::function<bool()>& stopRequested)
{
    if (count <= 0)
        return true;
    if (stopRequested && stopRequested()) // asked once before any helper starts, whatever follows
        return false;
    std::atomic<int> next{0};
    std::atomic<bool> stopped{false};
    std::exception_ptr failure;
    std::mutex failureLock;
    const auto caller = std::this_thread::get_id();
    const auto work = [&]
    {
        for (int item = next++; item < count; item = next++)
        {
            if (stopRequested && std::this_thread::get_id() == caller && stopRequested())
            {
                stopped.store (true);
                next.store (count);
                return;
            }
            try
            {
                body (item);
            }
            catch (...)
            {
                const std::lock_guard<std::mutex> lock (failureLock);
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
            helpers.emplace_back (work);
    }
    catch (...) // no more threads to be had: the ones running share the items
    {
    }
    work();
    for (auto& helper : helpers)
        helper.join();
    if (failure != nullptr)
        std::rethrow_exception (failure);
    return !stopped.load();
}

} // namespace zoral

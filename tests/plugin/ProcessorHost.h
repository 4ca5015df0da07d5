// SPDX-License-Identifier: GPL-3.0-or-later
// What a host does to the processor besides rendering blocks: sets parameters in their own units
// and reads them back, and runs the message loop so that posted work (a finished load, a change
// message) arrives. Free of the test framework, so the benchmarks and tools drive the processor
// the same way.
#pragma once

#include "plugin/PluginProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

namespace zoral::test
{

/** Sets a parameter to 'value' in its own units, as a host does. */
inline void setParameter (ZoralAudioProcessor& p, const char* id, float value)
{
    auto* parameter = p.apvts.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

/** The parameter's value in its own units. */
inline float parameterValue (ZoralAudioProcessor& p, const char* id)
{
    return p.apvts.getRawParameterValue (id)->load();
}

/** Runs the message loop for 'ms' milliseconds, so posted completions arrive. */
inline void pumpMessages (int ms = 20)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (ms);
}

/** Pumps until 'done' holds or 'timeoutMs' passed; returns whether it holds. */
inline bool pumpUntil (const std::function<bool()>& done, int timeoutMs = 10000)
{
    const auto until = juce::Time::getMillisecondCounter() + static_cast<juce::uint32> (timeoutMs);
    while (!done())
    {
        if (juce::Time::getMillisecondCounter() > until)
            return false;
        pumpMessages (5);
    }
    return true;
}

} // namespace zoral::test

// SPDX-License-Identifier: GPL-3.0-or-later
// Any bytes as a saved plug-in state, as a host hands them to an instance whose window is open on
// the display: the restore never fails or hangs, the window's refresh takes in whatever it left,
// every parameter it leaves is a usable number inside its range, and the state the instance then
// saves is a readable block that restores to itself: saved again, it is the same.
//
// One instance and its window serve the whole run, as in a host that reopens project after
// project in one plug-in: before each input the instance gets the state of a fresh instance back
// (every parameter at its default, no cuts waiting), though a sample an earlier input loaded may
// still be there. (A window per input would cost most of the run's time.) The window needs a
// display: scripts/fuzz.sh runs the fuzzers on a virtual one.

#include "FuzzCheck.h"
#include "FuzzHome.h"
#include "editor/ZoralEditor.h"
#include "plugin/PluginProcessor.h"

#include <juce_events/juce_events.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>

using zoral::fuzz::require;

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();

namespace
{
std::unique_ptr<zoral::ZoralAudioProcessor> makeProcessor()
{
    return std::unique_ptr<zoral::ZoralAudioProcessor> (
        static_cast<zoral::ZoralAudioProcessor*> (createPluginFilter()));
}

void requireUsableParameters (zoral::ZoralAudioProcessor& processor)
{
    for (auto* parameter : processor.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        require (ranged != nullptr, "every parameter has a range");
        const float normalised = ranged->getValue();
        require (std::isfinite (normalised) && normalised >= 0.0f && normalised <= 1.0f,
                 "normalised parameter value lies in 0..1");
        const auto& range = ranged->getNormalisableRange();
        const float raw = processor.apvts.getRawParameterValue (ranged->paramID)->load();
        require (std::isfinite (raw) && raw >= range.start && raw <= range.end,
                 "raw parameter value lies in its range");
    }
}

/** The instance, its window, and the state it saved when it was new. */
struct Instance
{
    Instance()
        : processor (makeProcessor())
        , window (dynamic_cast<zoral::ZoralEditor*> (processor->createEditorIfNeeded()))
    {
        require (window != nullptr, "the processor's window is a ZoralEditor");
        window->addToDesktop (0);
        window->setVisible (true);
        processor->getStateInformation (fresh);
    }

    /** Restores 'size' bytes at 'data', then lets the window's refresh run once. */
    void restore (const void* data, size_t size)
    {
        processor->setStateInformation (data, static_cast<int> (size));
        window->timerCallback();
    }

    std::unique_ptr<zoral::ZoralAudioProcessor> processor;
    std::unique_ptr<zoral::ZoralEditor> window;
    juce::MemoryBlock fresh;
};

Instance* instance = nullptr;

// Restores, saves and restores again happen on the message thread; anything they post (a load's
// completion, a change message) waits in the queue until it is pumped here now and then.
void pumpMessages()
{
    static int runs = 0;
    if (++runs % 128 == 0)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (2);
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    zoral::fuzz::useTemporaryHome();
    // Kept for the whole run: this thread becomes the message thread, as in a host.
    static auto* juceRuntime = new juce::ScopedJuceInitialiser_GUI();
    (void)juceRuntime;
    instance = new Instance();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size > static_cast<size_t> (std::numeric_limits<int>::max()))
        return -1;

    auto& processor = *instance->processor;
    instance->restore (instance->fresh.getData(), instance->fresh.getSize());
    instance->restore (data, size);
    requireUsableParameters (processor);

    juce::MemoryBlock saved;
    processor.getStateInformation (saved);
    const auto xml = juce::AudioProcessor::getXmlFromBinary (saved.getData(), static_cast<int> (saved.getSize()));
    require (xml != nullptr && xml->hasTagName ("ZORAL"), "a saved state is a readable ZORAL block");

    instance->restore (saved.getData(), saved.getSize());
    requireUsableParameters (processor);
    juce::MemoryBlock savedAgain;
    processor.getStateInformation (savedAgain);
    require (savedAgain == saved, "a saved state restores to itself");
    pumpMessages();
    return 0;
}

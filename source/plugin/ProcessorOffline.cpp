// SPDX-License-Identifier: GPL-3.0-or-later
// Offline renders that start before the sample is ready.
//
// A host that bounces a project it has just opened, or right after a file was dropped, renders
// offline as fast as it can while the sample is still being decoded on the pool (and, with BPM
// SYNC, stretched) and delivered on the message thread. Rendering on would write silence, or the
// sample at the wrong tempo, into the exported file. So offline, and only off the message thread
// (which makes the deliveries), a block first waits until the sample asked for is delivered.
//
// The message thread publishes after every step of that work whether it is done: running, done
// for any tempo, done for the tempo it last saw the audio thread render at, or waiting to be
// re-checked at a new tempo (the audio thread asks for that check). Each publication signals
// sampleWorkChanged, which wakes the waiting render. A failed load or stretch publishes too, so
// the wait ends on it; a host going back to real time ends it; and each request gets at most
// offlineSampleWaitLimitMs over all the blocks that wait for it, after which the render goes on
// without it as it would in real time.

#include "plugin/PluginProcessor.h"

#include <cmath>

namespace zoral
{

void ZoralAudioProcessor::setNonRealtime (bool isNonRealtime) noexcept
{
    juce::AudioProcessor::setNonRealtime (isNonRealtime);
    sampleWorkChanged.signal();
}

void ZoralAudioProcessor::publishSampleReadiness()
{
    float readiness = sampleReadyAtAnyTempo;
    if (loadsInFlight > 0)
    {
        readiness = sampleWorkRunning;
    }
    else if (sourceSample != nullptr)
    {
        const float tempo = tempoInUse.load();
        const auto wanted = wantedStretch (static_cast<double> (tempo));
        const bool running = stretchJobRunning.load();
        if (std::abs (wanted.ratio - lastStretchRatio) >= config::stretchRatioTolerance)
        {
            // The stretch this tempo wants starts only once the pool's stretch has ended.
            readiness = running ? sampleWorkRunning : sampleNeedsTempoCheck;
        }
        else if (running && runningStretch.generation == stretchGeneration)
        {
            readiness = sampleWorkRunning; // its copy is the one wanted
        }
        else if (wanted.followsTempo)
        {
            // A stretch abandoned meanwhile delivers nothing anyone waits for.
            readiness = tempo;
        }
    }
    // Release: a render that reads the readiness finds the delivery it reports in pendingSample.
    sampleReadiness.store (readiness, std::memory_order_release);
    sampleWorkChanged.signal();
}

void ZoralAudioProcessor::postSampleWork (std::function<void (ZoralAudioProcessor&)> work)
{
    sampleRequests.fetch_add (1);
    sampleWorkPosted.fetch_add (1);
    const bool queued = juce::MessageManager::callAsync (
        [self = juce::WeakReference<ZoralAudioProcessor> (this), work = std::move (work)]
        {
            if (auto* processor = self.get())
            {
                work (*processor);
                processor->finishPostedSampleWork();
            }
        });
    if (!queued)
        finishPostedSampleWork();
}

void ZoralAudioProcessor::finishPostedSampleWork() noexcept
{
    // Release: the readiness published by the load just asked for is seen with this.
    sampleWorkPosted.fetch_sub (1, std::memory_order_release);
    sampleWorkChanged.signal();
}

void ZoralAudioProcessor::waitForSampleOffline() noexcept
{
    if (!isNonRealtime())
        return;
    // The deliveries come on the message thread: a host rendering there would wait for nothing.
    if (juce::MessageManager::getInstanceWithoutCreating() == nullptr ||
        juce::MessageManager::existsAndIsCurrentThread())
        return;

    // The tempo this block will play at, for the BPM SYNC check on the message thread.
    const float tempo = static_cast<float> (chooseTempo (readHostPosition (getPlayHead()), bpmParam->load()));
    tempoInUse.store (tempo);

    for (;;)
    {
        const std::uint32_t request = sampleRequests.load();
        if (request != offlineWaitRequest)
        {
            offlineWaitRequest = request;
            offlineWaitLeftMs = offlineSampleWaitLimitMs;
        }
        if (offlineWaitLeftMs <= 0.0 || !isNonRealtime())
            return;

        // Acquire: a restore posted before this load is seen here with the readiness it left.
        if (sampleWorkPosted.load (std::memory_order_acquire) == 0)
        {
            const float readiness = sampleReadiness.load (std::memory_order_acquire);
            if (readiness == sampleReadyAtAnyTempo || readiness == tempo)
                return;
            // Settled, but for another tempo than this block's: the message thread checks BPM
            // SYNC again (a host renders at its project's tempo, which the instrument first learns
            // from this block).
            if (readiness != sampleWorkRunning)
                tempoCheck.triggerAsyncUpdate();
        }

        const double start = juce::Time::getMillisecondCounterHiRes();
        sampleWorkChanged.wait (static_cast<int> (std::ceil (offlineWaitLeftMs)));
        offlineWaitLeftMs -= juce::Time::getMillisecondCounterHiRes() - start;
    }
}

} // namespace zoral

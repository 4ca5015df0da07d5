// SPDX-License-Identifier: GPL-3.0-or-later
// Sample loading on the pool and the hand-off of finished samples to the audio thread.

#include "plugin/PluginProcessor.h"

#include "engine/analysis/SampleLoading.h"
#include "plugin/ParameterChange.h"

#include <algorithm>

namespace zoral
{
namespace
{

/** Whether 'next' is the audio of 'previous' again, at its own length: the same file (a BPM
    SYNC copy of it, or the source given back), not another one. A file loaded anew is unstretched
    like the source it replaces, so only a change of stretch ratio, or the very same delivery,
    tells a copy from a reload. */
bool isSameAudio (const SampleData& next, const SampleData& previous) noexcept
{
    if (&next == &previous)
        return true;
    return next.stretchRatio != previous.stretchRatio && next.path == previous.path &&
           next.numChannels == previous.numChannels && next.sampleRate == previous.sampleRate && isValid (next) &&
           isValid (previous);
}

} // namespace

void ZoralAudioProcessor::loadSampleFile (const juce::File& file)
{
    queueLoad (file, ++loadCount, false);
}

void ZoralAudioProcessor::loadTake (const juce::File& file)
{
    // Loads arrive in the order they were asked for, but a file dropped or a take stopped meanwhile
    // may come before or after this one: the job itself says it is a take.
    takeLoad = ++loadCount;
    takeLoadPending = true;
    queueLoad (file, takeLoad, true);
}

void ZoralAudioProcessor::queueLoad (const juce::File& file, std::uint64_t load, bool take)
{
    // The job only carries the weak reference; it is read again on the message thread, where the
    // processor may be gone by then.
    const juce::WeakReference<ZoralAudioProcessor> self (this);
    ++loadsInFlight;
    sampleRequests.fetch_add (1);
    publishSampleReadiness();
    pool.addJob (
        [self, file, load, take]
        {
            // Only the destructor interrupts jobs: a load it stops has nobody left to deliver to.
            const auto* job = juce::ThreadPoolJob::getCurrentThreadPoolJob();
            auto result = loadSample (file, [job] { return job != nullptr && job->shouldExit(); });
            juce::MessageManager::callAsync (
                [self, result = std::move (result), path = file.getFullPathName(), load, take]
                {
                    if (auto* processor = self.get())
                        processor->completeLoad (result.sample, result.error, path, load, take);
                });
        });
}

void ZoralAudioProcessor::completeLoad (std::shared_ptr<SampleData> sample, const juce::String& error,
                                        const juce::String& path, std::uint64_t load, bool take)
{
    --loadsInFlight;
    // REC waits for the latest take, whether it arrives or fails.
    if (take && load == takeLoad)
        takeLoadPending = false;
    if (sample != nullptr)
    {
        deliverLoadedSample (std::move (sample), load, take);
        return;
    }
    // A failed load changes nothing else: the sample there plays on.
    missingSamplePath = path;
    statusMessage = error;
    if (load >= restoreLoad)
        restoringPath.clear();
    refreshStateMirror();
    publishSampleReadiness();
    sendChangeMessage();
}

void ZoralAudioProcessor::deliverSample (std::shared_ptr<SampleData> sample)
{
    deliverLoadedSample (std::move (sample), ++loadCount, false);
}

void ZoralAudioProcessor::deliverLoadedSample (std::shared_ptr<SampleData> sample, std::uint64_t load, bool take)
{
    serviceRetired();

    const bool unstretched = sample->stretchRatio == 1.0;
    // A file of its own, not a BPM SYNC copy of the source nor the source given back.
    const bool newFile = unstretched && sample != sourceSample;
    // A file asked for before the latest restore asked for its own: that restore's selection,
    // cuts and sample are still to come.
    const bool beforeRestore = load < restoreLoad;
    // A file the user dropped or recorded, not one a restore reloads nor a BPM SYNC copy.
    const bool usersOwnFile = newFile && load > restoreLoad;

    if (take)
    {
        // A finished take: with BPM SYNC on it was played at the tempo in use, and cuts placed on
        // the previous sample mean nothing for it.
        if (bpmSyncParam->load() >= 0.5f)
        {
            const float tempo = std::clamp (tempoInUse.load(), 0.0f, 300.0f);
            setPlainValue (*apvts.getParameter ("sampleBpm"), tempo);
            takeTempo = {sample.get(), sampleBpmParam->load(), tempo};
        }
        // Restored cuts still waiting for a sample would otherwise land on the take; those of a
        // restore asked for after the take wait for their own sample, which comes later.
        if (!beforeRestore)
            pendingFreeSlicesText.clear();
        clearFreeSlices();
    }

    if (usersOwnFile)
    {
        // A sample the user drops, or a take, is selected whole. The selection of a restored
        // state holds for the sample it reloads, and so does the one around the source that
        // BPM SYNC gives back.
        setPlainValue (*apvts.getParameter ("selStart"), 0.0f);
        setPlainValue (*apvts.getParameter ("selEnd"), 1.0f);
    }
    if (unstretched)
    {
        sourceSample = sample;
        if (takeTempo.source != sample.get())
            takeTempo = {};
        lastStretchRatio = 1.0;
        ++stretchGeneration;
    }

    const bool hadCuts = freeSlices.count > 0 || placedFreeSlices.count > 0;
    activeSample = sample;
    missingSamplePath.clear();
    statusMessage.clear();
    if (newFile && !beforeRestore)
        restoringPath.clear();

    // Cuts carried over to another file: those that lie inside it.
    if (newFile)
        placedFreeSlices = chop::keepSlicesInside (placedFreeSlices, sample->numFrames);
    // Cuts restored from a saved state become frames now that their sample is here.
    if (newFile && !beforeRestore)
        applyPendingFreeSlices();
    // Before the hand-off: the block that takes the sample over finds its cuts waiting.
    if (hadCuts || placedFreeSlices.count > 0)
        showPlacedFreeSlices();
    refreshStateMirror();
    if (usersOwnFile)
        markProjectChanged();

    sampleHandOff.deliver (std::move (sample));
    sendChangeMessage();
    updateTempoSync();
}

void ZoralAudioProcessor::serviceRetired()
{
    sampleHandOff.serviceRetired();
}

void ZoralAudioProcessor::takeOverDeliveredSample() noexcept
{
    bool continues = false;
    double positionScale = 1.0;
    const SampleData* incoming = sampleHandOff.takeOver (
        [&] (const SampleData& next, const SampleData* previous) noexcept
        {
            continues = previous != nullptr && isSameAudio (next, *previous);
            if (continues && previous->numFrames > 1)
                positionScale = static_cast<double> (next.numFrames - 1) / (previous->numFrames - 1);
        });
    if (incoming == nullptr)
        return;

    sampleSwapSmoother.splice();
    if (continues)
    {
        // A BPM SYNC copy of what plays (or the source back): the notes play on, at the same
        // place in the music.
        mainVoice.continueWithSample (incoming, positionScale);
        chopEngine.continueWithSample (incoming, positionScale);
        return;
    }

    mainVoice.setSample (incoming);
    chopEngine.setSample (incoming);
    // The voice forgot every held note with the old sample. Their keys no longer hold it; an open
    // play gate counts again, so PLAY goes on playing the new sample (without restarting the beat
    // clock, which runs on).
    forgetHeldKeys();
    if (lastPlayGate)
        mainVoice.noteOn();
}

} // namespace zoral

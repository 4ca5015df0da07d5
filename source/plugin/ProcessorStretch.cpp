// SPDX-License-Identifier: GPL-3.0-or-later
// BPM SYNC: the stretch ratio and the offline stretch jobs.
//
// One job at a time: while a stretch runs, tempo changes only update the readouts; the delivery of
// the copy re-checks the ratio and starts the next stretch if it moved. Only a ratio of 1 acts at
// once, since the source is there already. A generation number, raised for every request and every
// new source, makes sure only a copy of the current source for the latest request is delivered.

#include "plugin/PluginProcessor.h"

#include "engine/EngineConfig.h"
#include "engine/analysis/Stretch.h"

#include <algorithm>
#include <cmath>

namespace zoral
{

ZoralAudioProcessor::WantedStretch ZoralAudioProcessor::wantedStretch (double tempoBpm) const
{
    const double tempo = std::clamp (tempoBpm, config::minTempo, config::maxTempo);
    const float typedBpm = sampleBpmParam->load();
    // A fresh take is at the tempo it was played at, to the last digit the host reported.
    const bool takeAtItsTempo =
        takeTempo.source == sourceSample.get() && typedBpm > 0.0f && typedBpm == takeTempo.parameter;
    WantedStretch wanted;
    wanted.sampleTempo = takeAtItsTempo            ? takeTempo.bpm
                         : typedBpm > 0.0f         ? typedBpm
                         : sourceSample != nullptr ? sourceSample->bpm
                                                   : 0.0;
    wanted.followsTempo = bpmSyncParam->load() >= 0.5f && wanted.sampleTempo > 0.0 && tempo > 0.0;
    wanted.ratio = wanted.followsTempo ? wanted.sampleTempo / tempo : 1.0;
    return wanted;
}

void ZoralAudioProcessor::updateTempoSync()
{
    checkTempoSync();
    publishSampleReadiness();
}

void ZoralAudioProcessor::checkTempoSync()
{
    if (sourceSample == nullptr)
        return;

    const auto wanted = wantedStretch (static_cast<double> (tempoInUse.load()));
    const double ratio = wanted.ratio;

    effectiveSampleBpm.store (static_cast<float> (wanted.sampleTempo));
    syncRatio.store (static_cast<float> (ratio));

    if (std::abs (ratio - lastStretchRatio) < config::stretchRatioTolerance)
        return;

    if (std::abs (ratio - 1.0) < config::stretchRatioTolerance)
    {
        // The source needs no stretch, so it need not wait for one that runs: a long file takes
        // the stretcher many seconds, all the while playing the old copy at the old tempo. The
        // running stretch is abandoned; its copy will find a newer generation and be dropped.
        lastStretchRatio = 1.0;
        if (stretchJobRunning.load())
        {
            ++stretchGeneration;
            stretchBusy.store (false);
        }
        if (activeSample != sourceSample)
            deliverSample (sourceSample);
        return;
    }

    if (stretchJobRunning.load())
    {
        // Back, before it ends, to what the running stretch makes of this source (BPM SYNC off
        // and on again): its copy counts again instead of a second stretch after it.
        if (runningStretch.source == sourceSample.get() &&
            std::abs (ratio - runningStretch.ratio) < config::stretchRatioTolerance)
        {
            lastStretchRatio = runningStretch.ratio;
            stretchGeneration = runningStretch.generation;
            stretchBusy.store (true);
        }
        return;
    }
    lastStretchRatio = ratio;

    stretchJobRunning.store (true);
    stretchBusy.store (true);
    const int generation = ++stretchGeneration;
    runningStretch = {sourceSample.get(), ratio, generation};
    sampleRequests.fetch_add (1);
    pool.addJob (
        [self = juce::WeakReference<ZoralAudioProcessor> (this), source = sourceSample, ratio, generation]() mutable
        {
            // Only the destructor interrupts jobs: a stretch it stops has nobody left to deliver to.
            const auto* job = juce::ThreadPoolJob::getCurrentThreadPoolJob();
            auto copy = stretch::stretchedCopy (*source, ratio, [job] { return job != nullptr && job->shouldExit(); });
            // If the source was replaced meanwhile, it is freed here, off the message thread.
            source.reset();
            juce::MessageManager::callAsync (
                [self, copy = std::move (copy), generation]() mutable
                {
                    if (auto* processor = self.get())
                        processor->completeStretch (std::move (copy), generation);
                });
        });
}

void ZoralAudioProcessor::completeStretch (std::shared_ptr<SampleData> copy, int generation)
{
    stretchJobRunning.store (false);
    stretchBusy.store (false);
    // A newer source or request makes this copy stale; a failed stretch leaves the sample in use.
    if (generation == stretchGeneration && isValid (*copy))
        deliverSample (std::move (copy));
    else
        publishSampleReadiness();
}

} // namespace zoral

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/EngineConfig.h"

#include <string>
#include <vector>

namespace zoral
{

/** One detected transient. */
struct Onset
{
    int position = 0;      ///< frame index at which the transient starts
    float strength = 0.0f; ///< weight in (0, 1], relative to the loudest block of the sample
};

/** One decoded sample.

    Filled by exactly one job on the worker pool, then shared read-only: once a job has posted it,
    no field is ever written again, so any thread that received the pointer through a hand-off may
    read it without a lock. Samples are owned by std::shared_ptr on the message thread (and by jobs
    on the pool); the audio thread reads them through a plain pointer that the hand-off keeps alive.
    A sample is never freed on the audio thread. */
struct SampleData
{
    /** Hz; the fallback rate when the file reports 0 or less. */
    double sampleRate = config::fallbackSampleRate;
    int numChannels = 0;                      ///< 1 or 2 in a loaded sample
    int numFrames = 0;                        ///< frames per channel; 2 .. 30,000,000 when loaded
    std::string path;                         ///< full path of the source file, UTF-8
    std::vector<std::vector<float>> channels; ///< numChannels vectors of numFrames finite values
    std::vector<Onset> onsets;                ///< strongest first, at most 512
    double bpm = 0.0;                         ///< detected tempo, 60..200, or 0 for none
    double stretchRatio = 1.0;                ///< 1 for a loaded sample, the ratio for a stretched copy
};

/** True for a sample that can be played: at least one channel and two frames. */
inline bool isValid (const SampleData& s) noexcept
{
    return s.numChannels > 0 && s.numFrames >= 2;
}

} // namespace zoral

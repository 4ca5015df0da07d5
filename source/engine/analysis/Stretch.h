// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/SampleData.h"

#include <functional>
#include <memory>

namespace zoral::stretch
{

/** [worker] Stretches the whole input, without changing its pitch, to exactly outputLength frames.

    input and output hold numChannels channel pointers; input channels have inputLength frames,
    output channels room for outputLength frames, all of which are written (zeros on failure are not
    promised: on false the output content is unspecified). sampleRate sizes the analysis windows
    and the hit detection in time; the frames themselves are stretched whatever the rate.

    Offline and whole-file: the stretcher studies all of its input first. A long input whose hits
    rise out of quiet (a drum loop with gaps between its hits) is cut just before such hits into
    pieces of a few seconds, stretched at once on helper threads (one per core, the calling thread
    among them) and joined in the quiet before the hit, where nothing hears the join. Anything else
    (pads, melodies, full mixes: wherever a sound goes on into the hit) is stretched in one pass,
    as a join there would be heard as a dip, a change of timbre or a glitch of pitch. The cutting
    depends on the input only, so the result is the same on any machine. Each stretcher
    running at once holds about 4 MB, so the last pieces of a long output (as much output as all
    the stretchers hold) run one at a time, and an output over 128 MB runs all its pieces one at
    a time: where the output's pages come in as they are written (stretchedCopy's do), the whole
    stretch then needs about one stretcher's memory beside its output. Afterwards the pre-echo the
    stretcher leaves before each hit that rises out of quiet is faded out, so that the onset
    detector finds the hits of the copy where the ratio puts them. Allocates; takes a fraction of
    a second for a minute of drum loop on a few cores, a few seconds for a minute of tonal audio.

    Returns false for a null pointer, fewer than one channel, an empty input or output, when the
    stretcher fails (including running out of memory), or when 'stopRequested' returns true
    (meant for an owner that is going away). Only the calling thread asks it, every few
    milliseconds while the pieces are stretched; the helpers stop within one block of a few
    thousand frames and are joined before this returns. */
bool exact (const float* const* input, int inputLength, float* const* output, int outputLength, int numChannels,
            double sampleRate, const std::function<bool()>& stopRequested = {});

/** [worker] The BPM SYNC copy of 'source' for 'ratio' (stretched over unstretched length).

    Always returns a sample (never null) whose stretchRatio is 'ratio' and whose bpm is 0. It holds
    audio only when the source has at least one channel and two frames, ratio lies strictly between
    config::minStretchRatio and config::maxStretchRatio, the new length nearest(numFrames x ratio)
    exceeds config::maxUnusableStretchFrames and the stretch succeeds: then it carries the source's
    sampleRate, numChannels and path, that length, and the source's onsets in their order with
    positions nearest(position x ratio). Otherwise it is empty (see isValid), also when
    'stopRequested' stops the stretch (see exact). Reads 'source' only. */
std::shared_ptr<SampleData> stretchedCopy (const SampleData& source, double ratio,
                                           const std::function<bool()>& stopRequested = {});

} // namespace zoral::stretch

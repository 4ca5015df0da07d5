// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <vector>

namespace zoral::stretch
{

/** [worker] Where the hits whose quiet starts (ascending, as the onset detector reports them) are
    given really start: the first frame, from the quietest millisecond within 8 ms before a
    quiet start to 10 ms after it, that stands 6 dB above that millisecond's peak (and above
    -80 dB). The detector's quiet start may lie a block before the attack, or, in a noisy hit, on
    a frame of the hit that only crosses zero; a stretch that put it at its place would move the
    hit. A hit that never rises keeps its quiet start. */
std::vector<int> attackFrames (const float* const* input, int inputLength, int numChannels, double sampleRate,
                               const std::vector<int>& quietStarts);

/** [worker] Crossfades output frames [outStart, outStart + count) of numChannels channels from
    what they hold to 'incoming' from frame inStart (towardsIncoming), or from 'incoming' back to
    what they hold. Where the two are takes of the same sound out of phase (a tone stretched by
    two stretchers, each from its own start), a plain crossfade cancels it in the middle; the mix
    is raised there (by 12 dB at most) to the level between the two ends. */
void crossfade (float* const* output, int outStart, const float* const* incoming, int inStart, int count,
                int numChannels, bool towardsIncoming) noexcept;

/** [worker] Which of the hits (attack frames, ascending) rise out of quiet: the loudest
    millisecond of the input (all channels) in the 30 ms before the attack lies at least 30 dB
    below the loudest in the 10 ms from it. Only there does nothing hear a join of two stretches
    made just before the hit, and only there is the pre-echo a stretch spreads before the hit heard
    on its own. A pad, a ringing note or a swell under a hit leaves it 'false'; so does a hit
    within the first 30 ms, which has too little before it to tell. */
std::vector<bool> risesOutOfQuiet (const float* const* input, int inputLength, int numChannels, double sampleRate,
                                   const std::vector<int>& attacks);

/** [worker] Takes out the pre-echo a frequency-domain stretch leaves before each hit.

    A stretcher spreads a hit over its analysis window, so a faint copy of the hit rises in the
    tens of milliseconds before it. Out of digital silence a pre-echo rises more steeply than the
    hit itself, and the onset detector then takes the pre-echo's start for the hit and, finding it
    too faint, reports nothing: stretched loops sliced badly. For each hit (input frames,
    ascending; meant for the hits that rise out of quiet, see risesOutOfQuiet) this lowers the
    output in the 50 ms before the hit's stretched place to at most 6 dB above the loudest
    millisecond of the input in the 20 ms before the same place, never reaching back before the
    previous hit. The level is judged 1 ms at a time, but the gain glides (at most 10 dB per ms,
    leaving 0 dB where the guard begins) and comes back to 1 at the hit along a straight line over
    its last half millisecond, so it never steps. Sound that was there in the input passes; only what the
    stretch added is lowered. Both channels get the same gain, so the stereo image stays. input and
    output hold numChannels channels of inputLength and outputLength frames, the output being the
    input stretched by outputLength / inputLength; 'hits' are where the hits start in the input
    (attackFrames). */
void clearPreEchoes (const float* const* input, int inputLength, float* const* output, int outputLength,
                     int numChannels, double sampleRate, const std::vector<int>& hits);

} // namespace zoral::stretch

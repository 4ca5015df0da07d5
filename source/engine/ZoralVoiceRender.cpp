// SPDX-License-Identifier: GPL-3.0-or-later
// The voice's per-frame entry points; the signal path itself is in ZoralVoiceSignalPath.h.
#include "engine/ZoralVoice.h"

#include "engine/ZoralVoiceSignalPath.h"

#include <algorithm>

namespace zoral
{

// Runs the voice's output DC blocker on a frame, loading the stored per-channel filter state as
// lane pairs and storing the updated state back, and renders one frame through the shared signal
// path into an interleaved output.
Quad ZoralVoice::outputStage (Quad x, int numChannels) noexcept
{
    Quad previousIn = Quad::loadPair (dcIn);
    Quad previousOut = Quad::loadPair (dcOut);
    const Quad y = detail::dcBlock (x, numChannels, previousIn, previousOut, Quad::broadcast (dcCoeff),
                                    Quad::broadcast (config::dcFlushLevel));
    previousIn.storePair (dcIn);
    previousOut.storePair (dcOut);
    return y;
}

void ZoralVoice::recenterHold() noexcept
{
    recenterHoldOf (*this);
}

void ZoralVoice::renderFrame (float* out, int numChannels) noexcept
{
    // Negative counts become 0 and anything above 2 becomes 2, so six channels write only lanes 0
    // and 1.
    const int channels = numChannels < 0 ? 0 : std::min (numChannels, 2);
    // Rendered even with zero channels so envelope and players still advance; the DC state then
    // stays unchanged.
    const Quad y = renderFrameOf (*this, channels);
    if (channels > 0)
        out[0] = y.lane0();
    if (channels == 2)
        out[1] = y.lane1();
}

} // namespace zoral

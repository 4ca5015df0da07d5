// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <algorithm>
#include <cmath>

namespace zoral
{

/** Takes the step out of a splice in an output stream: where the audio before and after a point
    do not meet (a sample replaced under a sounding voice), the difference between the last frame
    before and the first frame after it is added back onto the frames that follow and ramped out
    linearly, so the output moves on from where it was instead of jumping.

    Block contract: process() runs once per rendered block, after rendering, over every frame of
    the block; splice() marks the start of the next block rendered. Nothing is done while the
    output before the splice was silent, so a splice into silence leaves the frames untouched.
    Everything is [audio] except prepare(), which runs while the audio callback is stopped. Nothing
    here allocates, locks or frees. */
class SpliceSmoother
{
public:
    /** [message] The ramp's length for 'sampleRate'; forgets any splice and the last frame. */
    void prepare (double sampleRate, double rampMs) noexcept
    {
        rampFrames = std::max (1, static_cast<int> (std::lround (rampMs * 0.001 * sampleRate)));
        left = 0;
        pending = false;
        last[0] = last[1] = 0.0f;
    }

    /** [audio] The next block rendered starts after a splice. */
    void splice() noexcept { pending = true; }

    /** [audio] Smooths the first numChannels (at most 2) channels of a rendered block of
        numFrames frames, and remembers its last frame. */
    void process (float* const* channels, int numChannels, int numFrames) noexcept
    {
        const int used = std::clamp (numChannels, 0, 2);
        if (numFrames <= 0 || used == 0)
            return;
        if (pending)
        {
            pending = false;
            left = 0;
            for (int ch = 0; ch < used; ++ch)
            {
                offset[ch] = last[ch] - channels[ch][0];
                if (last[ch] != 0.0f)
                    left = rampFrames;
            }
        }
        for (int ch = 0; ch < used && left > 0; ++ch)
        {
            const int frames = std::min (numFrames, left);
            for (int i = 0; i < frames; ++i)
                channels[ch][i] += offset[ch] * static_cast<float> (left - i) / static_cast<float> (rampFrames);
        }
        left = std::max (0, left - numFrames);
        for (int ch = 0; ch < used; ++ch)
            last[ch] = channels[ch][numFrames - 1];
    }

private:
    int rampFrames = 1;             ///< frames over which a splice's step is ramped out
    int left = 0;                   ///< frames of the current ramp still to come
    bool pending = false;           ///< the next block starts after a splice
    float offset[2] = {0.0f, 0.0f}; ///< step taken out, per channel
    float last[2] = {0.0f, 0.0f};   ///< last frame of the previous block, per channel
};

} // namespace zoral

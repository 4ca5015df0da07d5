// SPDX-License-Identifier: GPL-3.0-or-later
// Per-frame signal path of the voice: retrigger clock tick, envelope, grains, record, slice-end
// release, near-zero-speed handling, grain mix and the DC blocker.
#include "engine/ZoralVoice.h"

#include "engine/EngineConfig.h"

#include <algorithm>
#include <cmath>

namespace zoral
{
namespace
{
// The signal path always works on two channels: the players read channel 0 the same way whether
// one or two are asked for, so only the output stage needs to know how many the caller wants.
// Fixed-size frames keep the per-frame code free of channel loops.
constexpr int kWorkChannels = 2;

/** Moves 'value' towards 'target' by 'upStep' or 'downStep', stopping at the target. */
inline void rampTowards (float& value, float target, float upStep, float downStep) noexcept
{
    if (target > value)
    {
        value += upStep;
        if (value > target)
            value = target;
    }
    else if (value > target)
    {
        value -= downStep;
        if (value < target)
            value = target;
    }
}

inline void rampTowards (float& value, float target, float step) noexcept
{
    rampTowards (value, target, step, step);
}
} // namespace

inline bool ZoralVoice::tickRetrigClock() noexcept
{
    if (retrigSynced)
    {
        beatPosition += beatsPerSample;
        const auto index = static_cast<std::int64_t> (std::floor (beatPosition / divisionBeats + 1e-9));
        if (index > gridIndex)
        {
            gridIndex = index;
            return true;
        }
        // The host moved backwards: follow it without firing.
        if (index < gridIndex)
            gridIndex = index;
        return false;
    }

    retrigCounter += 1.0;
    if (retrigCounter < retrigPeriod)
        return false;
    retrigCounter -= retrigPeriod;
    if (retrigCounter >= retrigPeriod)
        retrigCounter = 0.0;
    return true;
}

void ZoralVoice::fireRetrig() noexcept
{
    // A record that has stopped (its release ran out) stays stopped.
    if (!recordPlayer.isPlaying() || recordPlayer.getSample() == nullptr)
        return;

    if (recordPlayer.isReadable())
        recordPlayer.restartAt (restartPoint(), getEffectiveRetrigFade());
    retrigCount += 1;
    recenterHold();
    grainRestart = true;
}

void ZoralVoice::startHoldLoop() noexcept
{
    // The window is counted in output samples, the position in sample frames.
    if (holdPlayer.isReadable())
        holdPlayer.restartAt (recordPlayer.getPosition() - 0.5 * holdWindow * sampleToHostRatio(),
                              config::holdFadeShare * holdWindow);
    holdPhase = 0.0;
}

void ZoralVoice::recenterHold() noexcept
{
    if (!(holdMix > 0.0f || holdTarget > 0.0f) || recordPlayer.getSample() == nullptr)
        return;
    startHoldLoop();
}

inline void ZoralVoice::renderMicroHold (float* frame) noexcept
{
    const bool below = voiceFeel.holdThreshold > std::abs (recordPlayer.getCurrentRate());
    if (below && holdTarget < 1.0f && !holdPlayer.isPlaying() && recordPlayer.getSample() != nullptr)
        startHoldLoop();

    holdTarget = below ? 1.0f : 0.0f;
    rampTowards (holdMix, holdTarget, mixStep);

    if (!below && holdMix <= 0.0f)
    {
        holdPlayer.stop();
        return;
    }

    holdPhase += 1.0;
    // A new loop every window keeps the hold centred on the crawling record head.
    if (holdPhase >= holdWindow && recordPlayer.getSample() != nullptr)
        startHoldLoop();

    float hold[2];
    holdPlayer.renderHeads (hold, kWorkChannels);
    for (int ch = 0; ch < kWorkChannels; ++ch)
        frame[ch] += hold[ch] * holdMix;
}

inline float ZoralVoice::outputStage (int channel, float x) noexcept
{
    float y = x - dcIn[channel] + dcCoeff * dcOut[channel];
    if (std::abs (y) < config::dcFlushLevel)
        y = 0.0f;
    dcIn[channel] = x;
    dcOut[channel] = y;
    return y;
}

void ZoralVoice::renderFrame (float* out, int numChannels) noexcept
{
    const int channels = numChannels < 0 ? 0 : std::min (numChannels, 2);

    if (retrigEnabled && tickRetrigClock())
        fireRetrig();

    rampTowards (env, gate, attackStep, releaseStep);

    if (gate <= 0.0f && env <= 0.0f)
    {
        recordPlayer.stop();
        holdPlayer.stop();
        grainPlayer.stop();
        holdMix = holdTarget = grainGain = 0.0f;
        recordPlayer.advanceRate();
        if (channels > 0)
            out[0] = outputStage (0, 0.0f);
        if (channels == 2)
            out[1] = outputStage (1, 0.0f);
        return;
    }

    if ((pitchLock || pitchLockMix > 0.0f) && recordPlayer.isPlaying())
    {
        grainCounter += 1.0;
        if (grainRestart || grainCounter >= grainPeriod || !grainPlayer.isPlaying())
        {
            const double target = recordPlayer.getTargetRate();
            if (std::abs (target) > config::grainDirectionDeadband)
            {
                const double direction = target < 0.0 ? -1.0 : 1.0;
                grainPlayer.setTargetRate (direction);
                grainPlayer.setCurrentRate (direction);
            }
            // After a restart the grain follows the record's jump with the short crossfade;
            // periodic grains crossfade over the whole hop, so consecutive grains overlap fully.
            const double length = grainRestart ? getEffectiveRetrigFade() : grainPeriod;
            if (grainPlayer.isReadable())
                grainPlayer.restartAt (recordPlayer.getPosition(), length);
            grainCounter = 0.0;
            grainRestart = false;
        }
    }

    float frame[2] = {0.0f, 0.0f};
    // Fully pitch-locked, the record is mixed in at weight 0 (step below): move it, skip its reads.
    if (pitchLock && pitchLockMix >= 1.0f)
        recordPlayer.skipHeads();
    else
        recordPlayer.renderHeads (frame, kWorkChannels);

    if (stopAtSliceEnd && gate > 0.0f)
    {
        // Close the gate one full release's travel before the edge so the fade ends on it.
        const double rate = recordPlayer.getCurrentRate();
        const double travel =
            std::abs (rate) * sampleToHostRatio() / std::max (static_cast<double> (releaseStep), 1e-9);
        const double position = recordPlayer.getPosition();
        if ((rate >= 0.0 && position >= sliceEnd - travel) || (rate < 0.0 && position <= sliceStart + travel))
            gate = 0.0f;
    }

    rampTowards (pitchLockMix, pitchLock ? 1.0f : 0.0f, mixStep);

    if (pitchLockMix < 1.0f)
    {
        if (voiceFeel.zeroMode < 0.5)
        {
            holdPlayer.stop();
            holdMix = holdTarget = 0.0f;
        }
        else if (recordPlayer.isPlaying())
        {
            renderMicroHold (frame);
        }
    }
    else
    {
        // Fully pitch-locked: the hold loop is no longer heard.
        const bool wasHolding = holdPlayer.isPlaying();
        holdPlayer.stop();
        if (wasHolding)
            holdMix = holdTarget = 0.0f;
    }

    if (pitchLockMix > 0.0f)
    {
        float grain[2] = {0.0f, 0.0f};
        if (recordPlayer.isPlaying())
        {
            const bool drainBelow =
                voiceFeel.zeroMode < 0.5 && voiceFeel.holdThreshold > std::abs (recordPlayer.getCurrentRate());
            rampTowards (grainGain, drainBelow ? 0.0f : 1.0f, mixStep);
            grainPlayer.renderHeads (grain, kWorkChannels);
            for (int ch = 0; ch < kWorkChannels; ++ch)
                grain[ch] *= grainGain;
        }
        else
        {
            grainPlayer.stop();
            grainGain = 0.0f;
        }
        for (int ch = 0; ch < kWorkChannels; ++ch)
            frame[ch] = frame[ch] * (1.0f - pitchLockMix) + grain[ch] * pitchLockMix;
    }
    else
    {
        grainPlayer.stop();
    }

    if (channels > 0)
        out[0] = outputStage (0, frame[0] * env);
    if (channels == 2)
        out[1] = outputStage (1, frame[1] * env);
}

} // namespace zoral

// SPDX-License-Identifier: GPL-3.0-or-later
// The voice's signal path for one frame: retrigger clock tick, envelope, grains, record, slice-end
// release, near-zero-speed handling, grain mix and the DC blocker. Written once, as templates over
// the state they work on: the voice itself (renderFrame) or its block renderer, which holds a copy
// of the same members under the same names. Included only by the voice's own .cpp files.
#pragma once

#include "engine/EngineConfig.h"
#include "engine/Quad.h"
#include "engine/ZoralVoice.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace zoral
{
namespace detail
{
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

/** The one-pole DC blocker on lanes 0 and 1, updating the state of the first numChannels. */
inline Quad dcBlock (Quad x, int numChannels, Quad& previousIn, Quad& previousOut, Quad pole, Quad flushLevel) noexcept
{
    const Quad y = (x - previousIn + pole * previousOut).flushBelow (flushLevel);
    if (numChannels == 2)
    {
        previousIn = x;
        previousOut = y;
    }
    else if (numChannels == 1)
    {
        previousIn = Quad::firstLaneOf (x, previousIn);
        previousOut = Quad::firstLaneOf (y, previousOut);
    }
    return y;
}

/** The record's distance from a slice edge at which the gate closes, so that a full release
    ends on the edge: the frames the head travels during it. */
inline double releaseTravel (double rate, double sampleToHost, float releaseStep) noexcept
{
    return std::abs (rate) * sampleToHost / std::max (static_cast<double> (releaseStep), 1e-9);
}
/** Whether a chop voice's record at 'position', moving at 'rate' with the speed knob asking for
    'target', is within 'travel' of the slice edge it heads for. While the rate still turns
    towards the knob's direction neither edge counts: the head waits on the edge it started from
    (it cannot leave the slice) until it moves the way the slice plays. */
inline bool reachesSliceEdge (double rate, double target, double position, double sliceStart, double sliceEnd,
                              double travel) noexcept
{
    if (rate >= 0.0)
        return target >= 0.0 && position >= sliceEnd - travel;
    return target < 0.0 && position <= sliceStart + travel;
}

/** Whether the synced retrigger clock at 'beat' still reads division 'index', the one it last
    fired for or was anchored to: floor (beat / division + 1e-9) == index, without the floor. */
inline bool staysInDivision (double beat, double division, std::int64_t index) noexcept
{
    const double at = beat / division + 1e-9;
    const auto anchored = static_cast<double> (index);
    return at >= anchored && at < anchored + 1.0;
}
} // namespace detail

template <class V> inline bool ZoralVoice::tickRetrigClockOf (V& v) noexcept
{
    if (v.retrigSynced)
    {
        v.beatPosition += v.beatsPerSample;
        if (detail::staysInDivision (v.beatPosition, v.divisionBeats, v.gridIndex))
            return false;
        const auto index = static_cast<std::int64_t> (std::floor (v.beatPosition / v.divisionBeats + 1e-9));
        if (index > v.gridIndex)
        {
            v.gridIndex = index;
            return true;
        }
        // The host moved backwards: follow it without firing.
        if (index < v.gridIndex)
            v.gridIndex = index;
        return false;
    }

    v.retrigCounter += 1.0;
    if (v.retrigCounter < v.retrigPeriod)
        return false;
    v.retrigCounter -= v.retrigPeriod;
    if (v.retrigCounter >= v.retrigPeriod)
        v.retrigCounter = 0.0;
    return true;
}

template <class V> inline void ZoralVoice::fireRetrigOf (V& v) noexcept
{
    // A record that has stopped (its release ran out) stays stopped.
    if (!v.recordPlayer.isPlaying() || v.recordPlayer.getSample() == nullptr)
        return;

    if (v.recordPlayer.isReadable())
        v.recordPlayer.restartAt (v.restartPoint(), v.getEffectiveRetrigFade());
    v.retrigCount += 1;
    recenterHoldOf (v);
    v.grainRestart = true;
}

template <class V> inline void ZoralVoice::startGrainOf (V& v) noexcept
{
    const double target = v.recordPlayer.getTargetRate();
    if (std::abs (target) > config::grainDirectionDeadband)
    {
        const double direction = target < 0.0 ? -1.0 : 1.0;
        v.grainPlayer.setTargetRate (direction);
        v.grainPlayer.setCurrentRate (direction);
    }
    // After a restart the grain follows the record's jump with the short crossfade; periodic
    // grains crossfade over the whole hop, so consecutive grains overlap fully.
    const double length = v.grainRestart ? v.getEffectiveRetrigFade() : v.grainPeriod;
    if (v.grainPlayer.isReadable())
        v.grainPlayer.restartAt (v.recordPlayer.getPosition(), length);
    v.grainCounter = 0.0;
    v.grainRestart = false;
}

template <class V> inline void ZoralVoice::startHoldLoopOf (V& v) noexcept
{
    // The window is counted in output samples, the position in sample frames.
    if (v.holdPlayer.isReadable())
        v.holdPlayer.restartAt (v.recordPlayer.getPosition() - 0.5 * v.holdWindow * v.sampleToHostRatio(),
                                config::holdFadeShare * v.holdWindow);
    v.holdPhase = 0.0;
}

template <class V> inline void ZoralVoice::recenterHoldOf (V& v) noexcept
{
    if (!(v.holdMix > 0.0f || v.holdTarget > 0.0f) || v.recordPlayer.getSample() == nullptr)
        return;
    startHoldLoopOf (v);
}

template <class V> inline Quad ZoralVoice::renderMicroHoldOf (V& v, Quad frame) noexcept
{
    const bool below = v.voiceFeel.holdThreshold > std::abs (v.recordPlayer.getCurrentRate());
    if (below && v.holdTarget < 1.0f && !v.holdPlayer.isPlaying() && v.recordPlayer.getSample() != nullptr)
        startHoldLoopOf (v);

    v.holdTarget = below ? 1.0f : 0.0f;
    detail::rampTowards (v.holdMix, v.holdTarget, v.mixStep);

    if (!below && v.holdMix <= 0.0f)
    {
        v.holdPlayer.stop();
        return frame;
    }

    v.holdPhase += 1.0;
    // A new loop every window keeps the hold centred on the crawling record head.
    if (v.holdPhase >= v.holdWindow && v.recordPlayer.getSample() != nullptr)
        startHoldLoopOf (v);

    return frame + v.holdPlayer.renderStereo() * v.holdMix;
}

template <class V> inline Quad ZoralVoice::renderFrameOf (V& v, int numChannels) noexcept
{
    if (v.retrigEnabled && tickRetrigClockOf (v))
        fireRetrigOf (v);

    detail::rampTowards (v.env, v.gate, v.attackStep, v.releaseStep);

    if (v.gate <= 0.0f && v.env <= 0.0f)
    {
        v.recordPlayer.stop();
        v.holdPlayer.stop();
        v.grainPlayer.stop();
        v.holdMix = v.holdTarget = v.grainGain = 0.0f;
        v.recordPlayer.advanceRate();
        return v.outputStage (Quad::zero(), numChannels);
    }

    if ((v.pitchLock || v.pitchLockMix > 0.0f) && v.recordPlayer.isPlaying())
    {
        v.grainCounter += 1.0;
        if (v.grainRestart || v.grainCounter >= v.grainPeriod || !v.grainPlayer.isPlaying())
            startGrainOf (v);
    }

    Quad frame = Quad::zero();
    // Fully pitch-locked, the record is mixed in at weight 0 (step below): move it, skip its reads.
    if (v.pitchLock && v.pitchLockMix >= 1.0f)
        v.recordPlayer.skipHeads();
    else
        frame = v.recordPlayer.renderStereo();

    if (v.stopAtSliceEnd && v.gate > 0.0f)
    {
        // Close the gate one full release's travel before the edge so the fade ends on it.
        const double rate = v.recordPlayer.getCurrentRate();
        const double travel = detail::releaseTravel (rate, v.sampleToHostRatio(), v.releaseStep);
        if (detail::reachesSliceEdge (rate, v.recordPlayer.getTargetRate(), v.recordPlayer.getPosition(), v.sliceStart,
                                      v.sliceEnd, travel))
            v.gate = 0.0f;
    }

    detail::rampTowards (v.pitchLockMix, v.pitchLock ? 1.0f : 0.0f, v.mixStep);

    if (v.pitchLockMix < 1.0f)
    {
        if (v.voiceFeel.zeroMode < 0.5)
        {
            v.holdPlayer.stop();
            v.holdMix = v.holdTarget = 0.0f;
        }
        else if (v.recordPlayer.isPlaying())
        {
            frame = renderMicroHoldOf (v, frame);
        }
    }
    else
    {
        // Fully pitch-locked: the hold loop is no longer heard.
        const bool wasHolding = v.holdPlayer.isPlaying();
        v.holdPlayer.stop();
        if (wasHolding)
            v.holdMix = v.holdTarget = 0.0f;
    }

    if (v.pitchLockMix > 0.0f)
    {
        Quad grain = Quad::zero();
        if (v.recordPlayer.isPlaying())
        {
            const bool drainBelow =
                v.voiceFeel.zeroMode < 0.5 && v.voiceFeel.holdThreshold > std::abs (v.recordPlayer.getCurrentRate());
            detail::rampTowards (v.grainGain, drainBelow ? 0.0f : 1.0f, v.mixStep);
            grain = v.grainPlayer.renderStereo() * v.grainGain;
        }
        else
        {
            v.grainPlayer.stop();
            v.grainGain = 0.0f;
        }
        frame = frame * (1.0f - v.pitchLockMix) + grain * v.pitchLockMix;
    }
    else
    {
        v.grainPlayer.stop();
    }

    return v.outputStage (frame * v.env, numChannels);
}

} // namespace zoral

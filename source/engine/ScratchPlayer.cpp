// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/ScratchPlayer.h"

#include <algorithm>
#include <cmath>

namespace zoral
{
void ScratchPlayer::prepare (double newHostSampleRate) noexcept
{
    hostSampleRate = newHostSampleRate;
    setSmoothing (smoothMs);
    setFade (fadeMs);
    updateRateRatio();
    resetHeads();
}

void ScratchPlayer::setSample (const SampleData* newSample) noexcept
{
    takeSample (newSample);
    clearRegion();
    resetHeads();
}

void ScratchPlayer::continueWithSample (const SampleData* newSample, double positionScale) noexcept
{
    takeSample (newSample);
    if (!readable)
    {
        clearRegion();
        resetHeads();
        return;
    }
    const auto scaled = [positionScale] (double limit) noexcept
    { return std::abs (limit) >= noLimit ? limit : limit * positionScale; };
    limitLo = scaled (limitLo);
    limitHi = scaled (limitHi);
    for (auto& head : heads)
    {
        head.position *= positionScale;
        head.limitLo = scaled (head.limitLo);
        head.limitHi = scaled (head.limitHi);
    }
    // The region is given again by its owner in the new sample's frames; until then, scaled.
    if (regionActive)
        setRegion (regionStart * positionScale, regionEnd * positionScale);
    else
        clearRegion();
    for (auto& head : heads)
        head.position = clampOf (head, head.position);
}

void ScratchPlayer::takeSample (const SampleData* newSample) noexcept
{
    sample = newSample;
    readable = sample != nullptr && sample->numChannels > 0 && sample->numFrames >= 2;
    if (readable)
    {
        channelData[0] = sample->channels[0].data();
        channelData[1] = sample->numChannels >= 2 ? sample->channels[1].data() : channelData[0];
        lastFrame = sample->numFrames - 1;
    }
    else
    {
        channelData[0] = channelData[1] = nullptr;
        lastFrame = 0;
    }
    lastPosition = lastFrame;
    interiorEnd = lastPosition - 1.0;
    updateRateRatio();
}

void ScratchPlayer::setRegion (double startFrame, double endFrame) noexcept
{
    regionStart = startFrame;
    regionEnd = endFrame;
    regionActive = endFrame > startFrame + 1.0;
    updateSpan();
}

void ScratchPlayer::clearRegion() noexcept
{
    regionStart = 0.0;
    regionEnd = 0.0;
    regionActive = false;
    updateSpan();
}

void ScratchPlayer::setSmoothing (double ms) noexcept
{
    smoothMs = std::max (ms, 0.0);
    smoothCoeff = smoothMs > 0.0
                      ? static_cast<float> (std::exp (-1.0 / std::max (1.0, smoothMs * 0.001 * hostSampleRate)))
                      : 0.0f;
}

void ScratchPlayer::setFade (double ms) noexcept
{
    fadeMs = std::max (ms, 0.01);
    fadeSamples = std::max (1.0, fadeMs * 0.001 * hostSampleRate);
}

void ScratchPlayer::updateRateRatio() noexcept
{
    rateRatio = (sample != nullptr && hostSampleRate > 0.0) ? sample->sampleRate / hostSampleRate : 1.0;
}

void ScratchPlayer::updateSpan() noexcept
{
    spanLo = regionActive ? std::max (regionStart, 0.0) : 0.0;
    spanHi = regionActive ? std::min (regionEnd, lastPosition) : lastPosition;
    // Running heads follow a new region at once, each inside its own limit.
    for (auto& head : heads)
        boundHead (head, spanLo, spanHi);
}

ScratchPlayer::ReadHead& ScratchPlayer::restartHeads (ReadHead* heads, double fadeLength) noexcept
{
    const auto step = static_cast<float> (1.0 / std::max (1.0, fadeLength));

    ReadHead outgoing = heads[0];
    outgoing.targetGain = 0.0f;
    outgoing.gainStep = step;
    if (!outgoing.active)
        outgoing.gain = 0.0f;

    // A fading head with no more than one step of its fade left is let go: it would fall silent
    // on the next frame anyway, so that is all the change it makes.
    const auto stillHeard = [] (const ReadHead& head) noexcept { return head.active && head.gain > head.gainStep; };
    // What was heard goes on fading, no slower than the new crossfade.
    const auto quicken = [step] (ReadHead head) noexcept
    {
        head.gainStep = std::max (head.gainStep, step);
        return head;
    };

    if (outgoing.active && outgoing.gain > 0.0f)
    {
        ReadHead earlier = heads[1];
        if (stillHeard (heads[1]) || stillHeard (heads[2]))
        {
            // Two slots for three heads at most: the quietest goes.
            const ReadHead& louder = !stillHeard (heads[1]) || (stillHeard (heads[2]) && heads[2].gain > heads[1].gain)
                                         ? heads[2]
                                         : heads[1];
            earlier = quicken (louder);
            if (earlier.gain > outgoing.gain && stillHeard (heads[1]) && stillHeard (heads[2]))
            {
                const ReadHead& quieter = &louder == &heads[1] ? heads[2] : heads[1];
                if (quieter.gain > outgoing.gain)
                    outgoing = quicken (quieter);
            }
            heads[2] = earlier;
        }
        else
        {
            heads[2].active = false;
        }
        heads[1] = outgoing;
    }
    // Otherwise nothing of the current head is heard yet (a second restart on the same frame):
    // the heads fading from before go on as they are.

    ReadHead& current = heads[0];
    current = ReadHead{};
    current.targetGain = 1.0f;
    current.gainStep = step;
    current.active = true;
    return current;
}

template <class P> Quad ScratchPlayer::renderSecondFadeOf (P& p, double increment) noexcept
{
    ReadHead& head = p.heads[2];
    if (!p.readable || !stepGain (head))
        return Quad::zero();
    const Quad read = Quad::zero() + head.gain * readStereoOf (p, head.position);
    head.position = clampOf (head, head.position + increment);
    return read;
}

template Quad ScratchPlayer::renderSecondFadeOf<ScratchPlayer> (ScratchPlayer&, double) noexcept;
template Quad ScratchPlayer::renderSecondFadeOf<ScratchPlayer::Block> (ScratchPlayer::Block&, double) noexcept;

void ScratchPlayer::resetHeads() noexcept
{
    for (auto& head : heads)
        head = ReadHead{};
}

} // namespace zoral

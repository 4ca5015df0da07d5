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
    for (int h = 0; h < numHeads; ++h)
    {
        heads[h].position *= positionScale;
        headLimits[h] = {scaled (headLimits[h].lo), scaled (headLimits[h].hi)};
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
    // Running heads follow a new region at once, each inside its own limit. Heads fading out
    // keep reaching where they are, so they fade on from there.
    for (int h = 1; h < numHeads; ++h)
    {
        auto& head = heads[h];
        const double position = head.position;
        boundHead (head, headLimits[h], spanLo, spanHi);
        if (head.active)
        {
            head.lo = std::min (head.lo, std::max (position, 0.0));
            head.hi = std::max (head.hi, std::min (position, lastPosition));
        }
    }

    // A current head the region leaves behind crossfades to where it may read instead of jumping
    // there, which would click. A move of a frame or less is a step playing makes anyway.
    ReadHead bounded = heads[0];
    boundHead (bounded, headLimits[0], spanLo, spanHi);
    const double target = clampOf (bounded, bounded.position);
    if (!readable || !heads[0].active || std::abs (target - bounded.position) <= 1.0)
    {
        heads[0] = bounded;
        return;
    }
    const Limit limit = headLimits[0];
    restartHeads (heads, headLimits, fadeSamples);
    headLimits[0] = limit;
    boundHead (heads[0], limit, spanLo, spanHi);
    heads[0].position = target;
}

ScratchPlayer::ReadHead& ScratchPlayer::restartHeads (ReadHead* heads, Limit* limits, double fadeLength) noexcept
{
    const auto step = static_cast<float> (1.0 / std::max (1.0, fadeLength));

    // Each head moves between slots with its limit.
    struct Slot
    {
        ReadHead head;
        Limit limit;
    };
    const Slot before[numHeads] = {{heads[0], limits[0]}, {heads[1], limits[1]}, {heads[2], limits[2]}};
    const auto place = [&] (int to, const Slot& slot) noexcept
    {
        heads[to] = slot.head;
        limits[to] = slot.limit;
    };

    Slot outgoing = before[0];
    outgoing.head.targetGain = 0.0f;
    outgoing.head.gainStep = step;
    if (!outgoing.head.active)
        outgoing.head.gain = 0.0f;

    // A fading head with no more than one step of its fade left is let go: it would fall silent
    // on the next frame anyway, so that is all the change it makes.
    const auto stillHeard = [] (const Slot& slot) noexcept
    { return slot.head.active && slot.head.gain > slot.head.gainStep; };
    // What was heard goes on fading, no slower than the new crossfade.
    const auto quicken = [step] (Slot slot) noexcept
    {
        slot.head.gainStep = std::max (slot.head.gainStep, step);
        return slot;
    };

    if (outgoing.head.active && outgoing.head.gain > 0.0f)
    {
        const bool firstHeard = stillHeard (before[1]);
        const bool secondHeard = stillHeard (before[2]);
        if (firstHeard || secondHeard)
        {
            // Two slots for three heads at most: the quietest goes.
            const bool secondLouder = !firstHeard || (secondHeard && before[2].head.gain > before[1].head.gain);
            const Slot& louder = secondLouder ? before[2] : before[1];
            const Slot& quieter = secondLouder ? before[1] : before[2];
            if (firstHeard && secondHeard && quieter.head.gain > outgoing.head.gain)
                outgoing = quicken (quieter);
            place (2, quicken (louder));
        }
        else
        {
            heads[2].active = false;
        }
        place (1, outgoing);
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
    for (int h = 0; h < numHeads; ++h)
    {
        heads[h] = ReadHead{};
        headLimits[h] = Limit{};
    }
}

} // namespace zoral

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
    clearRegion();
    resetHeads();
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
}

void ScratchPlayer::resetHeads() noexcept
{
    heads[0] = ReadHead{};
    heads[1] = ReadHead{};
}

} // namespace zoral

// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/ScratchPlayer.h"

#include <algorithm>
#include <cmath>

namespace zoral
{
namespace
{
/** Four-point Catmull-Rom through p1 (t = 0) and p2 (t = 1), evaluated in this nesting so that
    every build rounds the same way. */
inline float catmullRom (float p0, float p1, float p2, float p3, float t) noexcept
{
    return p1 + t * (0.5f * (p2 - p0) +
                     t * ((p0 - 2.5f * p1 + 2.0f * p2 - 0.5f * p3) + t * (0.5f * (p3 - p0) + 1.5f * (p1 - p2))));
}
} // namespace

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

void ScratchPlayer::restartAt (double newPosition, double fadeLength) noexcept
{
    const auto step = static_cast<float> (1.0 / std::max (1.0, fadeLength));

    heads[1] = heads[0];
    heads[1].targetGain = 0.0f;
    heads[1].gainStep = step;
    if (!heads[0].active)
        heads[1].gain = 0.0f;

    heads[0] = ReadHead{clampToSpan (newPosition), 0.0f, 1.0f, step, true};
}

void ScratchPlayer::renderHeads (float* frame, int numChannels) noexcept
{
    const double increment = advanceRate();
    for (int ch = 0; ch < numChannels; ++ch)
        frame[ch] = 0.0f;

    if (readable)
    {
        renderHead (heads[0], increment, frame, numChannels);
        renderHead (heads[1], increment, frame, numChannels);
    }
}

void ScratchPlayer::renderHead (ReadHead& head, double increment, float* frame, int numChannels) noexcept
{
    if (!head.active)
        return;

    if (head.targetGain > head.gain)
    {
        head.gain += head.gainStep;
        if (head.gain > head.targetGain)
            head.gain = head.targetGain;
    }
    else if (head.gain > head.targetGain)
    {
        head.gain -= head.gainStep;
        if (head.gain < head.targetGain)
            head.gain = head.targetGain;
    }

    if (head.targetGain <= 0.0f && head.gain <= 0.0f)
    {
        head.active = false;
        return;
    }

    if (numChannels > 0)
    {
        const int outputs = numChannels == 1 ? 1 : 2;
        const double p = head.position;
        if (p <= 0.0 || p >= lastFrame)
        {
            const int at = p <= 0.0 ? 0 : lastFrame;
            for (int ch = 0; ch < outputs; ++ch)
                frame[ch] += head.gain * channelData[ch][at];
        }
        else
        {
            const int i = static_cast<int> (p);
            const auto t = static_cast<float> (p - i);
            const int i0 = std::max (i - 1, 0);
            const int i3 = std::min (i + 2, lastFrame);
            for (int ch = 0; ch < outputs; ++ch)
            {
                const float* x = channelData[ch];
                frame[ch] += head.gain * catmullRom (x[i0], x[i], x[i + 1], x[i3], t);
            }
        }
    }

    head.position = clampToSpan (head.position + increment);
}

void ScratchPlayer::stop() noexcept
{
    if (!isPlaying())
        return;
    for (auto& head : heads)
    {
        head.active = false;
        head.gain = 0.0f;
    }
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
    const double last = lastFrame;
    spanLo = regionActive ? std::max (regionStart, 0.0) : 0.0;
    spanHi = regionActive ? std::min (regionEnd, last) : last;
}

void ScratchPlayer::resetHeads() noexcept
{
    heads[0] = ReadHead{};
    heads[1] = ReadHead{};
}

} // namespace zoral

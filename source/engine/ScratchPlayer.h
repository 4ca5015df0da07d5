// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/SampleData.h"

#if defined(__SSE2__) || defined(_M_X64) || defined(_M_AMD64)
#include <emmintrin.h>
#define ZORAL_PLAYER_SSE 1
#else
#define ZORAL_PLAYER_SSE 0
#endif

namespace zoral
{

/** Reads one sample at a fractional position and a signed rate, one output frame at a time.

    Two read heads make every jump a short crossfade instead of a click: restartAt() turns the
    current head into the fading one and starts a new current head at the target position.
    Positions are clamped to the sample (or to the region while one is set) and never wrap: a head
    that runs into an end keeps reading that frame until it is moved or faded out. Reading is
    four-point Catmull-Rom in single precision; positions and rates are double.

    The player knows nothing of notes, tempo or feel: its owning voice says where to jump, how fast
    to move and how long a crossfade lasts. Block contract: none of its own; the owner calls
    renderHeads() once per output frame. All methods are [audio] except prepare(), which runs
    while the audio callback is stopped. Nothing here allocates, locks or frees. */
class ScratchPlayer
{
public:
    /** One read head. */
    struct ReadHead
    {
        double position = 0.0;   ///< read position in frames of the sample, fractional
        float gain = 0.0f;       ///< current gain 0..1
        float targetGain = 0.0f; ///< 1 for a playing head, 0 for a head fading out
        float gainStep = 0.01f;  ///< gain change per frame: 1 / crossfade length in samples
        bool active = false;     ///< the head is rendered
    };

    /** Stores the output rate and re-derives everything that depends on it (smoothing
        coefficient, crossfade length, rate ratio); resets both heads, keeps the region. */
    void prepare (double newHostSampleRate) noexcept;

    /** Reads 'newSample' from now on (null allowed; not owned, the caller keeps it alive).
        Recomputes the rate ratio, clears the region and resets both heads. */
    void setSample (const SampleData* newSample) noexcept;

    /** Limits the heads to frames startFrame..endFrame; the region is only active when
        endFrame > startFrame + 1, otherwise the whole sample is the span. */
    void setRegion (double startFrame, double endFrame) noexcept;
    void clearRegion() noexcept;

    /** The crossfade jump used for every restart: the current head starts fading out from
        wherever its gain is, and a new current head starts at 'newPosition' (clamped to the span)
        rising from 0 over 'fadeLength' output samples (at least 1). Only call with a readable
        sample. */
    void restartAt (double newPosition, double fadeLength) noexcept;

    /** Advances the smoothed rate one step and writes one frame: sets the first numChannels (1 or
        2) floats of 'frame' to 0 and adds both heads when the sample is readable. */
    inline void renderHeads (float* frame, int numChannels) noexcept;

    /** Everything renderHeads() does except reading the sample: the rate, the gains and the
        positions move on exactly as if the frame had been rendered. For an owner that would
        mix this frame in at a weight of 0. */
    inline void skipHeads() noexcept;

    /** Renders one head into one frame: gain ramp, death of a faded head, the read added to the
        first numChannels floats of 'frame', then the move by 'increment' (clamped to the span). */
    inline void renderHead (ReadHead& head, double increment, float* frame, int numChannels) noexcept;

    /** Silences both heads at once, without a fade (targets and positions stay). */
    void stop() noexcept
    {
        if (isPlaying())
            for (auto& head : heads)
            {
                head.active = false;
                head.gain = 0.0f;
            }
    }

    bool isPlaying() const noexcept { return heads[0].active || heads[1].active; }

    /** A non-null sample with at least one channel and two frames. */
    bool isReadable() const noexcept { return readable; }

    /** Rate smoothing time in ms (kept at 0 or above; 0 switches smoothing off). */
    void setSmoothing (double ms) noexcept;
    /** Crossfade length of restarts in ms (kept at 0.01 or above). */
    void setFade (double ms) noexcept;

    void setTargetRate (double rate) noexcept { targetRate = rate; }
    void setCurrentRate (double rate) noexcept { currentRate = rate; }

    /** One smoothing step of currentRate towards targetRate; returns the position increment per
        output frame in sample frames. */
    double advanceRate() noexcept
    {
        currentRate = static_cast<double> (smoothCoeff) * (currentRate - targetRate) + targetRate;
        return currentRate * rateRatio;
    }

    const SampleData* getSample() const noexcept { return sample; }
    double getHostSampleRate() const noexcept { return hostSampleRate; }
    double getRateRatio() const noexcept { return rateRatio; }
    double getTargetRate() const noexcept { return targetRate; }
    double getCurrentRate() const noexcept { return currentRate; }
    double getSmoothMs() const noexcept { return smoothMs; }
    float getSmoothCoeff() const noexcept { return smoothCoeff; }
    double getFadeMs() const noexcept { return fadeMs; }
    double getFadeSamples() const noexcept { return fadeSamples; }
    double getRegionStart() const noexcept { return regionStart; }
    double getRegionEnd() const noexcept { return regionEnd; }
    bool isRegionActive() const noexcept { return regionActive; }
    /** Head 0 is the current head, head 1 the one fading out. */
    const ReadHead& getHead (int index) const noexcept { return heads[index & 1]; }
    /** Position of the current head. */
    double getPosition() const noexcept { return heads[0].position; }

private:
    /** Four-point Catmull-Rom through p1 (t = 0) and p2 (t = 1), evaluated in this nesting so
        that every build rounds the same way. */
    static float catmullRom (float p0, float p1, float p2, float p3, float t) noexcept
    {
        return p1 + t * (0.5f * (p2 - p0) +
                         t * ((p0 - 2.5f * p1 + 2.0f * p2 - 0.5f * p3) + t * (0.5f * (p3 - p0) + 1.5f * (p1 - p2))));
    }

    /** Gain ramp of one frame; a head whose target and gain have reached 0 dies. Returns
        whether the head is still active. */
    static bool stepGain (ReadHead& head) noexcept;
#if ZORAL_PLAYER_SSE
    /** renderHead for two output channels, both computed at once. */
    void addHeadStereo (ReadHead& head, double increment, __m128& sum) noexcept;
#endif

    void updateRateRatio() noexcept;
    void updateSpan() noexcept;
    void resetHeads() noexcept;
    double clampToSpan (double p) const noexcept
    {
        return p < spanLo ? spanLo : (p < spanHi ? p : spanHi);
    }

    const SampleData* sample = nullptr;
    double hostSampleRate = 48000.0;
    double rateRatio = 1.0;    ///< sample rate / host rate; 1 without a sample
    double targetRate = 0.0;   ///< rate moved towards; 1 = the sample's own speed, negative = reverse
    double currentRate = 0.0;  ///< smoothed rate of the current frame
    double smoothMs = 1.0;     ///< rate smoothing time, ms
    double fadeMs = 2.0;       ///< crossfade length, ms
    double fadeSamples = 96.0; ///< crossfade length in output samples, at least 1
    double regionStart = 0.0;  ///< first frame a head may reach while regionActive
    double regionEnd = 0.0;    ///< last frame a head may reach while regionActive
    bool regionActive = false;
    float smoothCoeff = 0.98f; ///< one-pole smoothing coefficient; 0 = no smoothing
    ReadHead heads[2];

    // Derived from the sample and the region so that the per-frame path does no pointer chasing.
    const float* channelData[2] = {nullptr, nullptr}; ///< output channel 0 and 1 sources
    int lastFrame = 0;                                ///< numFrames - 1 of a readable sample
    double lastPosition = 0.0;                        ///< lastFrame as a position
    bool readable = false;
    double spanLo = 0.0;
    double spanHi = 0.0;
};

// The per-frame path is inline: a voice renders up to six heads per frame.

inline bool ScratchPlayer::stepGain (ReadHead& head) noexcept
{
    if (!head.active)
        return false;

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
        head.active = false;
    return head.active;
}

inline void ScratchPlayer::renderHeads (float* frame, int numChannels) noexcept
{
    const double increment = advanceRate();
#if ZORAL_PLAYER_SSE
    if (numChannels == 2)
    {
        __m128 sum = _mm_setzero_ps();
        if (readable)
        {
            addHeadStereo (heads[0], increment, sum);
            addHeadStereo (heads[1], increment, sum);
        }
        _mm_storel_pi (reinterpret_cast<__m64*> (frame), sum);
        return;
    }
#endif
    for (int ch = 0; ch < numChannels; ++ch)
        frame[ch] = 0.0f;

    if (readable)
    {
        renderHead (heads[0], increment, frame, numChannels);
        renderHead (heads[1], increment, frame, numChannels);
    }
}

inline void ScratchPlayer::skipHeads() noexcept
{
    const double increment = advanceRate();
    if (readable)
        for (auto& head : heads)
            if (stepGain (head))
                head.position = clampToSpan (head.position + increment);
}

inline void ScratchPlayer::renderHead (ReadHead& head, double increment, float* frame, int numChannels) noexcept
{
    if (!stepGain (head))
        return;

    if (numChannels > 0)
    {
        const int outputs = numChannels == 1 ? 1 : 2;
        const double p = head.position;
        if (p <= 0.0 || p >= lastPosition)
        {
            const int at = p <= 0.0 ? 0 : lastFrame;
            for (int ch = 0; ch < outputs; ++ch)
                frame[ch] += head.gain * channelData[ch][at];
        }
        else
        {
            const int i = static_cast<int> (p);
            const auto t = static_cast<float> (p - i);
            const int i0 = i > 0 ? i - 1 : 0;
            const int i3 = i + 2 < lastFrame ? i + 2 : lastFrame;
            for (int ch = 0; ch < outputs; ++ch)
            {
                const float* x = channelData[ch];
                frame[ch] += head.gain * catmullRom (x[i0], x[i], x[i + 1], x[i3], t);
            }
        }
    }

    head.position = clampToSpan (head.position + increment);
}

#if ZORAL_PLAYER_SSE
inline void ScratchPlayer::addHeadStereo (ReadHead& head, double increment, __m128& sum) noexcept
{
    if (!stepGain (head))
        return;

    // Lane 0 is output channel 0, lane 1 output channel 1; each lane does exactly the scalar
    // arithmetic of renderHead, in the same order, so both paths give the same bits.
    const float* x0 = channelData[0];
    const float* x1 = channelData[1];
    const double p = head.position;
    __m128 y;
    if (p <= 0.0 || p >= lastPosition)
    {
        const int at = p <= 0.0 ? 0 : lastFrame;
        y = _mm_setr_ps (x0[at], x1[at], 0.0f, 0.0f);
    }
    else
    {
        const int i = static_cast<int> (p);
        const __m128 t = _mm_set1_ps (static_cast<float> (p - i));
        __m128 p0, p1, p2, p3;
        if (i >= 1 && i + 2 <= lastFrame)
        {
            // The usual case: four neighbours per channel, transposed into one vector per point.
            const __m128 a = _mm_loadu_ps (x0 + i - 1);
            const __m128 b = _mm_loadu_ps (x1 + i - 1);
            const __m128 low = _mm_unpacklo_ps (a, b);  // a0 b0 a1 b1
            const __m128 high = _mm_unpackhi_ps (a, b); // a2 b2 a3 b3
            p0 = low;
            p1 = _mm_movehl_ps (low, low);
            p2 = high;
            p3 = _mm_movehl_ps (high, high);
        }
        else
        {
            const int i0 = i > 0 ? i - 1 : 0;
            const int i3 = i + 2 < lastFrame ? i + 2 : lastFrame;
            p0 = _mm_setr_ps (x0[i0], x1[i0], 0.0f, 0.0f);
            p1 = _mm_setr_ps (x0[i], x1[i], 0.0f, 0.0f);
            p2 = _mm_setr_ps (x0[i + 1], x1[i + 1], 0.0f, 0.0f);
            p3 = _mm_setr_ps (x0[i3], x1[i3], 0.0f, 0.0f);
        }
        const __m128 half = _mm_set1_ps (0.5f);
        const __m128 a = _mm_mul_ps (half, _mm_sub_ps (p2, p0));
        const __m128 b = _mm_sub_ps (
            _mm_add_ps (_mm_sub_ps (p0, _mm_mul_ps (_mm_set1_ps (2.5f), p1)), _mm_mul_ps (_mm_set1_ps (2.0f), p2)),
            _mm_mul_ps (half, p3));
        const __m128 c =
            _mm_add_ps (_mm_mul_ps (half, _mm_sub_ps (p3, p0)), _mm_mul_ps (_mm_set1_ps (1.5f), _mm_sub_ps (p1, p2)));
        y = _mm_add_ps (p1, _mm_mul_ps (t, _mm_add_ps (a, _mm_mul_ps (t, _mm_add_ps (b, _mm_mul_ps (t, c))))));
    }
    sum = _mm_add_ps (sum, _mm_mul_ps (_mm_set1_ps (head.gain), y));

    head.position = clampToSpan (head.position + increment);
}
#endif

} // namespace zoral

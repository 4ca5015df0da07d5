// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/SampleData.h"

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
    void renderHeads (float* frame, int numChannels) noexcept;

    /** Renders one head into one frame: gain ramp, death of a faded head, the read added to the
        first numChannels floats of 'frame', then the move by 'increment' (clamped to the span). */
    void renderHead (ReadHead& head, double increment, float* frame, int numChannels) noexcept;

    /** Silences both heads at once, without a fade (targets and positions stay). */
    void stop() noexcept;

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
    void updateRateRatio() noexcept;
    void updateSpan() noexcept;
    void resetHeads() noexcept;
    double clampToSpan (double p) const noexcept { return p < spanLo ? spanLo : (p < spanHi ? p : spanHi); }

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
    bool readable = false;
    double spanLo = 0.0;
    double spanHi = 0.0;
};

} // namespace zoral

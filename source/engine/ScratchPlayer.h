// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/EngineConfig.h"
#include "engine/Quad.h"
#include "engine/SampleData.h"

#include <algorithm>
#include <cmath>

namespace zoral
{

/** Reads one sample at a fractional position and a signed rate, one output frame at a time.

    Read heads make every jump a short crossfade instead of a click: restartAt() turns the current
    head into a fading one and starts a new current head at the target position. Up to two heads
    fade at once, so a restart that lands while the last one's fade still sounds (a chord, a note
    on a retrigger, a grain after a restart) fades out everything that is heard.
    Positions are clamped to the sample (or to the region while one is set, and to the limit that
    was in force when the head started) and never wrap: a head that runs into an end keeps reading
    that frame until it is moved or faded out. Reading is four-point Catmull-Rom in single
    precision; positions and rates are double.

    The player knows nothing of notes, tempo or feel: its owning voice says where to jump, how fast
    to move and how long a crossfade lasts. Block contract: none of its own; the owner calls
    renderHeads() (or renderStereo()) once per output frame, or works through a run of frames on
    a Block. All methods are [audio] except prepare(), which runs while the audio callback is
    stopped. Nothing here allocates, locks or frees. */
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
        double lo = 0.0;         ///< lowest position the head reaches: the span within its limit
        double hi = 0.0;         ///< highest position the head reaches
    };

    /** Frames a head may reach besides the span: the player's limit when the head started. Kept
        beside the heads rather than in them, so that the heads stay small to copy. */
    struct Limit
    {
        double lo = -noLimit;
        double hi = noLimit;
    };

    /** Heads of a player: the current one and up to two fading out. */
    static constexpr int numHeads = 3;
    /** A limit that never bites. */
    static constexpr double noLimit = 1.0e300;

    class Block;
    class ReadQueue;

    /** Stores the output rate and re-derives everything that depends on it (smoothing
        coefficient, crossfade length, rate ratio); resets both heads, keeps the region. */
    void prepare (double newHostSampleRate) noexcept;

    /** Reads 'newSample' from now on (null allowed; not owned, the caller keeps it alive).
        Recomputes the rate ratio, clears the region and resets both heads. */
    void setSample (const SampleData* newSample) noexcept;

    /** Goes on reading 'newSample' where the heads are, every position (and the region and
        limits) scaled by 'positionScale': for a copy of the same audio at another length. Heads,
        gains and rates carry on. An unreadable sample resets the heads as setSample() does. */
    void continueWithSample (const SampleData* newSample, double positionScale) noexcept;

    /** Limits the heads to frames startFrame..endFrame; the region is only active when
        endFrame > startFrame + 1, otherwise the whole sample is the span. */
    void setRegion (double startFrame, double endFrame) noexcept;
    void clearRegion() noexcept;

    /** Keeps heads started from now on inside frames lo..hi as well (a chop voice's slice), on
        top of the region. Heads already running keep the limit they started with, so a fade out
        of the previous slice goes on reading that slice. */
    void setLimit (double lo, double hi) noexcept
    {
        limitLo = lo;
        limitHi = hi;
    }
    void clearLimit() noexcept { setLimit (-noLimit, noLimit); }
    /** The crossfade jump used for every restart: a new current head starts at 'newPosition'
        (clamped to the span and the limit) rising from 0 over 'fadeLength' output samples (at
        least 1), and what was heard fades out from wherever its gains are: the current head over
        'fadeLength', a head still fading from an earlier restart over at most that. Of three
        heads still heard the quietest is let go. Only call with a readable sample. */
    void restartAt (double newPosition, double fadeLength) noexcept { restartAtOf (*this, newPosition, fadeLength); }

    /** Advances the smoothed rate one step and writes one frame: sets the first numChannels (1 or
        2) floats of 'frame' to 0 and adds both heads when the sample is readable. */
    inline void renderHeads (float* frame, int numChannels) noexcept;

    /** renderHeads() for two output channels, returned in lanes 0 and 1 (lanes 2 and 3 are not
        part of the result). */
    Quad renderStereo() noexcept { return renderStereoOf (*this); }

    /** Everything renderHeads() does except reading the sample: the rate, the gains and the
        positions move on exactly as if the frame had been rendered. For an owner that would
        mix this frame in at a weight of 0. */
    void skipHeads() noexcept { skipHeadsOf (*this); }

    /** Renders one head into one frame: gain ramp, death of a faded head, the read added to the
        first numChannels floats of 'frame', then the move by 'increment' (clamped to the span). */
    inline void renderHead (ReadHead& head, double increment, float* frame, int numChannels) noexcept;

    /** Silences both heads at once, without a fade (targets and positions stay). */
    void stop() noexcept { stopOf (*this); }

    /** Any head is active. (A fading head only exists beside an active current head, which
        only stop() ends, so heads 0 and 1 tell.) */
    bool isPlaying() const noexcept { return heads[0].active || heads[1].active; }
    /** Two heads are fading out at once (after a restart during a crossfade). */
    bool hasSecondFade() const noexcept { return heads[2].active; }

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
    double advanceRate() noexcept { return advanceRateOf (*this); }

    const SampleData* getSample() const noexcept { return sample; }
    double getRateRatio() const noexcept { return rateRatio; }
    double getTargetRate() const noexcept { return targetRate; }
    double getCurrentRate() const noexcept { return currentRate; }
    float getSmoothCoeff() const noexcept { return smoothCoeff; }
    double getFadeMs() const noexcept { return fadeMs; }
    double getFadeSamples() const noexcept { return fadeSamples; }
    double getRegionStart() const noexcept { return regionStart; }
    double getRegionEnd() const noexcept { return regionEnd; }
    bool isRegionActive() const noexcept { return regionActive; }
    /** Head 0 is the current head, heads 1 and 2 the ones fading out. */
    const ReadHead& getHead (int index) const noexcept { return heads[index < 0 || index >= numHeads ? 0 : index]; }
    /** Position of the current head. */
    double getPosition() const noexcept { return heads[0].position; }

private:
    // The per-frame path, written once for the player and for a Block of it (which has the same
    // members under the same names).
    template <class P> static double nextRateOf (const P& p) noexcept
    {
        return static_cast<double> (p.smoothCoeff) * (p.currentRate - p.targetRate) + p.targetRate;
    }
    template <class P> static double advanceRateOf (P& p) noexcept
    {
        p.currentRate = nextRateOf (p);
        return p.currentRate * p.rateRatio;
    }
    static double clampOf (const ReadHead& head, double position) noexcept
    {
        return position < head.lo ? head.lo : (position < head.hi ? position : head.hi);
    }
    /** Sets the head's reach to the span 'lo'..'hi' within its limit. */
    static void boundHead (ReadHead& head, const Limit& limit, double lo, double hi) noexcept
    {
        head.lo = std::max (lo, limit.lo);
        head.hi = std::min (hi, limit.hi);
        // A limit outside the span leaves the head on the span's nearest end.
        if (head.lo > hi)
            head.lo = head.hi = hi;
        else if (head.hi < lo)
            head.lo = head.hi = lo;
    }
    /** Whether the four points around 'position' are all inside the sample, none clamped. */
    template <class P> static bool hasFullNeighbourhoodOf (const P& p, double position) noexcept
    {
        return position >= 1.0 && position < p.interiorEnd;
    }
    template <class P> static void restartAtOf (P& p, double newPosition, double fadeLength) noexcept;
    /** The heads' part of restartAt(): what is heard turns into the fading heads, and head 0
        becomes a new current head rising over 'fadeLength', still to be placed. Returns head 0.
        Out of line: restarts are rare and the per-frame path stays small enough to inline. */
    static ReadHead& restartHeads (ReadHead* heads, Limit* limits, double fadeLength) noexcept;
    /** Head 2's share of renderStereo(): its gain step, its read (when it still sounds) and its
        move. Out of line for the same reason; defined for the player and its Block. */
    template <class P> static Quad renderSecondFadeOf (P& p, double increment) noexcept;
    template <class P> static void stopOf (P& p) noexcept;
    template <class P> static Quad renderStereoOf (P& p) noexcept;
    template <class P> static void skipHeadsOf (P& p) noexcept;
    /** skipHeads() after the rate step: gain ramps and moves by 'increment'. */
    template <class P> static void moveHeadsOf (P& p, double increment) noexcept;
    /** Both output channels of one head at 'position' in lanes 0 and 1. */
    template <class P> static Quad readStereoOf (const P& p, double position) noexcept;
    /** Both output channels of two heads: lanes 0 and 1 at 'a', lanes 2 and 3 at 'b'. */
    template <class P> static Quad readStereoPairOf (const P& p, double a, double b) noexcept;

    /** Four-point Catmull-Rom through p1 (t = 0) and p2 (t = 1), evaluated in this nesting so
        that every build rounds the same way; for Quad, lane by lane exactly as for float. */
    template <typename T> static T catmullRom (T p0, T p1, T p2, T p3, T t) noexcept
    {
        return p1 + t * (0.5f * (p2 - p0) +
                         t * ((p0 - 2.5f * p1 + 2.0f * p2 - 0.5f * p3) + t * (0.5f * (p3 - p0) + 1.5f * (p1 - p2))));
    }

    /** Gain ramp of one frame; a head whose target and gain have reached 0 dies. Returns
        whether the head is still active. */
    static bool stepGain (ReadHead& head) noexcept;

    /** Takes 'newSample' and what the per-frame path derives from it. */
    void takeSample (const SampleData* newSample) noexcept;
    void updateRateRatio() noexcept;
    void updateSpan() noexcept;
    void resetHeads() noexcept;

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
    ReadHead heads[numHeads];
    /** The limit each head started with. Mutable: a Block of this player restarts heads and
        moves their limits here directly (it copies the heads, which it writes back, but not these). */
    mutable Limit headLimits[numHeads];
    double limitLo = -noLimit; ///< limit of heads started from now on
    double limitHi = noLimit;

    // Derived from the sample and the region so that the per-frame path does no pointer chasing.
    const float* channelData[2] = {nullptr, nullptr}; ///< output channel 0 and 1 sources
    int lastFrame = 0;                                ///< numFrames - 1 of a readable sample
    double lastPosition = 0.0;                        ///< lastFrame as a position
    double interiorEnd = -1.0;                        ///< positions below it have a frame two ahead
    bool readable = false;
    double spanLo = 0.0;
    double spanHi = 0.0;
};

/** The sample reads of a run of frames, queued by Block::stepFrame() and done two at a time, one
    head per half of a Quad, by Block::readQueued(). */
class ScratchPlayer::ReadQueue
{
public:
    /** Frames one queue holds at most. */
    static constexpr int maxFrames = config::voiceRunFrames;

private:
    friend class ScratchPlayer;
    double position[2 * maxFrames];
    float gain[2 * maxFrames];
    unsigned char reads[maxFrames]; ///< reads of each frame: 0, 1 or 2 (head 0's first)
    int frames = 0;
    int count = 0;
};

/** The part of a player that its per-frame path reads and changes, copied into a local for a run
    of frames so that the compiler keeps it in registers instead of going back to the player every
    frame. The methods are the player's own per-frame path; store() writes the moving part (heads
    and rates) back. The player must not change while a Block of it is in use. */
class ScratchPlayer::Block
{
public:
    explicit Block (const ScratchPlayer& player) noexcept
        : sample (player.sample)
        , rateRatio (player.rateRatio)
        , targetRate (player.targetRate)
        , currentRate (player.currentRate)
        , smoothCoeff (player.smoothCoeff)
        , heads{player.heads[0], player.heads[1], player.heads[2]}
        , headLimits (player.headLimits)
        , channelData{player.channelData[0], player.channelData[1]}
        , lastFrame (player.lastFrame)
        , lastPosition (player.lastPosition)
        , interiorEnd (player.interiorEnd)
        , readable (player.readable)
        , spanLo (player.spanLo)
        , spanHi (player.spanHi)
        , limitLo (player.limitLo)
        , limitHi (player.limitHi)
    {
    }

    void store (ScratchPlayer& player) const noexcept
    {
        player.targetRate = targetRate;
        player.currentRate = currentRate;
        player.heads[0] = heads[0];
        player.heads[1] = heads[1];
        player.heads[2] = heads[2];
    }

    Quad renderStereo() noexcept { return renderStereoOf (*this); }
    void skipHeads() noexcept { skipHeadsOf (*this); }
    void restartAt (double newPosition, double fadeLength) noexcept { restartAtOf (*this, newPosition, fadeLength); }
    void stop() noexcept { stopOf (*this); }
    /** The rate the next smoothing step gives, without taking it. */
    double nextRate() const noexcept { return nextRateOf (*this); }
    double advanceRate() noexcept { return advanceRateOf (*this); }

    /** Whether the rate has settled: a smoothing step would leave it exactly where it is, so
        every frame from here on moves the heads by settledIncrement(). */
    bool hasSettledRate() const noexcept
    {
        const double next = nextRate();
        return next == currentRate && std::signbit (next) == std::signbit (currentRate);
    }
    double settledIncrement() const noexcept { return currentRate * rateRatio; }
    /** skipHeads() once the rate has settled at 'increment' (settledIncrement()). */
    void skipHeadsBy (double increment) noexcept { moveHeadsOf (*this, increment); }
    /** Whether only the current head sounds, at its full gain, on a readable sample: no gain
        ramps and nothing to die, so skipHeadsBy() only moves that head. */
    bool isAtRest() const noexcept
    {
        return readable && heads[0].active && heads[0].gain == heads[0].targetGain && heads[0].targetGain > 0.0f &&
               !heads[1].active && !heads[2].active;
    }
    /** skipHeadsBy() frame after frame for a Block that isAtRest(), up to 'frames' frames and
        including the first frame after which stopAfter (position of the current head) holds.
        Returns the frames moved. */
    template <class Stop> int moveAtRestBy (double increment, int frames, Stop&& stopAfter) noexcept
    {
        const ReadHead reach = heads[0];
        double position = reach.position;
        int moved = 0;
        while (moved < frames)
        {
            position = clampOf (reach, position + increment);
            ++moved;
            if (stopAfter (position))
                break;
        }
        heads[0].position = position;
        return moved;
    }

    /** renderStereo() without the reads, which it queues instead: frame after frame, then one
        readQueued() for all of them. At most ReadQueue::maxFrames frames per queue, and only
        while no second fade runs (hasSecondFade()). */
    void stepFrame (ReadQueue& queue) noexcept { stepFrameBy (queue, advanceRate()); }
    /** stepFrame() once the rate has settled at 'increment' (settledIncrement()). */
    inline void stepFrameBy (ReadQueue& queue, double increment) noexcept;
    /** stepFrameBy() 'frames' times. */
    inline void stepFramesBy (ReadQueue& queue, double increment, int frames) noexcept;
    /** The frames of 'queue', in order, into out[0 ...]: what renderStereo() would have returned
        for each. */
    inline void readQueued (const ReadQueue& queue, Quad* out) const noexcept;

    bool isPlaying() const noexcept { return heads[0].active || heads[1].active; }
    bool hasSecondFade() const noexcept { return heads[2].active; }
    bool isReadable() const noexcept { return readable; }
    const SampleData* getSample() const noexcept { return sample; }
    double getPosition() const noexcept { return heads[0].position; }
    double getCurrentRate() const noexcept { return currentRate; }
    double getTargetRate() const noexcept { return targetRate; }
    void setTargetRate (double rate) noexcept { targetRate = rate; }
    void setCurrentRate (double rate) noexcept { currentRate = rate; }

private:
    friend class ScratchPlayer;

    const SampleData* sample;
    double rateRatio;
    double targetRate;
    double currentRate;
    float smoothCoeff;
    ReadHead heads[numHeads];
    Limit* headLimits; ///< the player's own: restarts move the limits there at once
    const float* channelData[2];
    int lastFrame;
    double lastPosition;
    double interiorEnd;
    bool readable;
    double spanLo;
    double spanHi;
    double limitLo;
    double limitHi;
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

template <class P> inline void ScratchPlayer::restartAtOf (P& p, double newPosition, double fadeLength) noexcept
{
    ReadHead& current = restartHeads (p.heads, p.headLimits, fadeLength);
    p.headLimits[0] = {p.limitLo, p.limitHi};
    boundHead (current, p.headLimits[0], p.spanLo, p.spanHi);
    current.position = clampOf (current, newPosition);
}

template <class P> inline void ScratchPlayer::stopOf (P& p) noexcept
{
    if (p.heads[0].active || p.heads[1].active)
        for (auto& head : p.heads)
        {
            head.active = false;
            head.gain = 0.0f;
        }
}

inline void ScratchPlayer::renderHeads (float* frame, int numChannels) noexcept
{
    if (numChannels == 2)
    {
        renderStereo().storePair (frame);
        return;
    }

    const double increment = advanceRate();
    for (int ch = 0; ch < numChannels; ++ch)
        frame[ch] = 0.0f;

    if (readable)
    {
        renderHead (heads[0], increment, frame, numChannels);
        renderHead (heads[1], increment, frame, numChannels);
        renderHead (heads[2], increment, frame, numChannels);
    }
}

template <class P> inline Quad ScratchPlayer::renderStereoOf (P& p) noexcept
{
    const double increment = advanceRateOf (p);
    if (!p.readable)
        return Quad::zero();

    // Each head adds gain x value to a sum that starts at 0, head 0 first. With both heads
    // sounding they are read together, head 1 in lanes 2 and 3, and folded onto lanes 0 and 1
    // afterwards: the same additions in the same order.
    ReadHead& first = p.heads[0];
    ReadHead& second = p.heads[1];
    const bool firstSounds = stepGain (first);
    const bool secondSounds = stepGain (second);
    Quad sum = Quad::zero();
    if (firstSounds && secondSounds)
    {
        const Quad gains (first.gain, first.gain, second.gain, second.gain);
        const Quad each = Quad::zero() + gains * readStereoPairOf (p, first.position, second.position);
        sum = each + Quad::highHalves (each, Quad::zero());
    }
    else if (firstSounds)
    {
        sum = Quad::zero() + first.gain * readStereoOf (p, first.position);
    }
    else if (secondSounds)
    {
        sum = Quad::zero() + second.gain * readStereoOf (p, second.position);
    }

    if (firstSounds)
        first.position = clampOf (first, first.position + increment);
    if (secondSounds)
        second.position = clampOf (second, second.position + increment);

    // A second fade runs only for a crossfade's length after a restart landed on another.
    if (p.heads[2].active)
        sum = sum + renderSecondFadeOf (p, increment);
    return sum;
}

template <class P> inline void ScratchPlayer::skipHeadsOf (P& p) noexcept
{
    moveHeadsOf (p, advanceRateOf (p));
}

template <class P> inline void ScratchPlayer::moveHeadsOf (P& p, double increment) noexcept
{
    if (!p.readable)
        return;
    for (auto& head : p.heads)
        if (stepGain (head))
            head.position = clampOf (head, head.position + increment);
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

    head.position = clampOf (head, head.position + increment);
}

template <class P> inline Quad ScratchPlayer::readStereoOf (const P& p, double position) noexcept
{
    const float* left = p.channelData[0];
    const float* right = p.channelData[1];
    if (position <= 0.0 || position >= p.lastPosition)
    {
        const int at = position <= 0.0 ? 0 : p.lastFrame;
        return {left[at], right[at], 0.0f, 0.0f};
    }

    const int i = static_cast<int> (position);
    const auto t = Quad::broadcast (static_cast<float> (position - i));
    if (hasFullNeighbourhoodOf (p, position))
    {
        // Four neighbours per channel, transposed into one quad per point (channel 0 and 1 in
        // lanes 0 and 1).
        const Quad low = Quad::interleaveLow (Quad::load (left + i - 1), Quad::load (right + i - 1));
        const Quad high = Quad::interleaveHigh (Quad::load (left + i - 1), Quad::load (right + i - 1));
        return catmullRom (low, Quad::highHalves (low, low), high, Quad::highHalves (high, high), t);
    }

    const int i0 = i > 0 ? i - 1 : 0;
    const int i3 = i + 2 < p.lastFrame ? i + 2 : p.lastFrame;
    return catmullRom (Quad (left[i0], right[i0], 0.0f, 0.0f), Quad (left[i], right[i], 0.0f, 0.0f),
                       Quad (left[i + 1], right[i + 1], 0.0f, 0.0f), Quad (left[i3], right[i3], 0.0f, 0.0f), t);
}

template <class P> inline Quad ScratchPlayer::readStereoPairOf (const P& p, double a, double b) noexcept
{
    if (!hasFullNeighbourhoodOf (p, a) || !hasFullNeighbourhoodOf (p, b))
        return Quad::lowHalves (readStereoOf (p, a), readStereoOf (p, b));

    const float* left = p.channelData[0];
    const float* right = p.channelData[1];
    const int i = static_cast<int> (a);
    const int j = static_cast<int> (b);
    const auto s = static_cast<float> (a - i);
    const auto u = static_cast<float> (b - j);
    // Per head: channel 0 and 1 interleaved, points 0 and 1 in the low quad, 2 and 3 in the high.
    const Quad lowA = Quad::interleaveLow (Quad::load (left + i - 1), Quad::load (right + i - 1));
    const Quad highA = Quad::interleaveHigh (Quad::load (left + i - 1), Quad::load (right + i - 1));
    const Quad lowB = Quad::interleaveLow (Quad::load (left + j - 1), Quad::load (right + j - 1));
    const Quad highB = Quad::interleaveHigh (Quad::load (left + j - 1), Quad::load (right + j - 1));
    return catmullRom (Quad::lowHalves (lowA, lowB), Quad::highHalves (lowA, lowB), Quad::lowHalves (highA, highB),
                       Quad::highHalves (highA, highB), Quad (s, s, u, u));
}

inline void ScratchPlayer::Block::stepFrameBy (ReadQueue& queue, double increment) noexcept
{
    int reads = 0;
    if (readable)
        for (int h = 0; h < 2; ++h)
            if (ReadHead& head = heads[h]; stepGain (head))
            {
                queue.position[queue.count + reads] = head.position;
                queue.gain[queue.count + reads] = head.gain;
                ++reads;
                head.position = clampOf (head, head.position + increment);
            }
    queue.reads[queue.frames++] = static_cast<unsigned char> (reads);
    queue.count += reads;
}

inline void ScratchPlayer::Block::stepFramesBy (ReadQueue& queue, double increment, int frames) noexcept
{
    // The usual shape, a grain's for one: the current head rising to (or resting at) its target
    // above 0, the other fading to 0 or gone. Written out for it, each gain step is the min or
    // the max that stepGain() amounts to, and nothing else is tested but the fading head's death.
    ReadHead& rising = heads[0];
    ReadHead& fading = heads[1];
    const bool crossfade = readable && rising.active && rising.targetGain > 0.0f && rising.targetGain >= rising.gain &&
                           (!fading.active || (fading.targetGain == 0.0f && fading.gain > 0.0f)) && !heads[2].active;
    if (!crossfade)
    {
        for (int i = 0; i < frames; ++i)
            stepFrameBy (queue, increment);
        return;
    }

    // The reaches in locals: the queue's stores could otherwise be taken to change them.
    const ReadHead risingReach = rising;
    const ReadHead fadingReach = fading;
    double risingPosition = rising.position;
    float risingGain = rising.gain;
    double fadingPosition = fading.position;
    float fadingGain = fading.gain;
    bool fadingActive = fading.active;
    int count = queue.count;
    for (int i = 0; i < frames; ++i)
    {
        risingGain = std::min (risingGain + rising.gainStep, rising.targetGain);
        queue.position[count] = risingPosition;
        queue.gain[count] = risingGain;
        ++count;
        risingPosition = clampOf (risingReach, risingPosition + increment);
        unsigned char reads = 1;
        if (fadingActive)
        {
            fadingGain = std::max (fadingGain - fading.gainStep, 0.0f);
            if (fadingGain <= 0.0f)
            {
                fadingActive = false;
            }
            else
            {
                queue.position[count] = fadingPosition;
                queue.gain[count] = fadingGain;
                ++count;
                fadingPosition = clampOf (fadingReach, fadingPosition + increment);
                reads = 2;
            }
        }
        queue.reads[queue.frames + i] = reads;
    }
    rising.position = risingPosition;
    rising.gain = risingGain;
    fading.position = fadingPosition;
    fading.gain = fadingGain;
    fading.active = fadingActive;
    queue.count = count;
    queue.frames += frames;
}

inline void ScratchPlayer::Block::readQueued (const ReadQueue& queue, Quad* out) const noexcept
{
    // Every read becomes 0 + gain x value, as renderStereo() starts each head's sum; two reads of
    // one frame are then added, head 0's first, exactly as renderStereo() adds them. Reads are
    // done in pairs, whichever frames they belong to.
    const auto readPair = [&] (int read) noexcept
    {
        const float a = queue.gain[read];
        const float b = queue.gain[read + 1];
        return Quad::zero() +
               Quad (a, a, b, b) * readStereoPairOf (*this, queue.position[read], queue.position[read + 1]);
    };
    const auto readOne = [&] (int read) noexcept
    { return Quad::zero() + queue.gain[read] * readStereoOf (*this, queue.position[read]); };

    if (queue.count == 2 * queue.frames)
    {
        for (int frame = 0; frame < queue.frames; ++frame)
        {
            const Quad both = readPair (2 * frame);
            out[frame] = both + Quad::highHalves (both, both);
        }
        return;
    }

    // With one read to every frame the reads are the frames; otherwise they are gathered below.
    const bool oneEach =
        queue.count == queue.frames &&
        std::all_of (queue.reads, queue.reads + queue.frames, [] (unsigned char reads) noexcept { return reads == 1; });
    Quad spare[2 * ReadQueue::maxFrames];
    Quad* each = oneEach ? out : spare;
    int read = 0;
    for (; read + 1 < queue.count; read += 2)
    {
        const Quad both = readPair (read);
        each[read] = both;
        each[read + 1] = Quad::highHalves (both, both);
    }
    if (read < queue.count)
        each[read] = readOne (read);
    if (oneEach)
        return;

    read = 0;
    for (int frame = 0; frame < queue.frames; ++frame)
    {
        const int reads = queue.reads[frame];
        out[frame] = reads == 2 ? each[read] + each[read + 1] : (reads == 1 ? each[read] : Quad::zero());
        read += reads;
    }
}

} // namespace zoral

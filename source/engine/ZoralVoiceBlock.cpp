// SPDX-License-Identifier: GPL-3.0-or-later
// The voice's block renderer: the signal path of ZoralVoiceSignalPath.h on a copy of the voice's
// state, with steady stretches rendered a stage at a time.
#include "engine/ZoralVoice.h"

#include "engine/ZoralVoiceSignalPath.h"

#include <algorithm>
#include <cmath>

namespace zoral
{
using detail::dcBlock;
using detail::rampTowards;
using detail::reachesSliceEdge;
using detail::releaseTravel;
using detail::staysInDivision;

/** A copy of everything the signal path reads and changes, under the voice's member names.

    Constructed from the voice at the start of a block and stored back at its end, so that the
    compiler can keep the state in locals instead of going back to the voice (whose floats an
    output store might alias) every frame. Frames that need the whole signal path go through
    renderFrameOf() on the copy; stretches on which nothing but the heads, the counters and the
    envelope moves go through renderSteadyRun(), stage by stage. The voice itself must not change
    while its renderer is in use. */
struct ZoralVoice::Renderer
{
    explicit Renderer (const ZoralVoice& v) noexcept
        : voice (v)
        , voiceFeel (v.voiceFeel)
        , recordPlayer (v.recordPlayer)
        , holdPlayer (v.holdPlayer)
        , grainPlayer (v.grainPlayer)
        , retrigEnabled (v.retrigEnabled)
        , retrigSynced (v.retrigSynced)
        , retrigCounter (v.retrigCounter)
        , retrigPeriod (v.retrigPeriod)
        , divisionBeats (v.divisionBeats)
        , beatsPerSample (v.beatsPerSample)
        , beatPosition (v.beatPosition)
        , gridIndex (v.gridIndex)
        , retrigCount (v.retrigCount)
        , env (v.env)
        , gate (v.gate)
        , attackStep (v.attackStep)
        , releaseStep (v.releaseStep)
        , holdMix (v.holdMix)
        , holdTarget (v.holdTarget)
        , mixStep (v.mixStep)
        , holdPhase (v.holdPhase)
        , holdWindow (v.holdWindow)
        , pitchLock (v.pitchLock)
        , grainRestart (v.grainRestart)
        , grainCounter (v.grainCounter)
        , grainPeriod (v.grainPeriod)
        , grainGain (v.grainGain)
        , pitchLockMix (v.pitchLockMix)
        , dcCoeff (v.dcCoeff)
        , dcIn (Quad::loadPair (v.dcIn))
        , dcOut (Quad::loadPair (v.dcOut))
        , stopAtSliceEnd (v.stopAtSliceEnd)
        , sliceStart (v.sliceStart)
        , sliceEnd (v.sliceEnd)
    {
    }

    void store (ZoralVoice& target) const noexcept
    {
        recordPlayer.store (target.recordPlayer);
        holdPlayer.store (target.holdPlayer);
        grainPlayer.store (target.grainPlayer);
        target.retrigCounter = retrigCounter;
        target.beatPosition = beatPosition;
        target.gridIndex = gridIndex;
        target.retrigCount = retrigCount;
        target.env = env;
        target.gate = gate;
        target.holdMix = holdMix;
        target.holdTarget = holdTarget;
        target.holdPhase = holdPhase;
        target.grainRestart = grainRestart;
        target.grainCounter = grainCounter;
        target.grainGain = grainGain;
        target.pitchLockMix = pitchLockMix;
        dcIn.storePair (target.dcIn);
        dcOut.storePair (target.dcOut);
    }

    // What only the rare paths (restarts, slice edges) ask; none of it changes during a run.
    double restartPoint() const noexcept { return voice.restartPoint(); }
    double getEffectiveRetrigFade() const noexcept { return voice.getEffectiveRetrigFade(); }
    double sampleToHostRatio() const noexcept { return voice.sampleToHostRatio(); }

    Quad outputStage (Quad x, int numChannels) noexcept
    {
        return dcBlock (x, numChannels, dcIn, dcOut, Quad::broadcast (dcCoeff), Quad::broadcast (config::dcFlushLevel));
    }

    /** ZoralVoice::isIdle(). */
    bool isIdle() const noexcept
    {
        return env <= 0.0f && gate <= 0.0f && !recordPlayer.isPlaying() &&
               std::abs (dcOut.lane0()) < config::idleLevel && std::abs (dcOut.lane1()) < config::idleLevel;
    }

    /** Most frames one steady run renders: the length of its stage buffers. */
    static constexpr int maxRunFrames = ScratchPlayer::ReadQueue::maxFrames;

    /** Renders the frames from here on, up to maxFrames (and maxRunFrames), that
        renderFrameOf() would render without any event: no restart, no grain, no retrigger, no
        ramp other than the envelope's, no change of path. They are rendered stage by stage (the
        record for every frame, then the hold loop or the grains, then the mix and the DC
        blocker), each stage a tight loop over few values, with exactly the arithmetic of
        renderFrameOf(). Returns the number of frames rendered; 0 means the next frame needs
        renderFrameOf(). */
    template <class Sink> int renderSteadyRun (Sink sink, int maxFrames, bool stopWhenIdle) noexcept;

    /** renderSteadyRun() for a voice whose gate and envelope are closed and whose heads are
        stopped: only the DC blocker's tail sounds. With 'stopWhenIdle' it ends at the first frame
        that finds the voice idle. */
    template <class Sink> int renderSilentRun (Sink sink, int maxFrames, bool stopWhenIdle) noexcept;
    /** The record's part of a run: returns how many frames the run really holds. */
    template <bool locked> int recordStage (int frames, bool watchThreshold, bool belowThreshold, Quad* out) noexcept;
    /** 'frames' frames of a player that nothing else watches, into out[0 ...]. */
    static void playerStage (ScratchPlayer::Block& player, int frames, Quad* out) noexcept;
    /** The mix, envelope and DC blocker of a run; 'layer' holds the grains (locked) or the hold
        loop (holding). */
    template <bool locked, bool holding, class Sink>
    void mixStage (Sink sink, int frames, float gateAtStart, const Quad* recorded, const Quad* layer) noexcept;
    /** How many of the next 'maxFrames' frames the retrigger clock ticks without firing (and, when
        synced, without leaving its division). */
    int framesBeforeRetrigger (int maxFrames) const noexcept;
    /** How many of the next 'maxFrames' frames keep the envelope from closing the voice. */
    int framesBeforeSilence (int maxFrames) const noexcept;
    /** How many of the next 'maxFrames' frames a counter advanced by 1 each frame stays below 'limit'. */
    static int framesBelow (double counter, double limit, int maxFrames) noexcept;

    const ZoralVoice& voice;
    const FeelSettings& voiceFeel;
    ScratchPlayer::Block recordPlayer;
    ScratchPlayer::Block holdPlayer;
    ScratchPlayer::Block grainPlayer;
    const bool retrigEnabled;
    const bool retrigSynced;
    double retrigCounter;
    const double retrigPeriod;
    const double divisionBeats;
    const double beatsPerSample;
    double beatPosition;
    std::int64_t gridIndex;
    std::int64_t retrigCount;
    float env;
    float gate;
    const float attackStep;
    const float releaseStep;
    float holdMix;
    float holdTarget;
    const float mixStep;
    double holdPhase;
    const double holdWindow;
    const bool pitchLock;
    bool grainRestart;
    double grainCounter;
    const double grainPeriod;
    float grainGain;
    float pitchLockMix;
    const float dcCoeff;
    Quad dcIn;
    Quad dcOut;
    const bool stopAtSliceEnd;
    const double sliceStart;
    const double sliceEnd;
};

int ZoralVoice::Renderer::framesBelow (double counter, double limit, int maxFrames) noexcept
{
    int frames = 0;
    while (frames < maxFrames && counter + 1.0 < limit)
    {
        counter += 1.0;
        ++frames;
    }
    return frames;
}

int ZoralVoice::Renderer::framesBeforeRetrigger (int maxFrames) const noexcept
{
    if (!retrigEnabled)
        return maxFrames;
    if (!retrigSynced)
        return framesBelow (retrigCounter, retrigPeriod, maxFrames);

    // A synced clock changes nothing while the beat stays in the division it is anchored to.
    double beat = beatPosition;
    int frames = 0;
    while (frames < maxFrames)
    {
        beat += beatsPerSample;
        if (!staysInDivision (beat, divisionBeats, gridIndex))
            break;
        ++frames;
    }
    return frames;
}

int ZoralVoice::Renderer::framesBeforeSilence (int maxFrames) const noexcept
{
    if (gate > 0.0f)
        return maxFrames;
    float level = env;
    for (int frame = 0; frame < maxFrames; ++frame)
    {
        rampTowards (level, gate, attackStep, releaseStep);
        if (level <= 0.0f)
            return frame;
    }
    return maxFrames;
}

template <class Sink> int ZoralVoice::Renderer::renderSilentRun (Sink sink, int maxFrames, bool stopWhenIdle) noexcept
{
    // Nothing is left to stop or to zero: only the clock, the record's rate and the DC blocker's
    // tail move. A firing retrigger does nothing to a stopped record.
    if (recordPlayer.isPlaying() || holdPlayer.isPlaying() || grainPlayer.isPlaying() || holdMix != 0.0f ||
        holdTarget != 0.0f || grainGain != 0.0f)
        return 0;

    int frame = 0;
    for (; frame < maxFrames; ++frame)
    {
        if (stopWhenIdle && isIdle())
            break;
        if (retrigEnabled)
            tickRetrigClockOf (*this);
        recordPlayer.advanceRate();
        sink.put (frame, outputStage (Quad::zero(), sink.channels));
    }
    return frame;
}

template <class Sink> int ZoralVoice::Renderer::renderSteadyRun (Sink sink, int maxFrames, bool stopWhenIdle) noexcept
{
    if (gate <= 0.0f && env <= 0.0f)
        return renderSilentRun (sink, maxFrames, stopWhenIdle);
    // The stages read two heads per player; a second fade is short and goes frame by frame.
    if (recordPlayer.hasSecondFade() || holdPlayer.hasSecondFade() || grainPlayer.hasSecondFade())
        return 0;

    // The paths a frame takes must stay the same throughout the run: the record playing (its
    // current head never dies), the pitch-lock mix at rest, and the hold loop and the grain gain
    // either at rest or set by a threshold test that the run watches.
    if (!recordPlayer.isPlaying() || pitchLockMix != (pitchLock ? 1.0f : 0.0f))
        return 0;
    const bool locked = pitchLock;
    const bool drain = voiceFeel.zeroMode < 0.5;
    bool holding = false;
    bool watchThreshold = false;
    bool belowThreshold = false;
    if (locked)
    {
        if (holdPlayer.isPlaying() || grainRestart || !grainPlayer.isPlaying())
            return 0;
        if (drain)
        {
            if (grainGain != 0.0f && grainGain != 1.0f)
                return 0;
            watchThreshold = true;
            belowThreshold = grainGain == 0.0f;
        }
        else if (grainGain != 1.0f)
        {
            return 0;
        }
    }
    else
    {
        if (grainPlayer.isPlaying())
            return 0;
        const bool holdAtRest = holdMix == 0.0f && holdTarget == 0.0f && !holdPlayer.isPlaying();
        if (!drain)
        {
            holding = holdMix == 1.0f && holdTarget == 1.0f;
            if (!holding && !holdAtRest)
                return 0;
            watchThreshold = true;
            belowThreshold = holding;
        }
        else if (!holdAtRest)
        {
            return 0;
        }
    }

    int frames = std::min (maxFrames, maxRunFrames);
    frames = framesBeforeRetrigger (frames);
    frames = framesBeforeSilence (frames);
    if (locked)
        frames = framesBelow (grainCounter, grainPeriod, frames);
    if (holding)
        frames = framesBelow (holdPhase, holdWindow, frames);
    if (frames <= 0)
        return 0;

    // Stage by stage, each on local copies that the compiler keeps in registers (the renderer's
    // own members would be reloaded after every output store that might alias them): the record
    // decides how long the run really is, the other players follow, the mix comes last.
    const float gateAtStart = gate;
    Quad recorded[maxRunFrames];
    frames = locked ? recordStage<true> (frames, watchThreshold, belowThreshold, recorded)
                    : recordStage<false> (frames, watchThreshold, belowThreshold, recorded);
    if (frames <= 0)
        return 0;

    Quad layer[maxRunFrames];
    if (locked)
    {
        playerStage (grainPlayer, frames, layer);
        mixStage<true, false> (sink, frames, gateAtStart, recorded, layer);
    }
    else if (holding)
    {
        playerStage (holdPlayer, frames, layer);
        mixStage<false, true> (sink, frames, gateAtStart, recorded, layer);
    }
    else
    {
        mixStage<false, false> (sink, frames, gateAtStart, recorded, layer);
    }
    return frames;
}

template <bool locked>
int ZoralVoice::Renderer::recordStage (int frames, bool watchThreshold, bool belowThreshold, Quad* out) noexcept
{
    // The run ends before a frame whose rate would cross the threshold, and after the frame that
    // closes the gate at the slice edge.
    ScratchPlayer::Block heads = recordPlayer;
    ScratchPlayer::ReadQueue reads;
    const double threshold = voiceFeel.holdThreshold;
    const bool watchSliceEnd = stopAtSliceEnd && gate > 0.0f;
    const double sampleToHost = sampleToHostRatio();
    const double target = heads.getTargetRate();
    const auto closesAtSliceEdge = [&] (double rate, double position) noexcept
    {
        return reachesSliceEdge (rate, target, position, sliceStart, sliceEnd,
                                 releaseTravel (rate, sampleToHost, releaseStep));
    };

    int done = 0;
    if (heads.hasSettledRate())
    {
        // A settled rate passes the threshold test the same way every frame, moves the heads by
        // the same increment and puts the slice edge's release point in one place.
        const double rate = heads.getCurrentRate();
        if (watchThreshold && (threshold > std::abs (rate)) != belowThreshold)
            return 0;
        const double increment = heads.settledIncrement();
        const double travel = releaseTravel (rate, sampleToHost, releaseStep);
        const bool forward = rate >= 0.0;
        const double edge = forward ? sliceEnd - travel : sliceStart + travel;
        const bool watchEdge = watchSliceEnd && (forward ? target >= 0.0 : target < 0.0);
        const auto reachesEdge = [&] (double position) noexcept
        { return watchEdge && (forward ? position >= edge : position <= edge); };
        if (locked && heads.isAtRest())
        {
            done = heads.moveAtRestBy (increment, frames, reachesEdge);
            if (reachesEdge (heads.getPosition()))
                gate = 0.0f;
        }
        else if (!locked && !watchEdge)
        {
            heads.stepFramesBy (reads, increment, frames);
            done = frames;
        }
        else
        {
            while (done < frames)
            {
                if (locked)
                    heads.skipHeadsBy (increment);
                else
                    heads.stepFrameBy (reads, increment);
                ++done;
                if (reachesEdge (heads.getPosition()))
                {
                    gate = 0.0f;
                    break;
                }
            }
        }
    }
    else
    {
        while (done < frames)
        {
            if (watchThreshold && (threshold > std::abs (heads.nextRate())) != belowThreshold)
                break;
            if (locked)
                heads.skipHeads();
            else
                heads.stepFrame (reads);
            ++done;
            if (watchSliceEnd && closesAtSliceEdge (heads.getCurrentRate(), heads.getPosition()))
            {
                gate = 0.0f;
                break;
            }
        }
    }
    recordPlayer = heads;
    if (!locked)
        heads.readQueued (reads, out);
    return done;
}

void ZoralVoice::Renderer::playerStage (ScratchPlayer::Block& player, int frames, Quad* out) noexcept
{
    ScratchPlayer::Block heads = player;
    ScratchPlayer::ReadQueue reads;
    if (heads.hasSettledRate())
    {
        heads.stepFramesBy (reads, heads.settledIncrement(), frames);
    }
    else
    {
        for (int i = 0; i < frames; ++i)
            heads.stepFrame (reads);
    }
    player = heads;
    heads.readQueued (reads, out);
}

template <bool locked, bool holding, class Sink>
void ZoralVoice::Renderer::mixStage (Sink sink, int frames, float gateAtStart, const Quad* recorded,
                                     const Quad* layer) noexcept
{
    // The envelope may ramp (the gate does not change inside a run); the mixes are at rest.
    const bool ticking = retrigEnabled;
    const bool synced = retrigSynced;
    const double beatStep = beatsPerSample;
    const float attack = attackStep;
    const float release = releaseStep;
    const float weight = pitchLockMix;
    const float grainLevel = grainGain;
    const float holdLevel = holdMix;
    float level = env;
    double retrigTicks = retrigCounter;
    double beat = beatPosition;
    double grainTicks = grainCounter;
    double holdTicks = holdPhase;
    Quad previousIn = dcIn;
    Quad previousOut = dcOut;
    const Quad pole = Quad::broadcast (dcCoeff);
    const Quad flushLevel = Quad::broadcast (config::dcFlushLevel);
    for (int i = 0; i < frames; ++i)
    {
        if (ticking)
        {
            if (synced)
                beat += beatStep;
            else
                retrigTicks += 1.0;
        }
        rampTowards (level, gateAtStart, attack, release);
        Quad mix;
        if (locked)
        {
            grainTicks += 1.0;
            mix = Quad::zero() * (1.0f - weight) + layer[i] * grainLevel * weight;
        }
        else
        {
            mix = recorded[i];
            if (holding)
            {
                holdTicks += 1.0;
                mix = mix + layer[i] * holdLevel;
            }
        }
        sink.put (i, dcBlock (mix * level, sink.channels, previousIn, previousOut, pole, flushLevel));
    }
    env = level;
    retrigCounter = retrigTicks;
    beatPosition = beat;
    grainCounter = grainTicks;
    holdPhase = holdTicks;
    dcIn = previousIn;
    dcOut = previousOut;
}

namespace
{
/** Where a run's output frames go: written to or added to two channel arrays. */
template <bool adding> struct ChannelSink
{
    float* left;
    float* right;
    int channels; ///< 0, 1 or 2

    void put (int i, Quad y) const noexcept
    {
        if (channels > 0)
            left[i] = adding ? left[i] + y.lane0() : y.lane0();
        if (channels == 2)
            right[i] = adding ? right[i] + y.lane1() : y.lane1();
    }

    ChannelSink from (int offset) const noexcept
    {
        return {channels > 0 ? left + offset : left, channels == 2 ? right + offset : right, channels};
    }
};
} // namespace

template <ZoralVoice::Delivery delivery>
void ZoralVoice::renderSpan (float* const* channels, int numChannels, int startFrame, int numFrames) noexcept
{
    constexpr bool stopWhenIdle = delivery == Delivery::addWhileBusy;
    const int used = numChannels < 0 ? 0 : std::min (numChannels, 2);
    const ChannelSink<delivery != Delivery::write> sink{used > 0 ? channels[0] + startFrame : nullptr,
                                                        used == 2 ? channels[1] + startFrame : nullptr, used};
    Renderer renderer (*this);
    int done = 0;
    while (done < numFrames)
    {
        if (stopWhenIdle && renderer.isIdle())
            break;
        const int run = renderer.renderSteadyRun (sink.from (done), numFrames - done, stopWhenIdle);
        if (run > 0)
        {
            done += run;
            continue;
        }
        sink.put (done, renderFrameOf (renderer, used));
        ++done;
    }
    renderer.store (*this);
}

void ZoralVoice::renderBlock (float* const* channels, int numChannels, int startFrame, int numFrames) noexcept
{
    renderSpan<Delivery::write> (channels, numChannels, startFrame, numFrames);
}

void ZoralVoice::renderBlockAdd (float* const* channels, int numChannels, int startFrame, int numFrames) noexcept
{
    renderSpan<Delivery::add> (channels, numChannels, startFrame, numFrames);
}

void ZoralVoice::renderBlockAddWhileBusy (float* const* channels, int numChannels, int startFrame,
                                          int numFrames) noexcept
{
    renderSpan<Delivery::addWhileBusy> (channels, numChannels, startFrame, numFrames);
}

} // namespace zoral

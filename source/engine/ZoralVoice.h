// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/FeelSettings.h"
#include "engine/Quad.h"
#include "engine/SampleData.h"
#include "engine/ScratchPlayer.h"

#include <cstdint>

namespace zoral
{

/** One turntable: a sample played at a signed, smoothed rate from the speed knob, restarted at a
    retrigger point by notes and by a retrigger clock (free in Hz or locked to the beat grid),
    gated by a linear envelope, optionally pitch-locked by grains, with a strategy for near-zero
    speed (DRAIN or MICRO-HOLD) and a DC blocker at the output.

    Three ScratchPlayers do the reading: the record (speed knob), the micro-hold loop (rate 1) and
    the pitch-lock grains (rate +1 or -1). The processor owns one voice for SCRATCH mode, the chop
    engine sixteen.

    Block contract: the audio callback sets the knobs once per block, then renders the frames
    between two note events (stamped with their sample offsets) with one renderBlock() call, or
    frame by frame with renderFrame(); both give the same bits. Everything is [audio] except
    prepare() and construction, which run while the callback is stopped. Nothing here allocates,
    locks or makes a system call. */
class ZoralVoice
{
public:
    /** [message] Derives every rate-dependent value for 'sampleRate', silences the voice and
        drops a synced retrigger clock to free. Not while the audio callback runs. */
    void prepare (double sampleRate) noexcept;

    /** [audio] Plays 'sample' from now on (null clears; not owned, kept alive by the caller).
        Silences the voice at once and forgets held notes. */
    void setSample (const SampleData* sample) noexcept;

    /** [audio] Goes on playing 'sample', a copy of the audio played so far at another length
        (a BPM SYNC stretch, or the source again): the record, the hold loop and the grains carry
        on at their positions scaled by 'positionScale', notes, gate and envelope are kept.
        Without a readable sample it acts as setSample(). */
    void continueWithSample (const SampleData* sample, double positionScale) noexcept;

    /** [audio] Takes a sanitised copy of the feel settings and re-derives the values that depend
        on them (smoothing, crossfade, hold window, grain hop, speed and retrigger curves). */
    void setFeel (const FeelSettings& feel) noexcept;

    /** [audio] Speed knob 0..1 (0 full reverse, 0.5 standstill, 1 full forward). */
    void setSpeedKnob (double v) noexcept;

    /** [audio] PITCH LOCK on or off; switching it on starts a grain on the next frame. */
    void setPitchLock (bool on) noexcept;

    /** [audio] Jump-back point, a fraction of the last frame index (clamped to 0..1). */
    void setRetrigPoint (double v) noexcept { retrigPoint = v < 0.0 ? 0.0 : (v < 1.0 ? v : 1.0); }

    /** [audio] HZ mode: the retrigger rate follows the knob through the retrigger curve. */
    void setRetrigKnob (double v) noexcept;

    /** [audio] The clock's rate in Hz; anything not finite and above 0 switches the clock off.
        A SYNC-mode caller computes the rate itself and calls clearRetrigFromKnob() first. */
    void setRetrigRate (double hz) noexcept;

    /** [audio] SYNC mode: the rate no longer comes from the knob, nor does setFeel recompute it. */
    void clearRetrigFromKnob() noexcept { retrigFromKnob = false; }

    /** [audio] Once per block while the clock may follow the beat grid: 'blockStartBeat' is the
        beat of the block's first frame, 'beatIncrement' the beats per frame. Anchors the grid
        without firing when the clock newly locks, the division changes, the beat goes back or it
        jumps forward by more than half a division. */
    void syncRetrig (double division, double beatIncrement, double blockStartBeat) noexcept;

    /** [audio] The clock runs free at its rate in Hz. */
    void unsyncRetrig() noexcept
    {
        retrigSynced = false;
        retrigFadePeriod = retrigPeriod;
    }

    /** [audio] Switches the retrigger clock off entirely (chop voices stay in this state). */
    void disableRetrig() noexcept;

    /** [audio] Selection as fractions of the last frame index, 0 <= start <= end <= 1 (the caller
        clamps). Restarts jump inside it, and the heads stay inside it. */
    void setSelection (double start, double end) noexcept;

    /** [audio] A note (or the PLAY gate) starts: counts it, opens the gate and restarts the record
        at the restart point with a crossfade. The envelope is not reset. */
    void noteOn() noexcept;

    /** [audio] A note ends; the gate closes when no note is held any more. */
    void releaseNote() noexcept;

    /** [audio] Closes the gate and forgets every held note. */
    void releaseAll() noexcept
    {
        heldNotes = 0;
        gate = 0.0f;
    }

    /** [audio] Chop voices: plays the slice of frames firstFrame..lastFrame (clamped to the
        sample and the selection) once, from its start, or from its end at a negative speed, and
        releases early enough that the fade ends at the slice's edge. Nothing it plays, grains and
        hold loop included, reads outside the slice. Does nothing without a readable sample. */
    void playSlice (int firstFrame, int lastFrame) noexcept;

    /** [audio] Writes one output frame of numChannels (1 or 2) values into 'out'. */
    void renderFrame (float* out, int numChannels) noexcept;

    /** [audio] Renders 'numFrames' frames into channels[ch][startFrame ...] for each channel ch
        below numChannels (at most 2): exactly the frames renderFrame() gives one at a time, at a
        fraction of the cost. renderBlock() writes them, renderBlockAdd() adds them to what the
        channels hold. */
    void renderBlock (float* const* channels, int numChannels, int startFrame, int numFrames) noexcept;
    void renderBlockAdd (float* const* channels, int numChannels, int startFrame, int numFrames) noexcept;
    /** [audio] renderBlockAdd() that stops at the first frame that finds the voice idle
        (isIdle()), as the chop engine skips idle voices: an idle voice stays idle until a note. */
    void renderBlockAddWhileBusy (float* const* channels, int numChannels, int startFrame, int numFrames) noexcept;

    /** [audio] Restarts a sounding micro-hold loop around where the record head is now. */
    void recenterHold() noexcept;

    // ---- reports, [audio] (read by the audio callback after each block) ----

    /** Record head position / last frame index; 0 without a sample of at least 2 frames. */
    double getPlayhead() const noexcept;
    /** Smoothed record rate: 1 = the sample's own speed, negative = reverse. */
    double getCurrentRate() const noexcept { return recordPlayer.getCurrentRate(); }
    double getRetrigHz() const noexcept { return retrigHz; }
    /** Period limiting the retrigger crossfade, output samples; 0 while the clock is off. */
    double getRetrigFadePeriod() const noexcept { return retrigFadePeriod; }
    bool isRetrigSynced() const noexcept { return retrigSynced; }
    bool isRetrigEnabled() const noexcept { return retrigEnabled; }
    /** The record is playing and the gate or the envelope is open. */
    bool isAudible() const noexcept { return recordPlayer.isPlaying() && (env > 0.0f || gate > 0.0f); }
    /** No record head is active, gate and envelope are closed and the DC blocker's tail has died. */
    bool isIdle() const noexcept;
    float getHoldMix() const noexcept { return holdMix; }
    std::int64_t getRetrigCount() const noexcept { return retrigCount; }
    /** Retrigger crossfade in output samples, at least 1: the record crossfade, limited to half
        the retrigger period while the clock runs. */
    double getEffectiveRetrigFade() const noexcept;

    // ---- state, for inspection ----
    const ScratchPlayer& getRecordPlayer() const noexcept { return recordPlayer; }
    const ScratchPlayer& getHoldPlayer() const noexcept { return holdPlayer; }
    const ScratchPlayer& getGrainPlayer() const noexcept { return grainPlayer; }
    const FeelSettings& getFeel() const noexcept { return voiceFeel; }
    double getRetrigCounter() const noexcept { return retrigCounter; }
    std::int64_t getGridIndex() const noexcept { return gridIndex; }
    float getEnv() const noexcept { return env; }
    float getGate() const noexcept { return gate; }
    int getHeldNotes() const noexcept { return heldNotes; }
    float getHoldTarget() const noexcept { return holdTarget; }
    double getHoldWindow() const noexcept { return holdWindow; }
    double getGrainPeriod() const noexcept { return grainPeriod; }
    double getGrainCounter() const noexcept { return grainCounter; }
    double getHoldPhase() const noexcept { return holdPhase; }
    double getBeatPosition() const noexcept { return beatPosition; }
    float getGrainGain() const noexcept { return grainGain; }
    float getPitchLockMix() const noexcept { return pitchLockMix; }
    float getDcOut (int channel) const noexcept { return dcOut[channel & 1]; }
    double getSliceStart() const noexcept { return sliceStart; }
    double getSliceEnd() const noexcept { return sliceEnd; }

private:
    /** The voice's signal-path state copied into a local for a run of frames, under the voice's
        own member names, with the run-at-a-time stages. */
    struct Renderer;

    enum class Delivery
    {
        write,
        add,
        addWhileBusy
    };

    template <Delivery delivery>
    void renderSpan (float* const* channels, int numChannels, int startFrame, int numFrames) noexcept;
    /** The selection's frames as the region of all three players (and the slice edges). */
    void applySelection() noexcept;
    /** The slice edges the release watches: the reach of the record's current head, which is the
        slice inside the selection. */
    void takeSliceEdges() noexcept;
    /** The release of the slice just started: the full one, or on a slice too short for it a
        quicker one that ends on the slice's edge from its middle. */
    void fitReleaseToSlice() noexcept;
    /** Where restarts jump: the retrigger point inside the selection. Only with a readable record. */
    double restartPoint() const noexcept;
    /** Sample rate / output rate of the record's sample; 1 without a sample. The record keeps it
        for its own increments, so the per-frame path does no division for it. */
    double sampleToHostRatio() const noexcept { return recordPlayer.getRateRatio(); }

    // The per-frame signal path, written once for the voice itself (renderFrame) and for a
    // Renderer of it (the block calls): 'v' is either, with the same members under the same names.
    template <class V> static Quad renderFrameOf (V& v, int numChannels) noexcept;
    template <class V> static bool tickRetrigClockOf (V& v) noexcept;
    template <class V> static void fireRetrigOf (V& v) noexcept;
    template <class V> static void startGrainOf (V& v) noexcept;
    template <class V> static void startHoldLoopOf (V& v) noexcept;
    template <class V> static void recenterHoldOf (V& v) noexcept;
    template <class V> static Quad renderMicroHoldOf (V& v, Quad frame) noexcept;
    /** The DC blocker of the first numChannels (0 to 2) channels; the voice's own state. */
    Quad outputStage (Quad x, int numChannels) noexcept;

    double hostSampleRate = 48000.0;
    ScratchPlayer recordPlayer;    ///< rate from the speed knob, restarted at the retrigger point
    ScratchPlayer holdPlayer;      ///< micro-hold loop, always at rate 1
    ScratchPlayer grainPlayer;     ///< pitch-lock grains, rate +1 or -1, unsmoothed
    bool retrigEnabled = false;    ///< the retrigger clock runs
    double retrigHz = 0.0;         ///< 0 while disabled
    double retrigPeriod = 0.0;     ///< free-running period, output samples, at least 1 once set
    double retrigFadePeriod = 0.0; ///< period limiting the retrigger crossfade; 0 while disabled
    double retrigCounter = 0.0;    ///< samples since the last free-running retrigger
    double retrigPoint = 0.0;      ///< jump-back point, 0..1 of the last frame index
    bool retrigSynced = false;     ///< the clock follows the beat grid
    double divisionBeats = 1.0;    ///< grid division, beats
    double beatsPerSample = 0.0;   ///< beat increment per frame while synced
    double beatPosition = 0.0;     ///< beat of the last rendered frame while synced
    std::int64_t gridIndex = 0;    ///< division the clock last fired for or was anchored to
    FeelSettings voiceFeel;        ///< sanitised copy
    double speedKnob = 0.5;        ///< last speed knob value
    double retrigKnob = 0.0;       ///< last retrigger knob value in HZ mode
    bool retrigFromKnob = true;    ///< HZ mode: setFeel recomputes the rate from retrigKnob
    float env = 0.0f;              ///< gate envelope 0..1
    float gate = 0.0f;             ///< envelope target: 1 open, 0 closed
    float attackStep = 0.05f;      ///< envelope rise per frame
    float releaseStep = 0.001f;    ///< envelope fall per frame
    int heldNotes = 0;             ///< notes holding the gate open
    std::int64_t retrigCount = 0;  ///< retriggers fired (diagnostic)
    float holdMix = 0.0f;          ///< micro-hold mix 0..1
    float holdTarget = 0.0f;       ///< micro-hold mix target, 0 or 1
    float mixStep = 0.002f;        ///< per-frame step of the 10 ms ramps
    double holdPhase = 0.0;        ///< samples since the hold loop last restarted
    double holdWindow = 2880.0;    ///< micro-hold window, output samples, at least 1
    bool pitchLock = false;        ///< PITCH LOCK requested
    bool grainRestart = true;      ///< start a grain on the next frame with the short crossfade
    double grainCounter = 0.0;     ///< samples since the last grain start
    double grainPeriod = 1200.0;   ///< grain hop, output samples, at least 1
    float grainGain = 0.0f;        ///< ramped gain of the grain output
    float pitchLockMix = 0.0f;     ///< ramped mix from varispeed (0) to grains (1)
    float dcCoeff = 0.998f;        ///< DC blocker pole
    float dcIn[2] = {0.0f, 0.0f};  ///< DC blocker's previous input per channel
    float dcOut[2] = {0.0f, 0.0f}; ///< DC blocker's previous output per channel
    double selectionStart = 0.0;   ///< 0..1 of the last frame index
    double selectionEnd = 1.0;     ///< 0..1 of the last frame index
    bool stopAtSliceEnd = false;   ///< chop voices: release early so the fade ends at the slice edge
    double sliceStart = 0.0;       ///< chop voices: first frame of the slice the record reaches
    double sliceEnd = 0.0;         ///< chop voices: last frame of the slice the record reaches
};

} // namespace zoral

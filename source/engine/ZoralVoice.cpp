// SPDX-License-Identifier: GPL-3.0-or-later
// Control side of the voice: preparation, knobs, notes, selection and the retrigger clock's
// settings. The per-frame signal path is in ZoralVoiceSignalPath.h.
#include "engine/ZoralVoice.h"

#include "engine/EngineConfig.h"
#include "engine/ParameterCurves.h"

#include <algorithm>
#include <cmath>

namespace zoral
{
namespace
{
constexpr double pi = 3.14159265358979323846;

/** Per-frame step of a linear ramp lasting 'ms' at 'sampleRate' (computed in double). */
float rampStep (double ms, double sampleRate) noexcept
{
    return static_cast<float> (1.0 / std::max (1.0, ms * 0.001 * sampleRate));
}
} // namespace

void ZoralVoice::prepare (double sampleRate) noexcept
{
    hostSampleRate = sampleRate;
    recordPlayer.prepare (sampleRate);
    recordPlayer.setCurrentRate (recordPlayer.getTargetRate());

    // The hold loop and the grains move at a fixed rate: nothing to smooth.
    holdPlayer.setSmoothing (0.0);
    holdPlayer.prepare (sampleRate);
    holdPlayer.setTargetRate (1.0);
    holdPlayer.setCurrentRate (1.0);
    grainPlayer.setSmoothing (0.0);
    grainPlayer.prepare (sampleRate);
    grainPlayer.setTargetRate (1.0);
    grainPlayer.setCurrentRate (1.0);

    retrigCounter = 0.0;
    retrigSynced = false;
    if (retrigEnabled)
        retrigFadePeriod = retrigPeriod;

    grainCounter = 0.0;
    grainGain = 0.0f;
    grainRestart = true;
    pitchLockMix = pitchLock ? 1.0f : 0.0f;

    attackStep = rampStep (config::envelopeAttackMs, sampleRate);
    releaseStep = rampStep (config::envelopeReleaseMs, sampleRate);
    mixStep = rampStep (config::mixRampMs, sampleRate);

    dcCoeff = static_cast<float> (1.0 - 2.0 * pi * config::dcBlockerHz / sampleRate);
    dcIn[0] = dcIn[1] = dcOut[0] = dcOut[1] = 0.0f;

    env = gate = 0.0f;
    heldNotes = 0;
    holdMix = holdTarget = 0.0f;
    holdPhase = 0.0;

    setFeel (voiceFeel);
}

void ZoralVoice::setSample (const SampleData* sample) noexcept
{
    recordPlayer.setSample (sample);
    recordPlayer.setCurrentRate (recordPlayer.getTargetRate());
    for (auto* player : {&holdPlayer, &grainPlayer})
    {
        player->setSample (sample);
        player->setTargetRate (1.0);
        player->setCurrentRate (1.0);
    }
    // The selection is kept as fractions: it becomes the new sample's region in all three players.
    applySelection();

    grainRestart = true;
    env = gate = 0.0f;
    heldNotes = 0;
    holdMix = holdTarget = 0.0f;
    retrigCounter = 0.0;
    dcIn[0] = dcIn[1] = dcOut[0] = dcOut[1] = 0.0f;
}

void ZoralVoice::continueWithSample (const SampleData* sample, double positionScale) noexcept
{
    if (sample == nullptr || !isValid (*sample))
    {
        setSample (sample);
        return;
    }
    for (auto* player : {&recordPlayer, &holdPlayer, &grainPlayer})
        player->continueWithSample (sample, positionScale);
    // The regions and the slice edges again in the new sample's frames.
    applySelection();
}

void ZoralVoice::setFeel (const FeelSettings& feel) noexcept
{
    voiceFeel = feel;
    voiceFeel.sanitise();

    recordPlayer.setSmoothing (voiceFeel.rateSmoothMs);
    recordPlayer.setFade (voiceFeel.crossfadeMs);
    holdWindow = std::max (1.0, voiceFeel.holdWindowMs * 0.001 * hostSampleRate);
    grainPeriod = std::max (1.0, voiceFeel.stretchHopMs * 0.001 * hostSampleRate);
    recordPlayer.setTargetRate (speedCurve (speedKnob, voiceFeel));

    if (retrigFromKnob)
        setRetrigRate (retrigCurveHz (retrigKnob, voiceFeel));
}

void ZoralVoice::setSpeedKnob (double v) noexcept
{
    speedKnob = v;
    recordPlayer.setTargetRate (speedCurve (v, voiceFeel));
}

void ZoralVoice::setPitchLock (bool on) noexcept
{
    if (on == pitchLock)
        return;
    pitchLock = on;
    if (on)
        grainRestart = true;
}

void ZoralVoice::setRetrigKnob (double v) noexcept
{
    retrigKnob = v;
    retrigFromKnob = true;
    setRetrigRate (retrigCurveHz (v, voiceFeel));
}

void ZoralVoice::setRetrigRate (double hz) noexcept
{
    retrigEnabled = std::isfinite (hz) && hz > 0.0;
    retrigHz = retrigEnabled ? hz : 0.0;
    if (retrigEnabled)
    {
        retrigPeriod = std::max (1.0, hostSampleRate / hz);
        if (!retrigSynced)
            retrigFadePeriod = retrigPeriod;
        // A shorter period must not leave the counter beyond it, or the clock would skip a beat.
        if (retrigCounter > retrigPeriod)
            retrigCounter = retrigPeriod;
    }
    else
    {
        retrigSynced = false;
        retrigFadePeriod = 0.0;
        retrigCounter = 0.0;
    }
}

void ZoralVoice::syncRetrig (double division, double beatIncrement, double blockStartBeat) noexcept
{
    const bool sameGrid = retrigSynced && std::abs (divisionBeats - division) <= 1e-12;
    // A host that went back (a loop or cycle, a locate) lands wherever the music is; anchoring
    // there lets a loop that starts on a grid line fire on it however short the loop is.
    const bool movedBack = blockStartBeat < beatPosition;
    const bool reanchor = !sameGrid || movedBack || std::abs (blockStartBeat - beatPosition) > 0.5 * division;

    retrigSynced = true;
    divisionBeats = division;
    beatsPerSample = beatIncrement;
    retrigFadePeriod = std::max (1.0, division / beatIncrement);
    beatPosition = blockStartBeat - beatIncrement;

    // Anchoring to the division just before the block means a block that starts exactly on a
    // grid line fires on its first frame, while one that lands mid-division waits for the next.
    if (reanchor)
        gridIndex = static_cast<std::int64_t> (std::floor ((blockStartBeat - beatIncrement) / division + 1e-9));
}

void ZoralVoice::disableRetrig() noexcept
{
    retrigFromKnob = false;
    retrigEnabled = false;
    retrigSynced = false;
    retrigHz = 0.0;
    retrigFadePeriod = 0.0;
    retrigCounter = 0.0;
}

void ZoralVoice::setSelection (double start, double end) noexcept
{
    // Given every block, and mostly unchanged: the players already hold it.
    if (start == selectionStart && end == selectionEnd)
        return;
    selectionStart = start;
    selectionEnd = end;
    applySelection();
}

void ZoralVoice::applySelection() noexcept
{
    if (!recordPlayer.isReadable())
        return;
    const double start = selectionStart;
    const double end = selectionEnd;

    const double last = recordPlayer.getSample()->numFrames - 1;
    for (auto* player : {&recordPlayer, &holdPlayer, &grainPlayer})
    {
        if (start > 0.0 || end < 1.0)
            player->setRegion (start * last, end * last);
        else
            player->clearRegion();
    }
    if (stopAtSliceEnd)
        takeSliceEdges();
}

void ZoralVoice::takeSliceEdges() noexcept
{
    // The slice's frames as far as the selection lets the record reach them: the release has to
    // end where the audio does, or a head parked on the selection's end would hold the gate open.
    const auto& head = recordPlayer.getHead (0);
    if (!head.active)
        return;
    sliceStart = head.lo;
    sliceEnd = head.hi;
}

void ZoralVoice::noteOn() noexcept
{
    heldNotes += 1;
    gate = 1.0f;
    if (recordPlayer.getSample() == nullptr)
        return;

    if (recordPlayer.isReadable())
        recordPlayer.restartAt (restartPoint(), recordPlayer.getFadeSamples());

    // The free clock counts a whole period from the note.
    retrigCounter = 0.0;
    recenterHold();
    grainRestart = true;
}

void ZoralVoice::releaseNote() noexcept
{
    if (heldNotes > 0)
        heldNotes -= 1;
    if (heldNotes == 0)
        gate = 0.0f;
}

void ZoralVoice::playSlice (int firstFrame, int lastFrame) noexcept
{
    if (!recordPlayer.isReadable())
        return;

    // Hand-placed cuts may come from a longer sample: keep the slice inside this one.
    const int last = recordPlayer.getSample()->numFrames - 1;
    const int start = firstFrame < 0 ? 0 : std::min (last, firstFrame);
    const int minEnd = std::min (start + 1, last);
    const int end = lastFrame < minEnd ? minEnd : std::min (last, lastFrame);
    // Every head of this slice, the grains' and the hold loop's too, reads only its frames; a
    // fade out of the previous slice keeps reading that one.
    for (auto* player : {&recordPlayer, &holdPlayer, &grainPlayer})
        player->setLimit (start, end);

    stopAtSliceEnd = true;
    heldNotes = 1;
    gate = 1.0f;

    // A voice nobody hears is not rendered (the chop engine skips idle voices), so its smoothed
    // rate stopped where it fell silent: the slice starts at the speed the knob asks for now.
    if (!recordPlayer.isPlaying())
        recordPlayer.setCurrentRate (recordPlayer.getTargetRate());
    recordPlayer.restartAt (recordPlayer.getTargetRate() < 0.0 ? end : start, recordPlayer.getFadeSamples());
    takeSliceEdges();
    fitReleaseToSlice();
    recenterHold();
    grainRestart = true;
}

void ZoralVoice::fitReleaseToSlice() noexcept
{
    // The gate closes one full release's travel before the slice's edge. On a slice shorter than
    // two of them it would close before the envelope opened, and the key would not sound: such a
    // slice fades out over its second half instead, at the speed the knob asks for.
    const float fullRelease = rampStep (config::envelopeReleaseMs, hostSampleRate);
    const double half = 0.5 * (sliceEnd - sliceStart);
    const double travelPerFrame = std::abs (recordPlayer.getTargetRate()) * sampleToHostRatio();
    const bool fits = half <= 0.0 || travelPerFrame / fullRelease <= half;
    releaseStep = fits ? fullRelease : static_cast<float> (travelPerFrame / half);
}

double ZoralVoice::getPlayhead() const noexcept
{
    const auto* sample = recordPlayer.getSample();
    if (sample == nullptr || sample->numFrames < 2)
        return 0.0;
    return recordPlayer.getPosition() / (sample->numFrames - 1);
}

bool ZoralVoice::isIdle() const noexcept
{
    return !recordPlayer.getHead (0).active && !recordPlayer.getHead (1).active && env <= 0.0f && gate <= 0.0f &&
           std::abs (dcOut[0]) < config::idleLevel && std::abs (dcOut[1]) < config::idleLevel;
}

double ZoralVoice::getEffectiveRetrigFade() const noexcept
{
    const double fade = recordPlayer.getFadeSamples();
    return retrigEnabled ? std::max (1.0, std::min (0.5 * retrigFadePeriod, fade)) : fade;
}

double ZoralVoice::restartPoint() const noexcept
{
    const double last = recordPlayer.getSample()->numFrames - 1;
    const double p = last * retrigPoint;
    const double lo = selectionStart * last;
    const double hi = selectionEnd * last;
    return p < lo ? lo : std::min (p, hi);
}

} // namespace zoral

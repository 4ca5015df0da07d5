// SPDX-License-Identifier: GPL-3.0-or-later
// The audio callback: prepareToPlay and processBlock, one named step after another.

#include "plugin/PluginProcessor.h"

#include "engine/EngineConfig.h"
#include "engine/ParameterCurves.h"
#include "engine/SyncDivisions.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace zoral
{
namespace
{
/** Raw parameter values are written by the host or the editor at any time; a block reads each
    once per use and needs no ordering with anything else. */
double raw (const std::atomic<float>* parameter) noexcept
{
    return static_cast<double> (parameter->load (std::memory_order_relaxed));
}

bool rawIsOn (const std::atomic<float>* parameter) noexcept
{
    return raw (parameter) >= 0.5;
}

/** Linear output gain of a volume in dB; at config::silentVolumeDb and below, silence. */
float gainOfVolume (double volumeDb) noexcept
{
    return volumeDb > config::silentVolumeDb ? static_cast<float> (std::pow (10.0, 0.05 * volumeDb)) : 0.0f;
}
} // namespace

//==================================================================================================

void ZoralAudioProcessor::prepareToPlay (double sampleRate, int)
{
    // Some hosts prepare before their device has a rate and pass 0: every per-sample step of the
    // engine would become infinite or NaN. The rate in use (48000 before any host gave one)
    // stays until a real one arrives.
    if (!(std::isfinite (sampleRate) && sampleRate > 0.0))
        sampleRate = currentSampleRate.load();
    currentSampleRate.store (sampleRate);

    mainVoice.prepare (sampleRate);
    mainVoice.setSample (sampleHandOff.playing());

    chopEngine.prepare (sampleRate);
    chopEngine.resetNotes();
    chopEngine.setSample (sampleHandOff.playing());

    lastPlayModeChop = false;
    lastPreviewSlice = -1;

    // The chop voices get their knobs in the first block; the retrigger mode is re-derived there.
    mainVoice.setSpeedKnob (raw (speedParam));
    mainVoice.setRetrigKnob (raw (retrigParam));
    mainVoice.setRetrigPoint (raw (retrigPointParam));

    lastPlayGate = false;
    internalBeat = 0.0;
    lastGain = gainOfVolume (raw (volumeParam));
    gainTarget = lastGain;
    gainRampLeft = 0;
    minGainRampFrames = gainRampFramesAt (sampleRate);
    forgetHeldKeys();
    sampleSwapSmoother.prepare (sampleRate, config::sampleSwapRampMs);
}

void ZoralAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    renderBlock (buffer, midi, false);
}

void ZoralAudioProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    // The framework's own bypass only clears the output: the sound would stop and start again on
    // a frame, a key released meanwhile would sound on afterwards, and the engine would go on
    // from where it stood when the bypass began.
    renderBlock (buffer, midi, true);
}

void ZoralAudioProcessor::renderBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, bool bypassed) noexcept
{
    const juce::ScopedNoDenormals noDenormals;

    waitForSampleOffline();
    takeOverDeliveredSample();
    applyFeel();
    auto block = beginBlock (buffer, bypassed);
    applySelection();
    block.gridDivision = applyMainVoiceParameters (block);
    if (block.gridDivision > 0.0)
        block.loopWrap = findLoopWrap (block.transport, block.numSamples);
    applyChopParameters();
    applyAudition (block.isChop);
    applyGateEdge (block.transport.gate);
    renderWithMidi (buffer, midi, block);
    sampleSwapSmoother.process (buffer.getArrayOfWritePointers(), block.channels, block.numSamples);
    clearExtraChannels (buffer);
    applyGain (buffer, block);
    feedTake (buffer);
    advanceInternalClock (block.transport, block.numSamples, internalBeat);
    publishSnapshot (buffer, block);
}

//==================================================================================================
// Before rendering

void ZoralAudioProcessor::applyFeel() noexcept
{
    // The version is remembered before the values are copied: a change landing mid-copy bumps it
    // again and is applied next block.
    const int version = feelVersion.load();
    if (version == appliedFeelVersion)
        return;
    appliedFeelVersion = version;
    const FeelSettings settings = loadFeel (feel);
    mainVoice.setFeel (settings);
    chopEngine.setFeel (settings);
}

ZoralAudioProcessor::AudioBlock ZoralAudioProcessor::beginBlock (const juce::AudioBuffer<float>& buffer,
                                                                 bool bypassed) noexcept
{
    AudioBlock block;
    block.channels = juce::jmin (2, buffer.getNumChannels());
    block.numSamples = buffer.getNumSamples();
    block.isChop = rawIsOn (playModeParam);
    block.bypassed = bypassed;
    block.transport = beginTransportBlock (readHostPosition (getPlayHead()), raw (bpmParam), currentSampleRate.load(),
                                           block.isChop, transportRequests, lastPlayGate, internalBeat);

    // Notes held in the mode being left would otherwise sound on, out of reach of any key.
    if (block.isChop != lastPlayModeChop)
    {
        if (block.isChop)
        {
            mainVoice.releaseAll();
            forgetHeldKeys();
        }
        else
            chopEngine.allNotesOff();
        lastPlayModeChop = block.isChop;
    }
    return block;
}

void ZoralAudioProcessor::applySelection() noexcept
{
    const double start = juce::jlimit (0.0, 1.0, raw (selStartParam));
    const double end = juce::jmax (start, juce::jmin (1.0, raw (selEndParam)));
    mainVoice.setSelection (start, end);
    chopEngine.setSelection (start, end);
}

double ZoralAudioProcessor::applyMainVoiceParameters (const AudioBlock& block) noexcept
{
    mainVoice.setSpeedKnob (raw (speedParam));
    mainVoice.setPitchLock (rawIsOn (speedModeParam));
    mainVoice.setRetrigPoint (raw (retrigPointParam));

    const double knob = raw (retrigParam);
    if (rawIsOn (retrigModeParam))
    {
        mainVoice.setRetrigKnob (knob);
        if (mainVoice.isRetrigEnabled())
            mainVoice.unsyncRetrig();
        return 0.0;
    }

    // SYNC: one retrigger per note division at the tempo in use, locked to the beat when there is one.
    const int index = divisionIndex (knob);
    const double division = sync::kDivisions[index].beats;
    const auto& t = block.transport;
    mainVoice.clearRetrigFromKnob();
    mainVoice.setRetrigRate (index >= 1 ? t.tempo / (60.0 * division) : 0.0);
    if (!mainVoice.isRetrigEnabled())
        return 0.0;

    const bool onGrid = t.gate && t.beatValid && t.beatsPerSample > 0.0 && std::isfinite (t.beatsPerSample) &&
                        std::abs (t.beat) <= config::maxGridBeat;
    if (!onGrid)
    {
        mainVoice.unsyncRetrig();
        return 0.0;
    }
    mainVoice.syncRetrig (division, t.beatsPerSample, t.beat);
    return division;
}

void ZoralAudioProcessor::applyChopParameters() noexcept
{
    chopEngine.setSpeedKnob (raw (speedParam));
    chopEngine.setPitchLock (rawIsOn (speedModeParam));
    chopEngine.setOverlap (rawIsOn (chopVoicesParam));

    const long sliceMode = std::lround (raw (chopSliceModeParam));
    if (sliceMode == 2)
        takeOverFreeSlices();
    else
        chopEngine.clearFreeSlices();

    chopEngine.setSlicing (chop::kSliceCounts[sliceCountIndex (raw (chopSlicesParam))], raw (chopSensParam),
                           sliceMode == 1);
}

void ZoralAudioProcessor::takeOverFreeSlices() noexcept
{
    // A publication caught half-way, or one for a sample still on its way here, is left for a
    // later block.
    chop::SliceSet published;
    if (freeSliceMailbox.takeOver (published, chopEngine.isFreeSlicing(), sampleHandOff.playing()))
        chopEngine.setFreeSlices (published);
}

void ZoralAudioProcessor::applyAudition (bool isChop) noexcept
{
    const int slice = isChop ? previewSlice.load() : -1;
    if (slice == lastPreviewSlice)
        return;
    if (lastPreviewSlice >= 0)
        chopEngine.noteOff (lastPreviewSlice + config::firstChopKey);
    if (slice >= 0)
        chopEngine.noteOn (slice + config::firstChopKey);
    lastPreviewSlice = slice;
}

void ZoralAudioProcessor::applyGateEdge (bool gate) noexcept
{
    // The play gate counts as one held note beside the MIDI notes.
    if (gate == lastPlayGate)
        return;
    if (gate)
        mainVoice.noteOn();
    else
        mainVoice.releaseNote();
    lastPlayGate = gate;
}

//==================================================================================================
// Rendering

void ZoralAudioProcessor::renderWithMidi (juce::AudioBuffer<float>& buffer, const juce::MidiBuffer& midi,
                                          const AudioBlock& block) noexcept
{
    float* out[2] = {nullptr, nullptr};
    for (int ch = 0; ch < block.channels; ++ch)
        out[ch] = buffer.getWritePointer (ch);

    int position = 0;
    for (const auto event : midi)
    {
        // Events outside the block act at its edges; one stamped before an earlier one acts where
        // rendering already is, never rendering backwards.
        renderUpTo (out, block, position, juce::jlimit (0, block.numSamples, event.samplePosition));
        applyMidiEvent (event.data, event.numBytes, block.isChop);
    }
    renderUpTo (out, block, position, block.numSamples);
}

void ZoralAudioProcessor::renderUpTo (float* const* out, const AudioBlock& block, int& position, int to) noexcept
{
    if (to <= position)
        return;
    // A host that does not end its block at the loop's end plays the loop's start from the frame
    // that would have reached the end: the grid goes back with it, firing there when the loop
    // starts on a grid line, as it does for a host that cuts the block.
    const auto& wrap = block.loopWrap;
    if (wrap.frame > position && wrap.frame <= to)
    {
        renderFrames (out, block.channels, position, wrap.frame);
        mainVoice.syncRetrig (block.gridDivision, block.transport.beatsPerSample, wrap.beat);
        position = wrap.frame;
    }
    renderFrames (out, block.channels, position, to);
    position = to;
}

void ZoralAudioProcessor::renderFrames (float* const* out, int channels, int from, int to) noexcept
{
    // Each frame holds the main voice, then the chop voices added in voice order; the engine
    // skips voices that are idle.
    mainVoice.renderBlock (out, channels, from, to - from);
    chopEngine.renderBlockAdd (out, channels, from, to - from);
}

void ZoralAudioProcessor::applyMidiEvent (const juce::uint8* data, int numBytes, bool isChop) noexcept
{
    if (numBytes < 3)
        return;
    // The MIDI channel is never looked at: every channel plays.
    const int status = data[0] & 0xF0;
    const int key = data[1] & 0x7F;
    const bool noteOn = status == 0x90 && data[2] > 0;
    const bool noteOff = status == 0x80 || (status == 0x90 && data[2] == 0);
    const bool allOff = status == 0xB0 && (key == 120 || key == 123);

    if (noteOn)
    {
        if (isChop)
        {
            chopEngine.noteOn (key);
            return;
        }
        if (heldKeys[key] < 255)
            ++heldKeys[key];
        mainVoice.noteOn();
    }
    else if (noteOff)
    {
        if (isChop)
        {
            chopEngine.noteOff (key);
            return;
        }
        if (heldKeys[key] == 0)
            return;
        --heldKeys[key];
        mainVoice.releaseNote();
    }
    else if (allOff)
    {
        if (isChop)
        {
            chopEngine.allNotesOff();
            return;
        }
        mainVoice.releaseAll();
        forgetHeldKeys();
    }
}

void ZoralAudioProcessor::forgetHeldKeys() noexcept
{
    std::fill (std::begin (heldKeys), std::end (heldKeys), juce::uint8{0});
}

//==================================================================================================
// After rendering

void ZoralAudioProcessor::clearExtraChannels (juce::AudioBuffer<float>& buffer) noexcept
{
    // Only the first two channels carry the instrument; clear() skips a buffer flagged clear.
    for (int ch = 2; ch < buffer.getNumChannels(); ++ch)
        buffer.clear (ch, 0, buffer.getNumSamples());
}

int ZoralAudioProcessor::gainRampFramesAt (double sampleRate) noexcept
{
    return juce::jmax (1, static_cast<int> (std::lround (config::minGainRampMs * 0.001 * sampleRate)));
}

void ZoralAudioProcessor::applyGain (juce::AudioBuffer<float>& buffer, const AudioBlock& block) noexcept
{
    const float gain = block.bypassed ? 0.0f : gainOfVolume (raw (volumeParam));
    // A block without samples cannot carry a ramp: the next one ramps from where the output
    // really is, so a volume change in a parameter-only call does not step the gain.
    const int frames = block.numSamples;
    if (frames == 0)
        return;

    // A change ramps linearly from the gain reached over the whole block, but never over less
    // than minGainRampFrames: a host that splits its buffer at every automation point can hand
    // over a few frames at a time, and silence to +6 dB over 8 of them is a click.
    if (gain != gainTarget)
    {
        gainTarget = gain;
        gainRampLeft = juce::jmax (frames, minGainRampFrames);
    }
    const int ramped = juce::jmin (frames, gainRampLeft);
    const float reached = ramped == gainRampLeft ? gainTarget
                                                 : lastGain + (gainTarget - lastGain) * static_cast<float> (ramped) /
                                                                  static_cast<float> (gainRampLeft);
    for (int ch = 0; ch < block.channels; ++ch)
    {
        if (ramped > 0)
            buffer.applyGainRamp (ch, 0, ramped, lastGain, reached);
        if (ramped < frames)
            buffer.applyGain (ch, ramped, frames - ramped, reached);
    }
    lastGain = reached;
    gainRampLeft -= ramped;
}

void ZoralAudioProcessor::publishSnapshot (const juce::AudioBuffer<float>& buffer, const AudioBlock& block) noexcept
{
    const bool retrigOn = mainVoice.isRetrigEnabled();
    const auto& t = block.transport;

    playheadPosition.store (static_cast<float> (mainVoice.getPlayhead()));
    engineRate.store (static_cast<float> (mainVoice.getCurrentRate()));
    retrigHz.store (static_cast<float> (mainVoice.getRetrigHz()));
    retrigPeriodSeconds.store (
        retrigOn ? static_cast<float> (mainVoice.getRetrigFadePeriod() / currentSampleRate.load()) : 0.0f);
    tempoInUse.store (static_cast<float> (t.tempo));
    hostTempoValid.store (t.host.tempoValid);
    hostPlaying.store (t.host.playing);
    transportPlaying.store (t.gate);
    retrigOnGrid.store (retrigOn && mainVoice.isRetrigSynced());
    mainVoiceAudible.store (mainVoice.isAudible());
    chopModeActive.store (block.isChop);
    chopSliceCount.store (chopEngine.getSliceCount());
    soundingSliceMask.store (chopEngine.getSoundingMask());
    chopVoicesSounding.store (chopEngine.getVoicesSounding());
    chopPlayheadPosition.store (static_cast<float> (chopEngine.getChopPlayhead()));

    // getMagnitude reads 0 from a buffer flagged clear.
    const float left = block.channels > 0 ? buffer.getMagnitude (0, 0, block.numSamples) : 0.0f;
    const float right = block.channels > 1 ? buffer.getMagnitude (1, 0, block.numSamples) : left;
    outputPeakLeft.store (left);
    outputPeakRight.store (right);

    diagEffectiveCrossfadeMs.store (
        static_cast<float> (mainVoice.getEffectiveRetrigFade() / currentSampleRate.load() * 1000.0));
    diagHoldMix.store (mainVoice.getHoldMix());
    diagBlockSize.store (block.numSamples);
    diagSampleRate.store (static_cast<float> (currentSampleRate.load()));
    diagRetrigCount.store (static_cast<int> (mainVoice.getRetrigCount()));
}

} // namespace zoral

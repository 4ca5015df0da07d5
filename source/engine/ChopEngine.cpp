// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/ChopEngine.h"

#include <algorithm>
#include <cmath>

namespace zoral
{

ChopEngine::ChopEngine() noexcept
{
    resetNotes();
}

void ChopEngine::prepare (double sampleRate) noexcept
{
    for (auto& voice : voices)
    {
        voice.prepare (sampleRate);
        voice.disableRetrig();
    }
}

void ChopEngine::resetNotes() noexcept
{
    std::fill (std::begin (voiceNote), std::end (voiceNote), -1);
    std::fill (std::begin (voiceSlice), std::end (voiceSlice), -1);
    std::fill (std::begin (voiceAge), std::end (voiceAge), std::uint64_t{0});
    std::fill (std::begin (keyDown), std::end (keyDown), std::uint8_t{0});
    lastVoice = -1;
}

void ChopEngine::setSample (const SampleData* newSample) noexcept
{
    sample = newSample;
    for (auto& voice : voices)
    {
        voice.setSample (sample);
        voice.disableRetrig();
    }
    // ageCounter keeps counting, so stamps stay ordered across samples.
    resetNotes();
    if (freeSlicing)
        endFreeSlicesAtSelection();
    else
        recomputeSlices();
}

void ChopEngine::continueWithSample (const SampleData* newSample, double positionScale) noexcept
{
    sample = newSample;
    for (auto& voice : voices)
        voice.continueWithSample (sample, positionScale);
    if (freeSlicing)
        endFreeSlicesAtSelection();
    else
        recomputeSlices();
}

void ChopEngine::noteOn (int key) noexcept
{
    const int slice = key - config::firstChopKey;
    if (key < config::firstChopKey || sample == nullptr || slice >= slices.count)
        return;

    const int v = chooseVoice();
    // Slice bounds are clamped by the voice, so hand-placed cuts from a longer sample cannot make
    // it read past this one's end.
    voices[v].playSlice (slices.bounds[slice], slices.bounds[slice + 1] - 1);

    voiceNote[v] = key;
    voiceSlice[v] = slice;
    voiceAge[v] = ++ageCounter;
    lastVoice = v;
    if (key < 128 && keyDown[key] < 255)
        ++keyDown[key];
}

void ChopEngine::noteOff (int key) noexcept
{
    int stillDown = 0;
    if (key >= 0 && key < 128 && keyDown[key] > 0)
        stillDown = --keyDown[key];

    // The key's voices beyond the notes still down are released, oldest first: a note-on that
    // came just before the previous note's note-off keeps sounding.
    for (;;)
    {
        int holding = 0;
        int oldest = -1;
        for (int v = 0; v < numVoices; ++v)
        {
            if (voiceNote[v] != key)
                continue;
            ++holding;
            if (oldest < 0 || voiceAge[v] < voiceAge[oldest])
                oldest = v;
        }
        if (holding <= stillDown)
            return;
        voices[oldest].releaseAll();
        voiceNote[oldest] = -1;
    }
}

void ChopEngine::allNotesOff() noexcept
{
    for (int v = 0; v < numVoices; ++v)
    {
        voiceNote[v] = -1;
        voices[v].releaseAll();
    }
    std::fill (std::begin (keyDown), std::end (keyDown), std::uint8_t{0});
}

void ChopEngine::renderFrameAdd (float* out, int numChannels) noexcept
{
    for (auto& voice : voices)
    {
        if (voice.isIdle())
            continue;
        float frame[2] = {0.0f, 0.0f};
        voice.renderFrame (frame, numChannels);
        if (numChannels >= 1)
            out[0] += frame[0];
        if (numChannels >= 2)
            out[1] += frame[1];
    }
}

void ChopEngine::renderBlockAdd (float* const* channels, int numChannels, int startFrame, int numFrames) noexcept
{
    // Voice by voice instead of frame by frame: every output frame still receives the voices in
    // the same order, so the sums round the same way. An idle voice stays idle until a note, and
    // no note arrives inside a block.
    for (auto& voice : voices)
        if (!voice.isIdle())
            voice.renderBlockAddWhileBusy (channels, numChannels, startFrame, numFrames);
}

void ChopEngine::setOverlap (bool on) noexcept
{
    if (on == overlap)
        return;
    allNotesOff();
    overlap = on;
}

void ChopEngine::setSlicing (int newRequestedSlices, double newSensitivity, bool even) noexcept
{
    if (newRequestedSlices == requestedSlices && even == evenSlicing && std::abs (newSensitivity - sensitivity) < 1e-6)
        return;
    requestedSlices = newRequestedSlices;
    sensitivity = newSensitivity;
    evenSlicing = even;
    if (!freeSlicing)
        recomputeSlices();
}

void ChopEngine::setSelection (double start, double end) noexcept
{
    for (auto& voice : voices)
        voice.setSelection (start, end);

    if (std::abs (start - selectionStart) < 1e-9 && std::abs (end - selectionEnd) < 1e-9)
        return;
    selectionStart = start;
    selectionEnd = end;
    if (freeSlicing)
        endFreeSlicesAtSelection();
    else
        recomputeSlices();
}

void ChopEngine::setFreeSlices (const chop::SliceSet& set) noexcept
{
    freeSlicing = true;
    slices = set;
    // A set from elsewhere could claim more slices than it has room for.
    slices.count = std::clamp (slices.count, 0, chop::SliceSet::maxSlices);
    endFreeSlicesAtSelection();
}

void ChopEngine::clearFreeSlices() noexcept
{
    if (!freeSlicing)
        return;
    freeSlicing = false;
    recomputeSlices();
}

void ChopEngine::setFeel (const FeelSettings& feel) noexcept
{
    for (auto& voice : voices)
    {
        voice.setFeel (feel);
        voice.disableRetrig();
    }
}

void ChopEngine::setSpeedKnob (double v) noexcept
{
    for (auto& voice : voices)
        voice.setSpeedKnob (v);
}

void ChopEngine::setPitchLock (bool on) noexcept
{
    for (auto& voice : voices)
        voice.setPitchLock (on);
}

std::uint64_t ChopEngine::getSoundingMask() const noexcept
{
    std::uint64_t mask = 0;
    for (int v = 0; v < numVoices; ++v)
        if (voices[v].isAudible() && voiceSlice[v] >= 0 && voiceSlice[v] < 64)
            mask |= std::uint64_t{1} << voiceSlice[v];
    return mask;
}

int ChopEngine::getVoicesSounding() const noexcept
{
    return static_cast<int> (std::count_if (std::begin (voices), std::end (voices),
                                            [] (const ZoralVoice& voice) { return voice.isAudible(); }));
}

double ChopEngine::getChopPlayhead() const noexcept
{
    if (lastVoice < 0 || !voices[lastVoice].isAudible() || sample == nullptr || sample->numFrames < 2)
        return -1.0;
    const double position = voices[lastVoice].getRecordPlayer().getPosition();
    return position < 0.0 ? -1.0 : position / (sample->numFrames - 1);
}

int ChopEngine::chooseVoice() const noexcept
{
    if (!overlap)
        return 0;

    for (int v = 0; v < numVoices; ++v)
        if (voices[v].isIdle())
            return v;

    // All busy: a released voice before a held one, then the oldest trigger, then the lower index.
    int best = 0;
    for (int v = 1; v < numVoices; ++v)
    {
        const bool released = voiceNote[v] < 0;
        const bool bestReleased = voiceNote[best] < 0;
        if (released != bestReleased ? released : voiceAge[v] < voiceAge[best])
            best = v;
    }
    return best;
}

void ChopEngine::recomputeSlices() noexcept
{
    if (sample == nullptr || !isValid (*sample))
        slices.count = 0;
    else
    {
        const auto region = chop::selectionRange (selectionStart, selectionEnd, sample->numFrames);
        chop::choose (sample->numFrames, sample->sampleRate, sample->onsets, requestedSlices, sensitivity, evenSlicing,
                      slices, region.start, region.end);
    }
    findSoundingSlices();
}

void ChopEngine::endFreeSlicesAtSelection() noexcept
{
    // The last slice sounds as far as the selection reaches, and no further.
    if (sample != nullptr && isValid (*sample))
        chop::endAtSelection (slices, chop::selectionRange (selectionStart, selectionEnd, sample->numFrames));
    findSoundingSlices();
}

void ChopEngine::findSoundingSlices() noexcept
{
    // Cut again, a sounding voice plays on where it was: it now sounds in the slice its head is
    // in, or in none when the cuts left it outside them all.
    for (int v = 0; v < numVoices; ++v)
    {
        if (voiceSlice[v] < 0)
            continue;
        const double position = voices[v].getRecordPlayer().getPosition();
        int found = -1;
        for (int i = 0; i < slices.count && found < 0; ++i)
            if (position >= slices.bounds[i] && position < slices.bounds[i + 1])
                found = i;
        voiceSlice[v] = found;
    }
}

} // namespace zoral

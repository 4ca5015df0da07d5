// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/EngineConfig.h"
#include "engine/FeelSettings.h"
#include "engine/SampleData.h"
#include "engine/Slicing.h"
#include "engine/ZoralVoice.h"

#include <cstdint>

namespace zoral
{

/** Plays the slices of the loaded sample from MIDI keys in CHOP mode: key 36 plays slice 0, key
    37 slice 1, and so on.

    Sixteen playback voices play the slices. ONE AT A TIME puts every key on voice 0, so a new
    chop cuts the last one off with the record crossfade; OVERLAP lets chops ring together and
    steals the oldest voice when all sixteen are busy. Every voice releases early enough that its
    fade ends at its slice's edge, so a held key plays its slice once. The slices are recomputed
    with chop::choose() only when one of their inputs changes, or taken as hand-placed (FREE).

    Block contract: the audio callback applies settings once per block, then renders the frames
    between two note events (stamped with their sample offsets) with one renderBlockAdd() call, or
    frame by frame with renderFrameAdd(); both give the same bits. Everything is [audio] except
    prepare(), which runs while the callback is stopped. Nothing here allocates, locks or frees. */
class ChopEngine
{
public:
    ChopEngine() noexcept;

    /** [message] Prepares the sixteen voices for 'sampleRate'; their retrigger clocks stay off.
        Not while the audio callback runs. */
    void prepare (double sampleRate) noexcept;

    /** [audio] Forgets which voice holds which key and slice, and every trigger stamp. */
    void resetNotes() noexcept;

    /** [audio] Plays 'sample' from now on (null clears; not owned). Silences every voice, forgets
        key ownership and recomputes the slices unless they are hand-placed (which keep their
        cuts and end at the selection in the new sample). */
    void setSample (const SampleData* sample) noexcept;

    /** [audio] Goes on with 'sample', a copy of the audio played so far at another length: the
        voices carry on at their positions scaled by 'positionScale', keys keep their voices, and
        the slices are recomputed unless they are hand-placed. */
    void continueWithSample (const SampleData* sample, double positionScale) noexcept;

    /** [audio] Key 36 + i plays slice i; other keys, and keys without a sample, do nothing. */
    void noteOn (int key) noexcept;

    /** [audio] Releases the voice holding 'key', if it still holds it. A key that is down more
        than once (a host that starts the next note of a key before ending the last, on the same
        frame) keeps as many of its voices, the newest; the oldest are released. */
    void noteOff (int key) noexcept;

    /** [audio] Releases every voice (their fades run on) and forgets the held keys. */
    void allNotesOff() noexcept;

    /** [audio] Renders one frame of every voice that is not idle and adds it to the first
        numChannels (1 or 2) values of 'out'. With numChannels <= 0 the voices still advance. */
    void renderFrameAdd (float* out, int numChannels) noexcept;

    /** [audio] Renders 'numFrames' frames of every voice that is not idle and adds them to
        channels[ch][startFrame ...] for each channel ch below numChannels (at most 2): exactly
        what renderFrameAdd() adds frame by frame, rendered voice by voice. With numChannels <= 0
        the voices still advance. */
    void renderBlockAdd (float* const* channels, int numChannels, int startFrame, int numFrames) noexcept;

    /** [audio] OVERLAP (true) or ONE AT A TIME; a change releases every voice first. */
    void setOverlap (bool on) noexcept;

    /** [audio] Slice count asked for, transient sensitivity 0..1 and EVEN instead of TRANSIENT.
        The slices are recomputed when the count or EVEN changes or the sensitivity moves by
        1e-6 or more, unless they are hand-placed. */
    void setSlicing (int requestedSlices, double sensitivity, bool even) noexcept;

    /** [audio] Selection as fractions of the last frame index, 0 <= start <= end <= 1 (the caller
        clamps). Every voice gets it; the slices are recomputed when either end moves by 1e-9 or
        more, unless they are hand-placed. */
    void setSelection (double start, double end) noexcept;

    /** [audio] Hand-placed (FREE) slices; the last bound becomes the end of the selection, where
        the last slice's audio stops, and follows the selection and the sample from then on. */
    void setFreeSlices (const chop::SliceSet& set) noexcept;

    /** [audio] Leaves FREE slicing and recomputes the slices. */
    void clearFreeSlices() noexcept;

    /** [audio] The feel settings of every voice (whose retrigger clocks stay off). */
    void setFeel (const FeelSettings& feel) noexcept;
    /** [audio] The speed knob of every voice: slices play at the record's speed and direction. */
    void setSpeedKnob (double v) noexcept;
    /** [audio] PITCH LOCK for every voice. */
    void setPitchLock (bool on) noexcept;

    // ---- reports, [audio] (read by the audio callback after each block) ----

    int getSliceCount() const noexcept { return slices.count; }
    /** Bit i set for every audible voice that plays slice i (0..63). */
    std::uint64_t getSoundingMask() const noexcept;
    /** Number of audible voices. */
    int getVoicesSounding() const noexcept;
    /** Record position of the most recently triggered voice over the last frame index while that
        voice is audible; -1 otherwise. */
    double getChopPlayhead() const noexcept;

    // ---- state, for inspection ----
    const ZoralVoice& getVoice (int v) const noexcept { return voices[v]; }
    int getVoiceNote (int v) const noexcept { return voiceNote[v]; }
    int getVoiceSlice (int v) const noexcept { return voiceSlice[v]; }
    std::uint64_t getVoiceAge (int v) const noexcept { return voiceAge[v]; }
    int getLastVoice() const noexcept { return lastVoice; }
    const chop::SliceSet& getSlices() const noexcept { return slices; }
    bool isFreeSlicing() const noexcept { return freeSlicing; }
    bool isOverlap() const noexcept { return overlap; }

    static constexpr int numVoices = config::chopVoices;

private:
    int chooseVoice() const noexcept;
    void recomputeSlices() noexcept;
    void endFreeSlicesAtSelection() noexcept;
    /** Each voice's slice again after the cuts changed: the one its record head is in. */
    void findSoundingSlices() noexcept;

    ZoralVoice voices[numVoices];
    int voiceNote[numVoices];               ///< key each voice holds, -1 none
    int voiceSlice[numVoices];              ///< slice each voice plays (kept through the release), -1 none
    std::uint64_t voiceAge[numVoices] = {}; ///< trigger stamp, 0 never triggered
    std::uint64_t ageCounter = 0;           ///< counts every triggered slice; only construction resets it
    int lastVoice = -1;                     ///< most recently triggered voice, -1 none
    std::uint8_t keyDown[128] = {};         ///< note-ons of each key not yet ended by a note-off
    const SampleData* sample = nullptr;     ///< not owned
    chop::SliceSet slices;                  ///< the slices the keys play
    int requestedSlices = 8;                ///< slice count asked for
    double sensitivity = 0.5;               ///< transient sensitivity 0..1
    double selectionStart = 0.0;            ///< selection the slices were computed for
    double selectionEnd = 1.0;
    bool evenSlicing = false; ///< EVEN instead of TRANSIENT
    bool overlap = false;     ///< OVERLAP instead of ONE AT A TIME
    bool freeSlicing = false; ///< slices are hand-placed and not recomputed
};

} // namespace zoral

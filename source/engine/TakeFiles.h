// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/SampleData.h"
#include "engine/Slicing.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <atomic>
#include <memory>

namespace zoral::takefiles
{

/** Name prefixes of the files the instrument writes into its folder. */
inline constexpr const char* takePrefix = "TAVO take ";
inline constexpr const char* selectionPrefix = "TAVO selection ";

/** [any] The folder "Morvenza TAVO" in the user's music folder (not created here). */
juce::File folder();

/** [message] Creates folder() when missing (a failure shows later, when the file cannot be opened)
    and returns a new, empty file in it that this call created: prefix + the local time 'when' as
    "%Y-%m-%d %H.%M.%S" + ".wav", or its first free numbered sibling (" (2)", " (3)" ...). The
    name is taken in one step, so no other program can be given it too. When nothing can be
    created there, the first such name is returned and no file is made. */
juce::File newFile (const juce::String& prefix, juce::Time when = juce::Time::getCurrentTime());

/** [message] A 24-bit PCM WAV writer on 'file' at 'sampleRate' with numChannels channels in the
    canonical WAV layout and no metadata, over a file stream that writes each piece the writer
    gives it straight to the file (the writer's own pieces are large), so that a piece the disk
    refuses fails the writer's write that gave it and the header counts only frames on disk. The
    writer owns the stream; deleting it completes the header and closes the file.
    Returns null when the stream cannot be opened, no writer can be made or the file refuses the
    header (a full disk); then nothing stays open and a file this call created, or the empty one
    newFile made, is removed again.
    'writeFailed', when given, turns true on whichever thread writes as soon as the file refuses a
    byte (a full disk), and at the latest when the writer is deleted. */
std::unique_ptr<juce::AudioFormatWriter> createWavWriter (const juce::File& file, double sampleRate, int numChannels,
                                                          std::shared_ptr<std::atomic<bool>> writeFailed = {});

/** [any] Samples per channel of a take's FIFO at 'sampleRate': as long a stall of the disk
    costs a take no audio at any rate. */
int fifoSamples (double sampleRate) noexcept;

/** [any] True when a selection from selStart to selEnd covers the whole sample (within 0.0005 of
    both ends), after the same limiting as chop::selectionRange. */
bool isWholeSelection (double selStart, double selEnd) noexcept;

/** [message] Writes frames 'range' of every channel of 'sample' as a 24-bit WAV at the sample's
    own rate and channel count into 'file' (see createWavWriter). 'range' must lie inside the
    sample. Returns false when the file could not be created or did not take every byte (a full
    disk); a file this call created, or the empty one newFile made, is then removed again. */
bool writeFrames (const SampleData& sample, chop::FrameRange range, const juce::File& file);

} // namespace zoral::takefiles

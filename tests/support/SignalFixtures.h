// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>
#include <vector>

namespace zoral::test
{

using Channels = std::vector<std::vector<float>>;

/** Silence of 'frames' frames with a one-frame click of 'amplitude' at each of 'positions'. */
std::vector<float> clicks (int frames, const std::vector<int>& positions, float amplitude = 0.5f);

/** 'beats' beats at 'bpm': a 5 ms burst of decaying noise on every beat, silence between. */
std::vector<float> clickTrack (double bpm, double beats, double sampleRate);

/** 'beats' beats at 'bpm' of a rock beat that never falls silent: a kick on beats 1 and 3, a
    snare on 2 and 4, a hi-hat on every eighth note, over a quiet noise floor. */
std::vector<float> drumLoop (double bpm, double beats, double sampleRate);

/** Frame of beat 'beat' at 'bpm' (beat 0 at frame 0). */
int beatFrame (double beat, double bpm, double sampleRate);

/** A fresh, empty folder for fixture files below the test HOME. */
juce::File freshFixtureFolder (const juce::String& name);

/** Writes 'channels' with 'format' at 'sampleRate' and 'bitsPerSample'; fails the test on error. */
void writeAudioFile (const juce::File& file, juce::AudioFormat& format, const Channels& channels, double sampleRate,
                     int bitsPerSample, int quality = 0);

/** A reader of the WAV file 'file', or null when it cannot be opened as one. */
std::unique_ptr<juce::AudioFormatReader> openWav (const juce::File& file);

} // namespace zoral::test

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <string>
#include <utility>
#include <vector>

namespace zoral::fuzz
{

/** One seed file: its name and bytes. */
using Seed = std::pair<std::string, std::string>;

/** A short test signal: a sine under a click every 100 frames, so that onset detection has hits. */
juce::AudioBuffer<float> testSignal (int channels, int frames);

/** Seeds for the audio loaders, one list per format, each covering the variants of the format that
    the instrument may be given. They are written here: with JUCE's own writers where they write
    the variant, with the codec library the readers use for FLAC, and byte by byte (chunks, headers,
    Ogg pages) for everything else. */
std::vector<Seed> wavSeeds();
std::vector<Seed> aiffSeeds();
std::vector<Seed> flacSeeds();
std::vector<Seed> oggSeeds();

} // namespace zoral::fuzz

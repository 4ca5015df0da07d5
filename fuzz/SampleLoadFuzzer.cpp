// SPDX-License-Identifier: GPL-3.0-or-later
// Any bytes as an audio file with one accepted extension (TAVO_FUZZ_EXTENSION: the build makes one
// fuzzer per format), loaded the way a dropped file is: the load either reports one of its four
// errors and no sample, or gives a sample that every part of the instrument can use as it is.

#include "FuzzCheck.h"
#include "FuzzHome.h"
#include "engine/EngineConfig.h"
#include "engine/analysis/SampleLoading.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

using zoral::fuzz::require;

namespace
{
std::string inputPath;

// A header may promise far more audio than the bytes hold; the decoder then reads silence past
// the end, which the load accepts like any other audio (up to 30,000,000 frames). Decoding, its
// checks and the analyses take the same paths for a few blocks of frames as for millions, and
// longer promises only cost time (under the sanitizers, most of each run), so they are left out
// of the search. So are inputs longer than the fuzzer's -max_len (scripts/fuzz.sh).
constexpr juce::int64 maxFuzzedFrames = 1 << 14;

juce::AudioFormatManager& formats()
{
    static juce::AudioFormatManager manager;
    return manager;
}

/** The frames a reader of the input's bytes promises. Only asked once a load has accepted the
    header: before that, a reader may be one that asks for gigabytes. */
juce::int64 promisedFrames (const uint8_t* data, size_t size)
{
    auto* format = formats().findFormatForFileExtension (TAVO_FUZZ_EXTENSION);
    if (format == nullptr)
        return 0;
    const std::unique_ptr<juce::AudioFormatReader> reader (
        format->createReaderFor (new juce::MemoryInputStream (data, size, false), true));
    return reader != nullptr ? reader->lengthInSamples : 0;
}

void requireOneOfTheErrors (const zoral::SampleLoadResult& result)
{
    require (result.sample == nullptr, "a failed load gives no sample");
    require (result.error == zoral::loadError::unsupportedFormat || result.error == zoral::loadError::emptyOrTooLong ||
                 result.error == zoral::loadError::readFailed,
             "a failed load of an existing file reports one of its errors");
}

bool writeInput (const uint8_t* data, size_t size)
{
    std::FILE* file = std::fopen (inputPath.c_str(), "wb");
    if (file == nullptr)
        return false;
    const bool written = std::fwrite (data, 1, size, file) == size;
    return std::fclose (file) == 0 && written;
}

void requireUsableSample (const zoral::SampleData& s)
{
    require (s.numChannels == 1 || s.numChannels == 2, "one or two channels");
    require (s.numFrames >= zoral::config::minSampleFrames && s.numFrames <= zoral::config::maxSampleFrames,
             "frames within the load limits");
    require (std::isfinite (s.sampleRate) && s.sampleRate > 0.0, "a usable sample rate");
    require (s.path == inputPath, "the path of the file");
    require (s.stretchRatio == 1.0, "a loaded sample is unstretched");
    require (s.bpm == 0.0 || (s.bpm >= 60.0 && s.bpm <= 200.0), "tempo 0 or 60..200");
    require (s.channels.size() == static_cast<size_t> (s.numChannels), "one vector per channel");
    for (const auto& channel : s.channels)
    {
        require (channel.size() == static_cast<size_t> (s.numFrames), "numFrames values per channel");
        for (const float x : channel)
            require (std::isfinite (x), "every value finite");
    }
    require (s.onsets.size() <= static_cast<size_t> (zoral::config::maxOnsets), "at most 512 onsets");
    for (const auto& onset : s.onsets)
        require (onset.position >= 0 && onset.position < s.numFrames && onset.strength > 0.0f && onset.strength <= 1.0f,
                 "onsets inside the sample with strengths in (0, 1]");
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    inputPath = zoral::fuzz::useTemporaryHome() + "/input." TAVO_FUZZ_EXTENSION;
    formats().registerBasicFormats();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    require (writeInput (data, size), "the input file can be written");

    // A load asked to stop at once opens the file and checks its header as a full load does,
    // refusing what JUCE's readers cannot take, and reads no audio ("Read failed" when it would).
    // Its refusals are the full load's own.
    const juce::File input (inputPath);
    const auto checked = zoral::loadSample (input, [] { return true; });
    if (checked.error != zoral::loadError::readFailed)
    {
        requireOneOfTheErrors (checked);
        return 0;
    }
    if (promisedFrames (data, size) > maxFuzzedFrames)
        return -1;

    const auto result = zoral::loadSample (input);
    if (result.sample == nullptr)
    {
        requireOneOfTheErrors (result);
        return 0;
    }
    require (result.error.isEmpty(), "a loaded sample comes without an error");
    requireUsableSample (*result.sample);
    return 0;
}

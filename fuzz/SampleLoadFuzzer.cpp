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
// the end, which the load accepts like any other audio (up to 30,000,000 frames). Such inputs
// take seconds each under the sanitizers and reach no new code beyond the first frames, so
// longer promises are left out of the search.
constexpr juce::int64 maxFuzzedFrames = 1 << 18;

bool promisesTooMuch()
{
    // A load asked to stop at once opens the file and checks its header as a full load does,
    // refusing what JUCE's readers cannot take, and reads no audio ("Read failed" when it would).
    if (zoral::loadSample (juce::File (inputPath), [] { return true; }).error != zoral::loadError::readFailed)
        return false;

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    const std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (juce::File (inputPath)));
    return reader != nullptr && reader->lengthInSamples > maxFuzzedFrames;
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
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    require (writeInput (data, size), "the input file can be written");
    if (promisesTooMuch())
        return -1;

    const auto result = zoral::loadSample (juce::File (inputPath));
    if (result.sample == nullptr)
    {
        require (result.error == zoral::loadError::unsupportedFormat ||
                     result.error == zoral::loadError::emptyOrTooLong || result.error == zoral::loadError::readFailed,
                 "a failed load of an existing file reports one of its errors");
        return 0;
    }
    require (result.error.isEmpty(), "a loaded sample comes without an error");
    requireUsableSample (*result.sample);
    return 0;
}

// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/analysis/SampleLoading.h"

#include "engine/EngineConfig.h"
#include "engine/analysis/OnsetDetection.h"
#include "engine/analysis/TempoEstimate.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace zoral
{
namespace
{
SampleLoadResult failure (const char* text)
{
    return {nullptr, juce::String (text)};
}

void replaceNonFinite (std::vector<float>& values) noexcept
{
    for (auto& x : values)
        if (!std::isfinite (x))
            x = 0.0f;
}
} // namespace

SampleLoadResult loadSample (const juce::File& file)
{
    if (!file.existsAsFile())
        return failure (loadError::fileNotFound);

    try
    {
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        const std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
        if (reader == nullptr)
            return failure (loadError::unsupportedFormat);

        return loadSample (*reader, file.getFullPathName().toStdString());
    }
    catch (const std::bad_alloc&)
    {
        return failure (loadError::readFailed);
    }
}

SampleLoadResult loadSample (juce::AudioFormatReader& reader, const std::string& path)
{
    auto result = decodeSample (reader, path);
    if (result.sample == nullptr)
        return result;

    try
    {
        result.sample->onsets = chop::detectOnsets (*result.sample);
        result.sample->bpm = sync::estimateBpm (*result.sample);
    }
    catch (const std::bad_alloc&)
    {
        return failure (loadError::readFailed); // the half-analysed sample goes with the result
    }
    return result;
}

SampleLoadResult decodeSample (juce::AudioFormatReader& reader, const std::string& path)
{
    const juce::int64 length = reader.lengthInSamples;
    if (length < config::minSampleFrames || length > config::maxSampleFrames || reader.numChannels == 0)
        return failure (loadError::emptyOrTooLong);

    try
    {
        auto sample = std::make_shared<SampleData>();
        sample->sampleRate = reader.sampleRate > 0.0 ? reader.sampleRate : config::fallbackSampleRate;
        sample->numChannels = static_cast<int> (std::min (reader.numChannels, 2u));
        sample->numFrames = static_cast<int> (length);
        sample->path = path;

        // Straight into the sample's own channels: no second copy of the audio is ever held.
        sample->channels.resize (static_cast<size_t> (sample->numChannels));
        float* destinations[2] = {};
        for (int c = 0; c < sample->numChannels; ++c)
        {
            auto& channel = sample->channels[static_cast<size_t> (c)];
            channel.resize (static_cast<size_t> (sample->numFrames));
            destinations[c] = channel.data();
        }

        if (!reader.read (destinations, sample->numChannels, 0, sample->numFrames))
            return failure (loadError::readFailed);

        for (auto& channel : sample->channels)
            replaceNonFinite (channel);
        return {std::move (sample), {}};
    }
    catch (const std::bad_alloc&)
    {
        return failure (loadError::readFailed); // whatever was filled goes with the half-made sample
    }
}

} // namespace zoral

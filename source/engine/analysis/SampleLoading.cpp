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
// Frames decoded between two looks at the stop request: a fraction of a second of work.
constexpr int decodeChunkFrames = 1 << 20;

// JUCE's WAV and AIFF readers step through a file in pieces of whole frames that fit a 5760-byte
// buffer. A wider frame (a header claiming thousands of channels) fits no piece, and the read
// loops for ever without advancing: such a file is one no format can open.
constexpr juce::int64 maxReadableFrameBytes = 480 * 3 * 4;

/** True for an AIFF file with an "INST" chunk that claims more bytes than follow it in the file.
    JUCE's AIFF reader allocates an INST chunk's claimed length before reading it, so a damaged
    length asks for up to 4 GB (and the reader writes through a null pointer when that fails).
    The chunks are walked as JUCE walks them. */
bool hasOversizedAiffInstrumentChunk (const juce::File& file)
{
    juce::FileInputStream in (file);
    if (!in.openedOk() || in.readIntBigEndian() != static_cast<int> (juce::ByteOrder::bigEndianInt ("FORM")))
        return false;

    const auto total = in.getTotalLength();
    in.setPosition (12); // after "FORM", the form length and "AIFF" or "AIFC"
    while (!in.isExhausted())
    {
        const auto type = in.readIntBigEndian();
        const auto length = static_cast<juce::int64> (static_cast<juce::uint32> (in.readIntBigEndian()));
        const auto body = in.getPosition();
        if (type == static_cast<int> (juce::ByteOrder::bigEndianInt ("INST")))
            return length > total - body;
        if (!in.setPosition (body + length + (length & 1)))
            return false;
    }
    return false;
}

bool stopped (const StopRequest& stopRequested)
{
    return stopRequested && stopRequested();
}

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

SampleLoadResult loadSample (const juce::File& file, const StopRequest& stopRequested)
{
    if (!file.existsAsFile())
        return failure (loadError::fileNotFound);
    if (file.hasFileExtension ("aif;aiff") && hasOversizedAiffInstrumentChunk (file))
        return failure (loadError::unsupportedFormat);

    try
    {
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        const std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
        if (reader == nullptr)
            return failure (loadError::unsupportedFormat);

        return loadSample (*reader, file.getFullPathName().toStdString(), stopRequested);
    }
    catch (const std::bad_alloc&)
    {
        return failure (loadError::readFailed);
    }
}

SampleLoadResult loadSample (juce::AudioFormatReader& reader, const std::string& path, const StopRequest& stopRequested)
{
    auto result = decodeSample (reader, path, stopRequested);
    if (result.sample == nullptr)
        return result;
    if (stopped (stopRequested))
        return failure (loadError::readFailed);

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

SampleLoadResult decodeSample (juce::AudioFormatReader& reader, const std::string& path,
                               const StopRequest& stopRequested)
{
    const juce::int64 length = reader.lengthInSamples;
    if (length < config::minSampleFrames || length > config::maxSampleFrames || reader.numChannels == 0)
        return failure (loadError::emptyOrTooLong);
    if (static_cast<juce::int64> (reader.numChannels) * reader.bitsPerSample / 8 > maxReadableFrameBytes)
        return failure (loadError::unsupportedFormat);

    try
    {
        auto sample = std::make_shared<SampleData>();
        sample->sampleRate = reader.sampleRate > 0.0 ? reader.sampleRate : config::fallbackSampleRate;
        sample->numChannels = static_cast<int> (std::min (reader.numChannels, 2u));
        sample->numFrames = static_cast<int> (length);
        sample->path = path;

        // Straight into the sample's own channels: no second copy of the audio is ever held. The
        // whole length is reserved at once (so running out of memory shows before any decoding)
        // but filled piece by piece, so a stop request is seen within one piece.
        auto& channels = sample->channels;
        channels.resize (static_cast<size_t> (sample->numChannels));
        for (auto& channel : channels)
            channel.reserve (static_cast<size_t> (sample->numFrames));

        for (int start = 0; start < sample->numFrames; start += decodeChunkFrames)
        {
            if (stopped (stopRequested))
                return failure (loadError::readFailed);
            const int count = std::min (decodeChunkFrames, sample->numFrames - start);
            float* piece[2] = {};
            for (size_t c = 0; c < channels.size(); ++c)
            {
                channels[c].resize (static_cast<size_t> (start + count));
                piece[c] = channels[c].data() + start;
            }
            if (!reader.read (piece, sample->numChannels, start, count))
                return failure (loadError::readFailed);
        }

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

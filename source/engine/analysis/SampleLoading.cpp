// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/analysis/SampleLoading.h"

#include "engine/EngineConfig.h"
#include "engine/analysis/OnsetDetection.h"
#include "engine/analysis/TempoEstimate.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace zoral
{
namespace
{
// Frames decoded between two looks at the stop request: a fraction of a second of work.
constexpr int decodeChunkFrames = 1 << 20;

// JUCE's WAV and AIFF readers step through a file in pieces of whole frames that fit a 5760-byte
// buffer, dividing the buffer's size by the frame's. A wider frame (a header claiming thousands of
// channels) fits no piece, and the read loops for ever without advancing; a frame of no bytes (a
// sample size below 8 bits) divides by zero. Such a file is one no format can open.
constexpr juce::int64 maxReadableFrameBytes = 480 * 3 * 4;

/** True for a WAV (RIFF) or AIFF (FORM) file with a metadata chunk that claims more bytes than
    follow it in the file. JUCE's readers allocate these chunks at their claimed length before
    reading them ("bext", "smpl", "inst" or "INST", "cue " in a WAV, "INST" in an AIFF) and then walk what
    they hold: a damaged length makes a tiny file ask for gigabytes, and a "smpl" chunk's loop
    count then keeps the load busy for minutes. The chunks are walked as JUCE walks them. */
bool hasMetadataChunkLongerThanTheFile (const juce::File& file)
{
    juce::FileInputStream in (file);
    char container[4] = {};
    if (!in.openedOk() || in.read (container, 4) != 4)
        return false;

    const bool riff = std::memcmp (container, "RIFF", 4) == 0 || std::memcmp (container, "RF64", 4) == 0;
    const bool form = std::memcmp (container, "FORM", 4) == 0;
    if (!riff && !form)
        return false;

    const auto allocatedAtClaimedLength = [riff] (const char* type)
    {
        const auto is = [type] (const char* id) { return std::memcmp (type, id, 4) == 0; };
        return riff ? (is ("bext") || is ("smpl") || is ("inst") || is ("INST") || is ("cue ")) : is ("INST");
    };

    const auto total = in.getTotalLength();
    in.setPosition (12); // after the container id, its length and its form type
    for (;;)
    {
        char type[4];
        if (in.read (type, 4) != 4)
            return false;
        const auto raw = riff ? in.readInt() : in.readIntBigEndian();
        const auto length = static_cast<juce::int64> (static_cast<juce::uint32> (raw));
        const auto body = in.getPosition();
        if (allocatedAtClaimedLength (type) && length > total - body)
            return true;
        if (body + length >= total)
            return false;
        in.setPosition (body + length + (length & 1));
    }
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
    if (hasMetadataChunkLongerThanTheFile (file))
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
    const juce::int64 frameBytes = static_cast<juce::int64> (reader.numChannels) * reader.bitsPerSample / 8;
    if (frameBytes == 0 || frameBytes > maxReadableFrameBytes)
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

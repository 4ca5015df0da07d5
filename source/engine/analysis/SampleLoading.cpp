// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/analysis/SampleLoading.h"

#include "engine/EngineConfig.h"
#include "engine/FileKinds.h"
#include "engine/analysis/OnsetDetection.h"
#include "engine/analysis/TempoEstimate.h"
#include "engine/analysis/WorkerThreads.h"

// The callbacks vorbisfile.h would define in every file that includes it are not used here.
#define OV_EXCLUDE_STATIC_CALLBACKS
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <new>

namespace zoral
{
namespace
{
// Frames decoded between two looks at the stop request: a fraction of a second of work.
constexpr int decodeChunkFrames = 1 << 20;
// Where a file is read on every core: frames per piece (a few milliseconds of reading, so that a
// stop request reaches every thread soon), and runs of pieces per core (each run opens a reader
// of its own; more runs than cores even out cores that other work slows).
constexpr int parallelPieceFrames = 1 << 16;
constexpr int runsPerCore = 4;
// Fresh channels are zeroed this many frames at a time, a few milliseconds each (the first touch
// of fresh memory faults its pages in), the longest a stop request waits there.
constexpr size_t zeroingStepFrames = 1u << 20;

// JUCE's WAV and AIFF readers step through a file in pieces of whole frames that fit a 5760-byte
// buffer, dividing the buffer's size by the frame's. A wider frame (a header claiming thousands of
// channels) fits no piece, and the read loops for ever without advancing; a frame of no bytes (a
// sample size below 8 bits) divides by zero. Such a file is one no format can open.
constexpr juce::int64 maxReadableFrameBytes = 480 * 3 * 4;

/** True for a WAV (RIFF) or AIFF (FORM) file whose header no reader should be made for:
    - a metadata chunk that claims more bytes than follow it in the file. JUCE's readers allocate
      these chunks at their claimed length before reading them ("bext", "smpl", "inst" or "INST",
      "cue " in a WAV, "INST" in an AIFF) and then walk what they hold: a damaged length makes a
      tiny file ask for gigabytes, and a "smpl" chunk's loop count then keeps the load busy for
      minutes;
    - an AIFF marker or comment chunk whose count of entries its bytes cannot hold (each takes
      at least 8). JUCE's AIFF reader reads as many as the count says, past the chunk and the
      file, and files every one in a table that grows slower with each: a 1 KiB file counting
      65,535 comments kept the load busy for seconds (found by fuzzing the loader);
    - a WAV list of cue labels ("LIST" of "adtl") that claims more bytes than follow it. JUCE's
      WAV reader walks its entries until the claimed end; at the end of the file it reads nothing
      and never gets there (a 2 KiB file hung the load for good, found by fuzzing the loader);
    - a WAV format chunk that names more channels than a readable frame has bytes, so that no
      sample size makes its frames readable. JUCE's WAV reader lays out such a header's channels
      one by one in time that grows with the square of their number, only for the load to refuse
      the frames it then reports.
    The chunks are walked as JUCE walks them. */
bool hasHeaderNoReaderIsMadeFor (const juce::File& file)
{
    juce::FileInputStream fileIn (file);
    if (!fileIn.openedOk())
        return false;
    // The walk reads a few bytes at a time: from a buffer, not a system call each.
    juce::BufferedInputStream in (fileIn, 4096);
    char container[4] = {};
    if (in.read (container, 4) != 4)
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
        if (form && (std::memcmp (type, "MARK", 4) == 0 || std::memcmp (type, "COMT", 4) == 0))
        {
            constexpr juce::int64 countBytes = 2, smallestEntryBytes = 8;
            const auto held = std::min (length, total - body);
            const auto entries = held >= countBytes ? static_cast<juce::uint16> (in.readShortBigEndian()) : 0;
            if (countBytes + entries * smallestEntryBytes > std::max (held, countBytes))
                return true;
        }
        if (riff && std::memcmp (type, "LIST", 4) == 0 && length > total - body)
        {
            char listType[4] = {};
            if (in.read (listType, 4) == 4 && std::memcmp (listType, "adtl", 4) == 0)
                return true;
        }
        if (riff && std::memcmp (type, "fmt ", 4) == 0 && length >= 4)
        {
            in.readShort(); // the format tag
            if (static_cast<juce::uint16> (in.readShort()) > maxReadableFrameBytes)
                return true;
        }
        if (body + length >= total)
            return false;
        in.setPosition (body + length + (length & 1));
    }
}

/** True for an Ogg Vorbis file of chained streams (one after another, as a concatenation makes)
    of which a later one has fewer channels than the first. JUCE's reader takes the first stream's
    channel count for the whole file and copies that many channels out of every decoded piece, so
    a narrower piece is read past its end (a stereo stream followed by a mono one crashed the
    load, found by fuzzing the loader). */
bool hasNarrowerOggStream (const juce::File& file)
{
    OggVorbis_File ogg;
    if (ov_fopen (file.getFullPathName().toRawUTF8(), &ogg) != 0)
        return false; // the reader that opened it has it; nothing here to compare
    const auto* first = ov_info (&ogg, 0);
    bool narrower = false;
    for (long i = 1; first != nullptr && i < ov_streams (&ogg); ++i)
        if (const auto* link = ov_info (&ogg, static_cast<int> (i)); link != nullptr && link->channels < first->channels)
            narrower = true;
    ov_clear (&ogg);
    return narrower;
}

/** A reader for the file from the basic formats, or null. They are asked in turn, each only if it
    lists the file's extension, as juce::AudioFormatManager asks them; but a WAV file may also be
    named ".wave" and an AIFF-C file ".aifc", names that JUCE's WAV and AIFF formats do not list
    though their readers read both: such a file goes to the format whose files it holds. */
std::unique_ptr<juce::AudioFormatReader> readerFor (const juce::File& file)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    static constexpr const char* otherNames[][2] = {{".wave", ".wav"}, {".aifc", ".aif"}};
    for (const auto* names : otherNames)
        if (file.hasFileExtension (names[0]))
            if (auto* format = formats.findFormatForFileExtension (names[1]))
                if (auto in = file.createInputStream())
                    return std::unique_ptr<juce::AudioFormatReader> (format->createReaderFor (in.release(), true));
    return std::unique_ptr<juce::AudioFormatReader> (formats.createReaderFor (file));
}

bool stopped (const StopRequest& stopRequested)
{
    return stopRequested && stopRequested();
}

SampleLoadResult failure (const char* text)
{
    return {nullptr, juce::String (text)};
}

void replaceNonFinite (float* values, int count) noexcept
{
    for (int i = 0; i < count; ++i)
        if (!std::isfinite (values[i]))
            values[i] = 0.0f;
}

/** The sample a reader describes, with its channels at full length (resident, all zeros), or a
    failure when its length, channels or frame size rule it out, or when 'stopRequested' stops it.
    Throws std::bad_alloc. */
SampleLoadResult emptySampleFor (const juce::AudioFormatReader& reader, const std::string& path,
                                 const StopRequest& stopRequested)
{
    const juce::int64 length = reader.lengthInSamples;
    if (length < config::minSampleFrames || length > config::maxSampleFrames || reader.numChannels == 0)
        return failure (loadError::emptyOrTooLong);
    // Both counts may be anything below 2^32 (an AIFF's negative ones come out near it): their
    // product is taken where it always fits.
    const juce::uint64 frameBytes = juce::uint64 {reader.numChannels} * juce::uint64 {reader.bitsPerSample} / 8;
    if (frameBytes == 0 || frameBytes > static_cast<juce::uint64> (maxReadableFrameBytes))
        return failure (loadError::unsupportedFormat);

    auto sample = std::make_shared<SampleData>();
    sample->sampleRate = reader.sampleRate > 0.0 ? reader.sampleRate : config::fallbackSampleRate;
    sample->numChannels = static_cast<int> (std::min (reader.numChannels, 2u));
    sample->numFrames = static_cast<int> (length);
    sample->path = path;
    // An owner that is already going away gets no memory reserved for it.
    if (stopped (stopRequested))
        return failure (loadError::readFailed);
    // The whole length at once, so running out of memory shows before any decoding.
    sample->channels.resize (static_cast<size_t> (sample->numChannels));
    for (auto& channel : sample->channels)
    {
        const auto frames = static_cast<size_t> (sample->numFrames);
        channel.reserve (frames);
        // Zeroed a step at a time, with a look at the request between steps.
        while (channel.size() < frames)
        {
            if (stopped (stopRequested))
                return failure (loadError::readFailed);
            channel.resize (std::min (frames, channel.size() + zeroingStepFrames));
        }
    }
    return {std::move (sample), {}};
}

/** Reads frames [start, start + count) of the file into the sample's channels, non-finite values
    made 0. */
bool readPiece (juce::AudioFormatReader& reader, SampleData& sample, int start, int count)
{
    float* piece[2] = {};
    for (size_t c = 0; c < sample.channels.size(); ++c)
        piece[c] = sample.channels[c].data() + start;
    if (!reader.read (piece, sample.numChannels, start, count))
        return false;
    for (size_t c = 0; c < sample.channels.size(); ++c)
        replaceNonFinite (piece[c], count);
    return true;
}

/** True for the formats whose frames lie in the file as they are (WAV, AIFF): a reader can start
    anywhere at no cost, so several read one file at once. */
bool readsAnywhere (const juce::AudioFormatReader& reader)
{
    return reader.getFormatName() == juce::WavAudioFormat().getFormatName() ||
           reader.getFormatName() == juce::AiffAudioFormat().getFormatName();
}

/** The decoding part of a load from a WAV or AIFF file: the pieces read on every core, each by a
    reader of its own. Only the calling thread asks 'stopRequested'; the others see its answer
    before their next piece. */
SampleLoadResult decodeOnCores (const juce::File& file, const juce::AudioFormatReader& first, const std::string& path,
                                const StopRequest& stopRequested)
{
    auto result = emptySampleFor (first, path, stopRequested);
    if (result.sample == nullptr)
        return result;
    SampleData& sample = *result.sample;

    std::atomic<bool> failed{false};
    const int pieces = (sample.numFrames + parallelPieceFrames - 1) / parallelPieceFrames;
    const int runs = std::min (pieces, coreCount() * runsPerCore);
    const bool whole = forEachOnCores (
        runs,
        [&] (int run, const std::function<bool()>& stopping)
        {
            // A file that another program is still writing has grown since the first look: the
            // frames that look promised are there all the same. Any other change is another file.
            const auto reader = readerFor (file);
            if (reader == nullptr || reader->lengthInSamples < first.lengthInSamples ||
                reader->numChannels != first.numChannels || reader->bitsPerSample != first.bitsPerSample ||
                reader->usesFloatingPointData != first.usesFloatingPointData || reader->sampleRate != first.sampleRate)
            {
                failed.store (true); // the file changed under the load
                return;
            }
            for (int p = pieces * run / runs; p < pieces * (run + 1) / runs; ++p)
            {
                if (stopping() || failed.load())
                    return;
                const int start = p * parallelPieceFrames;
                if (!readPiece (*reader, sample, start, std::min (parallelPieceFrames, sample.numFrames - start)))
                    failed.store (true);
            }
        },
        stopRequested);
    if (!whole || failed.load())
        return failure (loadError::readFailed);
    return result;
}
/** Adds the onsets and the tempo to a decoded sample; a failed decode passes through. Both
    analyses ask 'stopRequested' as they go. */
SampleLoadResult analyse (SampleLoadResult decoded, const StopRequest& stopRequested)
{
    if (decoded.sample == nullptr)
        return decoded;
    // Once the owner has said stop, the analyses only give up; the load then fails.
    bool stopSeen = false;
    const StopRequest latched = [&] { return stopSeen = stopSeen || stopped (stopRequested); };
    if (latched())
        return failure (loadError::readFailed);
    try
    {
        SampleData& sample = *decoded.sample;
        std::vector<const float*> channels;
        for (const auto& channel : sample.channels)
            channels.push_back (channel.data());
        sample.onsets = chop::detectOnsets (channels.data(), sample.numChannels, sample.numFrames, sample.sampleRate,
                                            static_cast<size_t> (config::maxOnsets), latched);
        if (!stopSeen)
            sample.bpm = sync::estimateBpm (sample, latched);
    }
    catch (const std::bad_alloc&)
    {
        return failure (loadError::readFailed); // the half-analysed sample goes with the result
    }
    return stopSeen ? failure (loadError::readFailed) : std::move (decoded);
}
} // namespace

SampleLoadResult loadSample (const juce::File& file, const StopRequest& stopRequested)
{
    if (!file.existsAsFile())
        return failure (loadError::fileNotFound);
    if (isSpecialFile (file) || hasHeaderNoReaderIsMadeFor (file))
        return failure (loadError::unsupportedFormat);

    try
    {
        const auto reader = readerFor (file);
        if (reader == nullptr)
            return failure (loadError::unsupportedFormat);
        if (reader->getFormatName() == juce::OggVorbisAudioFormat().getFormatName() && hasNarrowerOggStream (file))
            return failure (loadError::unsupportedFormat);

        // A file of one piece is read by the reader that is open already.
        const auto path = file.getFullPathName().toStdString();
        const bool onCores = readsAnywhere (*reader) && reader->lengthInSamples > parallelPieceFrames;
        return analyse (onCores ? decodeOnCores (file, *reader, path, stopRequested)
                                : decodeSample (*reader, path, stopRequested),
                        stopRequested);
    }
    catch (const std::bad_alloc&)
    {
        return failure (loadError::readFailed);
    }
}

SampleLoadResult loadSample (juce::AudioFormatReader& reader, const std::string& path, const StopRequest& stopRequested)
{
    return analyse (decodeSample (reader, path, stopRequested), stopRequested);
}

SampleLoadResult decodeSample (juce::AudioFormatReader& reader, const std::string& path,
                               const StopRequest& stopRequested)
{
    try
    {
        auto result = emptySampleFor (reader, path, stopRequested);
        if (result.sample == nullptr)
            return result;
        // Piece by piece, so a stop request is seen within one piece.
        SampleData& sample = *result.sample;
        for (int start = 0; start < sample.numFrames; start += decodeChunkFrames)
        {
            if (stopped (stopRequested))
                return failure (loadError::readFailed);
            if (!readPiece (reader, sample, start, std::min (decodeChunkFrames, sample.numFrames - start)))
                return failure (loadError::readFailed);
        }
        return result;
    }
    catch (const std::bad_alloc&)
    {
        return failure (loadError::readFailed); // whatever was filled goes with the half-made sample
    }
}

} // namespace zoral

// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/analysis/SampleLoading.h"

#include "support/NamedCases.h"
#include "support/SignalFixtures.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <functional>
#include <future>
#include <limits>
#include <new>
#include <thread>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zoral::test
{
namespace
{
constexpr float nan = std::numeric_limits<float>::quiet_NaN();
constexpr float inf = std::numeric_limits<float>::infinity();

/** Values that every format here stores closely: multiples of 1/128 below full scale, with a
    different pattern per channel. */
Channels pattern (int numChannels, int frames)
{
    Channels out (static_cast<size_t> (numChannels));
    for (int c = 0; c < numChannels; ++c)
        for (int i = 0; i < frames; ++i)
            out[static_cast<size_t> (c)].push_back (static_cast<float> ((i * 7 + c * 29) % 200 - 100) / 128.0f);
    return out;
}

Channels sineChannels (int numChannels, int frames, double hz, double rate)
{
    Channels out (static_cast<size_t> (numChannels));
    for (int c = 0; c < numChannels; ++c)
        for (int i = 0; i < frames; ++i)
            out[static_cast<size_t> (c)].push_back (
                static_cast<float> (0.5 * std::sin (6.283185307179586 * hz * i / rate + c)));
    return out;
}

juce::File write (const juce::File& file, juce::AudioFormat&& format, const Channels& channels, int bits,
                  double rate = 44100.0, int quality = 0)
{
    writeAudioFile (file, format, channels, rate, bits, quality);
    return file;
}

juce::MemoryBlock contentsOf (const juce::File& file)
{
    juce::MemoryBlock data;
    EXPECT_TRUE (file.loadFileAsData (data));
    return data;
}

/** Offset of the body of the RIFF chunk 'id' in a WAV file (its 4-byte length lies just before). */
size_t chunkBody (const juce::File& file, const char* id)
{
    const auto data = contentsOf (file);
    const auto* bytes = static_cast<const uint8_t*> (data.getData());
    for (size_t at = 12; at + 8 <= data.getSize();)
    {
        const uint32_t length =
            bytes[at + 4] | (bytes[at + 5] << 8) | (bytes[at + 6] << 16) | ((uint32_t)bytes[at + 7] << 24);
        if (std::memcmp (bytes + at, id, 4) == 0)
            return at + 8;
        at += 8 + length + (length & 1);
    }
    ADD_FAILURE() << "no chunk " << id;
    return 0;
}

/** Replaces 'bytes.size()' bytes of a file at 'offset'. */
void patch (const juce::File& file, size_t offset, std::initializer_list<uint8_t> bytes)
{
    auto data = contentsOf (file);
    ASSERT_LE (offset + bytes.size(), data.getSize());
    size_t i = offset;
    for (const auto b : bytes)
        static_cast<uint8_t*> (data.getData())[i++] = b;
    ASSERT_TRUE (file.replaceWithData (data.getData(), data.getSize()));
}

/** Offset of the first occurrence of 'id' in a file: the chunk ids of an AIFF, whose big-endian
    lengths chunkBody does not read. */
size_t offsetOf (const juce::File& file, const char* id)
{
    const auto data = contentsOf (file);
    const auto* bytes = static_cast<const char*> (data.getData());
    for (size_t at = 0; at + 4 <= data.getSize(); ++at)
        if (std::memcmp (bytes + at, id, 4) == 0)
            return at;
    ADD_FAILURE() << "no " << id;
    return 0;
}

/** Appends a chunk 'id' whose length field says 'claimed' and which holds 'held' zero bytes to a
    WAV (little-endian lengths) or an AIFF (big-endian), and grows the container's length to
    match. */
void appendChunk (const juce::File& file, const char* id, uint32_t claimed, uint32_t held)
{
    auto data = contentsOf (file);
    const bool bigEndian = std::memcmp (data.getData(), "FORM", 4) == 0;
    const auto put = [bigEndian] (uint8_t* at, uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            at[i] = static_cast<uint8_t> (v >> (bigEndian ? 24 - 8 * i : 8 * i));
    };
    uint8_t header[8];
    std::memcpy (header, id, 4);
    put (header + 4, claimed);
    data.append (header, 8);
    const std::vector<uint8_t> body (held, 0);
    data.append (body.data(), body.size());
    put (static_cast<uint8_t*> (data.getData()) + 4, static_cast<uint32_t> (data.getSize() - 8));
    ASSERT_TRUE (file.replaceWithData (data.getData(), data.getSize()));
}

void truncate (const juce::File& file, size_t size)
{
    const auto data = contentsOf (file);
    ASSERT_LT (size, data.getSize());
    ASSERT_TRUE (file.replaceWithData (data.getData(), size));
}

// In a WAV's "fmt " chunk the sample rate follows the format tag and the channel count.
constexpr size_t rateInFormatChunk = 4;

using Maker = std::function<juce::File (const juce::File& folder)>;

/** Makes 'name' in the case's folder with 'Format'. */
template <typename Format>
Maker fileOf (const char* name, Channels channels, int bits, double rate = 44100.0, int quality = 0)
{
    return [=] (const juce::File& folder)
    { return write (folder.getChildFile (name), Format(), channels, bits, rate, quality); };
}

/** Makes 'name' in the case's folder as an AIFF-C file at 44.1 kHz, written here byte by byte
    (JUCE writes only the plain AIFF form): 16-bit samples for the compression types "NONE"
    (big-endian) and "sowt" (little-endian), 32-bit floats for "fl32"; any other type stores the
    16-bit big-endian bytes under its name. */
Maker aifcOf (const char* name, Channels channels, const char* compression)
{
    return [=] (const juce::File& folder)
    {
        const bool floats = std::strcmp (compression, "fl32") == 0;
        const bool littleEndian = std::strcmp (compression, "sowt") == 0;
        const auto frames = channels[0].size();

        juce::MemoryOutputStream sound;
        sound.writeIntBigEndian (0); // offset
        sound.writeIntBigEndian (0); // block size
        for (size_t i = 0; i < frames; ++i)
            for (const auto& channel : channels)
            {
                const auto value = static_cast<short> (std::lround (channel[i] * 32768.0f));
                if (floats)
                    sound.writeFloatBigEndian (channel[i]);
                else if (littleEndian)
                    sound.writeShort (value);
                else
                    sound.writeShortBigEndian (value);
            }

        juce::MemoryOutputStream common;
        common.writeShortBigEndian (static_cast<short> (channels.size()));
        common.writeIntBigEndian (static_cast<int> (frames));
        common.writeShortBigEndian (floats ? 32 : 16);
        const uint8_t rate44100[10] = {0x40, 0x0e, 0xac, 0x44, 0, 0, 0, 0, 0, 0}; // 80-bit extended
        common.write (rate44100, sizeof (rate44100));
        common.write (compression, 4);
        common.writeShort (0); // an empty compression name and its pad byte

        juce::MemoryOutputStream version;
        version.writeIntBigEndian (static_cast<int> (0xa2805140u));

        juce::MemoryOutputStream chunks;
        for (const auto& [id, body] : {std::pair{"FVER", &version}, std::pair{"COMM", &common}, std::pair{"SSND", &sound}})
        {
            chunks.write (id, 4);
            chunks.writeIntBigEndian (static_cast<int> (body->getDataSize()));
            chunks.write (body->getData(), body->getDataSize());
            if ((body->getDataSize() & 1) != 0)
                chunks.writeByte (0);
        }
        juce::MemoryOutputStream form;
        form.write ("FORM", 4);
        form.writeIntBigEndian (static_cast<int> (chunks.getDataSize() + 4));
        form.write ("AIFC", 4);
        form.write (chunks.getData(), chunks.getDataSize());

        const auto file = folder.getChildFile (name);
        EXPECT_TRUE (file.replaceWithData (form.getData(), form.getDataSize()));
        return file;
    };
}

/** Makes the file with 'make', then damages it with 'edit'. */
Maker edited (Maker make, std::function<void (const juce::File&)> edit)
{
    return [=] (const juce::File& folder)
    {
        const auto file = make (folder);
        edit (file);
        return file;
    };
}

/** Makes two files with 'first' and 'second' and puts them one after the other in 'name': for Ogg,
    a file of chained streams. */
Maker chained (const char* name, Maker first, Maker second)
{
    return [=] (const juce::File& folder)
    {
        const auto part = [&folder] (const Maker& make, const char* subfolder)
        {
            const auto where = folder.getChildFile (subfolder);
            EXPECT_TRUE (where.createDirectory());
            return contentsOf (make (where));
        };
        auto bytes = part (first, "first");
        const auto rest = part (second, "second");
        bytes.append (rest.getData(), rest.getSize());
        const auto file = folder.getChildFile (name);
        EXPECT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));
        return file;
    };
}

Channels oneAfterTheOther (Channels a, const Channels& b)
{
    for (size_t c = 0; c < a.size(); ++c)
        a[c].insert (a[c].end(), b[c].begin(), b[c].end());
    return a;
}

struct LoadCase
{
    const char* name;
    Maker make;
    const char* error = nullptr; // expected error text; null for a successful load
    Channels want = {};          // expected channels of a successful load
    float tolerance = 0.0f;
    double rate = 44100.0;
};

Channels withTruncatedTail (Channels c, int keep)
{
    for (auto& channel : c)
        std::fill (channel.begin() + keep, channel.end(), 0.0f);
    return c;
}

using Wav = juce::WavAudioFormat;
const Channels nonFinite = {{0.25f, nan, -inf, 0.5f, inf, -0.125f, nan, 1.0f}};
const Channels nonFiniteAsZero = {{0.25f, 0.0f, 0.0f, 0.5f, 0.0f, -0.125f, 0.0f, 1.0f}};
const auto sine441 = sineChannels (2, 44100, 441.0, 44100.0);

const LoadCase loadCases[] = {
    {"OneFrame", fileOf<Wav> ("a.wav", pattern (1, 1), 16), loadError::emptyOrTooLong},
    {"NoFrames", fileOf<Wav> ("a.wav", pattern (1, 0), 16), loadError::emptyOrTooLong},
    {"TwoFrames", fileOf<Wav> ("a.wav", pattern (2, 2), 16), nullptr, pattern (2, 2), 1.0e-4f},
    {"Mono16Bit", fileOf<Wav> ("a.wav", pattern (1, 3000), 16), nullptr, pattern (1, 3000), 1.0e-4f},
    {"Stereo24BitAt96k", fileOf<Wav> ("a.wav", pattern (2, 3000), 24, 96000.0), nullptr, pattern (2, 3000), 1.0e-6f,
     96000.0},
    {"SixChannelsGiveTheFirstTwo", fileOf<Wav> ("a.wav", pattern (6, 3000), 24), nullptr, pattern (2, 3000), 1.0e-6f},
    {"FloatNonFiniteBecomesZero", fileOf<Wav> ("a.wav", nonFinite, 32), nullptr, nonFiniteAsZero, 0.0f},
    {"Aiff", fileOf<juce::AiffAudioFormat> ("a.aif", pattern (2, 3000), 16), nullptr, pattern (2, 3000), 1.0e-4f},
    // Long enough to be read in several pieces by several readers at once.
    {"LongWavReadInPieces", fileOf<Wav> ("a.wav", pattern (2, 700001), 24), nullptr, pattern (2, 700001), 1.0e-6f},
    {"LongAiffReadInPieces", fileOf<juce::AiffAudioFormat> ("a.aif", pattern (2, 600000), 16), nullptr,
     pattern (2, 600000), 1.0e-4f},
    {"Flac", fileOf<juce::FlacAudioFormat> ("a.flac", pattern (2, 3000), 24), nullptr, pattern (2, 3000), 1.0e-6f},
    // Lossy: a plain sine comes back close, not equal.
    {"OggVorbis", fileOf<juce::OggVorbisAudioFormat> ("a.ogg", sine441, 16, 44100.0, 5), nullptr, sine441, 0.05f},
    // Chained streams play one after the other; a later stream narrower than the first was read
    // past the end of its decoded channels (found by fuzzing the loader): refused.
    {"ChainedOggOfOneWidth",
     chained ("a.ogg", fileOf<juce::OggVorbisAudioFormat> ("a.ogg", sine441, 16, 44100.0, 5),
              fileOf<juce::OggVorbisAudioFormat> ("a.ogg", sine441, 16, 44100.0, 5)),
     nullptr, oneAfterTheOther (sine441, sine441), 0.05f},
    {"ChainedOggWithANarrowerStream",
     chained ("a.ogg", fileOf<juce::OggVorbisAudioFormat> ("a.ogg", sine441, 16, 44100.0, 5),
              fileOf<juce::OggVorbisAudioFormat> ("a.ogg", {sine441[0]}, 16, 44100.0, 5)),
     loadError::unsupportedFormat},
    // JUCE's readers refuse a zero rate (only a platform codec reader could report one; the rule
    // that reads it as 44100 is checked with a reader of our own below).
    {"ZeroRateHeader",
     edited (fileOf<Wav> ("a.wav", pattern (1, 3000), 16),
             [] (const juce::File& f) {
                 patch (f, chunkBody (f, "fmt ") + rateInFormatChunk, {0, 0, 0, 0});
             }),
     loadError::unsupportedFormat},
    {"UnknownExtension", fileOf<Wav> ("a.xyz", pattern (1, 3000), 16), loadError::unsupportedFormat},
    // Formats are chosen by extension: FLAC data in a .wav file opens with no format.
    {"FlacNamedWav", fileOf<juce::FlacAudioFormat> ("a.wav", pattern (1, 3000), 16), loadError::unsupportedFormat},
    // The other names of WAV and AIFF-C files, which JUCE's formats do not list, used to open with
    // no format: files the window takes were refused as "Unsupported format".
    {"UpperCaseWav", fileOf<Wav> ("A.WAV", pattern (2, 3000), 16), nullptr, pattern (2, 3000), 1.0e-4f},
    {"WavNamedWave", fileOf<Wav> ("a.wave", pattern (2, 3000), 16), nullptr, pattern (2, 3000), 1.0e-4f},
    {"UpperCaseWave", fileOf<Wav> ("A.WAVE", pattern (1, 3000), 24), nullptr, pattern (1, 3000), 1.0e-6f},
    {"LongWaveReadInPieces", fileOf<Wav> ("a.wave", pattern (2, 700001), 24), nullptr, pattern (2, 700001), 1.0e-6f},
    {"AifcUncompressed", aifcOf ("a.aifc", pattern (2, 3000), "NONE"), nullptr, pattern (2, 3000), 1.0e-4f},
    {"AifcLittleEndian", aifcOf ("a.aifc", pattern (2, 3000), "sowt"), nullptr, pattern (2, 3000), 1.0e-4f},
    {"AifcFloat", aifcOf ("a.aifc", nonFinite, "fl32"), nullptr, nonFiniteAsZero, 0.0f},
    {"UpperCaseAifc", aifcOf ("A.AIFC", pattern (1, 3000), "NONE"), nullptr, pattern (1, 3000), 1.0e-4f},
    {"LongAifcReadInPieces", aifcOf ("a.aifc", pattern (2, 600000), "sowt"), nullptr, pattern (2, 600000), 1.0e-4f},
    {"AifcNamedAif", aifcOf ("a.aif", pattern (2, 3000), "sowt"), nullptr, pattern (2, 3000), 1.0e-4f},
    // Compressed AIFF-C data is not read as plain samples.
    {"AifcCompressed", aifcOf ("a.aifc", pattern (1, 3000), "ima4"), loadError::unsupportedFormat},
    // The other names reach only the format they belong to.
    {"FlacNamedWave", fileOf<juce::FlacAudioFormat> ("a.wave", pattern (1, 3000), 16), loadError::unsupportedFormat},
    {"WavNamedAifc", fileOf<Wav> ("a.aifc", pattern (1, 3000), 16), loadError::unsupportedFormat},
    {"Directory", [] (const juce::File& d) { return d; }, loadError::fileNotFound},
    {"MissingFile", [] (const juce::File& d) { return d.getChildFile ("missing.wav"); }, loadError::fileNotFound},
    {"EmptyPath", [] (const juce::File&) { return juce::File(); }, loadError::fileNotFound},
    {"TruncatedHeader",
     edited (fileOf<Wav> ("a.wav", pattern (1, 3000), 16), [] (const juce::File& f) { truncate (f, 20); }),
     loadError::unsupportedFormat},
    // The header's length holds; what is missing reads as silence.
    {"TruncatedData",
     edited (fileOf<Wav> ("a.wav", pattern (1, 3000), 16),
             [] (const juce::File& f) { truncate (f, chunkBody (f, "data") + 2 * 1000); }),
     nullptr, withTruncatedTail (pattern (1, 3000), 1000), 1.0e-4f},
    // A header that claims 30,000,001 frames is refused before anything is read.
    {"HeaderClaimsTooManyFrames",
     edited (fileOf<Wav> ("a.wav", pattern (1, 3000), 16),
             [] (const juce::File& f) {
                 patch (f, chunkBody (f, "data") - 4, {0x02, 0x87, 0x93, 0x03});
             }), // 60,000,002 bytes
     loadError::emptyOrTooLong},
    // A frame of 2881 16-bit channels (5762 bytes) once hung JUCE's reader for good (found by
    // fuzzing the loader): refused. The header's channel count is raised and its length made to
    // cover two such frames; the bytes the file lacks read as silence.
    {"WavFrameTooWideToRead",
     edited (fileOf<Wav> ("a.wav", pattern (1, 3000), 16),
             [] (const juce::File& f) {
                 patch (f, chunkBody (f, "fmt ") + 2, {0x41, 0x0b});     // 2881 channels
                 patch (f, chunkBody (f, "data") - 4, {0x04, 0x2d, 0, 0}); // 11524 bytes
             }),
     loadError::unsupportedFormat},
    {"AiffFrameTooWideToRead",
     edited (fileOf<juce::AiffAudioFormat> ("a.aif", pattern (1, 3000), 16),
             [] (const juce::File& f) {
                 patch (f, offsetOf (f, "COMM") + 8, {0x0b, 0x41});             // 2881 channels
                 patch (f, offsetOf (f, "SSND") + 4, {0, 0, 0x2d, 0x0c});       // 8 + 11524 bytes
             }),
     loadError::unsupportedFormat},
    // JUCE's readers allocate some metadata chunks at their claimed length up front, and walk a
    // "smpl" chunk's loops up to it: damaged lengths asked for gigabytes and kept a 276-byte WAV
    // loading for minutes (both found by fuzzing the loader). Refused; sound ones still load.
    {"WavSamplerChunkLongerThanTheFile",
     edited (fileOf<Wav> ("a.wav", pattern (1, 3000), 16),
             [] (const juce::File& f) { appendChunk (f, "smpl", 0x7ffffff0u, 60); }),
     loadError::unsupportedFormat},
    {"WavCueChunkLongerThanTheFile",
     edited (fileOf<Wav> ("a.wav", pattern (1, 3000), 16),
             [] (const juce::File& f) { appendChunk (f, "cue ", 0xfffffff0u, 4); }),
     loadError::unsupportedFormat},
    {"WavWithASoundSamplerChunk",
     edited (fileOf<Wav> ("a.wav", pattern (1, 3000), 16),
             [] (const juce::File& f) { appendChunk (f, "smpl", 60, 60); }),
     nullptr, pattern (1, 3000), 1.0e-4f},
    // A list of cue labels ("LIST" of "adtl") that claims more bytes than the file holds: JUCE's
    // reader walks its entries until the claimed end, and at the end of the file reads nothing for
    // ever (a 2 KiB file hung the load, found by fuzzing the loader). Refused; a list that fits
    // still loads.
    {"WavCueLabelListLongerThanTheFile",
     edited (fileOf<Wav> ("a.wav", pattern (1, 3000), 16),
             [] (const juce::File& f) {
                 appendChunk (f, "LIST", 0x05000028u, 12);
                 patch (f, offsetOf (f, "LIST") + 8, {'a', 'd', 't', 'l'});
             }),
     loadError::unsupportedFormat},
    {"WavWithACueLabelListThatFits",
     edited (fileOf<Wav> ("a.wav", pattern (1, 3000), 16),
             [] (const juce::File& f) {
                 appendChunk (f, "LIST", 12, 12);
                 patch (f, offsetOf (f, "LIST") + 8, {'a', 'd', 't', 'l'});
             }),
     nullptr, pattern (1, 3000), 1.0e-4f},
    {"AiffInstrumentChunkLongerThanTheFile",
     edited (fileOf<juce::AiffAudioFormat> ("a.aif", pattern (1, 3000), 16),
             [] (const juce::File& f) { appendChunk (f, "INST", 0xfffffff0u, 20); }),
     loadError::unsupportedFormat},
    {"AiffWithASoundInstrumentChunk",
     edited (fileOf<juce::AiffAudioFormat> ("a.aif", pattern (1, 3000), 16),
             [] (const juce::File& f) { appendChunk (f, "INST", 20, 20); }),
     nullptr, pattern (1, 3000), 1.0e-4f},
    // A marker or comment count that the chunk's bytes cannot hold (each entry takes at least 8)
    // kept a 1 KiB file loading for seconds (found by fuzzing the loader): refused. Counts that
    // fit still load.
    {"AiffCountsMoreCommentsThanItsChunkHolds",
     edited (fileOf<juce::AiffAudioFormat> ("a.aif", pattern (1, 3000), 16),
             [] (const juce::File& f) {
                 appendChunk (f, "COMT", 10, 10);
                 patch (f, offsetOf (f, "COMT") + 8, {0x40, 0x00}); // 16,384 comments
             }),
     loadError::unsupportedFormat},
    {"AiffCountsMoreMarkersThanItsChunkHolds",
     edited (fileOf<juce::AiffAudioFormat> ("a.aif", pattern (1, 3000), 16),
             [] (const juce::File& f) {
                 appendChunk (f, "MARK", 18, 18);
                 patch (f, offsetOf (f, "MARK") + 8, {0x00, 0x03}); // 3 markers in 16 bytes
             }),
     loadError::unsupportedFormat},
    {"AiffWithMarkersItsChunkHolds",
     edited (fileOf<juce::AiffAudioFormat> ("a.aif", pattern (1, 3000), 16),
             [] (const juce::File& f) {
                 appendChunk (f, "MARK", 18, 18);
                 patch (f, offsetOf (f, "MARK") + 8, {0x00, 0x02}); // 2 markers, 8 bytes each
             }),
     nullptr, pattern (1, 3000), 1.0e-4f},
    // Negative channel and bit counts read as numbers near 2^32, whose product overflowed the
    // frame size's arithmetic (found by fuzzing the loader): refused. Without a sound chunk, so
    // that the length of the COMM chunk stands and the frame size is what is checked.
    {"AiffNegativeChannelsAndSampleSize",
     edited (fileOf<juce::AiffAudioFormat> ("a.aif", pattern (1, 3000), 16),
             [] (const juce::File& f) {
                 patch (f, offsetOf (f, "COMM") + 8, {0x99, 0x01});  // -26,367 channels
                 patch (f, offsetOf (f, "COMM") + 14, {0x99, 0x08}); // -26,360 bits
                 patch (f, offsetOf (f, "SSND"), {'X', 'X', 'X', 'X'});  // the COMM frame count stands
             }),
     loadError::unsupportedFormat},
    // A sample size of 0 bits and no sound chunk (so the frame count of the COMM chunk stands)
    // once made JUCE's reader divide by zero and crash (found by fuzzing the loader): refused.
    {"AiffFrameOfNoBytes",
     edited (fileOf<juce::AiffAudioFormat> ("a.aif", pattern (1, 3000), 16),
             [] (const juce::File& f) {
                 patch (f, offsetOf (f, "COMM") + 14, {0x00, 0x00}); // sample size
                 patch (f, offsetOf (f, "SSND"), {'X', 'X', 'X', 'X'});
             }),
     loadError::unsupportedFormat},
    // More channels than a readable frame has bytes: refused before JUCE lays them out.
    {"WavWithMoreChannelsThanAFrameMayHaveBytes",
     edited (fileOf<Wav> ("a.wav", pattern (1, 3000), 8),
             [] (const juce::File& f) { patch (f, chunkBody (f, "fmt ") + 2, {0x81, 0x16}); }), // 5761
     loadError::unsupportedFormat},
    // 2880 channels (5760 bytes) still read: frame 0 holds samples 0 and 1 of the original mono
    // data in channels 0 and 1, frame 1 samples 2880 and 2881.
    {"WidestReadableFrame",
     edited (fileOf<Wav> ("a.wav", pattern (1, 3000), 16),
             [] (const juce::File& f) {
                 patch (f, chunkBody (f, "fmt ") + 2, {0x40, 0x0b});     // 2880 channels
                 patch (f, chunkBody (f, "data") - 4, {0x00, 0x2d, 0, 0}); // 11520 bytes
             }),
     nullptr,
     {{pattern (1, 3000)[0][0], pattern (1, 3000)[0][2880]}, {pattern (1, 3000)[0][1], pattern (1, 3000)[0][2881]}},
     1.0e-4f},
};

using SampleLoadingFiles = NamedCaseTest<LoadCase>;

TEST_P (SampleLoadingFiles, LoadsOrReportsTheError)
{
    const auto& c = GetParam();
    const auto file = c.make (freshFixtureFolder (c.name));
    const auto result = loadSample (file);

    if (c.error != nullptr)
    {
        EXPECT_EQ (result.sample, nullptr);
        EXPECT_EQ (result.error, juce::String (c.error));
        return;
    }

    ASSERT_NE (result.sample, nullptr) << result.error;
    EXPECT_TRUE (result.error.isEmpty());
    const auto& s = *result.sample;
    EXPECT_EQ (s.path, file.getFullPathName().toStdString());
    EXPECT_EQ (s.sampleRate, c.rate);
    EXPECT_EQ (s.stretchRatio, 1.0);
    ASSERT_EQ (s.numChannels, static_cast<int> (c.want.size()));
    ASSERT_EQ (s.channels.size(), c.want.size());
    ASSERT_EQ (s.numFrames, static_cast<int> (c.want[0].size()));
    for (size_t ch = 0; ch < c.want.size(); ++ch)
    {
        ASSERT_EQ (s.channels[ch].size(), c.want[ch].size());
        for (size_t i = 0; i < c.want[ch].size(); ++i)
        {
            ASSERT_TRUE (std::isfinite (s.channels[ch][i])) << "channel " << ch << " frame " << i;
            ASSERT_NEAR (s.channels[ch][i], c.want[ch][i], c.tolerance) << "channel " << ch << " frame " << i;
        }
    }
}

INSTANTIATE_TEST_SUITE_P (Fixtures, SampleLoadingFiles, testing::ValuesIn (loadCases),
                          CaseName{});

TEST (SampleLoading, TwoFramesLoadWithoutOnsetsOrTempo)
{
    const auto file =
        write (freshFixtureFolder ("two").getChildFile ("a.wav"), juce::WavAudioFormat(), {{0.5f, -0.5f}}, 16);
    const auto result = loadSample (file);
    ASSERT_NE (result.sample, nullptr);
    EXPECT_TRUE (result.sample->onsets.empty());
    EXPECT_EQ (result.sample->bpm, 0.0);
}

TEST (SampleLoading, NamedPipeIsRefusedWithoutWaitingForAWriter)
{
    // Opening a named pipe waits until something writes into it: a pipe named like a sound file
    // held the one load thread for good, and every load after it queued behind.
    const auto pipe = freshFixtureFolder ("pipe").getChildFile ("a.wav");
    ASSERT_EQ (mkfifo (pipe.getFullPathName().toRawUTF8(), 0644), 0);
    auto load = std::async (std::launch::async, [&] { return loadSample (pipe); });
    if (load.wait_for (std::chrono::seconds (5)) != std::future_status::ready)
    {
        ADD_FAILURE() << "the load waits on the pipe";
        // A writer that comes and goes lets each opening of the pipe see its end and return.
        for (int i = 0; i < 100 && load.wait_for (std::chrono::milliseconds (50)) != std::future_status::ready; ++i)
            close (open (pipe.getFullPathName().toRawUTF8(), O_WRONLY | O_NONBLOCK));
    }
    const auto result = load.get();
    EXPECT_EQ (result.sample, nullptr);
    EXPECT_EQ (result.error, juce::String (loadError::unsupportedFormat));
}

/** Makes 'file' what another program writing it has made of it by now, while the load runs. */
using Change = std::function<void (const juce::File& file)>;

struct ChangingFileCase
{
    const char* name;
    Maker make;
    Change change;
    const char* error;
    Channels want;
};

/** Appends 'frames' more 16-bit frames of 'channels' channels to a WAV or an AIFF and updates
    the lengths in its header in place, as a recorder that keeps its file readable does. */
Change growBy (int channels, int frames)
{
    return [=] (const juce::File& file)
    {
        const bool aiff = std::memcmp (contentsOf (file).getData(), "FORM", 4) == 0;
        const auto appended = static_cast<uint32_t> (channels * frames * 2);
        {
            juce::FileOutputStream out (file);
            out.setPosition (file.getSize());
            out.writeRepeatedByte (0x11, appended);
        }
        const auto grown = static_cast<uint32_t> (file.getSize());
        const auto field = [&] (size_t at, uint32_t value)
        {
            const auto* v = reinterpret_cast<const uint8_t*> (&value);
            if (aiff)
                patch (file, at, {v[3], v[2], v[1], v[0]});
            else
                patch (file, at, {v[0], v[1], v[2], v[3]});
        };
        field (4, grown - 8);
        if (aiff)
        {
            // The sound chunk holds an offset and a block size before the frames.
            const size_t sound = offsetOf (file, "SSND");
            const uint32_t soundLength = grown - static_cast<uint32_t> (sound) - 8;
            field (sound + 4, soundLength);
            field (offsetOf (file, "COMM") + 8 + 2, (soundLength - 8) / static_cast<uint32_t> (channels * 2));
        }
        else
        {
            const size_t dataLength = chunkBody (file, "data") - 4;
            field (dataLength, grown - static_cast<uint32_t> (dataLength) - 4);
        }
    };
}

using SampleLoadingChangingFiles = NamedCaseTest<ChangingFileCase>;

TEST_P (SampleLoadingChangingFiles, ReadsTheFileAsItWasOpened)
{
    // A WAV or AIFF long enough to be read on every core is opened again by each core's reader:
    // one that another program was still writing (its header told a longer length by then) failed
    // as "Read failed", though every frame the first look promised was there.
    const auto& c = GetParam();
    const auto file = c.make (freshFixtureFolder (c.name));
    bool changed = false;
    // The first question comes after the file was first opened and before the cores open it.
    const auto result = loadSample (file,
                                    [&]
                                    {
                                        if (!std::exchange (changed, true))
                                            c.change (file);
                                        return false;
                                    });
    ASSERT_TRUE (changed);
    if (c.error != nullptr)
    {
        EXPECT_EQ (result.sample, nullptr);
        EXPECT_EQ (result.error, juce::String (c.error));
        return;
    }
    ASSERT_NE (result.sample, nullptr) << result.error;
    ASSERT_EQ (result.sample->channels.size(), c.want.size());
    for (size_t ch = 0; ch < c.want.size(); ++ch)
    {
        const auto& got = result.sample->channels[ch];
        ASSERT_EQ (got.size(), c.want[ch].size());
        for (size_t i = 0; i < got.size(); ++i)
            ASSERT_NEAR (got[i], c.want[ch][i], 1.0e-4f) << "channel " << ch << " frame " << i;
    }
}

const Channels longPattern = pattern (2, 300000);

INSTANTIATE_TEST_SUITE_P (
    Cases, SampleLoadingChangingFiles,
    testing::Values (ChangingFileCase{"WavGrowing", fileOf<Wav> ("a.wav", longPattern, 16), growBy (2, 100000), nullptr,
                                      longPattern},
                     ChangingFileCase{"AiffGrowing", fileOf<juce::AiffAudioFormat> ("a.aif", longPattern, 16),
                                      growBy (2, 100000), nullptr, longPattern},
                     // Another file in its place: its frames are not the ones the first look measured.
                     ChangingFileCase{"WavReplacedByALongerOneOfOtherSamples",
                                      fileOf<Wav> ("a.wav", longPattern, 16),
                                      [] (const juce::File& f) { write (f, Wav(), pattern (2, 400000), 24); },
                                      loadError::readFailed,
                                      {}},
                     ChangingFileCase{"WavCutShort",
                                      fileOf<Wav> ("a.wav", longPattern, 16),
                                      [] (const juce::File& f) { write (f, Wav(), pattern (2, 200000), 16); },
                                      loadError::readFailed,
                                      {}}),
    CaseName{});

TEST (SampleLoading, AnalysesTheDecodedSound)
{
    // Sixteen beats at 100 BPM in the right channel only: the onsets and the tempo come from the
    // file's contents, the mix of both channels.
    const auto track = clickTrack (100.0, 16, 44100.0);
    const auto file = write (freshFixtureFolder ("clicks").getChildFile ("a.flac"), juce::FlacAudioFormat(),
                             {std::vector<float> (track.size(), 0.0f), track}, 24);
    const auto result = loadSample (file);
    ASSERT_NE (result.sample, nullptr);
    EXPECT_NEAR (result.sample->bpm, 100.0, 0.5);

    // Beat 0 starts in block 0, which never yields an onset; every later beat does, at most a
    // block plus the 3 ms look-back before it.
    const auto& onsets = result.sample->onsets;
    EXPECT_EQ (onsets.size(), 15u);
    for (int beat = 1; beat < 16; ++beat)
    {
        const int at = beatFrame (beat, 100.0, 44100.0);
        EXPECT_TRUE (std::any_of (onsets.begin(), onsets.end(),
                                  [&] (const Onset& o) { return o.position <= at && o.position >= at - 221 - 132; }))
            << "beat " << beat;
    }
}

TEST (SampleLoading, TruncatedFlacKeepsWhatDecodes)
{
    // Half of the file's bytes: the frames that decode come back as written, the rest of the
    // length the header gives is silence.
    const auto want = pattern (2, 30000);
    const auto file = write (freshFixtureFolder ("cut").getChildFile ("a.flac"), juce::FlacAudioFormat(), want, 24);
    truncate (file, static_cast<size_t> (file.getSize() / 2));

    const auto result = loadSample (file);
    ASSERT_NE (result.sample, nullptr) << result.error;
    const auto& s = *result.sample;
    ASSERT_EQ (s.numChannels, 2);
    ASSERT_EQ (s.numFrames, 30000);
    int intact = 0;
    while (intact < s.numFrames && std::abs (s.channels[0][(size_t)intact] - want[0][(size_t)intact]) < 1.0e-6f)
        ++intact;
    EXPECT_GE (intact, 4096); // at least the first whole FLAC block
    EXPECT_LT (intact, 30000);
    for (size_t c = 0; c < 2; ++c)
        for (auto i = static_cast<size_t> (intact); i < 30000; ++i)
            ASSERT_EQ (s.channels[c][i], 0.0f) << "channel " << c << " frame " << i;
}

/** A reader of our own, for what no file on this platform produces: a zero rate, a decoder
    error, memory running out. */
class FakeReader : public juce::AudioFormatReader
{
public:
    enum class Behaviour
    {
        ramp,
        fail,
        outOfMemory
    };

    FakeReader (double rate, unsigned int channels, juce::int64 frames, Behaviour b)
        : juce::AudioFormatReader (nullptr, "fake")
        , behaviour (b)
    {
        sampleRate = rate;
        numChannels = channels;
        lengthInSamples = frames;
        bitsPerSample = 32;
        usesFloatingPointData = true;
    }

    bool readSamples (int* const* dest, int numDest, int offset, juce::int64 start, int count) override
    {
        ++reads;
        if (behaviour == Behaviour::fail)
            return false;
        if (behaviour == Behaviour::outOfMemory)
            throw std::bad_alloc();
        for (int c = 0; c < numDest; ++c)
            if (dest[c] != nullptr)
                for (int i = 0; i < count; ++i)
                    reinterpret_cast<float*> (dest[c])[offset + i] =
                        static_cast<float> (c * 1000 + start + i) / 65536.0f;
        return true;
    }

    int reads = 0;

private:
    Behaviour behaviour;
};

TEST (SampleLoading, ReaderCases)
{
    using B = FakeReader::Behaviour;
    struct Case
    {
        const char* name;
        double rate;
        unsigned int channels;
        juce::int64 frames;
        B behaviour;
        const char* error;
        double wantRate;
        int wantChannels;
    };
    const Case cases[] = {
        {"zero rate reads as 44100", 0.0, 1, 100, B::ramp, nullptr, 44100.0, 1},
        {"negative rate reads as 44100", -48000.0, 2, 100, B::ramp, nullptr, 44100.0, 2},
        {"three channels give the first two", 48000.0, 3, 100, B::ramp, nullptr, 48000.0, 2},
        {"no channels", 44100.0, 0, 100, B::ramp, loadError::emptyOrTooLong, 0, 0},
        {"more than 30,000,000 frames", 44100.0, 2, 30000001, B::ramp, loadError::emptyOrTooLong, 0, 0},
        {"decoder error", 44100.0, 2, 100, B::fail, loadError::readFailed, 0, 0},
        {"memory runs out", 44100.0, 2, 100, B::outOfMemory, loadError::readFailed, 0, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        FakeReader reader (c.rate, c.channels, c.frames, c.behaviour);
        const auto result = loadSample (reader, "/some/where.wav");
        if (c.error != nullptr)
        {
            EXPECT_EQ (result.sample, nullptr);
            EXPECT_EQ (result.error, juce::String (c.error));
            continue;
        }
        ASSERT_NE (result.sample, nullptr);
        const auto& s = *result.sample;
        EXPECT_EQ (s.sampleRate, c.wantRate);
        EXPECT_EQ (s.numChannels, c.wantChannels);
        EXPECT_EQ (s.numFrames, 100);
        EXPECT_EQ (s.path, "/some/where.wav");
        for (int ch = 0; ch < c.wantChannels; ++ch)
            EXPECT_EQ (s.channels[static_cast<size_t> (ch)][42], static_cast<float> (ch * 1000 + 42) / 65536.0f);
    }
}

TEST (SampleLoading, StopRequestAbandonsTheLoadBetweenPieces)
{
    // 2,500,000 frames decode in three pieces; a request that answers true once the reader has
    // read so many pieces stops the load before the next (or, after the last, before the
    // analysis). Once true, it may answer false again: the load stays stopped.
    struct Case
    {
        const char* name;
        int stopAfterReads; // -1: never
        bool answerOnce;
        int wantReads;
        bool wantSample;
    };
    const Case cases[] = {
        {"before anything is read", 0, false, 0, false},
        {"after the first piece", 1, false, 1, false},
        {"before the analysis", 3, false, 3, false},
        {"answered once, in the analysis", 3, true, 3, false},
        {"never", -1, false, 3, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        FakeReader reader (44100.0, 2, 2500000, FakeReader::Behaviour::ramp);
        int answered = 0;
        const auto result = loadSample (reader, "x.wav",
                                        [&]
                                        {
                                            const bool stop = reader.reads == c.stopAfterReads &&
                                                              (!c.answerOnce || answered == 0);
                                            answered += stop ? 1 : 0;
                                            return stop;
                                        });
        EXPECT_EQ (reader.reads, c.wantReads);
        EXPECT_EQ (result.sample != nullptr, c.wantSample);
        if (!c.wantSample)
            EXPECT_EQ (result.error, juce::String (loadError::readFailed));
        else
            EXPECT_EQ (result.sample->channels[1][2499999], static_cast<float> (1000 + 2499999) / 65536.0f);
    }
}

TEST (SampleLoadingThreads, LongWavReadOnEveryCoreStopsWhenAsked)
{
    // A WAV is read by a reader per core. The owner's question may only be safe on its own thread
    // (the processor's asks its pool job), and its answer must stop every reader, whether it comes
    // while memory is made ready, while the file is read or while it is analysed (every stage
    // asks at least once: while the first channel's memory is made ready, the second's, the file
    // read, before the analysis, in the onsets and in the tempo).
    const auto file = write (freshFixtureFolder ("stop").getChildFile ("a.wav"), juce::WavAudioFormat(),
                             pattern (2, 3000000), 16);
    const auto caller = std::this_thread::get_id();
    for (const int stopAt : {1, 2, 3, 4, 5, 6})
    {
        SCOPED_TRACE (stopAt);
        int asked = 0;
        bool askedElsewhere = false;
        const auto result = loadSample (file,
                                        [&]
                                        {
                                            askedElsewhere = askedElsewhere || std::this_thread::get_id() != caller;
                                            return ++asked >= stopAt;
                                        });
        EXPECT_EQ (result.sample, nullptr);
        EXPECT_EQ (result.error, juce::String (loadError::readFailed));
        EXPECT_FALSE (askedElsewhere);
    }
}

TEST (SampleLoading, ThirtyMillionFramesAreAccepted)
{
    FakeReader reader (44100.0, 1, 30000000, FakeReader::Behaviour::ramp);
    const auto result = loadSample (reader, "long.wav");
    ASSERT_NE (result.sample, nullptr) << result.error;
    EXPECT_EQ (result.sample->numFrames, 30000000);
}

} // namespace
} // namespace zoral::test

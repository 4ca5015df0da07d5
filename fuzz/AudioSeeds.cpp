// SPDX-License-Identifier: GPL-3.0-or-later
#include "AudioSeeds.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <FLAC/metadata.h>
#include <FLAC/stream_encoder.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>

namespace zoral::fuzz
{
namespace
{
// Builds seed files for an audio-decoding fuzz corpus (WAV, AIFF and AIFF-C, FLAC, Ogg Vorbis),
// each returned as a Seed that pairs a file name with the file's bytes. Some seeds come straight
// from JUCE's writers or from libFLAC; the rest are put together byte by byte, with chunk, riff
// and form wrapping bodies that frames makes by encoding a float buffer as a given Encoding. The
// audio of every seed comes from testSignal. When a JUCE writer or the FLAC encoder fails,
// cannotWrite ends the process with status 1 instead of leaving a seed out.
[[noreturn]] void cannotWrite (const char* what)
{
    std::fprintf (stderr, "tavo_fuzz_make_corpus: cannot write the %s seed\n", what);
    std::exit (1);
}

// ---- Bytes -----------------------------------------------------------------------------------

void littleEndian (std::string& out, std::uint64_t value, int bytes)
{
    // Writes the least significant byte first and keeps only the low 'bytes' bytes, so 0x1234 over
    // 2 bytes gives 0x34 then 0x12.
    for (int i = 0; i < bytes; ++i)
        out += static_cast<char> ((value >> (8 * i)) & 0xff);
}

// Writes the most significant of the kept bytes first, so 0x1234 over 2 bytes gives 0x12 then
// 0x34.
void bigEndian (std::string& out, std::uint64_t value, int bytes)
{
    for (int i = bytes - 1; i >= 0; --i)
        out += static_cast<char> ((value >> (8 * i)) & 0xff);
}

// Both writers have the same type, so the conditional picks one and calls it.
std::string ordered (std::uint32_t v, int bytes, bool big)
{
    std::string s;
    (big ? bigEndian : littleEndian) (s, v, bytes);
    return s;
}

// Fixed-width helpers; a value wider than the width loses its high bytes.
std::string le16 (std::uint32_t v) { return ordered (v, 2, false); }
std::string le32 (std::uint32_t v) { return ordered (v, 4, false); }
std::string be16 (std::uint32_t v) { return ordered (v, 2, true); }
std::string be32 (std::uint32_t v) { return ordered (v, 4, true); }

/** A RIFF or IFF chunk: id, body length in the container's byte order, body, and the pad byte an
    odd body is followed by. */
std::string chunk (const char* id, const std::string& body, bool bigEndianSizes = false)
{
    // Copies exactly four characters of 'id'. The size field counts only the body and not the pad
    // byte: a 5-byte body gets size 5 and makes 14 bytes in all.
    std::string out (id, 4);
    out += bigEndianSizes ? be32 (static_cast<std::uint32_t> (body.size())) : le32 (static_cast<std::uint32_t> (body.size()));
    out += body;
    if (body.size() % 2 != 0)
        out += '\0';
    return out;
}

// The RIFF size covers "WAVE" and every chunk, but not the 8-byte RIFF header itself.
std::string riff (const std::vector<std::string>& chunks)
{
    std::string body = "WAVE";
    for (const auto& c : chunks)
        body += c;
    return "RIFF" + le32 (static_cast<std::uint32_t> (body.size())) + body;
}

// The same for IFF, with a big-endian size and a form type chosen by the caller ("AIFF" or
// "AIFC").
std::string form (const char* type, const std::vector<std::string>& chunks)
{
    std::string body (type, 4);
    for (const auto& c : chunks)
        body += c;
    return "FORM" + be32 (static_cast<std::uint32_t> (body.size())) + body;
}

/** How a frame's values lie in a file. */
struct Encoding
{
    int bits;               ///< bits per value as stored (8, 16, 24, 32; 32 or 64 when floating)
    bool floating = false;
    // Applies to floats too: the AIFF-C fl32 and fl64 seeds set it along with 'floating'.
    bool bigEndian = false;
    bool unsignedBytes = false; ///< 8-bit values offset by 128, as WAV stores them
    int validBits = 0;          ///< when less than 'bits': a smaller value in the top bits
};

/** The signal's frames, interleaved, as 'e' stores them. */
std::string frames (const juce::AudioBuffer<float>& buffer, const Encoding& e)
{
    std::string out;
    // Bytes per stored value; every Encoding used here has a multiple of 8 bits.
    const int bytes = e.bits / 8;
    // A validBits of 0 means every stored bit is significant.
    const int valid = e.validBits > 0 ? e.validBits : e.bits;
    for (int i = 0; i < buffer.getNumSamples(); ++i)
        for (int c = 0; c < buffer.getNumChannels(); ++c)
        {
            const double x = std::clamp (static_cast<double> (buffer.getSample (c, i)), -1.0, 1.0);
            std::uint64_t word = 0;
            // A 32-bit float is stored as the bit pattern of the narrowed float.
            if (e.floating && e.bits == 32)
            {
                const float f = static_cast<float> (x);
                std::uint32_t b = 0;
                std::memcpy (&b, &f, 4);
                word = b;
            }
            else if (e.floating)
            {
                // Any other floating width copies the double's 8 bytes.
                std::memcpy (&word, &x, 8);
            }
            else
            {
                // The value is scaled to the range of the valid bits and then shifted into the top
                // bits. With 24 valid bits in 32: top = 8388607, so x = 0.5 rounds to 4194304 and
                // is shifted left by 8. With 8-bit unsigned: x = -1 gives -127 + 128 = 1, and x =
                // 1 gives 255.
                const double top = std::ldexp (1.0, valid - 1) - 1.0;
                auto v = static_cast<std::int64_t> (std::lround (x * top)) * (std::int64_t{1} << (e.bits - valid));
                if (e.unsignedBytes)
                    v += 128;
                word = static_cast<std::uint64_t> (v);
            }
            // The byte order applies to each value on its own; the order of the interleaved values
            // does not change.
            if (e.bigEndian)
                bigEndian (out, word, bytes);
            else
                littleEndian (out, word, bytes);
        }
    return out;
}

// ---- WAV ---------------------------------------------------------------------------------------

constexpr std::uint16_t wavPcm = 1;
// The format tags that "fmt " starts with; a WAV with tag 0xfffe puts the real one in the
// sub-format GUID.
constexpr std::uint16_t wavFloat = 3;
constexpr std::uint16_t wavExtensible = 0xfffe;

/** The body of a "fmt " chunk; an extensible one carries 'subFormat' (1 PCM, 3 float), its valid
    bits and the channel mask. */
std::string wavFormat (std::uint16_t tag, int channels, std::uint32_t rate, const Encoding& e,
                       std::uint16_t subFormat = wavPcm, std::uint32_t channelMask = 3)
{
    // Bytes per frame, e.g. 2 channels × 16 / 8 = 4, which makes the byte rate 44100 × 4 = 176400.
    const std::uint32_t blockAlign = static_cast<std::uint32_t> (channels * e.bits / 8);
    std::string body = le16 (tag) + le16 (static_cast<std::uint32_t> (channels)) + le32 (rate) +
                       le32 (rate * blockAlign) + le16 (blockAlign) + le16 (static_cast<std::uint32_t> (e.bits));
    // The extension adds a size of 22, the valid bits, the channel mask and the 16-byte GUID.
    if (tag == wavExtensible)
    {
        body += le16 (22) + le16 (static_cast<std::uint32_t> (e.validBits > 0 ? e.validBits : e.bits)) +
                le32 (channelMask);
        // The sub-format GUID: the old format tag, then 0000-0010-8000-00aa00389b71.
        body += le32 (subFormat) + le16 (0x0000) + le16 (0x0010);
        // The last eight bytes of the GUID, which are the same for PCM and for float.
        body += std::string ("\x80\x00\x00\xaa\x00\x38\x9b\x71", 8);
    }
    return body;
}

std::string plainWav (const juce::AudioBuffer<float>& signal, std::uint32_t rate, const Encoding& e)
{
    // A plain 16-byte "fmt " carries no valid-bits field, so 'e' is taken to use all of its bits.
    const auto tag = e.floating ? wavFloat : wavPcm;
    return riff ({chunk ("fmt ", wavFormat (tag, signal.getNumChannels(), rate, e)), chunk ("data", frames (signal, e))});
}

/** A "smpl" chunk with one forward loop, as samplers write it. */
std::string samplerChunk (std::uint32_t rate)
{
    // The header fields are: manufacturer, product, sample period in nanoseconds (1e9 / 44100 =
    // 22675), MIDI unity note 60, pitch fraction, SMPTE format and offset, then one loop and no
    // sampler data.
    std::string body = le32 (0) + le32 (0) + le32 (1000000000u / rate) + le32 (60) + le32 (0) + le32 (0) + le32 (0) +
                       le32 (1) + le32 (0);
    // The single loop: cue id 0, type 0, frames 20 to 180, fraction 0, play count 0.
    body += le32 (0) + le32 (0) + le32 (20) + le32 (180) + le32 (0) + le32 (0);
    return chunk ("smpl", body);
}

/** A "cue " chunk with two cue points, and the "LIST" "adtl" labels that name them. */
std::vector<std::string> cueChunks()
{
    // The number of cue points, followed by one 24-byte record for each.
    std::string cue = le32 (2);
    for (std::uint32_t id = 1; id <= 2; ++id)
        cue += le32 (id) + le32 (id * 50) + "data" + le32 (0) + le32 (0) + le32 (id * 50);
    const std::string label1 = le32 (1) + "kick";
    const std::string label2 = le32 (2) + "snare";
    // Both labl bodies end up with odd lengths and so take a pad byte: "kick" with its terminator
    // makes 4 + 5 = 9 bytes, and "snare", which has no terminator, also makes 4 + 5 = 9.
    const std::string adtl = "adtl" + chunk ("labl", label1 + std::string (1, '\0')) + chunk ("labl", label2);
    return {chunk ("cue ", cue), chunk ("LIST", adtl)};
}

/** The file JUCE's writer for 'format' makes of 'signal' (bits per sample, or for Ogg the quality
    index). */
std::string written (juce::AudioFormat& format, const juce::AudioBuffer<float>& signal, double rate, int bits,
                     int quality = 0)
{
    // The MemoryOutputStream fills 'block'; the stream is handed to the writer.
    juce::MemoryBlock block;
    {
        // The inner scope destroys the writer before 'block' is read, because JUCE writers finish
        // their headers when they are destroyed; reading earlier would give an incomplete file.
        std::unique_ptr<juce::AudioFormatWriter> writer (
            format.createWriterFor (new juce::MemoryOutputStream (block, false), rate,
                                    static_cast<unsigned int> (signal.getNumChannels()), bits, {}, quality));
        if (writer == nullptr)
            cannotWrite (format.getFormatName().toRawUTF8());
        writer->writeFromAudioSampleBuffer (signal, 0, signal.getNumSamples());
    }
    return std::string (static_cast<const char*> (block.getData()), block.getSize());
}
} // namespace

juce::AudioBuffer<float> testSignal (int channels, int frames)
{
    // Each channel gets a sine of its own frequency (0.05 × (c + 1) radians a frame) at 0.3, plus
    // a 0.6 pulse on the first 3 frames of every 100. The peak stays under 0.9, so the encoders'
    // clamping never changes a value.
    juce::AudioBuffer<float> buffer (channels, frames);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < frames; ++i)
            buffer.setSample (c, i,
                              0.3f * std::sin (0.05f * static_cast<float> (i * (c + 1))) + (i % 100 < 3 ? 0.6f : 0.0f));
    return buffer;
}

std::vector<Seed> wavSeeds()
{
    juce::WavAudioFormat wav;
    // The NaN and infinity go only through JUCE's 32-bit writer, not through frames.
    auto nonFinite = testSignal (2, 200);
    nonFinite.setSample (0, 10, std::numeric_limits<float>::quiet_NaN());
    nonFinite.setSample (1, 20, std::numeric_limits<float>::infinity());
    std::vector<Seed> seeds{{"juce-mono-16.wav", written (wav, testSignal (1, 400), 44100.0, 16)},
                            {"juce-stereo-24.wav", written (wav, testSignal (2, 300), 48000.0, 24)},
                            {"juce-six-channels-16.wav", written (wav, testSignal (6, 100), 44100.0, 16)},
                            {"juce-float-non-finite.wav", written (wav, nonFinite, 96000.0, 32)}};
    // The odd count of 301 frames gives the 8-bit mono data chunk an odd length, so a pad byte
    // follows it.
    const auto mono = testSignal (1, 301);
    const auto stereo = testSignal (2, 300);

    // The brace order is {bits, floating, bigEndian, unsignedBytes}; WAV stores 8-bit values
    // offset by 128.
    seeds.emplace_back ("pcm-8.wav", plainWav (mono, 22050, {8, false, false, true}));
    seeds.emplace_back ("pcm-16.wav", plainWav (stereo, 44100, {16}));
    seeds.emplace_back ("pcm-24.wav", plainWav (mono, 48000, {24}));
    seeds.emplace_back ("pcm-32.wav", plainWav (stereo, 96000, {32}));
    // A float WAV that also carries a "fact" chunk giving 300 frames per channel.
    seeds.emplace_back ("float-32.wav", riff ({chunk ("fmt ", wavFormat (wavFloat, 2, 44100, {32, true})),
                                               chunk ("fact", le32 (300)), chunk ("data", frames (stereo, {32, true}))}));
    seeds.emplace_back ("float-64.wav", plainWav (mono, 44100, {64, true}));

    // WAVE_FORMAT_EXTENSIBLE: 24 valid bits in 32, float, and six channels of which two are used.
    const Encoding packed{32, false, false, false, 24};
    seeds.emplace_back ("extensible-24-in-32.wav",
                        riff ({chunk ("fmt ", wavFormat (wavExtensible, 2, 48000, packed)),
                               chunk ("data", frames (stereo, packed))}));
    // A mono float file with mask 4, a single speaker bit.
    seeds.emplace_back ("extensible-float.wav",
                        riff ({chunk ("fmt ", wavFormat (wavExtensible, 1, 44100, {32, true}, wavFloat, 4)),
                               chunk ("fact", le32 (301)), chunk ("data", frames (mono, {32, true}))}));
    const auto six = testSignal (6, 50);
    // Mask 0x3f sets six speaker bits, one for each channel.
    seeds.emplace_back ("extensible-six-channels.wav",
                        riff ({chunk ("fmt ", wavFormat (wavExtensible, 6, 44100, {16}, wavPcm, 0x3f)),
                               chunk ("data", frames (six, {16}))}));

    // Chunks in an unusual order, with odd lengths and their pad bytes: an INFO list first, a JUNK
    // chunk between the format and the audio, an odd-length 8-bit data chunk, metadata after it.
    const std::string info = "INFO" + chunk ("INAM", std::string ("loop\0", 5)) + chunk ("ISFT", std::string ("tavo"));
    // The 27-byte JUNK chunk is odd, so it is padded too.
    seeds.emplace_back ("odd-order.wav", riff ({chunk ("LIST", info), chunk ("fmt ", wavFormat (wavPcm, 1, 22050, {8, false, false, true})),
                                                chunk ("JUNK", std::string (27, '\0')),
                                                chunk ("data", frames (mono, {8, false, false, true})),
                                                samplerChunk (22050)}));
    // The audio comes before its format, so a reader has to find "fmt " wherever it is instead of
    // assuming the order.
    seeds.emplace_back ("data-before-format.wav",
                        riff ({chunk ("data", frames (stereo, {16})), chunk ("fmt ", wavFormat (wavPcm, 2, 44100, {16}))}));

    // The metadata chunks the reader allocates and walks: broadcast extension, sampler loops, cue
    // points with labels, instrument.
    auto metadata = std::vector<std::string>{chunk ("fmt ", wavFormat (wavPcm, 2, 44100, {16})),
                                             chunk ("bext", std::string (602, '\0') + "tavo"), samplerChunk (44100),
                                             chunk ("inst", std::string ("\x3c\x00\x00\x00\x7f\x01\x7f", 7))};
    for (auto& c : cueChunks())
        metadata.push_back (c);
    metadata.push_back (chunk ("data", frames (stereo, {16})));
    seeds.emplace_back ("metadata.wav", riff (metadata));

    // RF64: sizes of -1 in the RIFF and data headers, the real ones in "ds64".
    {
        const std::string data = frames (stereo, {16});
        // The 64-bit RIFF and data sizes, then the sample count 300, each given as low and high
        // 32-bit halves, and a table length of 0.
        const std::string ds64 = le32 (static_cast<std::uint32_t> (data.size() + 80)) + le32 (0) +
                                 le32 (static_cast<std::uint32_t> (data.size())) + le32 (0) + le32 (300) + le32 (0) +
                                 le32 (0);
        std::string body = "WAVE" + chunk ("ds64", ds64) + chunk ("fmt ", wavFormat (wavPcm, 2, 44100, {16}));
        // The data header is written by hand so that its size can be 0xffffffff; 1200 bytes of
        // data need no pad.
        body += "data" + le32 (0xffffffffu) + data;
        seeds.emplace_back ("rf64.wav", "RF64" + le32 (0xffffffffu) + body);
    }

    // Damaged: no sample rate; a header that promises more audio than follows, as after an
    // interrupted write; a frame of no bytes.
    seeds.emplace_back ("rate-zero.wav", plainWav (mono, 0, {16}));
    {
        // The data header claims 40000 bytes, but only 1200 follow it, and the RIFF size is worked
        // out before they are appended.
        std::string cut = riff ({chunk ("fmt ", wavFormat (wavPcm, 2, 44100, {16})), "data" + le32 (40000)});
        cut += frames (stereo, {16});
        seeds.emplace_back ("truncated.wav", cut);
    }
    // Two frames of 16-bit mono, so the data chunk is only 4 bytes.
    seeds.emplace_back ("two-frames.wav", plainWav (testSignal (1, 2), 44100, {16}));
    return seeds;
}

// ---- AIFF and AIFF-C ---------------------------------------------------------------------------

namespace
{
/** An integer sample rate as the 80-bit extended float that AIFF's COMM chunk holds. */
std::string extendedRate (std::uint32_t rate)
{
    // Zero is written as ten zero bytes, and this check is needed: a zero mantissa would never get
    // a top bit, and the loop below would not end.
    if (rate == 0)
        return std::string (10, '\0');
    // The mantissa with its leading one in the top bit; the exponent says where that one was.
    int exponent = 63;
    std::uint64_t mantissa = rate;
    while ((mantissa & (1ull << 63)) == 0)
    {
        mantissa <<= 1;
        --exponent;
    }
    std::string out;
    bigEndian (out, static_cast<std::uint64_t> (16383 + exponent), 2);
    bigEndian (out, mantissa, 8);
    return out;
}

/** COMM: channels, frames, bits, rate; for AIFF-C also the compression type and its name. */
std::string common (int channels, int frames, int bits, std::uint32_t rate, const char* compression = nullptr,
                    const char* compressionName = "")
{
    // Plain AIFF COMM is 18 bytes: channels (2), frames (4), bits (2) and the 10-byte rate.
    std::string body = be16 (static_cast<std::uint32_t> (channels)) + be32 (static_cast<std::uint32_t> (frames)) +
                       be16 (static_cast<std::uint32_t> (bits)) + extendedRate (rate);
    if (compression != nullptr)
    {
        body += std::string (compression, 4);
        // A Pascal string, padded to an even length with its count byte.
        const auto n = std::strlen (compressionName);
        body += static_cast<char> (n);
        body += compressionName;
        if ((n + 1) % 2 != 0)
            body += '\0';
    }
    return chunk ("COMM", body, true);
}

std::string soundData (const std::string& frameBytes)
{
    // The SSND offset and block size are both 0, and the frames start right after them.
    return chunk ("SSND", be32 (0) + be32 (0) + frameBytes, true);
}

} // namespace

std::vector<Seed> aiffSeeds()
{
    juce::AiffAudioFormat aiff;
    std::vector<Seed> seeds{{"juce-stereo-16.aiff", written (aiff, testSignal (2, 300), 44100.0, 16)},
                            {"juce-mono-24.aiff", written (aiff, testSignal (1, 300), 48000.0, 24)},
                            {"juce-mono-8.aiff", written (aiff, testSignal (1, 200), 8000.0, 8)}};
    const auto mono = testSignal (1, 301);
    const auto stereo = testSignal (2, 300);
    // Plain AIFF PCM is big-endian, so the hand-made 16-bit frames use this Encoding.
    const Encoding be16bits{16, false, true};

    // 32-bit big-endian PCM at 96 kHz, in the usual chunk order.
    seeds.emplace_back ("pcm-32.aiff", form ("AIFF", {common (2, 300, 32, 96000), soundData (frames (stereo, {32, false, true}))}));
    // The sound before the description, and markers, an instrument and a comment around them.
    std::string markers = be16 (2) + be16 (1) + be32 (0) + std::string ("\x05start", 6) + be16 (2) + be32 (150) +
                          std::string ("\x03mid", 4);
    // After the six one-byte fields come the gain, a sustain loop (mode 1 between markers 1 and 2)
    // and a release loop set to zero.
    const std::string instrument = std::string ("\x3c\x00\x00\x7f\x00\x7f", 6) + be16 (0) +
                                   be16 (1) + be16 (1) + be16 (2) + be16 (0) + be16 (0) + be16 (0);
    // One comment: timestamp 0, marker 0, text length 4, then the text.
    const std::string comment = be16 (1) + be32 (0) + be16 (0) + be16 (4) + "tavo";
    seeds.emplace_back ("odd-order.aiff",
                        form ("AIFF", {soundData (frames (mono, be16bits)), chunk ("MARK", markers, true),
                                       common (1, 301, 16, 44100), chunk ("INST", instrument, true),
                                       chunk ("COMT", comment, true)}));

    // AIFF-C: uncompressed big-endian, little-endian ("sowt"), and 32- and 64-bit floats.
    const std::string version = chunk ("FVER", be32 (0xa2805140u), true);
    seeds.emplace_back ("aifc-none.aiff", form ("AIFC", {version, common (2, 300, 16, 44100, "NONE", "not compressed"),
                                                         soundData (frames (stereo, be16bits))}));
    // "sowt" is little-endian 16-bit, so the default Encoding is used here, not be16bits.
    seeds.emplace_back ("aifc-sowt.aiff", form ("AIFC", {version, common (1, 301, 16, 48000, "sowt", ""),
                                                         soundData (frames (mono, {16}))}));
    // The floats are stored big-endian, the same as AIFF's integers.
    seeds.emplace_back ("aifc-fl32.aiff", form ("AIFC", {version, common (2, 300, 32, 44100, "fl32", "32-bit float"),
                                                         soundData (frames (stereo, {32, true, true}))}));
    seeds.emplace_back ("aifc-fl64.aiff", form ("AIFC", {version, common (1, 301, 64, 22050, "fl64", "64-bit float"),
                                                         soundData (frames (mono, {64, true, true}))}));
    // The COMM rate is written as ten zero bytes.
    seeds.emplace_back ("rate-zero.aiff", form ("AIFF", {common (1, 301, 16, 0), soundData (frames (mono, be16bits))}));
    return seeds;
}

// ---- FLAC ----------------------------------------------------------------------------------------

namespace
{
/** A FLAC stream of 'signal' written by the codec library at 'bits' with 'blockSize' frames a
    block and the given metadata blocks; 'seekable' lets the library go back and write the length
    and the seek table (without it the stream says nothing of its length, as a stream may). */
std::string flac (const juce::AudioBuffer<float>& signal, std::uint32_t rate, int bits, std::uint32_t blockSize,
                  std::vector<FLAC__StreamMetadata*> metadata = {}, bool seekable = true)
{
    // The encoder's output buffer. Its position moves back on a seek, so a later write overwrites
    // bytes already there.
    struct Output
    {
        std::string bytes;
        size_t position = 0;
    } out;

    auto* encoder = FLAC__stream_encoder_new();
    FLAC__stream_encoder_set_channels (encoder, static_cast<std::uint32_t> (signal.getNumChannels()));
    FLAC__stream_encoder_set_bits_per_sample (encoder, static_cast<std::uint32_t> (bits));
    FLAC__stream_encoder_set_sample_rate (encoder, rate);
    FLAC__stream_encoder_set_blocksize (encoder, blockSize);
    // Odd block sizes and rates are outside the "streamable subset"; the format allows them.
    FLAC__stream_encoder_set_streamable_subset (encoder, false);
    FLAC__stream_encoder_set_compression_level (encoder, 5);
    // The total is given up front so that the STREAMINFO written at the start holds the length.
    if (seekable)
        FLAC__stream_encoder_set_total_samples_estimate (encoder, static_cast<FLAC__uint64> (signal.getNumSamples()));
    // The encoder keeps these pointers and reads them until finish, so the blocks are freed only
    // after it has been deleted.
    if (!metadata.empty())
        FLAC__stream_encoder_set_metadata (encoder, metadata.data(), static_cast<std::uint32_t> (metadata.size()));

    const auto write = [] (const FLAC__StreamEncoder*, const FLAC__byte buffer[], size_t bytes, std::uint32_t,
                           std::uint32_t, void* data) -> FLAC__StreamEncoderWriteStatus
    {
        auto& o = *static_cast<Output*> (data);
        // The string grows only when a write runs past its end; a write at an earlier position, as
        // after a seek back to STREAMINFO, replaces bytes in place.
        if (o.position + bytes > o.bytes.size())
            o.bytes.resize (o.position + bytes);
        std::memcpy (o.bytes.data() + o.position, buffer, bytes);
        o.position += bytes;
        return FLAC__STREAM_ENCODER_WRITE_STATUS_OK;
    };
    const auto seek = [] (const FLAC__StreamEncoder*, FLAC__uint64 offset, void* data) -> FLAC__StreamEncoderSeekStatus
    {
        // Seeking only moves the position, because the next write resizes the string as needed.
        static_cast<Output*> (data)->position = static_cast<size_t> (offset);
        return FLAC__STREAM_ENCODER_SEEK_STATUS_OK;
    };
    const auto tell = [] (const FLAC__StreamEncoder*, FLAC__uint64* offset, void* data) -> FLAC__StreamEncoderTellStatus
    {
        *offset = static_cast<Output*> (data)->position;
        return FLAC__STREAM_ENCODER_TELL_STATUS_OK;
    };
    // Lambdas without captures convert to function pointers; the unary + makes that conversion, so
    // both branches of the conditional share a type with nullptr. Without seek and tell the
    // library cannot go back to rewrite STREAMINFO.
    if (FLAC__stream_encoder_init_stream (encoder, write, seekable ? +seek : nullptr, seekable ? +tell : nullptr,
                                          nullptr, &out) != FLAC__STREAM_ENCODER_INIT_STATUS_OK)
        cannotWrite ("FLAC");

    std::vector<FLAC__int32> interleaved;
    // Full scale for 'bits': 12 bits gives 2047, and 0.5 × 2047 = 1023.5 rounds away from zero to
    // 1024.
    const double top = std::ldexp (1.0, bits - 1) - 1.0;
    for (int i = 0; i < signal.getNumSamples(); ++i)
        for (int c = 0; c < signal.getNumChannels(); ++c)
            interleaved.push_back (static_cast<FLAC__int32> (std::lround (std::clamp (signal.getSample (c, i), -1.0f, 1.0f) * top)));
    // All frames go in one call, and the count is frames per channel, not the number of values.
    if (!FLAC__stream_encoder_process_interleaved (encoder, interleaved.data(),
                                                   static_cast<std::uint32_t> (signal.getNumSamples())) ||
        !FLAC__stream_encoder_finish (encoder))
        cannotWrite ("FLAC");
    // libFLAC does not take ownership of metadata blocks, so they are freed here after the encoder
    // is gone.
    FLAC__stream_encoder_delete (encoder);
    for (auto* block : metadata)
        FLAC__metadata_object_delete (block);
    return out.bytes;
}

FLAC__StreamMetadata* comments()
{
    auto* block = FLAC__metadata_object_new (FLAC__METADATA_TYPE_VORBIS_COMMENT);
    // With copy set to true the library copies each entry's bytes, so pointing at the string
    // literals is enough.
    for (const char* text : {"TITLE=loop", "BPM=120", "COMMENT=seed"})
    {
        FLAC__StreamMetadata_VorbisComment_Entry entry;
        entry.length = static_cast<FLAC__uint32> (std::strlen (text));
        entry.entry = reinterpret_cast<FLAC__byte*> (const_cast<char*> (text));
        FLAC__metadata_object_vorbiscomment_append_comment (block, entry, true);
    }
    return block;
}

FLAC__StreamMetadata* seekPoints (std::uint32_t points, FLAC__uint64 totalFrames)
{
    auto* block = FLAC__metadata_object_new (FLAC__METADATA_TYPE_SEEKTABLE);
    // This adds placeholder points spaced evenly over 700 frames, and the encoder fills in their
    // offsets as it writes.
    FLAC__metadata_object_seektable_template_append_spaced_points (block, points, totalFrames);
    return block;
}

FLAC__StreamMetadata* padding (std::uint32_t bytes)
{
    auto* block = FLAC__metadata_object_new (FLAC__METADATA_TYPE_PADDING);
    // A padding block of 'bytes' zero bytes.
    block->length = bytes;
    return block;
}

FLAC__StreamMetadata* application()
{
    auto* block = FLAC__metadata_object_new (FLAC__METADATA_TYPE_APPLICATION);
    // The four-byte application id.
    std::memcpy (block->data.application.id, "TAVO", 4);
    const FLAC__byte data[] = {1, 2, 3, 4, 5};
    // The data is copied (last argument true), so the local array may end; the API takes a
    // non-const pointer.
    FLAC__metadata_object_application_set_data (block, const_cast<FLAC__byte*> (data), sizeof (data), true);
    return block;
}
} // namespace

std::vector<Seed> flacSeeds()
{
    std::vector<Seed> seeds;
    const auto stereo = testSignal (2, 700);
    const auto mono = testSignal (1, 701);
    seeds.emplace_back ("stereo-16-block-4096.flac", flac (stereo, 44100, 16, 4096));
    seeds.emplace_back ("stereo-16-block-192.flac", flac (stereo, 44100, 16, 192));
    seeds.emplace_back ("mono-24-block-1000.flac", flac (mono, 96000, 24, 1000));
    seeds.emplace_back ("mono-8-block-17.flac", flac (mono, 8000, 8, 17));
    seeds.emplace_back ("stereo-12-block-333.flac", flac (stereo, 22050, 12, 333));
    seeds.emplace_back ("three-channels-20-block-100.flac", flac (testSignal (3, 300), 48000, 20, 100));
    seeds.emplace_back ("metadata.flac",
                        flac (stereo, 44100, 16, 256, {comments(), seekPoints (3, 700), application(), padding (37)}));
    // With no seek and no total estimate, STREAMINFO keeps a total of 0, an unknown length.
    seeds.emplace_back ("no-length.flac", flac (mono, 44100, 16, 128, {}, false));
    // Two frames with a block size of 16 give a single short block.
    seeds.emplace_back ("two-frames.flac", flac (testSignal (1, 2), 44100, 16, 16));
    return seeds;
}

// ---- Ogg Vorbis -----------------------------------------------------------------------------------

namespace
{
// The third argument of 'written' is 16 bits; the Vorbis quality is passed as the writer's quality
// index.
std::string vorbis (const juce::AudioBuffer<float>& signal, double rate, int quality)
{
    juce::OggVorbisAudioFormat ogg;
    return written (ogg, signal, rate, 16, quality);
}

/** Ogg's page checksum: CRC-32 with polynomial 0x04c11db7, no reflection, starting at 0. */
std::uint32_t oggChecksum (const std::string& page)
{
    // The bits are processed most significant first: each byte is XORed into the top 8 bits and
    // then shifted through the polynomial.
    std::uint32_t crc = 0;
    for (const char c : page)
    {
        crc ^= static_cast<std::uint32_t> (static_cast<unsigned char> (c)) << 24;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x80000000u) != 0 ? (crc << 1) ^ 0x04c11db7u : crc << 1;
    }
    return crc;
}

/** The pages of an Ogg stream, each with 'serial' as its stream's serial number (and its
    checksum made again). */
std::vector<std::string> pagesWithSerial (const std::string& stream, std::uint32_t serial)
{
    std::vector<std::string> pages;
    size_t at = 0;
    // Stops at the end of the stream or at the first position that does not start with "OggS".
    while (at + 27 <= stream.size() && stream.compare (at, 4, "OggS") == 0)
    {
        // Byte 26 is the segment count. The page is its 27-byte header, the segment table and the
        // lacing values added up, so segments of 255, 255 and 10 give 27 + 3 + 520 = 550 bytes.
        const auto segments = static_cast<unsigned char> (stream[at + 26]);
        size_t length = 27 + segments;
        for (size_t s = 0; s < segments; ++s)
            length += static_cast<unsigned char> (stream[at + 27 + s]);
        std::string page = stream.substr (at, length);
        std::string serialBytes;
        littleEndian (serialBytes, serial, 4);
        // The serial is at bytes 14 to 17 and the checksum at 22 to 25; the checksum field has to
        // be zero while the CRC is worked out over the page.
        page.replace (14, 4, serialBytes);
        page.replace (22, 4, std::string (4, '\0'));
        std::string crc;
        littleEndian (crc, oggChecksum (page), 4);
        page.replace (22, 4, crc);
        pages.push_back (page);
        at += length;
    }
    return pages;
}
} // namespace

std::vector<Seed> oggSeeds()
{
    std::vector<Seed> seeds;
    // These two JUCE streams are also the source pages for the chained and multiplexed seeds
    // below.
    const auto stereo = vorbis (testSignal (2, 800), 44100.0, 0);
    const auto mono = vorbis (testSignal (1, 800), 22050.0, 4);
    seeds.emplace_back ("stereo.ogg", stereo);
    seeds.emplace_back ("mono.ogg", mono);
    seeds.emplace_back ("stereo-best.ogg", vorbis (testSignal (2, 400), 48000.0, 10));
    seeds.emplace_back ("three-channels.ogg", vorbis (testSignal (3, 300), 8000.0, 2));

    // Several logical streams: one after the other (chained), and side by side (multiplexed: the
    // first pages of both, then their other pages taking turns).
    const auto first = pagesWithSerial (stereo, 0x1111);
    const auto second = pagesWithSerial (mono, 0x2222);
    std::string chained, multiplexed;
    for (const auto& p : first)
        chained += p;
    for (const auto& p : second)
        chained += p;
    seeds.emplace_back ("chained.ogg", chained);
    // Each stream's first page comes before any other page, since Ogg puts all beginning-of-stream
    // pages first; both streams are taken to have at least one page.
    multiplexed = first[0] + second[0];
    for (size_t i = 1; i < std::max (first.size(), second.size()); ++i)
    {
        if (i < first.size())
            multiplexed += first[i];
        if (i < second.size())
            multiplexed += second[i];
    }
    seeds.emplace_back ("multiplexed.ogg", multiplexed);
    return seeds;
}

} // namespace zoral::fuzz

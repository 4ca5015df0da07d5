// SPDX-License-Identifier: GPL-3.0-or-later
// Writes the seed corpus and dictionary of every fuzzer into a folder:
//   <folder>/<name>/<seed files>   and   <folder>/<name>.dict   for the fuzzer tavo_fuzz_<name>
// Seeds come from the product's own writers where it has one (the feel text, the cut text, the
// processor's saved state) and from JUCE's format writers for the audio files, so each fuzzer
// starts from inputs the instrument really meets. Usage: tavo_fuzz_make_corpus <folder>

#include "FuzzHome.h"
#include "engine/FeelSettings.h"
#include "engine/FreeSliceText.h"
#include "plugin/PluginProcessor.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();

namespace
{
using zoral::FeelSettings;

/** One fuzzer's seeds and dictionary entries, written out together. */
class Corpus
{
public:
    Corpus (const juce::File& root, const juce::String& fuzzer)
        : folder (root.getChildFile (fuzzer))
        , dictionary (root.getChildFile (fuzzer + ".dict"))
    {
        folder.deleteRecursively();
        folder.createDirectory();
        dictionary.deleteFile();
    }

    void seed (const juce::String& name, const void* data, size_t size)
    {
        folder.getChildFile (name).replaceWithData (data, size);
    }

    void seed (const juce::String& name, const std::string& text) { seed (name, text.data(), text.size()); }

    void seed (const juce::String& name, const juce::MemoryBlock& block)
    {
        seed (name, block.getData(), block.getSize());
    }

    /** A dictionary entry; libFuzzer's format wants it quoted, with \ and " escaped and other
        bytes outside printable ASCII written as \xNN. */
    void word (const std::string& entry)
    {
        std::string quoted = "\"";
        for (const char c : entry)
        {
            const auto byte = static_cast<unsigned char> (c);
            if (c == '\\' || c == '"')
                quoted += std::string ("\\") + c;
            else if (byte < 0x20 || byte > 0x7e)
                quoted += juce::String::formatted ("\\x%02X", byte).toStdString();
            else
                quoted += c;
        }
        dictionary.appendText (juce::String (quoted + "\"\n"), false, false, "\n");
    }

private:
    juce::File folder;
    juce::File dictionary;
};

void feelCorpus (const juce::File& root)
{
    Corpus corpus (root, "feel_text");
    corpus.seed ("defaults.txt", FeelSettings{}.toText());

    FeelSettings low, high;
    for (int i = 0; i < FeelSettings::numValues; ++i)
    {
        low.set (i, FeelSettings::info (i).minValue);
        high.set (i, FeelSettings::info (i).maxValue);
    }
    corpus.seed ("minimum.txt", low.toText());
    corpus.seed ("maximum.txt", high.toText());

    // As saved on disk: CR LF line ends.
    corpus.seed ("crlf.txt", juce::String (FeelSettings{}.toText()).replace ("\n", "\r\n").toStdString());
    corpus.seed ("odd-values.txt", "ZORAL CALIBRATION v1\nplayback: maxReverse=nan maxForward=-inf "
                                   "zeroLinearMix=1e308 zeroCurvePower=0x1p3 rateSmoothMs= 7\n"
                                   "maxReverse=3 zero: zeroMode=0.7 holdWindowMs=\n");
    corpus.seed ("header-only.txt", "ZORAL CALIBRATION v1\n");

    corpus.word ("ZORAL CALIBRATION v1");
    for (int i = 0; i < FeelSettings::numValues; ++i)
        corpus.word (std::string (" ") + FeelSettings::info (i).key + "=");
    for (int group = 0; group < 4; ++group)
        corpus.word (std::string (FeelSettings::groupName (group)) + ":");
    for (const char* w : {"\r\n", "nan", "inf", "-", "e+", "e-", "0x", "."})
        corpus.word (w);
}

// ---- audio files ---------------------------------------------------------------------------

/** A short test signal: a sine under a click every 100 frames, so that onset detection has hits. */
juce::AudioBuffer<float> testSignal (int channels, int frames)
{
    juce::AudioBuffer<float> buffer (channels, frames);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < frames; ++i)
            buffer.setSample (c, i,
                              0.3f * std::sin (0.05f * static_cast<float> (i * (c + 1))) + (i % 100 < 3 ? 0.6f : 0.0f));
    return buffer;
}

/** The file 'format' writes for 'buffer' (bits per sample, or the quality index for Ogg). */
juce::MemoryBlock encode (juce::AudioFormat& format, const juce::AudioBuffer<float>& buffer, double sampleRate,
                          int bits, int quality = 0)
{
    juce::MemoryBlock block;
    auto* stream = new juce::MemoryOutputStream (block, false);
    std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (
        stream, sampleRate, static_cast<unsigned int> (buffer.getNumChannels()), bits, {}, quality));
    if (writer == nullptr)
    {
        delete stream;
        std::fprintf (stderr, "tavo_fuzz_make_corpus: %s cannot write this seed\n", format.getFormatName().toRawUTF8());
        std::exit (1);
    }
    writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
    writer.reset(); // finishes the header and deletes the stream
    return block;
}

/** Overwrites four bytes, little-endian, 'offset' bytes after the first 'chunk' id in a RIFF file. */
void patchChunk (juce::MemoryBlock& file, const char* chunk, int offset, juce::uint32 value)
{
    const auto* bytes = static_cast<const char*> (file.getData());
    for (size_t at = 0; at + 4 <= file.getSize(); ++at)
        if (std::memcmp (bytes + at, chunk, 4) == 0)
        {
            auto* field = static_cast<juce::uint8*> (file.getData()) + at + offset;
            for (int i = 0; i < 4; ++i)
                field[i] = static_cast<juce::uint8> (value >> (8 * i));
            return;
        }
}

void loadCorpora (const juce::File& root)
{
    juce::WavAudioFormat wav;
    juce::AiffAudioFormat aiff;
    juce::FlacAudioFormat flac;
    juce::OggVorbisAudioFormat ogg;

    {
        Corpus corpus (root, "load_wav");
        corpus.seed ("mono-16.wav", encode (wav, testSignal (1, 400), 44100.0, 16));
        corpus.seed ("stereo-24.wav", encode (wav, testSignal (2, 300), 48000.0, 24));
        corpus.seed ("mono-8.wav", encode (wav, testSignal (1, 200), 22050.0, 8));
        corpus.seed ("six-channels-16.wav", encode (wav, testSignal (6, 100), 44100.0, 16));
        corpus.seed ("two-frames.wav", encode (wav, testSignal (1, 2), 44100.0, 16));

        auto nonFinite = testSignal (2, 200);
        nonFinite.setSample (0, 10, std::numeric_limits<float>::quiet_NaN());
        nonFinite.setSample (1, 20, std::numeric_limits<float>::infinity());
        corpus.seed ("float-non-finite.wav", encode (wav, nonFinite, 96000.0, 32));

        auto noRate = encode (wav, testSignal (1, 200), 44100.0, 16);
        patchChunk (noRate, "fmt ", 12, 0);
        corpus.seed ("rate-zero.wav", noRate);

        // A header that promises more audio than the file holds, as after an interrupted write.
        auto truncated = encode (wav, testSignal (2, 200), 44100.0, 16);
        patchChunk (truncated, "data", 4, 400000);
        corpus.seed ("truncated.wav", truncated);

        for (const char* w : {"RIFF", "RF64", "WAVE", "fmt ", "data", "fact", "LIST", "bext", "cue ", "smpl", "ds64"})
            corpus.word (w);
    }
    {
        Corpus corpus (root, "load_aiff");
        corpus.seed ("stereo-16.aiff", encode (aiff, testSignal (2, 300), 44100.0, 16));
        corpus.seed ("mono-24.aiff", encode (aiff, testSignal (1, 300), 48000.0, 24));
        corpus.seed ("mono-8.aiff", encode (aiff, testSignal (1, 200), 8000.0, 8));
        for (const char* w : {"FORM", "AIFF", "AIFC", "COMM", "SSND", "MARK", "INST", "fl32", "NONE", "sowt"})
            corpus.word (w);
    }
    {
        Corpus corpus (root, "load_flac");
        corpus.seed ("stereo-16.flac", encode (flac, testSignal (2, 400), 44100.0, 16));
        corpus.seed ("mono-24.flac", encode (flac, testSignal (1, 400), 96000.0, 24));
        corpus.word ("fLaC");
    }
    {
        Corpus corpus (root, "load_ogg");
        corpus.seed ("stereo.ogg", encode (ogg, testSignal (2, 400), 44100.0, 16, 0));
        corpus.seed ("mono.ogg", encode (ogg, testSignal (1, 400), 22050.0, 16, 0));
        for (const char* w : {"OggS", "\x01vorbis", "\x03vorbis", "\x05vorbis"})
            corpus.word (w);
    }
}

void freeSliceCorpus (const juce::File& root)
{
    Corpus corpus (root, "free_slices");
    const auto seed = [&corpus] (const char* name, juce::int32 numFrames, const std::string& text)
    {
        std::string bytes (4, '\0');
        std::memcpy (bytes.data(), &numFrames, 4);
        corpus.seed (name, bytes + text);
    };
    // What the state writes: zoral::chop::freeSlicesToText for three cuts of a 1001-frame sample.
    zoral::chop::SliceSet saved;
    saved.count = 2;
    saved.bounds[1] = 500;
    saved.bounds[2] = 1000;
    seed ("saved.bin", 1001, zoral::chop::freeSlicesToText (saved, 1001).toStdString());
    seed ("odd-pieces.bin", 1001, "0,,1,1.5,-0.2,nan,inf,1e308,0.9,0.1,");
    seed ("long-sample.bin", 30000000, "0.000000,0.333333,0.666667,1.000000");
    seed ("one-piece.bin", 2, "0.5");
    for (const char* w : {",", "0.", "1.000000", "e-", "nan", "inf", "-"})
        corpus.word (w);
}

std::unique_ptr<zoral::ZoralAudioProcessor> makeProcessor()
{
    return std::unique_ptr<zoral::ZoralAudioProcessor> (
        static_cast<zoral::ZoralAudioProcessor*> (createPluginFilter()));
}

/** A state block written as JUCE writes one, around 'xml'. */
juce::MemoryBlock stateBlock (const juce::String& xml)
{
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (*juce::parseXML (xml), block);
    return block;
}

/** The block a fresh instance saves after restoring 'xml' (so the seed is what the product writes). */
juce::MemoryBlock savedAfterRestoring (const juce::String& xml)
{
    const auto hand = stateBlock (xml);
    auto processor = makeProcessor();
    processor->setStateInformation (hand.getData(), static_cast<int> (hand.getSize()));
    juce::MemoryBlock saved;
    processor->getStateInformation (saved);
    return saved;
}

void stateCorpus (const juce::File& root)
{
    Corpus corpus (root, "state");

    auto fresh = makeProcessor();
    juce::MemoryBlock freshBlock;
    fresh->getStateInformation (freshBlock);
    corpus.seed ("fresh.bin", freshBlock);

    // Every parameter moved off its default, a sample that is missing now and hand-placed cuts
    // waiting for it.
    juce::String params;
    for (auto* parameter : fresh->getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        const auto& range = ranged->getNormalisableRange();
        params << "<PARAM id=\"" << ranged->paramID << "\" value=\""
               << juce::String (range.start + 0.75f * (range.end - range.start)) << "\"/>";
    }
    corpus.seed ("moved.bin", savedAfterRestoring ("<ZORAL samplePath=\"/nonexistent/tavo/loop.wav\" "
                                                   "chopFreeSlices=\"0.000000,0.250000,0.999000\">" +
                                                   params + "</ZORAL>"));
    // A sample that exists (the WAV seed, written before): the restore starts a real load, whose
    // completion may arrive after the fuzzed instance is gone. (Saved before that load ends, the
    // block would name no sample yet, so this one is written by hand.)
    corpus.seed ("with-sample.bin",
                 stateBlock ("<ZORAL samplePath=\"" + root.getChildFile ("load_wav/mono-16.wav").getFullPathName() +
                             "\" chopFreeSlices=\"0,0.5,1\">" + params + "</ZORAL>"));
    corpus.seed ("lower-case-root.bin", savedAfterRestoring ("<zoral chopFreeSlices=\"0,,1,1.5,-0.2\">"
                                                             "<PARAM id=\"speed\" value=\"nan\"/></zoral>"));

    for (const char* w :
         {"VC2!", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>", "<ZORAL", "</ZORAL>", "<PARAM", "/>", " id=\"",
          " value=\"", " samplePath=\"", " chopFreeSlices=\"", "nan", "inf", "-1e30", ",", "&amp;", "&#0;"})
        corpus.word (w);
    for (auto* parameter : fresh->getParameters())
        corpus.word (dynamic_cast<juce::RangedAudioParameter*> (parameter)->paramID.toStdString());
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf (stderr, "usage: %s <corpus folder>\n", argv[0]);
        return 2;
    }
    zoral::fuzz::useTemporaryHome();
    juce::ScopedJuceInitialiser_GUI juceRuntime;

    const juce::File root = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);
    root.createDirectory();
    feelCorpus (root);
    freeSliceCorpus (root);
    loadCorpora (root);
    stateCorpus (root);
    return 0;
}

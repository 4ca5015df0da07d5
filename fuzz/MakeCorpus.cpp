// SPDX-License-Identifier: GPL-3.0-or-later
// Writes the seed corpus and dictionary of every fuzzer into a folder:
//   <folder>/<name>/<seed files>   and   <folder>/<name>.dict   for the fuzzer tavo_fuzz_<name>
// Seeds come from the product's own writers where it has one (the feel text, the cut text, the
// processor's saved state); the audio files come from AudioSeeds.cpp, which writes every variant
// of each format that the instrument may be given. So each fuzzer starts from inputs the
// instrument really meets. Usage: tavo_fuzz_make_corpus <folder>

#include "AudioSeeds.h"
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

void audioCorpus (const juce::File& root, const char* fuzzer, const std::vector<zoral::fuzz::Seed>& seeds,
                  std::initializer_list<std::string> words)
{
    Corpus corpus (root, fuzzer);
    for (const auto& [name, bytes] : seeds)
        corpus.seed (name, bytes);
    for (const auto& w : words)
        corpus.word (w);
}

/** Bytes that may hold zeros, from a literal. */
template <size_t n>
std::string bytes (const char (&literal)[n])
{
    return std::string (literal, n - 1);
}

void loadCorpora (const juce::File& root)
{
    audioCorpus (root, "load_wav", zoral::fuzz::wavSeeds(),
                 {"RIFF", "RF64", "WAVE", "fmt ", "data", "fact", "LIST", "INFO", "adtl", "labl", "JUNK", "bext",
                  "cue ", "smpl", "inst", "acid", "ds64", bytes ("\x01\x00"), bytes ("\x03\x00"), "\xfe\xff",
                  bytes ("\x00\x00\x10\x00\x80\x00\x00\xaa\x00\x38\x9b\x71")});
    audioCorpus (root, "load_aiff", zoral::fuzz::aiffSeeds(),
                 {"FORM", "AIFF", "AIFC", "FVER", "COMM", "SSND", "MARK", "INST", "COMT", "APPL", "NONE", "sowt",
                  "fl32", "fl64", "twos", "\x40\x0e\xac\x44"});
    audioCorpus (root, "load_flac", zoral::fuzz::flacSeeds(), {"fLaC", "\xff\xf8", "\xff\xf9", "\x84", "\x03"});
    audioCorpus (root, "load_ogg", zoral::fuzz::oggSeeds(),
                 {"OggS", "\x01vorbis", "\x03vorbis", "\x05vorbis", bytes ("\x00\x02"), bytes ("\x00\x04")});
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
                 stateBlock ("<ZORAL samplePath=\"" + root.getChildFile ("load_wav/juce-mono-16.wav").getFullPathName() +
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

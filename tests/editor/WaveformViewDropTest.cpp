// SPDX-License-Identifier: GPL-3.0-or-later
// Files dropped on the waveform strip: which are taken, and what the strip shows after real files
// load or fail to.

#include "editor/StripRig.h"
#include "plugin/ProcessorFixtures.h"
#include "support/NamedCases.h"

#include <gtest/gtest.h>

#include <functional>

namespace zoral::test
{
namespace
{

struct InterestCase
{
    const char* name;
    juce::StringArray files;
    bool interested;
};

using WaveformViewDropInterest = NamedCaseTest<InterestCase>;

// The strip accepts a list when at least one path ends in an accepted audio extension, compared
// without regard to case. The cases show that only the final extension counts ("loop.wav.txt" and
// a bare "wav" are refused), and that an empty list is refused.
TEST_P (WaveformViewDropInterest, AcceptsAudioExtensionsInAnyCase)
{
    StripRig s;
    EXPECT_EQ (s.strip.isInterestedInFileDrag (GetParam().files), GetParam().interested);
}

INSTANTIATE_TEST_SUITE_P (
    Cases, WaveformViewDropInterest,
    testing::Values (InterestCase{"wav", {"/a/loop.wav"}, true},
                     InterestCase{"everyAcceptedExtension",
                                  {"/a/1.wave", "/a/2.aif", "/a/3.aiff", "/a/4.aifc", "/a/5.flac", "/a/6.ogg", "/a/7.mp3",
                                   "/a/8.m4a", "/a/9.caf"},
                                  true},
                     InterestCase{"upperCase", {"/a/LOOP.WAV"}, true},
                     InterestCase{"mixedCase", {"/a/loop.Flac"}, true},
                     InterestCase{"oneAudioAmongOthers", {"/a/notes.txt", "/a/cover.png", "/a/loop.ogg"}, true},
                     InterestCase{"text", {"/a/notes.txt"}, false},
                     InterestCase{"noExtension", {"/a/wav"}, false},
                     InterestCase{"audioNameWrongExtension", {"/a/loop.wav.txt"}, false},
                     InterestCase{"video", {"/a/clip.mp4"}, false},
                     InterestCase{"nothing", {}, false}),
    CaseName{});

/** A folder of real files to drop. */
class WaveformViewDrop : public testing::Test
{
protected:
    // SetUp runs before each test, so goodWav and the bad-file cases write into that test's own
    // folder.
    void SetUp() override { folder = freshFixtureFolder ("strip-drops"); }

    /** A 16-bit stereo WAV of 'frames' frames of a 440 Hz tone at 44.1 kHz. */
    juce::File goodWav (const char* name, int frames = 22050)
    {
        const auto file = folder.getChildFile (name);
        juce::WavAudioFormat wav;
        // Two channels of one tone, the left at half and the right at quarter amplitude; the
        // default 22050 frames at 44.1 kHz is half a second, which the frame count check later
        // expects.
        writeAudioFile (file, wav, {sine (frames, 440.0, 44100.0, 0.5f), sine (frames, 440.0, 44100.0, 0.25f)}, 44100.0, 16);
        return file;
    }

    /** Waits for the load the drop started to end: a new sample, or a failure's text. */
    static void settle (StripRig& s, const std::function<bool()>& done)
    {
        // ASSERT_TRUE in a helper returns only from settle, not from the calling test, so the
        // test's own checks still run after a timeout.
        ASSERT_TRUE (pumpUntil (done));
        s.rig.block (64);
        s.heard(); // a change message the loop has not delivered yet
    }

    // Set in SetUp; every file a test writes goes into it.
    juce::File folder;
};

TEST_F (WaveformViewDrop, LoadsTheFirstAudioFileOfTheDrop)
{
    const auto wanted = goodWav ("wanted.wav");
    const auto later = goodWav ("later.wav");
    StripRig s;
    // Entering with an audio path sets dragOver, and filesDropped must clear it again.
    s.strip.fileDragEnter ({wanted.getFullPathName()}, 10, 10);
    ASSERT_TRUE (s.strip.dragOver);

    // notes.txt is never created and is not audio, so the strip passes over it; of the two WAVs
    // that follow, only the first, wanted, may load.
    s.strip.filesDropped ({folder.getChildFile ("notes.txt").getFullPathName(), wanted.getFullPathName(),
                           later.getFullPathName()},
                          400, 40);
    EXPECT_FALSE (s.strip.dragOver);
    // The wait is on the processor's activeSample; the strip's own sample is only compared once
    // settle has delivered pending messages.
    settle (s, [&] { return s.processor().activeSample != nullptr; });
    pumpMessages (100); // nothing else arrives
    s.heard();

    ASSERT_NE (s.strip.sample, nullptr);
    EXPECT_EQ (juce::String (s.strip.sample->path), wanted.getFullPathName());
    EXPECT_EQ (s.strip.sample->numFrames, 22050);
    EXPECT_EQ (s.processor().activeSample, s.strip.sample);
    // The strip now draws the sample.
    EXPECT_GT (countPixels (s.strip.peaks, s.strip.peaks.getBounds(), [] (juce::Colour c) { return c.getAlpha() > 0; }),
               stripWidth * 20);
}

TEST_F (WaveformViewDrop, DropWithoutAudioFileLoadsNothing)
{
    StripRig s;
    // The drop still clears dragOver, even though the drag never carried audio.
    s.strip.fileDragEnter ({"/a/notes.txt"}, 10, 10);
    s.strip.filesDropped ({folder.getChildFile ("notes.txt").getFullPathName()}, 400, 40);
    EXPECT_FALSE (s.strip.dragOver);
    pumpMessages (100);
    EXPECT_EQ (s.processor().activeSample, nullptr);
    // An ignored drop also sets no status text, unlike a failed load.
    EXPECT_TRUE (s.processor().statusMessage.isEmpty());
}

struct BadFileCase
{
    const char* name;
    const char* fileName;
    // Builds the bad file from the good one, or leaves it absent; status is the exact
    // statusMessage expected afterwards.
    std::function<void (const juce::File& good, const juce::File& bad)> make;
    const char* status;
};

/** The reddish text of the missing-sample message. */
bool messageRed (juce::Colour c)
{
    // Alpha above 0x80 with strong red and low green and blue.
    return c.getAlpha() > 0x80 && c.getRed() > 0xC0 && c.getGreen() < 0x90 && c.getBlue() < 0x80;
}

class WaveformViewBadDrop : public WaveformViewDrop, public testing::WithParamInterface<BadFileCase>
{
};

TEST_P (WaveformViewBadDrop, ShowsTheFailureAndKeepsThePlayingSample)
{
    const auto& c = GetParam();
    const auto good = goodWav ("good.wav");
    const auto bad = folder.getChildFile (c.fileName);
    c.make (good, bad);

    // Each case runs twice: once over a strip already playing good.wav, and once over an empty
    // strip.
    for (const bool sampleLoaded : {true, false})
    {
        SCOPED_TRACE (sampleLoaded ? "over a sample" : "without a sample");
        StripRig s;
        if (sampleLoaded)
        {
            s.strip.filesDropped ({good.getFullPathName()}, 10, 10);
            settle (s, [&] { return s.processor().activeSample != nullptr; });
        }
        // In the pass without a sample this is nullptr, so the equality checks below also require
        // that a failed load leaves no sample behind.
        const auto playing = s.processor().activeSample;
        const auto before = render (s.strip);

        s.strip.filesDropped ({bad.getFullPathName()}, 10, 10);
        // A failure brings no new sample, so settle waits for the status text instead.
        settle (s, [&] { return s.processor().statusMessage.isNotEmpty(); });

        EXPECT_EQ (s.processor().statusMessage, c.status);
        EXPECT_EQ (s.processor().missingSamplePath, bad.getFullPathName());
        EXPECT_EQ (s.processor().activeSample, playing);
        EXPECT_EQ (s.strip.sample, playing);
        // The message, in its colour, where there was none before; the waveform still shows.
        const auto after = render (s.strip);
        const juce::Rectangle<int> all{0, 0, stripWidth, stripHeight};
        EXPECT_EQ (countPixels (before, all, messageRed), 0);
        // Read as columns: the red text must start between columns 10 and 20 and span more than
        // 200 columns.
        const auto message = columnSpan (after, all, messageRed);
        EXPECT_GE (message.first, 10);
        EXPECT_LE (message.first, 20);
        EXPECT_GT (message.second - message.first, 200);
        if (sampleLoaded)
        {
            // The top 25 rows render the same before and after, so the loaded waveform there is
            // left as it was.
            EXPECT_FALSE (differ (before, after, {0, 0, stripWidth, 25}));
            // The audio thread still plays the sample it had.
            const auto out = s.rig.block (4096, {noteOnAt (0)});
            EXPECT_GT (out.getMagnitude (0, 4096), 0.1f);
        }
    }
}

// The last case never writes the file at all, which gives "File not found" rather than
// "Unsupported format".
INSTANTIATE_TEST_SUITE_P (
    Cases, WaveformViewBadDrop,
    testing::Values (BadFileCase{"truncatedInTheHeader", "cut.wav",
                                 [] (const juce::File& good, const juce::File& bad)
                                 {
                                     juce::MemoryBlock bytes;
                                     good.loadFileAsData (bytes);
                                     // Keeps only the first 30 bytes of good.wav, so the file ends
                                     // inside its header.
                                     bad.replaceWithData (bytes.getData(), 30);
                                 },
                                 "Unsupported format"},
                     BadFileCase{"textNamedWav", "notes.wav",
                                 [] (const juce::File&, const juce::File& bad)
                                 { bad.replaceWithText ("These are not the samples you are looking for.\n"); },
                                 "Unsupported format"},
                     BadFileCase{"mp3", "loop.mp3",
                                 [] (const juce::File&, const juce::File& bad)
                                 {
                                     // An ID3 tag and one MPEG-1 Layer III frame header over silence:
                                     // no format this platform registers reads it.
                                     juce::MemoryOutputStream mp3;
                                     mp3.write ("ID3\x04\x00\x00\x00\x00\x00\x00", 10);
                                     // Eight frames, each a 4-byte header plus 413 zero bytes (417
                                     // bytes), after the 10-byte tag: 3346 bytes in all.
                                     for (int frame = 0; frame < 8; ++frame)
                                     {
                                         mp3.write ("\xFF\xFB\x90\x64", 4);
                                         mp3.writeRepeatedByte (0, 413);
                                     }
                                     bad.replaceWithData (mp3.getData(), mp3.getDataSize());
                                 },
                                 "Unsupported format"},
                     BadFileCase{"goneBeforeItLoads", "gone.wav", [] (const juce::File&, const juce::File&) {},
                                 "File not found"}),
    CaseName{});

} // namespace
} // namespace zoral::test

// SPDX-License-Identifier: GPL-3.0-or-later
#include "plugin/ProcessorFixtures.h"
#include "plugin/ProcessorRig.h"

#include "engine/TakeFiles.h"
#include "support/FileSizeLimit.h"

#include <gtest/gtest.h>

namespace zoral::test
{
namespace
{
class ProcessorExportTest : public TakeFolderTest
{
protected:
    // Positions are fractions of the loaded sample. The cases below show they map onto frames 0 to
    // numFrames - 1. For example, 0.25 to 0.75 of 1001 frames gives frames 250 to 750, which is
    // 500 frames.
    void select (float start, float end)
    {
        setParameter (p, "selStart", start);
        setParameter (p, "selEnd", end);
    }

    /** A finished take, as REC leaves one behind. */
    void recordATake()
    {
        // The take is 4800 silent stereo frames. takeLoadPending is cleared after stopTake, and
        // each test then sets its own activeSample.
        p.startTake();
        juce::AudioBuffer<float> block (2, 4800);
        block.clear();
        p.feedTake (block);
        p.stopTake();
        p.takeLoadPending = false;
    }

    // Counts only .wav files in the take folder, so takes and selection exports are counted
    // together.
    int filesInFolder() const { return takefiles::folder().getNumberOfChildFiles (juce::File::findFiles, "*.wav"); }

    ZoralAudioProcessor p;
};

TEST_F (ProcessorExportTest, WholeSelectionDragsTheLastTakeWhateverIsLoaded)
{
    recordATake();
    // Although a different sample is active, a whole selection still hands back the take file
    // itself.
    p.activeSample = rampSample (1001); // some other file is loaded
    const int before = filesInFolder();
    select (0.0f, 1.0f);
    EXPECT_EQ (p.exportSelection(), p.takeFile);
    // Both 0.0004 and 0.9996 lie within 0.0005 of an end, so this still counts as the whole
    // selection.
    select (0.0004f, 0.9996f); // within half a thousandth of both ends
    EXPECT_EQ (p.exportSelection(), p.takeFile);
    EXPECT_EQ (filesInFolder(), before) << "no file written";
}

TEST_F (ProcessorExportTest, WholeSelectionWithoutATakeWritesAllButTheLastFrame)
{
    // With 1001 frames, a 0-to-1 selection spans 1.0 * 1000 = 1000 frames, so the last frame is
    // left out.
    p.activeSample = rampSample (1001, 2, 22050.0);
    select (0.0f, 1.0f);
    const juce::File file = p.exportSelection();
    ASSERT_TRUE (file.existsAsFile());
    EXPECT_TRUE (file.getFileName().startsWith ("TAVO selection "));
    EXPECT_EQ (readWav (file).getNumSamples(), 1000);
}

TEST_F (ProcessorExportTest, SelectionWritesItsFramesAtTheSampleRateAndChannels)
{
    // Each case gives a channel count and a rate, and the written file must carry the sample's
    // values for both.
    const AudioFormatCase cases[] = {{"mono at 22050", 1, 22050.0}, {"stereo at 96000", 2, 96000.0}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto sample = rampSample (1001, c.channels, c.rate);
        p.activeSample = sample;
        select (0.25f, 0.75f);
        const juce::File file = p.exportSelection();
        ASSERT_NE (file, p.takeFile);

        auto reader = openWav (file);
        ASSERT_NE (reader, nullptr);
        EXPECT_EQ (reader->bitsPerSample, 24u);
        EXPECT_EQ (reader->sampleRate, c.rate) << "the sample's rate, not the host's";
        // The reader is closed before readWav opens the same file again.
        reader.reset();
        const auto audio = readWav (file);
        ASSERT_EQ (audio.getNumChannels(), c.channels);
        ASSERT_EQ (audio.getNumSamples(), 500);
        // The ramp is compared frame by frame from frame 250, which is 0.25 * 1000.
        for (int ch = 0; ch < c.channels; ++ch)
            for (int i = 0; i < 500; ++i)
                ASSERT_NEAR (audio.getSample (ch, i),
                             sample->channels[static_cast<size_t> (ch)][static_cast<size_t> (250 + i)], 1e-6f)
                    << "frame " << 250 + i;
    }
}

TEST_F (ProcessorExportTest, TooShortASelectionOrNoSampleGivesNoFileNotEvenTheTake)
{
    // No sample is loaded and no take exists, so an empty selection has nothing to fall back on.
    select (0.5f, 0.5f);
    EXPECT_EQ (p.exportSelection(), juce::File()) << "no sample, no take yet";

    p.activeSample = rampSample (1001);
    // 0.5 to 0.5 is a single frame, below the 16-frame minimum the message names.
    EXPECT_EQ (p.exportSelection(), juce::File()) << "one frame is below 16";
    // 0.014 * 1000 = 14 frames, still under 16.
    select (0.5f, 0.514f); // 14 frames
    EXPECT_EQ (p.exportSelection(), juce::File());

    // The take holds other audio than the selection asked for.
    recordATake();
    // With a take recorded, a too-short selection still yields no file rather than the take.
    select (0.5f, 0.5f);
    EXPECT_EQ (p.exportSelection(), juce::File());
    p.activeSample = nullptr;
    // With no sample, a half selection also gives nothing. Only a whole selection falls back to
    // the take.
    select (0.25f, 0.75f);
    EXPECT_EQ (p.exportSelection(), juce::File());
    // The single .wav file is the take recorded above.
    EXPECT_EQ (filesInFolder(), 1) << "only the take";
}

TEST_F (ProcessorExportTest, AnExportTheDiskCannotHoldDragsNothingAndIsWrittenWholeLater)
{
    // A full disk left a selection file cut short, which the chip then dragged into the host.
    p.activeSample = rampSample (100001, 2);
    select (0.0f, 0.9f);
    {
        // For the lifetime of this scope, files are capped at 65536 bytes. 90000 stereo 24-bit
        // frames need 540000 bytes, so the write fails.
        const FileSizeLimit full (65536);
        EXPECT_EQ (p.exportSelection(), juce::File());
    }
    // The failed write leaves no partial file behind.
    EXPECT_EQ (filesInFolder(), 0);

    // Once the limit is out of scope, the same selection is written whole: 0.9 * 100000 = 90000
    // frames.
    const juce::File file = p.exportSelection();
    ASSERT_TRUE (file.existsAsFile());
    EXPECT_EQ (readWav (file).getNumSamples(), 90000);
}

TEST_F (ProcessorExportTest, TwoSelectionsWithinOneSecondGetTwoFiles)
{
    p.activeSample = rampSample (1001);
    select (0.1f, 0.9f);
    const juce::File first = p.exportSelection();
    // The start moves, so the frames differ and a second file is written within the same second.
    select (0.2f, 0.9f);
    const juce::File second = p.exportSelection();
    EXPECT_NE (first, second);
    EXPECT_TRUE (first.existsAsFile());
    EXPECT_TRUE (second.existsAsFile());
    EXPECT_EQ (filesInFolder(), 2);
}

TEST_F (ProcessorExportTest, TheSameAudioAndFramesAgainReuseTheFileWritten)
{
    // Every drag and right-click of the chip wrote a file of its own: five drags and a reveal left
    // six copies of one selection in the folder.
    enum class Change
    {
        nothing,
        // On 100000 frames, 0.250001 lands at 25000.1, which is the same frame 25000 as 0.25.
        handleWithinAFrame, ///< the selection moves, its frames do not
        range,
        sample,
        fileDeleted
    };
    struct Case
    {
        const char* name;
        Change change;
        bool reused;
        int files; ///< in the folder afterwards
    };
    const Case cases[] = {{"nothing changed", Change::nothing, true, 1},
                          {"a handle moved less than a frame", Change::handleWithinAFrame, true, 1},
                          {"other frames", Change::range, false, 2},
                          {"another sample", Change::sample, false, 2},
                          // Written again, maybe under the same name.
                          {"the file was deleted", Change::fileDeleted, false, 1}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The folder is emptied for each case, so the file counts start from zero.
        takefiles::folder().deleteRecursively();
        p.activeSample = rampSample (100001);
        select (0.25f, 0.75f);
        const juce::File first = p.exportSelection();
        ASSERT_TRUE (first.existsAsFile());

        switch (c.change)
        {
            case Change::nothing: break;
            case Change::handleWithinAFrame: select (0.250001f, 0.75f); break;
            case Change::range: select (0.25f, 0.7f); break;
            // A new ramp of the same length is still a different sample, and it is written anew.
            case Change::sample: p.activeSample = rampSample (100001); break;
            case Change::fileDeleted: first.deleteFile(); break;
        }
        const juce::File second = p.exportSelection();
        ASSERT_TRUE (second.existsAsFile());
        // A deleted file may be rewritten under the same name, so equality with the first file
        // proves nothing here.
        if (c.change != Change::fileDeleted)
        {
            EXPECT_EQ (second == first, c.reused);
        }
        // Four more exports with nothing changed must return the same file and write no new ones.
        for (int gesture = 0; gesture < 4; ++gesture)
            EXPECT_EQ (p.exportSelection(), second) << "unchanged since the second export";
        EXPECT_EQ (filesInFolder(), c.files);
    }
}

TEST_F (ProcessorExportTest, ALongSamplesSelectionExportsTheFramesItsSlicesPlay)
{
    // Ten minutes at 48 kHz: worked out in single precision, the exported range lay a frame or two
    // from where the engine cuts the selection.
    constexpr int frames = 28800000;
    std::vector<float> saw (static_cast<size_t> (frames));
    // Each frame's value encodes i mod 1000, so a sample read back from the file names the frame
    // it came from.
    for (int i = 0; i < frames; ++i)
        saw[static_cast<size_t> (i)] = static_cast<float> (i % 1000) / 1000.0f - 0.5f; // frame i mod 1000, readable
    ProcessorRig rig (1);
    rig.load (makeSample ({std::move (saw)}, 48000.0));
    rig.set ("playMode", 1.0f);
    rig.set ("chopSliceMode", 1.0f); // EVEN: the slices run from the selection's first frame to its end
    rig.set ("chopSlices", 0.0f);

    struct Case
    {
        const char* name;
        float start, end;
    };
    // Near 0.3, one float step is about 3e-8, which is under one frame of 28.8 million. These
    // pairs differ by less than a frame from one another, so they test which frame each end rounds
    // to.
    const Case cases[] = {{"start and end", 0.30000013f, 0.30050012f},
                          {"start", 0.3000004f, 0.3005004f},
                          {"end", 0.30000052f, 0.30050051f}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        rig.set ("selStart", c.start);
        rig.set ("selEnd", c.end);
        rig.block (16);
        const auto& played = rig.processor.chopEngine.getSlices();
        ASSERT_EQ (played.count, 2);

        const auto audio = readWav (rig.processor.exportSelection());
        // The two slices span bounds[0] to bounds[2], and the file must hold exactly those frames.
        EXPECT_EQ (audio.getNumSamples(), played.bounds[2] - played.bounds[0]);
        ASSERT_GT (audio.getNumSamples(), 0);
        EXPECT_EQ (std::lround ((audio.getSample (0, 0) + 0.5f) * 1000.0f), played.bounds[0] % 1000)
            << "the first frame exported is the first the slices play";
    }
}

} // namespace
} // namespace zoral::test

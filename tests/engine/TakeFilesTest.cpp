// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/TakeFiles.h"

#include "support/FileSizeLimit.h"
#include "support/SignalFixtures.h"
#include "support/TestHome.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace zoral::takefiles
{
namespace
{
using test::FileSizeLimit;
using test::openWav;

// Deletes folder() before and after each test, so every test starts without the folder and leaves
// none behind.
class TakeFilesTest : public testing::Test
{
protected:
    void SetUp() override { folder().deleteRecursively(); }
    void TearDown() override { folder().deleteRecursively(); }
};

TEST_F (TakeFilesTest, FolderLivesInTheTestMusicFolder)
{
    // folder() lies under the test home directory, at Music/Morvenza TAVO.
    const juce::File expected = juce::File (juce::String (test::testHome())).getChildFile ("Music/Morvenza TAVO");
    EXPECT_EQ (folder().getFullPathName(), expected.getFullPathName());
}

TEST_F (TakeFilesTest, NamesCarryPrefixAndLocalTimeAndNeverRepeat)
{
    // juce::Time counts months from 0, so 2 is March; the last argument asks for local time.
    const juce::Time when (2024, 2, 9, 7, 5, 3, 0, true); // 9 March 2024, 07:05:03 local
    // newFile creates the missing folder and claims the name by creating an empty file.
    const juce::File first = newFile (takePrefix, when);
    EXPECT_TRUE (folder().isDirectory()) << "the folder is created when missing";
    EXPECT_EQ (first.getParentDirectory(), folder());
    EXPECT_EQ (first.getFileName(), "TAVO take 2024-03-09 07.05.03.wav");
    EXPECT_TRUE (first.existsAsFile()) << "the name is taken by creating the file";
    EXPECT_EQ (first.getSize(), 0);

    // The same second again finds the first name taken and appends (2).
    const juce::File second = newFile (takePrefix, when);
    EXPECT_EQ (second.getFileName(), "TAVO take 2024-03-09 07.05.03 (2).wav") << "two files within one second";

    // A link to nowhere holds its name as much as a file does.
    const juce::File dangling = folder().getChildFile ("TAVO take 2024-03-09 07.05.03 (3).wav");
    // Creates a link with the (3) name that points at the missing "gone". The name is taken with
    // no file behind it, so newFile skips to (4).
    ASSERT_TRUE (folder().getChildFile ("gone").createSymbolicLink (dangling, false));
    EXPECT_EQ (newFile (takePrefix, when).getFileName(), "TAVO take 2024-03-09 07.05.03 (4).wav");

    // Each prefix numbers its own names, so the selection name is free although take names for
    // that second exist.
    EXPECT_EQ (newFile (selectionPrefix, when).getFileName(), "TAVO selection 2024-03-09 07.05.03.wav");
}

TEST_F (TakeFilesTest, TwoProgramsNamingFilesInTheSameSecondNeverShareOne)
{
    // A host that runs each instance in a program of its own: both look for a free name in the
    // same second and open the file they found. Each program writes files of one value that tells
    // the program and the file apart; every file must hold exactly one of them, whole.
    const juce::Time when (2024, 2, 9, 7, 5, 3, 0, true);
    constexpr int filesEach = 60, frames = 64;
    // The sign marks the program and the size marks the file: program 1, file 5 writes -6 / 128 in
    // every frame.
    const auto value = [] (int program, int n) { return (program == 0 ? 1.0f : -1.0f) * (n + 1) / 128.0f; };
    // Writes each file under a name newFile finds for the same second. Returns false on the first
    // writer or write failure.
    const auto writeFiles = [&] (int program)
    {
        for (int n = 0; n < filesEach; ++n)
        {
            auto writer = createWavWriter (newFile (takePrefix, when), 48000.0, 1);
            if (writer == nullptr)
                return false;
            const std::vector<float> block (frames, value (program, n));
            const float* data[] = {block.data()};
            if (!writer->writeFromFloatArrays (data, 1, frames))
                return false;
        }
        return true;
    };

    // The pipe is the start signal: the child blocks on read until the parent writes one byte, so
    // both programs start naming files together.
    int go[2];
    ASSERT_EQ (pipe (go), 0);
    // The folder exists before the fork, so both programs start from the same empty folder.
    ASSERT_TRUE (folder().createDirectory());
    const pid_t child = fork();
    ASSERT_GE (child, 0);
    if (child == 0)
    {
        char byte = 0;
        const bool started = read (go[0], &byte, 1) == 1;
        // _exit ends the child without running exit handlers. Its status says whether it got the
        // start byte and wrote every file.
        _exit (started && writeFiles (1) ? 0 : 1);
    }
    ASSERT_EQ (write (go[1], "x", 1), 1);
    const bool parentWrote = writeFiles (0);
    int status = 0;
    // Waits for the child, so both programs have finished writing before the folder is read.
    ASSERT_EQ (waitpid (child, &status, 0), child);
    close (go[0]);
    close (go[1]);
    EXPECT_TRUE (parentWrote);
    EXPECT_TRUE (WIFEXITED (status) && WEXITSTATUS (status) == 0);

    std::set<std::pair<int, int>> found;
    const auto files = folder().findChildFiles (juce::File::findFiles, false);
    // Each program made 60 files, so there must be 120 names.
    EXPECT_EQ (files.size(), 2 * filesEach);
    for (const auto& file : files)
    {
        SCOPED_TRACE (file.getFileName());
        auto reader = openWav (file);
        ASSERT_NE (reader, nullptr);
        ASSERT_EQ (reader->lengthInSamples, frames);
        juce::AudioBuffer<float> back (1, frames);
        ASSERT_TRUE (reader->read (&back, 0, frames, 0, true, false));
        const float first = back.getSample (0, 0);
        const int program = first > 0.0f ? 0 : 1;
        // Recovers the file index as |first| x 128 rounded, minus one, reversing value ().
        const int n = static_cast<int> (std::lround (std::abs (first) * 128.0f)) - 1;
        for (int i = 0; i < frames; ++i)
            ASSERT_NEAR (back.getSample (0, i), value (program, n), 1e-6f) << i;
        EXPECT_TRUE (found.insert ({program, n}).second) << "two files hold one file's audio";
    }
    // With 120 files and no repeated pair, every written file was found exactly once.
    EXPECT_EQ (found.size(), static_cast<size_t> (2 * filesEach));
}

TEST_F (TakeFilesTest, WriterMakesTwentyFourBitWavAtTheGivenRateAndChannels)
{
    const struct
    {
        int channels;
        double rate;
    } cases[] = {{1, 44100.0}, {2, 96000.0}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.channels);
        const juce::File file = newFile (takePrefix);
        {
            // The inner block destroys the writer before the file is read back.
            auto writer = createWavWriter (file, c.rate, c.channels);
            ASSERT_NE (writer, nullptr);
            std::vector<float> left{0.5f, -0.25f, 0.0f, 1.0f}, right{-0.5f, 0.125f, 0.75f, -1.0f};
            // Both channel pointers are passed; the mono case writes only the first.
            const float* data[] = {left.data(), right.data()};
            ASSERT_TRUE (writer->writeFromFloatArrays (data, c.channels, 4));
        }
        auto reader = openWav (file);
        ASSERT_NE (reader, nullptr);
        EXPECT_EQ (reader->bitsPerSample, 24u);
        EXPECT_EQ (reader->sampleRate, c.rate);
        EXPECT_EQ (reader->numChannels, static_cast<unsigned int> (c.channels));
        EXPECT_EQ (reader->lengthInSamples, 4);

        juce::AudioBuffer<float> back (c.channels, 4);
        // The right channel is read only for the stereo file.
        ASSERT_TRUE (reader->read (&back, 0, 4, 0, true, c.channels > 1));
        EXPECT_NEAR (back.getSample (0, 0), 0.5f, 1e-6f);
        EXPECT_NEAR (back.getSample (0, 1), -0.25f, 1e-6f);
        EXPECT_NEAR (back.getSample (0, 3), 1.0f, 1e-6f);
        if (c.channels > 1)
        {
            EXPECT_NEAR (back.getSample (1, 2), 0.75f, 1e-6f);
        }
        // The reader is released before its file is deleted.
        reader.reset();
        file.deleteFile();
    }
}

TEST_F (TakeFilesTest, WriterThatCannotOpenItsFileLeavesNothingBehind)
{
    // The "folder" is a plain file, so nothing can be created inside it.
    const juce::File blocker = folder();
    // folder() is created as a plain file, so nothing can be made under it.
    ASSERT_TRUE (blocker.create().wasOk());
    const juce::File target = blocker.getChildFile ("TAVO take x.wav");
    // A writer that cannot open its file returns null, leaves no file at the target and does not
    // remove the blocker.
    EXPECT_EQ (createWavWriter (target, 48000.0, 2), nullptr);
    EXPECT_FALSE (target.exists());
    EXPECT_TRUE (blocker.existsAsFile());
    blocker.deleteFile();
}

//==================================================================================================
TEST (WholeSelection, ToleratesHalfAThousandth)
{
    struct Case
    {
        const char* name;
        double start, end;
        bool whole;
    };
    // Whole means start at most 0.0005 and end at least 0.9995. So 0.0006 and 0.9994 fail, values
    // beyond 0..1 pass, and a crossed pair with end -1 fails.
    const Case cases[] = {
        {"exact", 0.0, 1.0, true},
        {"at the tolerance", 0.0005, 0.9995, true},
        {"start beyond it", 0.0006, 1.0, false},
        {"end short of it", 0.0, 0.9994, false},
        {"outside 0..1", -1.0, 2.0, true},
        {"crossed", 0.0, -1.0, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (isWholeSelection (c.start, c.end), c.whole);
    }
}

TEST_F (TakeFilesTest, WriteFramesStoresExactlyTheRangeAtTheSampleRate)
{
    SampleData sample;
    sample.sampleRate = 22050.0;
    sample.numChannels = 2;
    sample.numFrames = 1001;
    // Channel 0 holds i / 2048 and channel 1 holds -i / 4096, so each frame read back shows which
    // frame it came from.
    sample.channels.assign (2, std::vector<float> (1001));
    for (int i = 0; i < 1001; ++i)
    {
        sample.channels[0][static_cast<size_t> (i)] = static_cast<float> (i) / 2048.0f;
        sample.channels[1][static_cast<size_t> (i)] = -static_cast<float> (i) / 4096.0f;
    }

    const juce::File file = newFile (selectionPrefix);
    // The range is half open: {250, 750} writes frames 250 to 749, 500 frames.
    ASSERT_TRUE (writeFrames (sample, {250, 750}, file));

    auto reader = openWav (file);
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->bitsPerSample, 24u);
    EXPECT_EQ (reader->sampleRate, 22050.0);
    EXPECT_EQ (reader->numChannels, 2u);
    ASSERT_EQ (reader->lengthInSamples, 500);
    juce::AudioBuffer<float> back (2, 500);
    ASSERT_TRUE (reader->read (&back, 0, 500, 0, true, true));
    for (int i = 0; i < 500; ++i)
    {
        ASSERT_NEAR (back.getSample (0, i), (250 + i) / 2048.0f, 1e-6f) << i;
        ASSERT_NEAR (back.getSample (1, i), -(250 + i) / 4096.0f, 1e-6f) << i;
    }
}

TEST_F (TakeFilesTest, WriteFramesThatRunOutOfRoomFailAndLeaveNoFile)
{
    SampleData sample;
    sample.numChannels = 2;
    sample.numFrames = 100000;
    sample.channels.assign (2, std::vector<float> (100000, 0.25f));
    const juce::File whole = newFile (selectionPrefix);
    // Writing the whole sample once gives the full file size, from which the caps below are set.
    ASSERT_TRUE (writeFrames (sample, {0, 100000}, whole));
    const auto size = static_cast<rlim_t> (whole.getSize());
    ASSERT_TRUE (whole.deleteFile());

    // The disk fills in the middle of the frames (the writer's own write fails), within the last
    // piece the file stream buffers (only its closing write fails), and at the file's last byte.
    for (const rlim_t room : {rlim_t {65536}, size - 20000, size - 1})
    {
        SCOPED_TRACE (room);
        const juce::File file = newFile (selectionPrefix);
        {
            // FileSizeLimit applies the byte cap only inside this block, so the check below runs
            // without it.
            const FileSizeLimit full (room);
            EXPECT_FALSE (writeFrames (sample, {0, 100000}, file));
        }
        // A write that fails must remove its partial file.
        EXPECT_FALSE (file.exists());
    }
}

} // namespace
} // namespace zoral::takefiles

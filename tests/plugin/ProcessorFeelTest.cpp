// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/FeelFixtures.h"
#include "plugin/PluginProcessor.h"
#include "plugin/ProcessorFixtures.h"
#include "support/TestHome.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <fstream>
#include <limits>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
using zoral::FeelSettings;
using zoral::ZoralAudioProcessor;

// A default save must produce these bytes: the built-in feel text with CRLF line ends.
const std::string kDefaultFileBytes = zoral::test::withCrLf (zoral::test::kBuiltInFeelText);

class ProcessorFeelTest : public zoral::test::CalibrationFolderTest
{
protected:
    static juce::File feelFile() { return calibrationFile ("feel.txt"); }

    // Creates the calibration folder, then writes the bytes in binary mode so CRLF and any other
    // bytes reach disk unchanged.
    static void writeFeelFile (const std::string& bytes)
    {
        ASSERT_TRUE (ZoralAudioProcessor::calibrationDir().createDirectory());
        std::ofstream (feelFile().getFullPathName().toStdString(), std::ios::binary) << bytes;
    }

    // Decodes the processor's live feel through loadFeel so it can be compared value by value.
    static FeelSettings liveFeel (const ZoralAudioProcessor& p) { return zoral::loadFeel (p.feel); }

    static void expectFeel (const FeelSettings& actual, const FeelSettings& expected)
    {
        // Checks all numValues entries and names the failing key in the message.
        for (int i = 0; i < FeelSettings::numValues; ++i)
            EXPECT_DOUBLE_EQ (actual.get (i), expected.get (i)) << FeelSettings::info (i).key;
    }
};

TEST_F (ProcessorFeelTest, CalibrationFolderLivesUnderTheUsersApplicationData)
{
    const auto expected =
        juce::File (zoral::test::testHome()).getChildFile (".config/Application Support/Morvenza ZORAL DEV");
    EXPECT_EQ (ZoralAudioProcessor::calibrationDir(), expected);
}

TEST_F (ProcessorFeelTest, FreshProcessorWithoutAFileHoldsTheDefaults)
{
    ZoralAudioProcessor p;
    // Without a file, construction leaves feelVersion at 2 and appliedFeelVersion at 0. When a
    // file supplies values, the version goes to 3.
    EXPECT_EQ (p.feelVersion.load(), 2);
    EXPECT_EQ (p.appliedFeelVersion, 0);
    expectFeel (liveFeel (p), FeelSettings{});
    EXPECT_FALSE (feelFile().exists()) << "reading the feel must not write it";
}

TEST_F (ProcessorFeelTest, FileValuesAreAppliedOnceAtConstruction)
{
    // Keys follow a section label and a space. maxForward=9 and retrigOff=-1 lie outside their
    // ranges and are clamped.
    writeFeelFile ("ZORAL CALIBRATION v1\r\nplayback: maxForward=9 rateSmoothMs=4.5\r\n"
                   "zero: zeroMode=0.7\r\nretrigger: retrigOff=-1\r\n");
    ZoralAudioProcessor p;
    EXPECT_EQ (p.feelVersion.load(), 3);

    FeelSettings expected;
    expected.maxForward = 4.0; // clamped
    expected.rateSmoothMs = 4.5;
    expected.zeroMode = 0.7;
    expected.retrigOff = 0.0; // clamped
    expectFeel (liveFeel (p), expected);
}

TEST_F (ProcessorFeelTest, FilesThatGiveNoKeyLeaveTheDefaults)
{
    struct Case
    {
        const char* name;
        const char* bytes;
    };
    // The third case shows that keys starting a line, with no space before them, are not read.
    const Case cases[] = {
        {"header only", "ZORAL CALIBRATION v1\r\n"},
        {"empty", ""},
        {"keys without a space before them", "maxReverse=3\r\nmaxForward=3\r\n"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        writeFeelFile (c.bytes);
        ZoralAudioProcessor p;
        EXPECT_EQ (p.feelVersion.load(), 2);
        expectFeel (liveFeel (p), FeelSettings{});
        // A reload that finds no key returns false and does not bump feelVersion.
        EXPECT_FALSE (p.loadFeelFromDisk());
        EXPECT_EQ (p.feelVersion.load(), 2);
    }
}

TEST_F (ProcessorFeelTest, AFolderInPlaceOfTheFileLeavesTheDefaults)
{
    // A directory where the file should be is treated like a missing file.
    ASSERT_TRUE (feelFile().createDirectory());
    ZoralAudioProcessor p;
    EXPECT_EQ (p.feelVersion.load(), 2);
    EXPECT_FALSE (p.loadFeelFromDisk());
}

/** Tests with a thread of their own beside the processor (see the sanitizer runs). */
using ProcessorFeelThreads = ProcessorFeelTest;

TEST_F (ProcessorFeelThreads, ANamedPipeInPlaceOfTheFileIsNotReadAndLeavesTheDefaults)
{
    // Opening a named pipe for reading waits for a writer: the host froze as it added the
    // instrument. Should the constructor open the pipe after all, a writer steps in with a value
    // (it can only open the pipe while a reader waits on it), so the test ends either way and the
    // value shows that the pipe was read.
    ASSERT_TRUE (ZoralAudioProcessor::calibrationDir().createDirectory());
    const auto path = feelFile().getFullPathName().toStdString();
    // Puts a named pipe where feel.txt would be.
    ASSERT_EQ (mkfifo (path.c_str(), 0644), 0);

    std::atomic<bool> done{false};
    std::thread writer (
        [&]
        {
            while (!done.load())
            {
                // A non-blocking open for writing fails unless a reader has the pipe open, so text
                // only gets in if the processor opened it.
                if (const int fd = open (path.c_str(), O_WRONLY | O_NONBLOCK); fd >= 0)
                {
                    const std::string text = "ZORAL CALIBRATION v1\n playback: maxReverse=3.000\n";
                    [[maybe_unused]] const auto written = write (fd, text.data(), text.size());
                    close (fd);
                }
                std::this_thread::sleep_for (std::chrono::milliseconds (1));
            }
        });
    {
        ZoralAudioProcessor p;
        const bool readAgain = p.loadFeelFromDisk();
        // The writer is stopped and joined before the checks, so it cannot keep writing into the
        // pipe.
        done.store (true);
        writer.join();
        EXPECT_EQ (p.feelVersion.load(), 2);
        expectFeel (liveFeel (p), FeelSettings{});
        EXPECT_FALSE (readAgain);

        // Saving puts a plain file in the pipe's place, which the next instance reads.
        FeelSettings saved;
        saved.maxForward = 3.0;
        p.setFeel (saved);
        // Saving replaces the pipe with a plain file.
        p.saveFeelToDisk();
    }
    ZoralAudioProcessor next;
    EXPECT_EQ (liveFeel (next).maxForward, 3.0);
}

TEST_F (ProcessorFeelTest, SavedFileHasCrLfLineEndsAndNoByteOrderMark)
{
    ZoralAudioProcessor p;
    p.saveFeelToDisk();
    EXPECT_EQ (fileBytes ("feel.txt"), kDefaultFileBytes);
}

TEST_F (ProcessorFeelTest, SaveThenLoadRoundTripsToThreeDecimals)
{
    FeelSettings saved;
    for (int i = 0; i < FeelSettings::numValues; ++i)
    {
        const auto& row = FeelSettings::info (i);
        // Each value sits at (i + 2) / 19 of its range, so none falls on a bound and the entries
        // differ from one another.
        saved.set (i, row.minValue + (row.maxValue - row.minValue) * (i + 2) / 19.0);
    }
    {
        ZoralAudioProcessor writer;
        writer.setFeel (saved);
        writer.saveFeelToDisk();
    }

    ZoralAudioProcessor reader;
    EXPECT_EQ (reader.feelVersion.load(), 3);
    FeelSettings expected;
    for (int i = 0; i < FeelSettings::numValues; ++i)
        expected.set (i, std::round (saved.get (i) * 1000.0) / 1000.0);
    expectFeel (liveFeel (reader), expected);
}

TEST_F (ProcessorFeelTest, SaveReplacesALongerOldFileWhole)
{
    // An old file of more than 5000 bytes. The save must leave only the default bytes, with no
    // tail of the old file left over.
    writeFeelFile (std::string (5000, ' ') + " maxReverse=3\r\n");
    ZoralAudioProcessor p;
    p.setFeel (FeelSettings{});
    p.saveFeelToDisk();
    EXPECT_EQ (fileBytes ("feel.txt"), kDefaultFileBytes);
}

TEST_F (ProcessorFeelTest, SaveWhereNoFolderCanBeMadeChangesNothing)
{
    // After this call, the folder's path holds a file whose text is "in the way", and the save
    // must leave that file untouched.
    blockCalibrationFolder();
    const auto dir = ZoralAudioProcessor::calibrationDir();

    ZoralAudioProcessor p;
    FeelSettings f;
    f.maxForward = 3.0;
    p.setFeel (f);
    p.saveFeelToDisk();
    EXPECT_EQ (dir.loadFileAsString(), "in the way");
    // The failed save still keeps the new value in memory.
    EXPECT_EQ (liveFeel (p).maxForward, 3.0);
}

TEST_F (ProcessorFeelTest, SetFeelSanitisesAndCountsEachChange)
{
    ZoralAudioProcessor p;
    FeelSettings nan, plus, expectedMax;
    for (int i = 0; i < FeelSettings::numValues; ++i)
    {
        nan.set (i, std::numeric_limits<double>::quiet_NaN());
        plus.set (i, std::numeric_limits<double>::infinity());
        expectedMax.set (i, FeelSettings::info (i).maxValue);
    }

    // Infinity clamps each value to its maximum, and the change bumps feelVersion from 2 to 3.
    p.setFeel (plus);
    EXPECT_EQ (p.feelVersion.load(), 3);
    expectFeel (liveFeel (p), expectedMax);

    // NaN falls back to each default, and the change is counted again, taking feelVersion to 4.
    p.setFeel (nan);
    EXPECT_EQ (p.feelVersion.load(), 4);
    expectFeel (liveFeel (p), FeelSettings{});
}
} // namespace

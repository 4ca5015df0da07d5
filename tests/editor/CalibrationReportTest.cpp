// SPDX-License-Identifier: GPL-3.0-or-later
// The calibration report: its nine lines from the live feel, knobs and engine, and the three
// places it goes (clipboard, standard output, calibration_export.txt).

#include "CalibrationFixtures.h"

#include "editor/CalibrationPanel.h"
#include "editor/CalibrationReport.h"
#include "plugin/ProcessorRig.h"

#include <gtest/gtest.h>

#include <regex>

namespace zoral::test
{
namespace
{

/** The line of 'report' that starts with 'prefix' (with its "\n"), or "" when there is none. */
std::string reportLine (const juce::String& report, const std::string& prefix)
{
    // Walks the text one line at a time and keeps each line's trailing newline, so callers compare
    // against whole lines ending in "\n"; a last line with no newline is taken to the end of the
    // text.
    const auto text = report.toStdString();
    for (size_t from = 0; from < text.size();)
    {
        const auto end = text.find ('\n', from);
        const auto line = text.substr (from, end == std::string::npos ? std::string::npos : end + 1 - from);
        // rfind starting at position 0 can only match at the very start, so this is a prefix test,
        // and the first line that matches is the one returned.
        if (line.rfind (prefix, 0) == 0)
            return line;
        // With no newline left, end + 1 would wrap npos round to 0 and restart the scan from the
        // top, so the loop has to stop here.
        if (end == std::string::npos)
            break;
        from = end + 1;
    }
    return {};
}

// Adds nothing to CalibrationFolderTest; it only gives these tests their own suite name.
class CalibrationReportTest : public CalibrationFolderTest
{
};

//==================================================================================================
// The text

TEST_F (CalibrationReportTest, BuiltInFeelBeforeTheFirstBlock)
{
    // This processor has never run a block, so the host line reads 0Hz and 0 frames, and the
    // engine rate is 0.000x while the speed knob's default of 0.8680 already reads +1.000x.
    ZoralAudioProcessor p;
    const std::string expected =
        kBuiltInFeelText + "profiles: playback=DIRECT zero=DRAIN retrigger=EVEN\n" +
        "microhold: inactive window=60.0ms belowRate=0.040x grainCrossfade=35%ofWindow(fixed)=21.0ms "
        "mixRamp=10ms(fixed)\n" +
        "state: speedKnob=0.8680 rate=+1.000x (engine 0.000x) retrigKnob=0.0000 retrigHz=0.00 "
        "retrigPoint=0.0000 effectiveCrossfade=0.00ms audition=off\n" +
        "host: sampleRate=0Hz block=0frames (0.00ms) build=" + buildIdentifier() + "\n";
    // The whole report is compared at once, so every line's order, spacing and number format
    // matters here.
    EXPECT_EQ (calibrationReport (p).toStdString(), expected);
}

TEST_F (CalibrationReportTest, BuildIdentifierIsSevenLowerCaseHexDigits)
{
    // regex_match has to cover the whole string, so exactly seven characters pass and an
    // upper-case or longer identifier fails.
    EXPECT_TRUE (std::regex_match (buildIdentifier(), std::regex ("[0-9a-f]{7}"))) << buildIdentifier();
}

TEST_F (CalibrationReportTest, StateLineFollowsTheKnobs)
{
    struct Case
    {
        const char* name;
        float speed;
        float retrig;
        float retrigPoint;
        float retrigMode; // 0 SYNC, 1 HZ
        const char* expected;
    };
    // Speed runs from -2x at 0 through 0 at 0.5 to +2x at 1. The retrigger knob gives 0Hz at 0.02,
    // 0.50Hz at 0.031 and 100Hz at 1. In SYNC mode the line still shows the HZ reading, 6.51Hz at
    // 0.5.
    const Case cases[] = {
        {"standstill shows +0.000", 0.5f, 0.0f, 0.0f, 1.0f,
         "state: speedKnob=0.5000 rate=+0.000x (engine 0.000x) retrigKnob=0.0000 retrigHz=0.00 retrigPoint=0.0000"},
        {"full reverse has a minus and no plus", 0.0f, 0.0f, 0.0f, 1.0f,
         "state: speedKnob=0.0000 rate=-2.000x (engine 0.000x) retrigKnob=0.0000 retrigHz=0.00 retrigPoint=0.0000"},
        {"full forward", 1.0f, 1.0f, 0.25f, 1.0f,
         "state: speedKnob=1.0000 rate=+2.000x (engine 0.000x) retrigKnob=1.0000 retrigHz=100.00 retrigPoint=0.2500"},
        {"retrigger knob below its threshold is off", 0.5f, 0.02f, 0.0f, 1.0f,
         "state: speedKnob=0.5000 rate=+0.000x (engine 0.000x) retrigKnob=0.0200 retrigHz=0.00 retrigPoint=0.0000"},
        {"just above the threshold about the minimum rate", 0.5f, 0.031f, 0.0f, 1.0f,
         "state: speedKnob=0.5000 rate=+0.000x (engine 0.000x) retrigKnob=0.0310 retrigHz=0.50 retrigPoint=0.0000"},
        {"SYNC shows what the knob would give in HZ", 0.5f, 0.5f, 0.0f, 0.0f,
         "state: speedKnob=0.5000 rate=+0.000x (engine 0.000x) retrigKnob=0.5000 retrigHz=6.51 retrigPoint=0.0000"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A fresh processor for each case, so knob values set in one case never carry over into
        // the next.
        ZoralAudioProcessor p;
        setParameter (p, "speed", c.speed);
        setParameter (p, "retrig", c.retrig);
        setParameter (p, "retrigPoint", c.retrigPoint);
        setParameter (p, "retrigMode", c.retrigMode);
        // Only the front of the line changes from case to case; with no block run, the crossfade
        // and audition items that close it are the same every time.
        EXPECT_EQ (reportLine (calibrationReport (p), "state:"),
                   std::string (c.expected) + " effectiveCrossfade=0.00ms audition=off\n");
    }
}

TEST_F (CalibrationReportTest, EngineAndHostItemsShowTheLastBlock)
{
    struct Case
    {
        double rate;
        int block;
        const char* host;
    };
    // Block milliseconds are frames divided by the rate: 512 / 48000 = 10.67ms and 256 / 44100 =
    // 5.80ms.
    const Case cases[] = {
        {48000.0, 512, "host: sampleRate=48000Hz block=512frames (10.67ms) build="},
        {44100.0, 256, "host: sampleRate=44100Hz block=256frames (5.80ms) build="},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.host);
        ProcessorRig rig (2, c.rate, c.block);
        rig.set ("retrigMode", 1.0f);
        rig.set ("speed", 1.0f);
        rig.block (c.block);
        rig.load (toneSample());
        // The note-on at frame 0 plays the loaded tone, and after this block the state line
        // reports the engine at 2.000x with a 2.00ms effective crossfade.
        rig.block (c.block, {noteOnAt (0)});

        const auto report = calibrationReport (rig.processor);
        // The build identifier must close the host line, straight before its newline.
        EXPECT_EQ (reportLine (report, "host:"), c.host + std::string (buildIdentifier()) + "\n");
        const auto state = reportLine (report, "state:");
        EXPECT_NE (state.find (" rate=+2.000x (engine 2.000x) "), std::string::npos) << state;
        EXPECT_NE (state.find (" effectiveCrossfade=2.00ms "), std::string::npos) << state;
    }
}

TEST_F (CalibrationReportTest, ProfilesAndMicroHoldFollowTheFeel)
{
    struct Case
    {
        const char* name;
        std::function<void (FeelSettings&)> change;
        const char* profiles;
        const char* microhold; // nullptr: the built-in line
    };
    // Playback and retrigger profiles are named from the feel's values, or CUSTOM when they fit no
    // name. The zero profile turns to MICRO-HOLD at zeroMode 0.5 but not at 0.49. The grain
    // crossfade is 35% of the window: 100ms gives 35.0ms, and 15ms gives 5.25ms, shown as 5.3ms.
    const Case cases[] = {
        {"CUSTOM in both groups",
         [] (FeelSettings& f)
         {
             f.zeroLinearMix = 0.31;
             f.retrigMaxHz = 99.0;
         },
         "profiles: playback=CUSTOM zero=DRAIN retrigger=CUSTOM\n", nullptr},
        {"DETAILED and EXTREME",
         [] (FeelSettings& f)
         {
             f.zeroLinearMix = 0.18;
             f.zeroCurvePower = 4.0;
             f.retrigMinHz = 1.0;
             f.retrigMaxHz = 150.0;
             f.retrigShape = 0.65;
         },
         "profiles: playback=DETAILED zero=DRAIN retrigger=EXTREME\n", nullptr},
        {"micro-hold from the switch's middle on",
         [] (FeelSettings& f)
         {
             f.zeroMode = 0.5;
             f.holdWindowMs = 100.0;
             f.holdThreshold = 0.1;
         },
         "profiles: playback=DIRECT zero=MICRO-HOLD retrigger=EVEN\n",
         "microhold: ACTIVE window=100.0ms belowRate=0.100x grainCrossfade=35%ofWindow(fixed)=35.0ms "
         "mixRamp=10ms(fixed)\n"},
        {"just below the middle is still DRAIN",
         [] (FeelSettings& f)
         {
             f.zeroMode = 0.49;
             f.holdWindowMs = 15.0;
         },
         "profiles: playback=DIRECT zero=DRAIN retrigger=EVEN\n",
         "microhold: inactive window=15.0ms belowRate=0.040x grainCrossfade=35%ofWindow(fixed)=5.3ms "
         "mixRamp=10ms(fixed)\n"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ZoralAudioProcessor p;
        FeelSettings feel;
        // Each case edits a default FeelSettings, so any field it leaves alone keeps its built-in
        // value.
        c.change (feel);
        p.setFeel (feel);

        const auto report = calibrationReport (p);
        // The report opens with the feel's own text, unchanged.
        EXPECT_TRUE (report.startsWith (juce::String (feel.toText()))) << "the feel text comes first";
        EXPECT_EQ (reportLine (report, "profiles:"), c.profiles);
        const std::string builtInHold = "microhold: inactive window=60.0ms belowRate=0.040x "
                                        "grainCrossfade=35%ofWindow(fixed)=21.0ms mixRamp=10ms(fixed)\n";
        // A null microhold means the case leaves the micro-hold settings alone, so the built-in
        // line is expected.
        EXPECT_EQ (reportLine (report, "microhold:"), c.microhold != nullptr ? c.microhold : builtInHold);
    }
}

//==================================================================================================
// Where it goes

TEST_F (CalibrationReportTest, ExportCopiesPrintsAndWritesCrLf)
{
    ZoralAudioProcessor p;
    const auto report = calibrationReport (p);
    juce::String status;
    // capturedStdout returns whatever the lambda prints; the export's status text comes back
    // through the captured reference.
    const auto printed = capturedStdout ([&] { status = exportCalibrationReport (p); });

    EXPECT_EQ (juce::SystemClipboard::getTextFromClipboard(), report);
    // The printed copy ends with one extra newline that the clipboard copy does not have.
    EXPECT_EQ (printed, report.toStdString() + "\n");

    // On disk every line ends in CR LF, whatever the report itself uses.
    EXPECT_EQ (fileBytes ("calibration_export.txt"), withCrLf (report.toStdString()));
    EXPECT_EQ (status, "COPIED to clipboard + " + calibrationFile ("calibration_export.txt").getFullPathName());
}

TEST_F (CalibrationReportTest, ExportReplacesAnOlderFileWhole)
{
    // The old file is filled with 5000 '#' characters, more than the report holds, so writing over
    // it in place would leave some of them behind.
    ASSERT_TRUE (ZoralAudioProcessor::calibrationDir().createDirectory());
    ASSERT_TRUE (calibrationFile ("calibration_export.txt").replaceWithText (juce::String::repeatedString ("#", 5000)));

    ZoralAudioProcessor p;
    capturedStdout ([&] { exportCalibrationReport (p); });
    const auto bytes = fileBytes ("calibration_export.txt");
    EXPECT_EQ (bytes.rfind ("ZORAL CALIBRATION v1\r\n", 0), 0u);
    // Not a single '#' may be left, so the new report must replace the old file whole.
    EXPECT_EQ (bytes.find ('#'), std::string::npos);
}

TEST_F (CalibrationReportTest, AFileThatCannotBeWrittenIsReportedButTheReportStillGoesOut)
{
    struct Case
    {
        const char* name;
        std::function<void()> block;
    };
    const Case cases[] = {
        {"a file where the folder belongs", [] { blockCalibrationFolder(); }},
        {"a folder with something in it where the file belongs",
         []
         {
             const auto inTheWay = calibrationFile ("calibration_export.txt");
             // A directory that is not empty sits where the file belongs, so the export cannot
             // write its file there.
             ASSERT_TRUE (inTheWay.createDirectory());
             ASSERT_TRUE (inTheWay.getChildFile ("kept.txt").replaceWithText ("kept"));
         }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Each case starts with no calibration folder, so the obstacle left by one case cannot
        // affect the next.
        removeCalibrationFolder();
        c.block();

        ZoralAudioProcessor p;
        // The clipboard is seeded with other text, so the check below proves the export replaced
        // it even though the file could not be written.
        juce::SystemClipboard::copyTextToClipboard ("before");
        juce::String status;
        const auto printed = capturedStdout ([&] { status = exportCalibrationReport (p); });

        const auto report = calibrationReport (p);
        EXPECT_EQ (juce::SystemClipboard::getTextFromClipboard(), report);
        EXPECT_EQ (printed, report.toStdString() + "\n");
        // No file was made, and the status names the full path that could not be written in place
        // of the usual "+" path.
        EXPECT_FALSE (calibrationFile ("calibration_export.txt").existsAsFile());
        EXPECT_EQ (status, "COPIED to clipboard - could not write " +
                               calibrationFile ("calibration_export.txt").getFullPathName());
    }
}

} // namespace
} // namespace zoral::test

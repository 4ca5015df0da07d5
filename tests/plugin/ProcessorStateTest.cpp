// SPDX-License-Identifier: GPL-3.0-or-later
#include "plugin/ProcessorFixtures.h"
#include "support/NamedCases.h"
#include "support/SignalFixtures.h"
#include "support/SliceFixtures.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <random>
#include <string>
#include <thread>

#include <sys/stat.h>

namespace zoral::test
{
namespace
{
// The sixteen parameter ids a saved state holds, one PARAM child each; the fresh-instance test
// checks that the saved tree has exactly this many children and a value for every one.
const char* const parameterIds[] = {"speed",   "retrig",    "retrigPoint", "retrigMode", "bpm",      "speedMode",
                                    "volume",  "playMode",  "chopVoices",  "chopSlices", "chopSens", "chopSliceMode",
                                    "bpmSync", "sampleBpm", "selStart",    "selEnd"};

// Builds a whole state text: a declaration, the given root tag, the attributes pasted in as
// written, and one volume PARAM. std::to_string writes six decimals, so -12.0f becomes
// value="-12.000000".
std::string stateXml (const std::string& rootTag, const std::string& attributes, float volume = -12.0f)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<" + rootTag + " " + attributes +
           "><PARAM id=\"volume\" value=\"" + std::to_string (volume) + "\"/></" + rootTag + ">";
}

/** The XML inside a saved block, checked against the layout byte by byte. */
std::unique_ptr<juce::XmlElement> savedXml (ZoralAudioProcessor& p)
{
    // Filling the block with 26 bytes first shows that saving replaces its content instead of
    // appending to it; a leftover prefix would fail the magic check below.
    juce::MemoryBlock block;
    block.append ("stale content that must go", 26);
    p.getStateInformation (block);
    const auto* bytes = static_cast<const char*> (block.getData());
    // Layout: four magic bytes, a four-byte little-endian text length, the text, and one zero
    // byte. A 100-byte text gives a 109-byte block, so more than 9 means at least one byte of
    // text.
    EXPECT_GT (block.getSize(), 9u);
    EXPECT_EQ (std::memcmp (bytes, "VC2!", 4), 0);
    juce::uint32 length = 0;
    std::memcpy (&length, bytes + 4, 4);
    // The length is stored little-endian and swapped only on big-endian hosts, so the check holds
    // on either byte order.
    length = juce::ByteOrder::swapIfBigEndian (length);
    EXPECT_EQ (length, block.getSize() - 9);
    EXPECT_EQ (bytes[block.getSize() - 1], 0);
    // Parses exactly the counted bytes after the header; a nullptr result is left for the caller
    // to assert on.
    return juce::parseXML (juce::String::fromUTF8 (bytes + 8, static_cast<int> (length)));
}

// Every restore in these tests goes through here, passing the block's whole size as the int
// length.
void restore (ZoralAudioProcessor& p, const juce::MemoryBlock& block)
{
    p.setStateInformation (block.getData(), static_cast<int> (block.getSize()));
}

// Compares the bounds of a slice set, count included, as one vector through boundsOf.
void expectSlices (const chop::SliceSet& set, const std::vector<int>& bounds)
{
    EXPECT_EQ (boundsOf (set), bounds);
}

// Fixture for state tests: missingFolder is deleted before and after each test, so a path inside
// it names nothing unless a test creates it.
class ProcessorStateTest : public testing::Test
{
protected:
    void SetUp() override { missingFolder.deleteRecursively(); }
    void TearDown() override
    {
        pumpMessages(); // let posted work of destroyed processors run into their weak references
        missingFolder.deleteRecursively();
    }

    /** Delivers a sample as a finished load would, and lets the message loop settle. */
    static void deliver (ZoralAudioProcessor& p, std::shared_ptr<SampleData> sample)
    {
        p.deliverSample (std::move (sample));
        // Pumping after the hand-over lets anything the delivery posted to the message loop run
        // before the test looks at the processor.
        pumpMessages();
    }

    /** A mono WAV of 'frames' frames in a fresh fixture folder. */
    static juce::File writeLoop (int frames, const char* name = "loop.wav")
    {
        // Each name gets its own fresh fixture folder, so two loops written in one test never
        // share a file, and the path changes with the name.
        const juce::File file = freshFixtureFolder (juce::String ("state-reload-") + name).getChildFile (name);
        juce::WavAudioFormat wav;
        writeAudioFile (file, wav, {sine (frames, 441.0, 44100.0, 0.5f)}, 44100.0, 24);
        return file;
    }

    // A fixed folder under the temp directory; the tests that need it to exist create it
    // themselves.
    const juce::File missingFolder =
        juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("tavo-state-missing");
};

//==================================================================================================
TEST_F (ProcessorStateTest, FreshInstanceSavesItsParametersAndAnEmptyPath)
{
    ZoralAudioProcessor p;
    const auto xml = savedXml (p);
    ASSERT_NE (xml, nullptr);
    // The root is saved under "ZORAL". samplePath is written even when empty, while chopFreeSlices
    // is left out when there are no cuts.
    EXPECT_EQ (xml->getTagName(), "ZORAL");
    EXPECT_TRUE (xml->hasAttribute ("samplePath"));
    EXPECT_EQ (xml->getStringAttribute ("samplePath"), "");
    EXPECT_FALSE (xml->hasAttribute ("chopFreeSlices"));

    EXPECT_EQ (xml->getNumChildElements(), 16);
    for (const char* id : parameterIds)
    {
        SCOPED_TRACE (id);
        const auto* param = xml->getChildByAttribute ("id", id);
        ASSERT_NE (param, nullptr);
        EXPECT_EQ (param->getTagName(), "PARAM");
        // Each saved value is read back as a double and compared with the live parameter, so the
        // save writes every parameter's current value.
        EXPECT_FLOAT_EQ (static_cast<float> (param->getDoubleAttribute ("value")), parameterValue (p, id));
    }

    // The same block restored elsewhere loads nothing.
    juce::MemoryBlock block;
    p.getStateInformation (block);
    ZoralAudioProcessor other;
    // With an empty samplePath the restore starts no load: no sample, no missing path, no status
    // and no change message, even after 50 rounds of the message loop.
    ChangeCounter changes (other);
    restore (other, block);
    pumpMessages (50);
    EXPECT_EQ (other.activeSample, nullptr);
    EXPECT_EQ (other.missingSamplePath, "");
    EXPECT_EQ (other.statusMessage, "");
    EXPECT_EQ (changes.count, 0);
}

TEST_F (ProcessorStateTest, ParametersComeBackAtOnceAndSurviveASecondSave)
{
    ZoralAudioProcessor p;
    // Three parameters of different kinds (a level, a choice index and a selection fraction) are
    // moved off their defaults before saving.
    setParameter (p, "volume", -7.5f);
    setParameter (p, "chopSliceMode", 2.0f);
    setParameter (p, "selStart", 0.25f);
    juce::MemoryBlock block;
    p.getStateInformation (block);

    ZoralAudioProcessor other;
    // No message pumping follows, so parameter values must be in place as soon as the restore call
    // returns.
    restore (other, block);
    EXPECT_FLOAT_EQ (parameterValue (other, "volume"), -7.5f);
    EXPECT_FLOAT_EQ (parameterValue (other, "chopSliceMode"), 2.0f);
    EXPECT_FLOAT_EQ (parameterValue (other, "selStart"), 0.25f);
}

TEST_F (ProcessorStateTest, RootTagIsMatchedIgnoringCase)
{
    struct Case
    {
        const char* tag;
        bool accepted;
    };
    // Only a case-insensitive match of the whole tag is taken; a longer or shorter tag is
    // rejected, and volume keeps its default of 0.
    const Case cases[] = {{"ZORAL", true},   {"zoral", true},   {"Zoral", true},
                          {"ZORALS", false}, {"PARAMS", false}, {"ZORA", false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.tag);
        ZoralAudioProcessor p;
        restore (p, blockOf (stateXml (c.tag, "samplePath=\"\"", -12.0f)));
        // Accepted tags restore the volume of -12 written by stateXml; rejected ones leave 0.
        EXPECT_FLOAT_EQ (parameterValue (p, "volume"), c.accepted ? -12.0f : 0.0f);
        if (c.accepted)
        {
            const auto xml = savedXml (p);
            ASSERT_NE (xml, nullptr);
            // Whatever case the block used, the next save writes the tag as "ZORAL".
            EXPECT_EQ (xml->getTagName(), "ZORAL") << "saved again under the tree's own type";
        }
    }
}

TEST_F (ProcessorStateTest, BadBlocksChangeNothing)
{
    // A good state naming a path that does not exist and carrying cuts; the damaged variants below
    // are cut or altered from it.
    const std::string good = stateXml ("ZORAL", "samplePath=\"/nowhere/x.wav\" chopFreeSlices=\"0,0.1,1\"", -30.0f);
    // A fixed seed keeps the random block the same on every run.
    std::mt19937 rng (5);
    juce::MemoryBlock random (4096);
    for (size_t i = 0; i < random.getSize(); ++i)
        random[i] = static_cast<char> (rng());

    juce::MemoryBlock wrongMagic = blockOf (good);
    wrongMagic[0] = 'X';
    juce::MemoryBlock eightBytes = blockOf (good);
    // Keeping only the eight header bytes leaves the magic and the length but no text.
    eightBytes.setSize (8);

    struct Case
    {
        const char* name;
        juce::MemoryBlock block;
    };
    const Case cases[] = {
        {"empty", {}},
        {"eight bytes", eightBytes},
        {"wrong magic", wrongMagic},
        {"length zero", blockWithLength (good, 0)},
        {"negative length", blockWithLength (good, 0xFFFFFFF0u)},
        {"length beyond a cut-off text", blockWithLength (good.substr (0, good.size() / 2), 100000)},
        // Texts JUCE's parser alone would take for whole documents, restoring no parameters.
        {"cut inside the root start tag", blockOf (good.substr (0, good.find ("chopFreeSlices") - 1))},
        {"cut inside an attribute", blockOf (good.substr (0, good.find ("chopFreeSlices=") + 16))},
        {"closing tag cut short", blockOf (good.substr (0, good.size() - 1))},
        {"not XML", blockOf ("this is no XML at all")},
        {"other root", blockOf (stateXml ("PLUGIN", "samplePath=\"/nowhere/x.wav\"", -30.0f))},
        {"random bytes", random},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Each case starts from a processor with a moved volume, a delivered sample and published
        // cuts, so any change the restore made would show.
        ZoralAudioProcessor p;
        setParameter (p, "volume", -3.0f);
        const auto sample = rampSample (1001);
        deliver (p, sample);
        p.publishFreeSlices (sliceSet ({0, 400, 1001}));
        // The mailbox sequence is recorded so the check below can tell that the restore published
        // nothing new, not just that the same bounds remain.
        const auto sequence = p.freeSliceMailbox.currentSequence();

        restore (p, c.block);
        // Posted work gets 30 rounds of the message loop, so a restore that queued a load or a
        // status change would be caught.
        pumpMessages (30);

        EXPECT_FLOAT_EQ (parameterValue (p, "volume"), -3.0f);
        EXPECT_EQ (p.activeSample, sample);
        expectSlices (p.freeSlices, {0, 400, 1001});
        EXPECT_EQ (p.freeSliceMailbox.currentSequence(), sequence);
        EXPECT_EQ (p.pendingFreeSlicesText, "");
        EXPECT_EQ (p.missingSamplePath, "");
        EXPECT_EQ (p.statusMessage, "");
    }
}

// A length field larger than the block does not make the restore reject it when the whole text is
// there: the volume of -9 is still restored.
TEST_F (ProcessorStateTest, LengthBeyondTheBlockStillReadsCompleteText)
{
    ZoralAudioProcessor p;
    restore (p, blockWithLength (stateXml ("ZORAL", "samplePath=\"\"", -9.0f), 100000));
    EXPECT_FLOAT_EQ (parameterValue (p, "volume"), -9.0f);
}

//==================================================================================================
struct CutsCase
{
    const char* name;
    const char* text;
    std::vector<int> bounds; ///< expected hand-placed bounds; empty: none published
};

class ProcessorStateCuts : public ProcessorStateTest, public testing::WithParamInterface<CutsCase>
{
};

// The state names no sample, so the restored cuts are measured on the 1001-frame ramp already
// loaded and are published at once.
TEST_P (ProcessorStateCuts, RestoredTextBecomesCutsOfTheLoadedSample)
{
    const auto& c = GetParam();
    ZoralAudioProcessor p;
    deliver (p, rampSample (1001));
    const auto sequence = p.freeSliceMailbox.currentSequence();

    restore (p, blockOf (stateXml ("ZORAL", std::string ("samplePath=\"\" chopFreeSlices=\"") + c.text + "\"")));

    EXPECT_EQ (p.pendingFreeSlicesText, "") << "the text is consumed either way";
    expectSlices (p.freeSlices, c.bounds);
    chop::SliceSet taken;
    // An empty expectation also requires the mailbox sequence to stay put. Otherwise the published
    // set is taken over and must match the bounds applied.
    if (c.bounds.empty())
    {
        EXPECT_EQ (p.freeSliceMailbox.currentSequence(), sequence) << "nothing published";
    }
    else
    {
        ASSERT_TRUE (p.freeSliceMailbox.takeOver (taken, false, p.activeSample.get()));
        expectSlices (taken, c.bounds);
    }
}

// Fractions map to frames on the 1001-frame ramp by a factor of 1000 (frames minus one), so
// "0,0.5,1" gives {0, 500, 1000}. Per these rows, a single bound publishes nothing, an empty piece
// reads as 0, -0.2 becomes 0, 1.5 stops at 1001, and descending bounds keep their order.
INSTANTIATE_TEST_SUITE_P (
    Tokens, ProcessorStateCuts,
    testing::Values (CutsCase{"ThreeBounds", "0,0.5,1", {0, 500, 1000}}, CutsCase{"OneBoundIsConsumed", "0.5", {}},
                     CutsCase{"EmptyPiece", "0,,1", {0, 0, 1000}}, CutsCase{"AboveOne", "0,1.5", {0, 1001}},
                     CutsCase{"BelowZero", "-0.2,1", {0, 1000}}, CutsCase{"Descending", "0.9,0.1", {900, 100}}),
    CaseName{});

TEST_F (ProcessorStateTest, SeventyPiecesGiveSixtyFourCuts)
{
    ZoralAudioProcessor p;
    deliver (p, rampSample (1001));
    std::string text;
    // Seventy pieces 0e-3 .. 69e-3 map to frames 0 .. 69 on the ramp. Only 64 slices (65 bounds)
    // are kept, so the last kept bound is 64.
    for (int i = 0; i < 70; ++i)
        text += (i > 0 ? "," : "") + std::to_string (i) + "e-3";
    restore (p, blockOf (stateXml ("ZORAL", "chopFreeSlices=\"" + text + "\"")));
    ASSERT_EQ (p.freeSlices.count, 64);
    EXPECT_EQ (p.freeSlices.bounds[64], 64);
}

TEST_F (ProcessorStateTest, CutsAreSavedWithSixDecimalsAndComeBackExactly)
{
    ZoralAudioProcessor p;
    deliver (p, rampSample (1001));
    p.publishFreeSlices (sliceSet ({0, 500, 1000}));

    const auto xml = savedXml (p);
    ASSERT_NE (xml, nullptr);
    // Bounds are written as fractions of frames minus one, with six decimals: 500 on 1001 frames
    // is 500/1000 = 0.500000.
    EXPECT_EQ (xml->getStringAttribute ("chopFreeSlices"), "0.000000,0.500000,1.000000");
    // The path is the one the ramp sample carries rather than a file written by the test, and the
    // restore below expects its cuts to stay pending.
    EXPECT_EQ (xml->getStringAttribute ("samplePath"), "/samples/ramp.wav");

    // Restored where the saved file is missing, they wait for the next sample.
    juce::MemoryBlock block;
    p.getStateInformation (block);
    ZoralAudioProcessor other;
    restore (other, block);
    // The pending text is kept exactly as read and is applied when the next sample is delivered.
    EXPECT_EQ (other.pendingFreeSlicesText, "0.000000,0.500000,1.000000");
    deliver (other, rampSample (1001));
    expectSlices (other.freeSlices, {0, 500, 1000});
}

TEST_F (ProcessorStateTest, CutsAreWrittenOnlyWithASampleToMeasureThem)
{
    const auto cuts = sliceSet ({0, 10});

    ZoralAudioProcessor noSample;
    noSample.publishFreeSlices (cuts);
    // Without a sample there is nothing to measure the cuts against, so no attribute is written
    // even though cuts were published.
    EXPECT_FALSE (savedXml (noSample)->hasAttribute ("chopFreeSlices"));

    ZoralAudioProcessor noCuts;
    deliver (noCuts, rampSample (100));
    EXPECT_FALSE (savedXml (noCuts)->hasAttribute ("chopFreeSlices"));

    noCuts.publishFreeSlices (cuts);
    // On a 100-frame sample, bound 10 is saved as 10/99 = 0.101010.
    EXPECT_EQ (savedXml (noCuts)->getStringAttribute ("chopFreeSlices"), "0.000000,0.101010");
    noCuts.clearFreeSlices();
    EXPECT_FALSE (savedXml (noCuts)->hasAttribute ("chopFreeSlices")) << "cleared cuts are not saved";
    chop::SliceSet taken;
    // Clearing goes through the mailbox too: taking it over yields an empty set.
    ASSERT_TRUE (noCuts.freeSliceMailbox.takeOver (taken, true));
    EXPECT_EQ (taken.count, 0);
}

TEST_F (ProcessorStateTest, MissingSampleKeepsItsPathAndTheRestoredCuts)
{
    const juce::String path = missingFolder.getChildFile ("gone.wav").getFullPathName();
    ZoralAudioProcessor p;
    ChangeCounter changes (p);
    restore (p, blockOf (stateXml ("ZORAL", "samplePath=\"" + path.toStdString() +
                                                "\" chopFreeSlices=\"0.000000,0.250000,1.000000\"")));
    // One round of the message loop lets the posted sample step run and report the path missing.
    pumpMessages();

    EXPECT_EQ (p.missingSamplePath, path);
    EXPECT_EQ (p.statusMessage, "File not found");
    EXPECT_EQ (p.activeSample, nullptr);
    // Exactly one change message is sent for the failed load.
    EXPECT_EQ (changes.count, 1);
    EXPECT_EQ (p.pendingFreeSlicesText, "0.000000,0.250000,1.000000") << "kept for a sample to come";

    const auto xml = savedXml (p);
    EXPECT_EQ (xml->getStringAttribute ("samplePath"), path);
    // The pending text is saved as it was read, not reformatted to six decimals.
    EXPECT_EQ (xml->getStringAttribute ("chopFreeSlices"), "0.000000,0.250000,1.000000");
}

TEST_F (ProcessorStateTest, UnusablePathsAreReportedAsNotFound)
{
    // The folder is created so the "a folder" case names something that exists but is no file.
    ASSERT_TRUE (missingFolder.createDirectory());
    const struct
    {
        const char* name;
        juce::String path;
    } cases[] = {
        {"nothing there", missingFolder.getChildFile ("none.wav").getFullPathName()},
        {"a folder", missingFolder.getFullPathName()},
        {"relative", "drums/loop.wav"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ZoralAudioProcessor p;
        deliver (p, rampSample (100));
        ChangeCounter changes (p);
        // The missing path and status are set within the call, before any message pumping, and the
        // sample loaded before is dropped.
        p.requestLoadFromPath (c.path);
        EXPECT_EQ (p.missingSamplePath, c.path);
        EXPECT_EQ (p.statusMessage, "File not found");
        EXPECT_EQ (p.activeSample, nullptr);
        // A path that could not be loaded is still saved, so the project keeps it.
        EXPECT_EQ (savedXml (p)->getStringAttribute ("samplePath"), c.path);
        pumpMessages();
        // The change message is posted, so it is counted only after pumping.
        EXPECT_EQ (changes.count, 1);
    }
}

TEST_F (ProcessorStateTest, CutsATakeClearedAreNotSavedNorPutOnTheTake)
{
    // The take cleared the cuts, but the block still carried the restored ones (from the tree, or
    // still pending for a missing sample), and reopening put the old sample's cuts on the take.
    const juce::String missing = missingFolder.getChildFile ("gone.wav").getFullPathName();
    for (const bool samplePresent : {true, false})
    {
        SCOPED_TRACE (samplePresent ? "cuts applied to the loaded sample" : "cuts pending for a missing sample");
        ZoralAudioProcessor p;
        if (samplePresent)
            deliver (p, rampSample (1001));
        const std::string path = samplePresent ? "" : missing.toStdString();
        // With a loaded sample the path is left empty so the cuts apply to it; otherwise the
        // missing path keeps them pending.
        restore (p, blockOf (stateXml ("ZORAL", "samplePath=\"" + path + "\" chopFreeSlices=\"0,0.5,1\"")));
        pumpMessages();
        ASSERT_TRUE (savedXml (p)->hasAttribute ("chopFreeSlices"));

        // A take stopped: its load arrives.
        p.loadTake (writeLoop (3001, "take.wav"));
        // The take counts as loaded once takeLoadPending goes false. The cuts, whether applied or
        // pending, must then be gone from the processor and from the next save.
        ASSERT_TRUE (pumpUntil ([&] { return !p.takeLoadPending; }));
        EXPECT_EQ (p.freeSlices.count, 0);
        EXPECT_EQ (p.pendingFreeSlicesText, "");
        EXPECT_FALSE (savedXml (p)->hasAttribute ("chopFreeSlices"));
    }
}

TEST_F (ProcessorStateTest, AMissingSampleLeavesNoEarlierOneToStretchShowOrSave)
{
    // With BPM SYNC on, the timer stretched the sample loaded before the restore, delivered it in
    // place of the missing one (clearing the missing path and the status) and the next save named
    // the old file.
    const juce::String missing = missingFolder.getChildFile ("gone.wav").getFullPathName();
    ZoralAudioProcessor p;
    auto earlier = rampSample (48000);
    // A tempo set on the earlier sample gives the tempo-sync step something to stretch once
    // bpmSync is restored on.
    earlier->bpm = 100.0;
    deliver (p, earlier);
    restore (p, blockOf ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ZORAL samplePath=\"" + missing.toStdString() +
                         "\"><PARAM id=\"bpmSync\" value=\"1\"/></ZORAL>"));
    // Calling updateTempoSync directly drives the step without waiting on a timer. The test then
    // waits for any stretch to finish and for posted results to land.
    p.updateTempoSync();
    pumpUntil ([&] { return !p.stretchBusy.load(); });
    pumpMessages (100);

    EXPECT_EQ (p.activeSample, nullptr);
    // Neither the playing sample nor its source may survive the restore of a missing file.
    EXPECT_EQ (p.sourceSample, nullptr);
    EXPECT_EQ (p.missingSamplePath, missing);
    EXPECT_EQ (p.statusMessage, "File not found");
    EXPECT_EQ (savedXml (p)->getStringAttribute ("samplePath"), missing);
}

//==================================================================================================
/** Restores that reload a real file: the cuts and the selection meet the sample when it arrives. */
class ProcessorStateReload : public ProcessorStateTest
{
protected:

    /** A state naming 'file' with 'cuts' and the selection 'start' .. 'end'. */
    static juce::MemoryBlock savedWith (const juce::File& file, const char* cuts, float start = 0.3f, float end = 0.6f)
    {
        // The path and cuts are pasted in as written; start and end go through std::to_string, so
        // 0.3f is written as 0.300000.
        const std::string attributes =
            "samplePath=\"" + file.getFullPathName().toStdString() + "\" chopFreeSlices=\"" + cuts + "\"";
        const std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ZORAL " + attributes +
                                "><PARAM id=\"selStart\" value=\"" + std::to_string (start) +
                                "\"/><PARAM id=\"selEnd\" value=\"" + std::to_string (end) + "\"/></ZORAL>";
        return blockOf (xml);
    }

    /** Waits until every load asked for has been decoded and its result has reached the processor. */
    static bool loadsLanded (ZoralAudioProcessor& p)
    {
        // pumpUntil returns false if the pool has not emptied in time. The extra 50 rounds let
        // decoded results posted back to the message thread reach the processor.
        const bool idle = pumpUntil ([&] { return p.pool.getNumJobs() == 0; });
        pumpMessages (50);
        return idle;
    }

    static bool arrived (ZoralAudioProcessor& p, const juce::File& file)
    {
        // Polls until the active sample carries the file's full path, which also rules out an
        // earlier sample still being active.
        return pumpUntil (
            [&] { return p.activeSample != nullptr && p.activeSample->path == file.getFullPathName().toStdString(); });
    }
};

TEST_F (ProcessorStateReload, CutsWaitForTheSampleAndTheSelectionIsKept)
{
    const juce::File file = writeLoop (1001);
    ZoralAudioProcessor p;
    // The restore asks for a load of the file, so right after it the cuts can only wait as text,
    // while the selection is already set.
    restore (p, savedWith (file, "0,0.5,1"));

    EXPECT_EQ (p.pendingFreeSlicesText, "0,0.5,1") << "no sample to measure them yet";
    EXPECT_EQ (p.freeSlices.count, 0);
    EXPECT_FLOAT_EQ (parameterValue (p, "selStart"), 0.3f);
    EXPECT_FLOAT_EQ (parameterValue (p, "selEnd"), 0.6f);

    // The reload used to select the whole sample: a project reopened without its selection, and
    // a host restoring twice read back different values depending on when the reload landed.
    ASSERT_TRUE (arrived (p, file));
    // Once the 1001-frame loop lands, the waiting text is measured on it: 0.5 of 1000 gives the
    // middle bound 500.
    expectSlices (p.freeSlices, {0, 500, 1000});
    EXPECT_EQ (p.pendingFreeSlicesText, "");
    EXPECT_FLOAT_EQ (parameterValue (p, "selStart"), 0.3f);
    EXPECT_FLOAT_EQ (parameterValue (p, "selEnd"), 0.6f);
    EXPECT_EQ (savedXml (p)->getStringAttribute ("chopFreeSlices"), "0.000000,0.500000,1.000000");

    juce::MemoryBlock saved;
    p.getStateInformation (saved);
    // Counting changes lets the test wait for the second reload to land before checking the
    // selection again.
    ChangeCounter reloads (p);
    restore (p, saved);
    EXPECT_FLOAT_EQ (parameterValue (p, "selStart"), 0.3f);
    ASSERT_TRUE (pumpUntil ([&] { return reloads.count > 0; }));
    EXPECT_FLOAT_EQ (parameterValue (p, "selStart"), 0.3f);
    EXPECT_FLOAT_EQ (parameterValue (p, "selEnd"), 0.6f);

    // A file the user drops is selected whole.
    const juce::File other = freshFixtureFolder ("state-reload-drop").getChildFile ("drop.wav");
    juce::WavAudioFormat wav;
    writeAudioFile (other, wav, {sine (800, 441.0, 44100.0, 0.5f)}, 44100.0, 24);
    // loadSampleFile stands for a user's drop, which, unlike a restore's reload, resets the
    // selection to 0 .. 1.
    p.loadSampleFile (other);
    ASSERT_TRUE (arrived (p, other));
    EXPECT_FLOAT_EQ (parameterValue (p, "selStart"), 0.0f);
    EXPECT_FLOAT_EQ (parameterValue (p, "selEnd"), 1.0f);
}

TEST_F (ProcessorStateReload, SamplesUnderEveryNameOfTheirFormatComeBack)
{
    // A WAV saved as ".wave" used to come back as "Unsupported format": the project reopened
    // without its sample.
    for (const char* name : {"loop.wave", "LOOP.WAVE", "LOOP.WAV"})
    {
        SCOPED_TRACE (name);
        const juce::File file = writeLoop (1001, name);
        ZoralAudioProcessor p;
        restore (p, savedWith (file, "0,0.5,1"));
        ASSERT_TRUE (arrived (p, file)) << p.statusMessage;
        expectSlices (p.freeSlices, {0, 500, 1000});
        EXPECT_EQ (p.statusMessage, "");
        EXPECT_EQ (p.missingSamplePath, "");
    }
}

TEST_F (ProcessorStateReload, CutsWaitForTheRestoredSampleNotTheOneLoadedBefore)
{
    // They used to be measured on the sample loaded before the restore (0, 1000, 2000) and kept
    // for the reloaded one, half as long: the cut in its middle landed on its end.
    const juce::File file = writeLoop (1001);
    ZoralAudioProcessor p;
    deliver (p, rampSample (2001));
    restore (p, savedWith (file, "0,0.5,1"));
    // The restore drops the cuts of the sample loaded before at once, keeping only the text for
    // the file it asked for.
    EXPECT_EQ (p.freeSlices.count, 0);
    EXPECT_EQ (p.pendingFreeSlicesText, "0,0.5,1");

    ASSERT_TRUE (arrived (p, file));
    expectSlices (p.freeSlices, {0, 500, 1000});
    EXPECT_EQ (p.pendingFreeSlicesText, "");
}

TEST_F (ProcessorStateReload, CutsOfARestoreOutliveATakeThatArrivesFirst)
{
    // A take stopped just before the host restored a state: the take arrived first and dropped
    // the restored cuts with the old sample's, so the restored sample came back without them.
    const juce::File file = writeLoop (1001);
    const juce::File take = writeLoop (3001, "take.wav");
    ZoralAudioProcessor p;
    {
        // The take is asked for before the restore, both inside the HeldPool scope; the checks
        // after it expect the restored file, its cuts and its selection to end up in place.
        HeldPool held (p.pool);
        p.loadTake (take);
        restore (p, savedWith (file, "0,0.5,1"));
    }
    ASSERT_TRUE (arrived (p, file));
    EXPECT_FALSE (p.takeLoadPending);
    expectSlices (p.freeSlices, {0, 500, 1000});
    EXPECT_EQ (p.pendingFreeSlicesText, "");
    EXPECT_FLOAT_EQ (parameterValue (p, "selStart"), 0.3f);
    EXPECT_FLOAT_EQ (parameterValue (p, "selEnd"), 0.6f);
}

TEST_F (ProcessorStateReload, CutsOfAStateNamingNoSampleMeetTheOneThere)
{
    ZoralAudioProcessor p;
    deliver (p, rampSample (2001));
    restore (p, blockOf (stateXml ("ZORAL", "samplePath=\"\" chopFreeSlices=\"0,0.5,1\"")));
    // With samplePath empty, the cuts are measured on the 2001-frame sample already there: 0.5 of
    // 2000 gives 1000.
    expectSlices (p.freeSlices, {0, 1000, 2000});
    EXPECT_EQ (p.pendingFreeSlicesText, "");
}

struct EarlySaveCase
{
    const char* name;
    bool sampleBefore;     ///< another sample is loaded when the state is restored
    bool hostThreads;      ///< the host restores and saves on a thread of its own
};

class ProcessorStateEarlySave : public ProcessorStateReload, public testing::WithParamInterface<EarlySaveCase>
{
};

TEST_P (ProcessorStateEarlySave, ASaveBeforeTheRestoredSampleArrivesNamesItWithItsCutsAndSelection)
{
    // A host that saved (or duplicated the track) at once got samplePath="" from a fresh instance,
    // or the sample loaded before the restore: the restored sample was lost for good.
    const auto& c = GetParam();
    const juce::File file = writeLoop (1001);
    ZoralAudioProcessor p;
    if (c.sampleBefore)
        deliver (p, rampSample (100));

    std::unique_ptr<juce::XmlElement> early;
    // The restore and the save both happen before any message pumping, so the save is taken while
    // the reload has not landed.
    const auto restoreAndSave = [&]
    {
        restore (p, savedWith (file, "0,0.5,1"));
        early = savedXml (p);
    };
    if (c.hostThreads)
    {
        // Run on its own thread and joined, so the restore and the save both happen off the
        // message thread.
        std::thread host (restoreAndSave);
        host.join();
    }
    else
    {
        restoreAndSave();
    }

    ASSERT_NE (early, nullptr);
    EXPECT_EQ (early->getStringAttribute ("samplePath"), file.getFullPathName());
    // The cuts are still pending, so they are saved as the text the restore read, not in
    // six-decimal form.
    EXPECT_EQ (early->getStringAttribute ("chopFreeSlices"), "0,0.5,1");
    // selStart is read from the early save's PARAM child, so the restored selection must be in it
    // as well.
    EXPECT_FLOAT_EQ (static_cast<float> (early->getChildByAttribute ("id", "selStart")->getDoubleAttribute ("value")), 0.3f);

    // The early save, opened again, gives the user what the first restore would have.
    juce::MemoryBlock saved;
    // The early tree is wrapped into a block the way a host would save it.
    juce::AudioProcessor::copyXmlToBinary (*early, saved);
    ZoralAudioProcessor again;
    restore (again, saved);
    ASSERT_TRUE (arrived (again, file));
    expectSlices (again.freeSlices, {0, 500, 1000});
    EXPECT_FLOAT_EQ (parameterValue (again, "selStart"), 0.3f);
    EXPECT_FLOAT_EQ (parameterValue (again, "selEnd"), 0.6f);

    ASSERT_TRUE (arrived (p, file));
    EXPECT_EQ (savedXml (p)->getStringAttribute ("samplePath"), file.getFullPathName());
    // Once the file has landed, the cuts are measured and saved in six-decimal form.
    EXPECT_EQ (savedXml (p)->getStringAttribute ("chopFreeSlices"), "0.000000,0.500000,1.000000");
}

// Every combination of a sample loaded before the restore and a restore made on a host thread.
INSTANTIATE_TEST_SUITE_P (Cases, ProcessorStateEarlySave,
                          testing::Values (EarlySaveCase{"FreshInstance", false, false},
                                           EarlySaveCase{"AnotherSampleLoaded", true, false},
                                           EarlySaveCase{"FreshInstanceOnAHostThread", false, true},
                                           EarlySaveCase{"AnotherSampleOnAHostThread", true, true}),
                          CaseName{});

TEST_F (ProcessorStateReload, ARestoredSampleThatCannotBeFoundIsSavedAsMissing)
{
    ZoralAudioProcessor p;
    // The earlier 100-frame sample must not stand in for the missing one.
    deliver (p, rampSample (100));
    const juce::File gone = missingFolder.getChildFile ("gone.wav");
    restore (p, savedWith (gone, "0,0.5,1"));
    pumpMessages();
    EXPECT_EQ (p.activeSample, nullptr);
    const auto xml = savedXml (p);
    EXPECT_EQ (xml->getStringAttribute ("samplePath"), gone.getFullPathName());
    // The unmeasured cuts are saved verbatim alongside the missing path.
    EXPECT_EQ (xml->getStringAttribute ("chopFreeSlices"), "0,0.5,1");
}

struct PathCase
{
    const char* name;
    std::string fileName; ///< the file's name below the fixture folder, as bytes
};

/** Names as a user's disk holds them. Linux takes any bytes but "/" and zero in a name: names
    copied from old archives or other systems are not always UTF-8, and JUCE keeps their bytes. */
const PathCase pathCases[] = {
    {"SpacesAccentsAndEmoji", "my loops/Caf\xc3\xa9 \xc3\xbc \xe6\x97\xa5\xe6\x9c\xac \xf0\x9f\x8e\xb5.wav"},
    {"XmlCharactersAndLineBreaks", "a&b <\"c\"> 'd'\n\te.wav"},
    {"LongNameInDeepFolders",
     std::string (40, 'f') + "/" + std::string (40, 'g') + "/" + std::string (200, 'x') + ".wav"},
    {"Latin1Byte", "caf\xe9.wav"},
    {"LoneContinuationByte", "\x80loop.wav"},
    {"OverlongSlash", "a\xc0\xaf"
                      "b.wav"},
    {"CutOffSequenceInAFolder", "d\xe6\x97/loop.wav"},
};

// Lets gtest print a case by its name instead of by the raw bytes of its file name.
void PrintTo (const PathCase& c, std::ostream* os)
{
    *os << c.name;
}

class ProcessorStatePaths : public ProcessorStateReload, public testing::WithParamInterface<PathCase>
{
protected:
    /** The path of the case's name in a fresh folder, its bytes as they are. */
    static juce::String pathOf (const PathCase& c, const char* folder)
    {
        // A separate fresh folder per case and per use keeps the "present" and "missing" paths
        // apart.
        const auto base = freshFixtureFolder (juce::String ("state-paths-") + folder + "-" + c.name).getFullPathName();
        const std::string bytes = base.toStdString() + "/" + c.fileName;
        // Joined as bytes and handed to fromUTF8; the test then compares paths as toStdString
        // bytes throughout.
        return juce::String::fromUTF8 (bytes.data(), static_cast<int> (bytes.size()));
    }
};

TEST_P (ProcessorStatePaths, SavedPathComesBackByteForByte)
{
    // A name that is not UTF-8 was saved as XML text decoded from its bytes: "caf\xe9.wav" came
    // back as "caf\t.wav". Reopening the project lost its sample, or loaded another file.
    const auto& c = GetParam();
    const auto bytesOf = [] (const juce::String& s) { return s.toStdString(); };

    const juce::String present = pathOf (c, "present");
    const juce::File file (present);
    // Made by the system under the bytes given, not by JUCE's folder walk, which decodes them.
    std::string folders = bytesOf (present);
    // Creates each folder above the file from its raw bytes, starting after the leading slash.
    // mkdir on a folder that already exists fails, and that failure is ignored; for ".../my
    // loops/x.wav" the last folder created is ".../my loops".
    for (auto slash = folders.find ('/', 1); slash != std::string::npos; slash = folders.find ('/', slash + 1))
        ::mkdir (folders.substr (0, slash).c_str(), 0755);
    juce::WavAudioFormat wav;
    writeAudioFile (file, wav, {sine (1001, 441.0, 44100.0, 0.5f)}, 44100.0, 16);
    struct stat info
    {
    };
    ASSERT_EQ (::stat (bytesOf (present).c_str(), &info), 0) << "the fixture is on disk under its bytes";

    ZoralAudioProcessor p;
    p.loadSampleFile (file);
    ASSERT_TRUE (arrived (p, file));
    // Cuts are published after the load so the saved state carries them for the reopened instance.
    p.publishFreeSlices (sliceSet ({0, 500, 1000}));
    juce::MemoryBlock saved;
    p.getStateInformation (saved);

    ZoralAudioProcessor reopened;
    restore (reopened, saved);
    ASSERT_TRUE (arrived (reopened, file)) << reopened.statusMessage;
    // The reopened sample's path must match the fixture's bytes exactly.
    EXPECT_EQ (reopened.activeSample->path, bytesOf (present));
    expectSlices (reopened.freeSlices, {0, 500, 1000});
    juce::MemoryBlock again;
    reopened.getStateInformation (again);
    // A second save from the reopened instance must equal the first byte for byte, path included.
    EXPECT_EQ (again, saved);

    // A missing file is saved under its own name too, for when it is back.
    const juce::String missing = pathOf (c, "missing");
    ZoralAudioProcessor q;
    // A path that names nothing is recorded as missing within the call, without pumping.
    q.requestLoadFromPath (missing);
    ASSERT_EQ (bytesOf (q.missingSamplePath), bytesOf (missing));
    juce::MemoryBlock savedMissing;
    q.getStateInformation (savedMissing);
    ZoralAudioProcessor reopenedMissing;
    restore (reopenedMissing, savedMissing);
    pumpMessages();
    EXPECT_EQ (bytesOf (reopenedMissing.missingSamplePath), bytesOf (missing));
    // After the posted step runs, the reopened instance reports the same bytes as missing.
    EXPECT_EQ (reopenedMissing.statusMessage, "File not found");
}

INSTANTIATE_TEST_SUITE_P (Names, ProcessorStatePaths, testing::ValuesIn (pathCases), CaseName{});

TEST_F (ProcessorStateReload, APathNotUtf8IsSavedReadableAndAnEditedPathOutranksItsBytes)
{
    // The folder part is plain text. The name part is built from the bytes "\xe9.wav" with an
    // explicit length of 5, so it holds a lone byte that is not valid UTF-8.
    const juce::String gone = juce::String::fromUTF8 ((missingFolder.getFullPathName() + "/caf").toRawUTF8()) +
                              juce::String::fromUTF8 ("\xe9.wav", 5);
    ZoralAudioProcessor p;
    p.requestLoadFromPath (gone);
    const auto xml = savedXml (p);
    const juce::String readable =
        missingFolder.getFullPathName() + "/caf" + juce::String::charToString (0xFFFD) + ".wav";
    // The readable samplePath puts U+FFFD where that byte was, so whatever reads the file sees
    // text.
    EXPECT_EQ (xml->getStringAttribute ("samplePath"), readable);

    // A samplePath rewritten by something that knows nothing of the bytes (a tool that moves a
    // project's files) is the one loaded.
    const juce::File moved = writeLoop (1001, "moved.wav");
    // Only samplePath is rewritten; every other attribute of the first save stays in the edited
    // tree.
    xml->setAttribute ("samplePath", moved.getFullPathName());
    juce::MemoryBlock edited;
    juce::AudioProcessor::copyXmlToBinary (*xml, edited);
    ZoralAudioProcessor reopened;
    restore (reopened, edited);
    ASSERT_TRUE (arrived (reopened, moved)) << reopened.statusMessage;
    // After loading the rewritten path, the reopened instance saves no samplePathBytes attribute.
    EXPECT_FALSE (savedXml (reopened)->hasAttribute ("samplePathBytes"));
}

/** What a host does in turn: restore one of two states, drop a file, or let the loads land. */
enum class HostStep
{
    restoreFirst,  ///< file A, cuts 0,0.5,1, selection 0.3 .. 0.6
    restoreSecond, ///< file A, cuts 0,0.25,1, selection 0.1 .. 0.2
    dropOther,     ///< file B (2001 frames) dropped on the strip
    land           ///< every load asked for so far arrives
};

struct RestoreOrderCase
{
    const char* name;
    std::vector<HostStep> steps;
    // Which file is active at the end: B when true, A otherwise.
    bool endsOnB;
    // The selection expected at the end of the steps.
    float start, end;
    // The bounds expected at the end, on the active sample.
    std::vector<int> cuts;
};

class ProcessorStateRestoreOrder : public ProcessorStateReload, public testing::WithParamInterface<RestoreOrderCase>
{
};

TEST_P (ProcessorStateRestoreOrder, EveryRestoresSelectionAndCutsHoldOnlyADropSelectsTheWholeSample)
{
    // The first reload to land used up the restored selection, and every later one selected the
    // whole sample: a validator's restore loop, or a host restoring twice, ended at 0 .. 1.
    const auto& c = GetParam();
    const juce::File a = writeLoop (1001, "a.wav");
    const juce::File b = writeLoop (2001, "b.wav");
    ZoralAudioProcessor p;
    // Steps run in order on the message thread; a land step asserts that every load asked for so
    // far has been decoded and delivered.
    for (const auto step : c.steps)
    {
        switch (step)
        {
            case HostStep::restoreFirst: restore (p, savedWith (a, "0,0.5,1", 0.3f, 0.6f)); break;
            case HostStep::restoreSecond: restore (p, savedWith (a, "0,0.25,1", 0.1f, 0.2f)); break;
            case HostStep::dropOther: p.loadSampleFile (b); break;
            case HostStep::land: ASSERT_TRUE (loadsLanded (p)); break;
        }
    }
    // A final wait lets loads still queued by the last steps arrive before the checks.
    ASSERT_TRUE (loadsLanded (p));

    ASSERT_NE (p.activeSample, nullptr);
    // The active sample's path, compared as bytes, shows which of the two files ended up playing.
    EXPECT_EQ (p.activeSample->path, (c.endsOnB ? b : a).getFullPathName().toStdString());
    EXPECT_FLOAT_EQ (parameterValue (p, "selStart"), c.start);
    EXPECT_FLOAT_EQ (parameterValue (p, "selEnd"), c.end);
    expectSlices (p.freeSlices, c.cuts);
}

using Step = HostStep;
// Sixteen identical restores end where one would, and the later of two states holds. A drop
// followed by a restore ends on A; only a drop after the restore changes the selection to 0 .. 1.
INSTANTIATE_TEST_SUITE_P (
    Cases, ProcessorStateRestoreOrder,
    testing::Values (
        RestoreOrderCase{"SixteenRestoresThenTheirLoads", std::vector<Step> (16, Step::restoreFirst), false, 0.3f, 0.6f,
                         {0, 500, 1000}},
        RestoreOrderCase{"EachLoadLandingBeforeTheNextRestore",
                         {Step::restoreFirst, Step::land, Step::restoreFirst, Step::land, Step::restoreFirst},
                         false, 0.3f, 0.6f, {0, 500, 1000}},
        RestoreOrderCase{"TheLaterOfTwoStatesHolds", {Step::restoreFirst, Step::restoreSecond}, false, 0.1f, 0.2f,
                         {0, 250, 1000}},
        RestoreOrderCase{"ADropOvertakenByARestore", {Step::dropOther, Step::restoreFirst}, false, 0.3f, 0.6f,
                         {0, 500, 1000}},
        RestoreOrderCase{"ADropAfterTheRestoreSelectsItWhole", {Step::restoreFirst, Step::dropOther}, true, 0.0f, 1.0f,
                         {0, 500, 2000}}),
    CaseName{});

//==================================================================================================
/** Hosts that save and restore on threads of their own. */
using ProcessorStateThreads = ProcessorStateReload;

TEST_F (ProcessorStateThreads, RestoreOffTheMessageThreadSetsParametersAtOnceAndPostsTheRest)
{
    const juce::String path = missingFolder.getChildFile ("gone.wav").getFullPathName();
    const auto block = blockOf (stateXml ("ZORAL", "samplePath=\"" + path.toStdString() + "\"", -20.0f));
    ZoralAudioProcessor p;
    // The restore runs on a separate thread that is joined before any check.
    std::thread host ([&] { restore (p, block); });
    host.join();

    // Read right after the join with no pumping, so parameters must be set within the restore call
    // itself.
    EXPECT_FLOAT_EQ (parameterValue (p, "volume"), -20.0f);
    EXPECT_EQ (p.missingSamplePath, "") << "sample work waits for the message thread";
    pumpMessages();
    // One round of the message loop runs the posted sample step, which records the path as
    // missing.
    EXPECT_EQ (p.missingSamplePath, path);
}

TEST_F (ProcessorStateThreads, SavesOnAHostThreadNameTheRestoredSampleWhileItsLoadsLand)
{
    // A host restoring and saving on its own thread, over and over, while the message thread
    // takes the restores over and the reloads land: every save names the restored sample.
    const juce::File file = writeLoop (1001);
    const juce::String path = file.getFullPathName();
    ZoralAudioProcessor p;
    deliver (p, rampSample (100));
    // Every restore uses the same block, so every save must name the same file and carry cuts.
    const auto block = savedWith (file, "0,0.5,1");

    std::atomic<bool> done{false};
    std::atomic<int> wrong{0};
    std::thread host (
        [&]
        {
            // Forty restore-and-save rounds with 2 ms pauses, while the main thread keeps pumping,
            // interleave the host's restores with the message thread's posted steps and the
            // landing loads.
            for (int i = 0; i < 40; ++i)
            {
                restore (p, block);
                juce::MemoryBlock saved;
                p.getStateInformation (saved);
                const auto xml =
                    juce::AudioProcessor::getXmlFromBinary (saved.getData(), static_cast<int> (saved.getSize()));
                // A save counts as wrong if it cannot be parsed, names another path, or has no
                // cuts at all, whether pending or measured.
                if (xml == nullptr || xml->getStringAttribute ("samplePath") != path ||
                    xml->getStringAttribute ("chopFreeSlices").isEmpty())
                    wrong.fetch_add (1);
                std::this_thread::sleep_for (std::chrono::milliseconds (2));
            }
            done.store (true);
        });
    // The message thread is pumped in short slices until the host is done, so posted work runs
    // while the host keeps restoring.
    while (!done.load())
        pumpMessages (2);
    host.join();
    // After the host stops, the loads still queued are allowed to land before the final checks.
    ASSERT_TRUE (loadsLanded (p));

    EXPECT_EQ (wrong.load(), 0);
    ASSERT_TRUE (arrived (p, file));
    EXPECT_FLOAT_EQ (parameterValue (p, "selStart"), 0.3f);
    expectSlices (p.freeSlices, {0, 500, 1000});
}

TEST_F (ProcessorStateThreads, RestoresAndSavesWhileTheAudioThreadPlaysChop)
{
    // A host restoring and saving presets on the message thread while its audio thread plays
    // CHOP notes: each restore swaps the sample under sounding voices and republishes the cuts.
    const juce::File files[] = {writeLoop (30001, "a.wav"), writeLoop (47003, "b.wav")};
    const auto chopState = [] (const juce::File& file)
    {
        // Both states set the same playMode, chopSliceMode and chopVoices values and cuts at
        // quarters; they differ only in the file named.
        return blockOf ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ZORAL samplePath=\"" +
                        file.getFullPathName().toStdString() +
                        "\" chopFreeSlices=\"0,0.25,0.5,0.75,1\"><PARAM id=\"playMode\" value=\"1\"/>"
                        "<PARAM id=\"chopSliceMode\" value=\"2\"/><PARAM id=\"chopVoices\" value=\"1\"/></ZORAL>");
    };
    const juce::MemoryBlock states[] = {chopState (files[0]), chopState (files[1])};

    ZoralAudioProcessor p;
    // Zero inputs and two outputs at 48 kHz with 512-sample blocks, matching the buffer the audio
    // thread processes.
    p.setPlayConfigDetails (0, 2, 48000.0, 512);
    p.prepareToPlay (48000.0, 512);
    restore (p, states[0]);
    // The first state's file must be active before the audio thread starts.
    ASSERT_TRUE (arrived (p, files[0]));

    std::atomic<bool> stop{false};
    std::atomic<int> blocks{0}, soundingBlocks{0}, badSamples{0};
    std::thread audio (
        [&]
        {
            juce::AudioBuffer<float> buffer (2, 512);
            juce::MidiBuffer midi;
            midi.ensureSize (256);
            for (int b = 0; !stop.load(); ++b)
            {
                midi.clear();
                // Each block starts a note among 36 .. 39 at a position that moves through the
                // block ((b * 97) % 512, so block 1 puts it at 97), and every third block ends a
                // note at sample 300.
                midi.addEvent (juce::MidiMessage::noteOn (1, 36 + b % 4, juce::uint8 (100)), (b * 97) % 512);
                if (b % 3 == 2)
                    midi.addEvent (juce::MidiMessage::noteOff (1, 36 + (b + 2) % 4), 300);
                p.processBlock (buffer, midi);
                for (int ch = 0; ch < 2; ++ch)
                    for (int i = 0; i < 512; ++i)
                        if (const float x = buffer.getSample (ch, i); !std::isfinite (x) || std::abs (x) > 4.0f)
                            badSamples.fetch_add (1);
                // Blocks with a magnitude over 0.1 count as sounding, which shows the notes really
                // played.
                if (buffer.getMagnitude (0, 512) > 0.1f)
                    soundingBlocks.fetch_add (1);
                blocks.fetch_add (1);
                std::this_thread::sleep_for (std::chrono::milliseconds (1));
            }
        });

    int wrong = 0;
    // Sixty restores alternate between the two states, with 0 to 4 rounds of the message loop in
    // between, so some saves happen before the last restore has been taken over.
    for (int i = 0; i < 60; ++i)
    {
        restore (p, states[i % 2]);
        pumpMessages (i % 5);
        juce::MemoryBlock saved;
        p.getStateInformation (saved);
        const auto xml = juce::AudioProcessor::getXmlFromBinary (saved.getData(), static_cast<int> (saved.getSize()));
        // Each save must name the file of the state restored just before it, whatever has landed.
        if (xml == nullptr || xml->getStringAttribute ("samplePath") != files[i % 2].getFullPathName())
            ++wrong;
    }
    const bool landed = loadsLanded (p);
    // Keeps the audio thread playing until it has processed more than 200 blocks before it is
    // stopped.
    pumpUntil ([&] { return blocks.load() > 200; });
    stop.store (true);
    audio.join();

    ASSERT_TRUE (landed);
    EXPECT_EQ (wrong, 0) << "a save names the state restored last";
    EXPECT_EQ (badSamples.load(), 0);
    EXPECT_GT (soundingBlocks.load(), 0) << "the notes must really have sounded";
    // The last restore (i = 59) is the second state, so its 47003-frame file must end up active.
    ASSERT_TRUE (arrived (p, files[1]));
    EXPECT_EQ (p.chopSliceCount.load(), 4);
    // Quarters of 47002 (frames minus one) round to the nearest frame: 11750.5 gives 11751, then
    // 23501, 35251.5 gives 35252, and the end is 47002.
    expectSlices (p.freeSlices, {0, 11751, 23501, 35252, 47002});
}

TEST_F (ProcessorStateThreads, PostedRestoreOfADestroyedProcessorIsDropped)
{
    const auto block = blockOf (stateXml ("ZORAL", "samplePath=\"/nowhere/x.wav\""));
    {
        ZoralAudioProcessor p;
        std::thread host ([&] { restore (p, block); });
        // The thread's restore posts its sample step, and the processor is destroyed before any
        // message is pumped.
        host.join();
    }
    pumpMessages(); // the posted step finds no processor
    // Reaching this line without a crash is the whole check.
    SUCCEED();
}

TEST_F (ProcessorStateThreads, SavingOffTheMessageThreadSeesWholeCutSets)
{
    ZoralAudioProcessor p;
    deliver (p, rampSample (1001));
    // Two sets with different counts, so a save mixing them would show a text that is neither
    // textA nor textB.
    const auto a = sliceSet ({0, 1000}), b = sliceSet ({0, 250, 500, 1000});
    // On the 1001-frame ramp, the bounds 250 and 500 are saved as 250/1000 and 500/1000 with six
    // decimals.
    const juce::String textA = "0.000000,1.000000", textB = "0.000000,0.250000,0.500000,1.000000";
    p.publishFreeSlices (a);

    std::atomic<bool> done{false};
    std::atomic<int> saves{0}, wrong{0};
    std::thread host (
        [&]
        {
            while (!done.load())
            {
                juce::MemoryBlock block;
                p.getStateInformation (block);
                const auto xml =
                    juce::AudioProcessor::getXmlFromBinary (block.getData(), static_cast<int> (block.getSize()));
                // A save that cannot be parsed gets a text matching neither set, so it counts as
                // wrong.
                const auto text = xml != nullptr ? xml->getStringAttribute ("chopFreeSlices") : juce::String ("no xml");
                if (text != textA && text != textB)
                    wrong.fetch_add (1);
                saves.fetch_add (1);
            }
        });
    // Publishing alternates b and a at least 2000 times and goes on until the host has made at
    // least 50 saves, so the saves overlap many swaps.
    for (int i = 0; i < 2000 || saves.load() < 50; ++i)
        p.publishFreeSlices (i % 2 == 0 ? b : a);
    done.store (true);
    host.join();
    EXPECT_EQ (wrong.load(), 0);
}

} // namespace
} // namespace zoral::test

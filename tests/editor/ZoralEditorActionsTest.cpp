// SPDX-License-Identifier: GPL-3.0-or-later
// What the window's controls do, driven with real mouse events: PLAY in every transport state, the
// mode buttons, BPM SYNC, CHOP and its voice menu, typing in the tempo box, REC, and the knobs'
// drag statistics. Checked on what reaches the processor and the host, gesture by gesture.

#include "editor/EditorRig.h"
#include "editor/StripRig.h"
#include "plugin/ProcessorFixtures.h"
#include "support/NamedCases.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace zoral::test
{
namespace
{

//==================================================================================================
// PLAY

struct PlayCase
{
    const char* name;
    // Whether the fake host playhead reports the transport as running.
    bool hostPlaying;
    int clicks;                  ///< PLAY clicks, each followed by one audio block
    const char* status;          ///< the status line afterwards
    const char* playText;        ///< PLAY's text afterwards
    std::vector<bool> requests;  ///< what a host that accepts transport control was asked, in order
};

using ZoralEditorPlay = NamedCaseTest<PlayCase>;

// Each case runs twice, against a host that refuses transport control and one that accepts it.
// Status, caption and toggle must match in both runs, and only the requests sent to the host may
// differ.
TEST_P (ZoralEditorPlay, ClicksMoveTheTransportState)
{
    const auto& c = GetParam();
    for (const bool controllable : {false, true})
    {
        SCOPED_TRACE (controllable ? "host accepts transport control" : "host does not");
        EditorRig r;
        // The host state is set before the first block, so the processor has seen it before any
        // click.
        r.rig.playHead.playing = c.hostPlaying;
        r.rig.playHead.controllable = controllable;
        r.block();

        for (int i = 0; i < c.clicks; ++i)
        {
            // One block after each click lets the processor act on it before the next click. Two
            // clicks therefore pass through the middle state.
            Pointer (r.window().playButton).clickCentre();
            r.block();
        }
        // The status label and PLAY's caption are read after a tick, which brings the window up to
        // date with the processor.
        r.tick();

        EXPECT_EQ (r.window().statusLabel.getText(), c.status);
        EXPECT_EQ (r.window().playButton.getButtonText(), c.playText);
        // PLAY is toggled on exactly when its caption reads "PAUSE".
        EXPECT_EQ (r.window().playButton.getToggleState(), juce::String (c.playText) == "PAUSE");
        // A host that refuses control is never asked anything. For PausedFollowsTheHostAgain, one
        // that accepts is asked {false, true}: pause, then follow again.
        EXPECT_EQ (r.rig.playHead.playRequests, controllable ? c.requests : std::vector<bool>{});
    }
}

// Stopped and host-running starts, each with 0, 1 or 2 clicks. For example, host running plus 1
// click gives "PAUSED  (DAW RUNNING)", caption PLAY, and the request false.
INSTANTIATE_TEST_SUITE_P (
    TransportStates, ZoralEditorPlay,
    testing::Values (PlayCase{"StoppedStaysStopped", false, 0, "", "PLAY", {}},
                     PlayCase{"StoppedStartsTheInternalClock", false, 1, "INTERNAL CLOCK", "PAUSE", {true}},
                     PlayCase{"InternalClockStopsAgain", false, 2, "", "PLAY", {true, false}},
                     PlayCase{"FollowsTheRunningHost", true, 0, "FOLLOWING DAW TRANSPORT", "PAUSE", {}},
                     PlayCase{"FollowingPausesWhileTheHostRuns", true, 1, "PAUSED  (DAW RUNNING)", "PLAY", {false}},
                     PlayCase{"PausedFollowsTheHostAgain", true, 2, "FOLLOWING DAW TRANSPORT", "PAUSE", {false, true}}),
    CaseName{});

// After a pause taken while the host ran, the host stopping clears the status. The next click then
// starts the internal clock instead of following the host again.
TEST (ZoralEditorPlay, PausedThenHostStopsThenPlayStartsTheInternalClock)
{
    EditorRig r;
    r.rig.playHead.playing = true;
    r.block();
    Pointer (r.window().playButton).clickCentre();
    r.block();
    // One block after the host stops is needed so the processor sees the change before the tick.
    r.rig.playHead.playing = false;
    r.block();
    r.tick();
    EXPECT_EQ (r.window().statusLabel.getText(), "");

    Pointer (r.window().playButton).clickCentre();
    r.block();
    r.tick();
    EXPECT_EQ (r.window().statusLabel.getText(), "INTERNAL CLOCK");
}

//==================================================================================================
// Mode buttons and BPM SYNC

struct ModeCase
{
    const char* name;
    bool chop;
    // Pointers to members let one test body click any mode button and check any partner.
    juce::TextButton ZoralEditor::*button;
    const char* host; ///< what the host hears from the click
    // The partner button that must be off after the click.
    juce::TextButton ZoralEditor::*offAfter;
};

using ZoralEditorModeButtons = NamedCaseTest<ModeCase>;

TEST_P (ZoralEditorModeButtons, OneClick)
{
    const auto& c = GetParam();
    EditorRig r;
    // The chop cases put playMode to 1 through the host before anything is clicked.
    if (c.chop)
        r.hostSets ("playMode", 1.0f);
    r.tick();

    // The log is created after setup, so it records only the click's notifications.
    HostLog host (r.processor());
    Pointer (r.window().*c.button).clickCentre();
    // Checked straight after the click, with no tick, so the host hears the change during the
    // click itself.
    EXPECT_EQ (host.text(), c.host);

    // The toggle states follow the parameters only after a tick.
    r.tick();
    EXPECT_TRUE ((r.window().*c.button).getToggleState());
    EXPECT_FALSE ((r.window().*c.offAfter).getToggleState());
}

using E = ZoralEditor;

// For example, in HzFromSync the click sends one retrigMode gesture to 1, and after the tick HZ is
// on and SYNC is off.
INSTANTIATE_TEST_SUITE_P (
    Clicks, ZoralEditorModeButtons,
    testing::Values (
        ModeCase{"HzFromSync", false, &E::hzButton, "retrigMode:begin retrigMode=1 retrigMode:end", &E::syncButton},
        // Clicking the button that is already on sets its value again.
        ModeCase{"SyncAgain", false, &E::syncButton, "retrigMode:begin retrigMode=0 retrigMode:end", &E::hzButton},
        ModeCase{"PitchLockFromVarispeed", false, &E::pitchLockButton, "speedMode:begin speedMode=1 speedMode:end",
                 &E::varispeedButton},
        ModeCase{"VarispeedAgain", false, &E::varispeedButton, "speedMode:begin speedMode=0 speedMode:end",
                 &E::pitchLockButton},
        // The partner switched off runs its callback first; the clicked button's value comes last.
        ModeCase{"EvenFromTransient", true, &E::evenButton,
                 "chopSliceMode:begin chopSliceMode=0 chopSliceMode:end chopSliceMode:begin chopSliceMode=1 "
                 "chopSliceMode:end",
                 &E::transientButton},
        ModeCase{"TransientAgain", true, &E::transientButton, "chopSliceMode:begin chopSliceMode=0 chopSliceMode:end",
                 &E::evenButton}),
    CaseName{});

// chopSliceMode 1 and 2 both leave TRANSIENT off. One click must bring the parameter to 0 from
// either value and switch EVEN off.
TEST (ZoralEditorModeButtons, TransientFromEvenAndFromFree)
{
    EditorRig r;
    r.hostSets ("playMode", 1.0f);
    for (const float from : {1.0f, 2.0f})
    {
        SCOPED_TRACE (from);
        r.hostSets ("chopSliceMode", from);
        EXPECT_FALSE (r.window().transientButton.getToggleState());
        Pointer (r.window().transientButton).clickCentre();
        // The parameter has already changed on the click, before any tick.
        EXPECT_EQ (parameterValue (r.processor(), "chopSliceMode"), 0.0f);
        r.tick();
        EXPECT_TRUE (r.window().transientButton.getToggleState());
        EXPECT_FALSE (r.window().evenButton.getToggleState());
    }
}

// Each click toggles bpmSync as one complete gesture. The log is cleared between clicks so the
// second text stands on its own.
TEST (ZoralEditorModeButtons, BpmSyncTogglesTheParameter)
{
    EditorRig r;
    HostLog host (r.processor());
    Pointer (r.window().bpmSyncButton).clickCentre();
    EXPECT_EQ (host.text(), "bpmSync:begin bpmSync=1 bpmSync:end");
    host.clear();
    Pointer (r.window().bpmSyncButton).clickCentre();
    EXPECT_EQ (host.text(), "bpmSync:begin bpmSync=0 bpmSync:end");
}

//==================================================================================================
// CHOP and its voice menu

TEST (ZoralEditorChop, InChopTheButtonReturnsToScratchWithoutAMenu)
{
    // In chop mode (playMode 1), CHOP sends playMode back to 0 at once. dismissAllActiveMenus
    // returns false because no menu was opened.
    EditorRig r;
    r.hostSets ("playMode", 1.0f);
    HostLog host (r.processor());
    Pointer (r.window().chopButton).clickCentre();
    EXPECT_EQ (host.text(), "playMode:begin playMode=0 playMode:end");
    EXPECT_FALSE (juce::PopupMenu::dismissAllActiveMenus());
}

// In scratch mode CHOP only opens the menu. Dismissing it (true means a menu was open) sends
// nothing, and playMode stays 0.
TEST (ZoralEditorChop, InScratchTheButtonOpensTheMenuAndDismissingItChangesNothing)
{
    EditorRig r;
    HostLog host (r.processor());
    Pointer (r.window().chopButton).clickCentre();
    EXPECT_TRUE (juce::PopupMenu::dismissAllActiveMenus());
    // Lets any queued menu callback run before the checks, so a late change would be caught.
    pumpMessages();
    EXPECT_EQ (host.text(), "");
    EXPECT_EQ (parameterValue (r.processor(), "playMode"), 0.0f);
}

/** The accessibility handlers of the items that can be picked in the popup menu open on 'window',
    in menu order (a section header cannot). */
std::vector<juce::AccessibilityHandler*> openMenuItems (juce::Component& window)
{
    // Only children of the window whose role is popupMenu are searched, so a menu opened elsewhere
    // gives an empty list.
    std::vector<juce::AccessibilityHandler*> items;
    // A std::function is used so the lambda can call itself on each child.
    std::function<void (juce::Component&)> visit = [&] (juce::Component& c)
    {
        if (auto* h = c.getAccessibilityHandler(); h != nullptr && h->getRole() == juce::AccessibilityRole::menuItem
                                                      && h->getActions().contains (juce::AccessibilityActionType::press))
            items.push_back (h);
        for (auto* child : c.getChildren())
            visit (*child);
    };
    for (auto* child : window.getChildren())
        if (auto* h = child->getAccessibilityHandler(); h != nullptr && h->getRole() == juce::AccessibilityRole::popupMenu)
            visit (*child);
    return items;
}

// Each case opens the menu from a fresh editor, checks which item is ticked, picks one through
// accessibility, and checks the two gestures the host hears.
TEST (ZoralEditorChop, TheVoiceMenuTicksTheModeInUseAndItsPicksSetVoicesThenChop)
{
    struct Case
    {
        const char* name;
        float voicesBefore;
        size_t picked; ///< menu item, 0 ONE AT A TIME, 1 OVERLAP
        const char* host;
    };
    const Case cases[] = {
        {"one at a time, OVERLAP picked", 0.0f, 1,
         "chopVoices:begin chopVoices=1 chopVoices:end playMode:begin playMode=1 playMode:end"},
        {"overlap, ONE AT A TIME picked", 1.0f, 0,
         "chopVoices:begin chopVoices=0 chopVoices:end playMode:begin playMode=1 playMode:end"},
        {"overlap, OVERLAP picked again", 1.0f, 1,
         "chopVoices:begin chopVoices=1 chopVoices:end playMode:begin playMode=1 playMode:end"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EditorRig r;
        r.hostSets ("chopVoices", c.voicesBefore);
        HostLog host (r.processor());
        // The button's bounds are in its parent's coordinates, and the click goes through the
        // window's pointer at that centre.
        const auto at = r.window().chopButton.getBounds().toFloat().getCentre();
        r.pointer().click (at.x, at.y);

        const auto items = openMenuItems (r.window());
        // Exactly two pickable items are expected; the header is left out by openMenuItems.
        ASSERT_EQ (items.size(), 2u) << "the CHOP voice menu did not open";
        // Voices at or above 0.5 count as overlap, so voicesBefore 1.0 must tick OVERLAP.
        const bool overlap = c.voicesBefore >= 0.5f;
        EXPECT_EQ (items[0]->getTitle(), "ONE AT A TIME");
        EXPECT_EQ (items[1]->getTitle(), "OVERLAP");
        EXPECT_EQ (items[0]->getCurrentState().isChecked(), !overlap);
        EXPECT_EQ (items[1]->getCurrentState().isChecked(), overlap);

        // Presses the item as a screen reader would; invoke returns false if no press action is
        // registered.
        ASSERT_TRUE (items[c.picked]->getActions().invoke (juce::AccessibilityActionType::press));
        // The pick arrives asynchronously. The test waits for the first host entry (up to 2000)
        // and pumps once more so the playMode gesture that follows also lands.
        pumpUntil ([&host] { return !host.entries.empty(); }, 2000);
        pumpMessages();
        // Picking the mode already in use still sends chopVoices again, and every pick then
        // switches playMode to 1.
        EXPECT_EQ (host.text(), c.host);
        // The menu has closed after the pick.
        EXPECT_FALSE (juce::PopupMenu::dismissAllActiveMenus());
    }
}

TEST (ZoralEditorChop, AWindowClosedBeforeThePickIgnoresIt)
{
    EditorRig r;
    HostLog host (r.processor());
    Pointer (r.window().chopButton).clickCentre();
    // SafePointer becomes null once the editor is deleted, so it stands for the closed window.
    juce::Component::SafePointer<ZoralEditor> gone (&r.window());
    r.editor.reset();
    pumpMessages (50);
    // A pick delivered for the deleted window, with item 2, must change no parameter.
    ZoralEditor::chopMenuPicked (gone, 2);
    // Closes the menu left open from the gone window so that no later pick from it runs.
    juce::PopupMenu::dismissAllActiveMenus();
    pumpMessages();
    EXPECT_EQ (host.text(), "");
    EXPECT_EQ (parameterValue (r.processor(), "playMode"), 0.0f);
}

//==================================================================================================
// Tempo box

struct TempoCase
{
    const char* name;
    bool bpmSync;
    // The text typed into the box before return.
    const char* typed;
    const char* host; ///< what the host hears
};

using ZoralEditorTempoBox = NamedCaseTest<TempoCase>;

/** Types 'text' into the box as a user does: double-click opens the editor, return commits. */
void typeIntoTempoBox (EditorRig& r, const juce::String& text)
{
    auto& box = r.window().tempoBox;
    // A double-click inside the box opens its text editor, and tempoEditing is set while it is
    // open.
    Pointer (box).doubleClick (40.0f, 14.0f);
    auto* editor = box.getCurrentTextEditor();
    ASSERT_NE (editor, nullptr) << "the box did not open";
    EXPECT_TRUE (r.window().tempoEditing);
    editor->setText (text, false);
    // The text editor posts its return key to itself.
    editor->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    // The commit has completed once tempoEditing clears, which can take until the posted return
    // key is handled.
    EXPECT_TRUE (pumpUntil ([&r] { return !r.window().tempoEditing; }, 2000));
}

// Setup: the sample carries 110 BPM, the host playhead gives no tempo, and sampleBpm starts at
// 123. With BPM SYNC on, the typed text goes to sampleBpm; with it off, it goes to bpm.
TEST_P (ZoralEditorTempoBox, CommittingText)
{
    const auto& c = GetParam();
    EditorRig r;
    auto sample = toneSample();
    sample->bpm = 110.0;
    r.show (sample);
    r.rig.playHead.bpm.reset();
    r.rig.set ("sampleBpm", 123.0f);
    r.hostSets ("bpmSync", c.bpmSync ? 1.0f : 0.0f);
    r.processor().updateTempoSync();

    HostLog host (r.processor());
    typeIntoTempoBox (r, c.typed);
    EXPECT_EQ (host.text(), c.host);

    // The effective sample tempo is the typed one when it is above 0, and otherwise the sample's
    // own 110. For example, "15" becomes 0, so the effective tempo is 110.
    if (c.bpmSync)
    {
        // The stretch is re-checked at once: the tempo it works from is already the new one.
        const float typed = parameterValue (r.processor(), "sampleBpm");
        // Read right after the commit, with no block in between.
        EXPECT_FLOAT_EQ (r.processor().effectiveSampleBpm.load(), typed > 0.0f ? typed : 110.0f);
    }
}

// Sync: only text before the arrow counts; below 20, empty or a word gives 0 (auto); values are
// capped at 300. No sync: the range is 40 to 300; a minus sign is dropped; a comma beside a point
// is ignored ("1,98.5" gives 198.5); 0, letters or empty send no gesture.
INSTANTIATE_TEST_SUITE_P (
    Texts, ZoralEditorTempoBox,
    testing::Values (
        TempoCase{"SyncPlainNumber", true, "98", "sampleBpm:begin sampleBpm=98 sampleBpm:end"},
        TempoCase{"SyncReadsOnlyBeforeTheArrow", true, "120.0  >  98.0", "sampleBpm:begin sampleBpm=120 sampleBpm:end"},
        TempoCase{"SyncBelow20IsAuto", true, "15", "sampleBpm:begin sampleBpm=0 sampleBpm:end"},
        TempoCase{"SyncEmptyIsAuto", true, "", "sampleBpm:begin sampleBpm=0 sampleBpm:end"},
        TempoCase{"SyncWordIsAuto", true, "auto", "sampleBpm:begin sampleBpm=0 sampleBpm:end"},
        TempoCase{"SyncAbove300Is300", true, "400", "sampleBpm:begin sampleBpm=300 sampleBpm:end"},
        TempoCase{"SyncDecimalComma", true, "133,5", "sampleBpm:begin sampleBpm=133.5 sampleBpm:end"},
        TempoCase{"PlainNumber", false, "98", "bpm:begin bpm=98 bpm:end"},
        TempoCase{"NumberWithUnit", false, "98.5 BPM", "bpm:begin bpm=98.5 bpm:end"},
        TempoCase{"DecimalComma", false, "98,5 BPM", "bpm:begin bpm=98.5 bpm:end"},
        TempoCase{"CommaBesideAPointIsNoDecimalMark", false, "1,98.5", "bpm:begin bpm=198.5 bpm:end"},
        TempoCase{"Below40Is40", false, "30", "bpm:begin bpm=40 bpm:end"},
        TempoCase{"Above300Is300", false, "500", "bpm:begin bpm=300 bpm:end"},
        TempoCase{"MinusSignIsDropped", false, "-90", "bpm:begin bpm=90 bpm:end"},
        TempoCase{"ZeroChangesNothing", false, "0", ""},
        TempoCase{"LettersChangeNothing", false, "fast", ""},
        TempoCase{"EmptyChangesNothing", false, "", ""}),
    CaseName{});

//==================================================================================================
// REC

class ZoralEditorRec : public TakeFolderTest
{
};

TEST_F (ZoralEditorRec, ClicksStartAndStopTakesAndTheDragOutFindsOnlyAFinishedOne)
{
    EditorRig r;
    auto& rec = r.window().recButton;
    std::vector<juce::File> dragged;
    // The system drag is replaced so each dragged file is only recorded.
    rec.dragOut = [&dragged] (const juce::File& f, juce::Component&) { dragged.push_back (f); };
    // One step past the slop: the system's drag takes the pointer over from there.
    const auto dragRec = [&rec] { Pointer (rec).dragAcross ({20.0f, 10.0f}, {20.0f, 40.0f}, 1); };

    Pointer (rec).clickCentre();
    ASSERT_TRUE (r.processor().recording.load());
    // A single 480-frame block still reads "0.0s" at one decimal.
    r.rig.block (480);
    r.tick();
    EXPECT_EQ (rec.getButtonText(), "0.0s");
    EXPECT_TRUE (rec.getToggleState());
    ASSERT_TRUE (r.processor().takeFile.existsAsFile()) << "there, being written: only the window withholds it";
    dragRec();
    EXPECT_TRUE (dragged.empty()) << "a take still being written is not dragged";

    // Twenty 512-frame blocks, each with a note-on at frame 0, give the take audio.
    for (int i = 0; i < 20; ++i)
        r.rig.block (512, {noteOnAt (0)});
    Pointer (rec).clickCentre();
    EXPECT_FALSE (r.processor().recording.load());
    const auto take = r.processor().takeFile;
    ASSERT_TRUE (take.existsAsFile());

    // Once the take has stopped, the same drag hands over exactly that take file.
    dragRec();
    ASSERT_EQ (dragged.size(), 1u);
    EXPECT_EQ (dragged[0], take);

    // The finished take loads as the sample; REC waits for it.
    r.tick();
    // "..." with REC off means the finished take is loading as the sample. The test waits until
    // takeLoadPending clears, and then REC returns.
    EXPECT_EQ (rec.getButtonText(), "...");
    EXPECT_FALSE (rec.getToggleState());
    ASSERT_TRUE (pumpUntil ([&r] { return !r.processor().takeLoadPending; }));
    r.tick();
    EXPECT_EQ (rec.getButtonText(), "REC");
}

TEST_F (ZoralEditorRec, RecWaitsForTheLastOfTwoQuickTakes)
{
    // The first take to arrive ended the wait: REC went back to "REC" while the second take was
    // still on its way, and that one then loaded as if it were a dropped file.
    EditorRig r;
    auto& rec = r.window().recButton;
    // Records one take with audio and returns the file that the processor reports for it.
    const auto takeWithAudio = [&r]
    {
        Pointer (r.window().recButton).clickCentre();
        for (int i = 0; i < 20; ++i)
            r.rig.block (512, {noteOnAt (0)});
        Pointer (r.window().recButton).clickCentre();
        return r.processor().takeFile;
    };
    // Waits until the strip shows a sample whose path is that take.
    const auto arrived = [&r] (const juce::File& take)
    {
        return pumpUntil ([&]
                          {
                              const auto& shown = r.window().waveform.sample;
                              return shown != nullptr && shown->path == take.getFullPathName().toStdString();
                          });
    };

    // Each HeldPool holds the loader pool, so the two take loads can be released one at a time,
    // first a, then b.
    HeldPool first (r.processor().pool);
    const auto a = takeWithAudio();
    HeldPool second (r.processor().pool);
    const auto b = takeWithAudio();
    ASSERT_NE (a, b);
    r.tick();
    EXPECT_EQ (rec.getButtonText(), "...");

    first.release();
    // Take a arriving while b is still held must leave REC waiting.
    ASSERT_TRUE (arrived (a));
    r.tick();
    EXPECT_EQ (rec.getButtonText(), "...") << "the second take is still loading";

    second.release();
    ASSERT_TRUE (arrived (b));
    r.tick();
    EXPECT_EQ (rec.getButtonText(), "REC");
    EXPECT_FALSE (rec.getToggleState());
}

TEST_F (ZoralEditorRec, AWindowClosedWhileATakeRecordsLeavesItRecordingForTheNextWindowToStop)
{
    // The host closes the window mid-take; the take is the processor's and goes on. A window
    // opened later shows it running, and its REC stops it.
    EditorRig r;
    // Clicks REC through the window's pointer at its centre, from whichever window is open at the
    // time.
    const auto clickRec = [&r]
    {
        const auto at = r.window().recButton.getBounds().toFloat().getCentre();
        r.pointer().click (at.x, at.y);
    };
    clickRec();
    ASSERT_TRUE (r.processor().recording.load());
    for (int i = 0; i < 20; ++i)
        r.rig.block (512, {noteOnAt (0)});
    // Twenty more blocks are rendered with no window open.
    r.closeWindow();
    // Rendered faster than real time, so kept within what the take writer's FIFO holds.
    for (int i = 0; i < 20; ++i)
        r.rig.block (600);
    EXPECT_TRUE (r.processor().recording.load());

    r.openWindow();
    r.tick();
    const auto& rec = r.window().recButton;
    // 20 * 512 + 20 * 600 = 22240 frames, including those rendered while no window was open. Both
    // the counter and the loaded sample must account for all of them.
    constexpr int recorded = 20 * 512 + 20 * 600;
    EXPECT_TRUE (rec.getToggleState());
    EXPECT_EQ (rec.getButtonText(), juce::String (recorded / r.rig.rate, 1) + "s");
    clickRec();
    EXPECT_FALSE (r.processor().recording.load());
    const auto take = r.processor().takeFile;
    ASSERT_TRUE (take.existsAsFile());
    ASSERT_TRUE (pumpUntil ([&r] { return !r.processor().takeLoadPending; }));
    r.tick();
    EXPECT_EQ (rec.getButtonText(), "REC");
    ASSERT_NE (r.processor().activeSample, nullptr);
    EXPECT_EQ (r.processor().activeSample->path, take.getFullPathName().toStdString());
    // The loaded take's length equals every frame rendered during the take, so none were lost
    // across the close.
    EXPECT_EQ (r.processor().activeSample->numFrames, recorded);
}

// A take started and stopped with no audio blocks must leave no file, no take path and no sample
// change.
TEST_F (ZoralEditorRec, ATakeWithoutAudioClaimsNoTimeAndLeavesNothingBehind)
{
    EditorRig r;
    r.show (alignedSample());
    const auto shown = r.window().waveform.sample;
    auto& rec = r.window().recButton;
    const auto at = rec.getBounds().toFloat().getCentre();

    // REC with no audio running: the host calls no block.
    r.pointer().click (at.x, at.y);
    ASSERT_TRUE (r.processor().recording.load());
    // Ticks alone with no blocks: REC stays lit but its caption stays "REC".
    for (int i = 0; i < 30; ++i)
        r.tick();
    EXPECT_TRUE (rec.getToggleState());
    EXPECT_EQ (rec.getButtonText(), "REC") << "no time is claimed while no audio arrives";

    // Stopping is followed by tick, pump and tick, so any queued cleanup and refresh has run
    // before the checks.
    r.pointer().click (at.x, at.y);
    r.tick();
    pumpMessages();
    r.tick();
    EXPECT_FALSE (r.processor().recording.load());
    // The take folder is empty and takeFile is back to a default file.
    EXPECT_EQ (takefiles::folder().getNumberOfChildFiles (juce::File::findFiles), 0);
    EXPECT_EQ (r.processor().takeFile, juce::File());
    EXPECT_EQ (rec.getButtonText(), "REC");
    EXPECT_FALSE (rec.getToggleState());
    // The same sample pointer as before, so nothing was loaded in its place.
    EXPECT_EQ (r.window().waveform.sample, shown);
    EXPECT_EQ (r.processor().activeSample, shown);
}

TEST_F (ZoralEditorRec, AHostRateChangeEndsTheTakeAndRecGoesOut)
{
    // The host switched its rate while REC counted: REC stayed lit over a frozen counter, and
    // nothing played from then on reached the take.
    EditorRig r;
    auto& rec = r.window().recButton;
    const auto at = rec.getBounds().toFloat().getCentre();
    r.pointer().click (at.x, at.y);
    ASSERT_TRUE (r.processor().recording.load());
    // Less than the take's FIFO holds, so no block is dropped for a writer thread behind.
    for (int i = 0; i < 40; ++i)
        r.rig.block (480, {noteOnAt (0)});
    r.tick();
    // 40 * 480 = 19200 frames read as "0.4s".
    EXPECT_EQ (rec.getButtonText(), "0.4s");

    // Holding the loader keeps the take in its loading state, so "..." can be observed.
    HeldPool loads (r.processor().pool);
    // A new rate in mid-take. The blocks that follow let the processor end the take, which it does
    // asynchronously.
    r.processor().prepareToPlay (96000.0, 480);
    for (int i = 0; i < 10; ++i)
        r.rig.block (480);
    ASSERT_TRUE (pumpUntil ([&r] { return !r.processor().recording.load(); }));
    r.tick();
    EXPECT_FALSE (rec.getToggleState());
    EXPECT_EQ (rec.getButtonText(), "...") << "the take ends and loads as the sample";

    const auto take = r.processor().takeFile;
    loads.release();
    ASSERT_TRUE (pumpUntil (
        [&]
        {
            const auto& shown = r.window().waveform.sample;
            return shown != nullptr && shown->path == take.getFullPathName().toStdString();
        }));
    r.tick();
    EXPECT_EQ (rec.getButtonText(), "REC");
    // The take holds exactly the 19200 frames from before the rate change; the ten blocks after it
    // are not in it.
    EXPECT_EQ (r.window().waveform.sample->numFrames, 40 * 480);
}

//==================================================================================================
// Knob drag statistics

TEST (ZoralEditorDragStatistics, SmoothedIntervalAndCount)
{
    EditorRig r;
    auto& panel = r.window().calibrationPanel;
    auto& knob = r.window().speedKnob;

    // One drag gesture; between its steps the clock is moved as if 'gapMs' had passed.
    Pointer pointer (knob);
    pointer.press (212.0f, 212.0f);
    float y = 212.0f;
    // When a previous drag time exists, it is set back by gapMs, so each step appears gapMs after
    // the one before. The first step has none, so it adds no interval.
    const auto dragStep = [&] (double gapMs)
    {
        if (panel.lastKnobDragMs > 0.0)
            panel.lastKnobDragMs = juce::Time::getMillisecondCounterHiRes() - gapMs;
        y -= 3.0f;
        pointer.drag (212.0f, y);
    };

    // Each interval is blended as 0.8 * old + 0.2 * gap: 0, then 0.2 * 100 = 20, then 16 + 20 =
    // 36, then 28.8 + 20 = 48.8.
    const float expected[] = {0.0f, 20.0f, 36.0f, 48.8f};
    for (int i = 0; i < 4; ++i)
    {
        dragStep (100.0);
        EXPECT_NEAR (panel.knobDragIntervalMs, expected[i], 0.02f) << "event " << i + 1;
        EXPECT_EQ (panel.knobDragCount, i + 1);
    }

    // A pause of 200 ms or more starts afresh: counted, but not averaged in.
    dragStep (200.0);
    // The 200 ms step leaves the average at 48.8 but raises the count to 5.
    EXPECT_NEAR (panel.knobDragIntervalMs, 48.8f, 0.02f);
    EXPECT_EQ (panel.knobDragCount, 5);
    pointer.release (212.0f, y);

    // The other two knobs count into the same statistics.
    r.hostSets ("playMode", 1.0f);
    Pointer (r.window().retrigKnob).dragAcross ({212.0f, 212.0f}, {212.0f, 150.0f}, 2);
    Pointer (r.window().chopKnob).dragAcross ({212.0f, 212.0f}, {212.0f, 150.0f}, 2);
    // 5 + 2 + 2 = 9, with each two-step drag across a knob counting two events.
    EXPECT_EQ (panel.knobDragCount, 9);
}

} // namespace
} // namespace zoral::test

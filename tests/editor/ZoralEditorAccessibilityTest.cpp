// SPDX-License-Identifier: GPL-3.0-or-later
// What a screen reader finds in the window: every control names itself with its label and tells
// its value as the window shows it, and a record knob set through it changes its parameter as one
// host gesture.

#include "editor/EditorRig.h"
#include "editor/StripRig.h"
#include "plugin/ProcessorFixtures.h"

#include <gtest/gtest.h>

#include <functional>

namespace zoral::test
{
namespace
{

// One row of the control table: a trace name, how to reach the control on a live editor, the title
// its accessibility handler must report, and how to work out the value text it must report.
struct ControlCase
{
    const char* name;
    std::function<juce::Component& (ZoralEditor&)> control;
    const char* title;
    // The expected value is a function rather than a string, so it is read from the window at
    // check time, after busyWindow has set up its states.
    std::function<juce::String (ZoralEditor&)> value;
};

// Expected text for a parameter-backed control: the parameter's own formatting of its current
// value, so the test follows whatever text the parameter produces. 'id' must name a parameter of
// the processor's state tree.
juce::String valueTextOf (ZoralEditor& e, const char* id)
{
    return e.processorRef.apvts.getParameter (id)->getCurrentValueAsText();
}

// Toggle buttons are expected to report their toggle state, not their caption. PLAY reads "PAUSE"
// while on, yet its value is "On".
juce::String onOff (const juce::Button& b)
{
    return b.getToggleState() ? "On" : "Off";
}

// Builds a lambda that returns a reference to the named editor member. The macro is undefined
// right after the table.
#define CONTROL(member) [] (ZoralEditor& e) -> juce::Component& { return e.member; }

// Knobs and sliders map to their parameter's text. The strip and the calibration panel have fixed
// texts that hold only for the busy window with the aligned sample. Every button maps to On/Off.
const ControlCase controls[] = {
    {"speed record", CONTROL (speedKnob), "PLAYBACK SPEED", [] (ZoralEditor& e) { return valueTextOf (e, "speed"); }},
    {"retrigger record", CONTROL (retrigKnob), "RETRIGGER SPEED", [] (ZoralEditor& e) { return valueTextOf (e, "retrig"); }},
    {"chop record", CONTROL (chopKnob), "CHOP SLICES", [] (ZoralEditor& e) { return valueTextOf (e, "chopSlices"); }},
    {"volume", CONTROL (volumeSlider), "VOLUME", [] (ZoralEditor& e) { return valueTextOf (e, "volume"); }},
    {"point", CONTROL (retrigPointSlider), "POINT", [] (ZoralEditor& e) { return valueTextOf (e, "retrigPoint"); }},
    {"sensitivity", CONTROL (chopSensSlider), "SENSITIVITY", [] (ZoralEditor& e) { return valueTextOf (e, "chopSens"); }},
    {"tempo", CONTROL (bpmSlider), "TEMPO", [] (ZoralEditor& e) { return valueTextOf (e, "bpm"); }},
    {"strip", CONTROL (waveform), "SAMPLE", [] (ZoralEditor&) { return juce::String ("aligned.wav   48.0 kHz  mono"); }},
    {"calibration panel", CONTROL (calibrationPanel), "FEEL CALIBRATION",
     [] (ZoralEditor&) { return juce::String ("PLAYBACK DIRECT, RETRIGGER EVEN"); }},
    {"play", CONTROL (playButton), "PLAY", [] (ZoralEditor& e) { return onOff (e.playButton); }},
    {"chop", CONTROL (chopButton), "CHOP", [] (ZoralEditor& e) { return onOff (e.chopButton); }},
    {"rec", CONTROL (recButton), "REC", [] (ZoralEditor& e) { return onOff (e.recButton); }},
    {"sync", CONTROL (syncButton), "SYNC", [] (ZoralEditor& e) { return onOff (e.syncButton); }},
    {"hz", CONTROL (hzButton), "HZ", [] (ZoralEditor& e) { return onOff (e.hzButton); }},
    {"varispeed", CONTROL (varispeedButton), "VARISPEED", [] (ZoralEditor& e) { return onOff (e.varispeedButton); }},
    {"pitch lock", CONTROL (pitchLockButton), "PITCH LOCK", [] (ZoralEditor& e) { return onOff (e.pitchLockButton); }},
    {"bpm sync", CONTROL (bpmSyncButton), "BPM SYNC", [] (ZoralEditor& e) { return onOff (e.bpmSyncButton); }},
    {"transient", CONTROL (transientButton), "TRANSIENT", [] (ZoralEditor& e) { return onOff (e.transientButton); }},
    {"even", CONTROL (evenButton), "EVEN", [] (ZoralEditor& e) { return onOff (e.evenButton); }},
};

#undef CONTROL

/** The window on the screen with a sample, playing from its own clock, recording, with the
    calibration panel open: states whose texts differ from a fresh window's. */
void busyWindow (EditorRig& r)
{
    // The strip's expected text ("aligned.wav   48.0 kHz  mono") depends on this sample being
    // shown.
    r.show (alignedSample());
    r.pointer().move (2000.0f, 2000.0f); // on the screen
    r.window().recButton.onRightClick();
    // Starting play and then a take makes PLAY read "PAUSE" and REC show a counter, which is the
    // caption state the second test asserts.
    r.processor().pressPlay();
    r.processor().startTake();
    // A few audio blocks let the processor act on play and the take before the tick brings the
    // window up to date.
    for (int i = 0; i < 4; ++i)
        r.block();
    r.tick();
}

TEST (ZoralEditorAccessibility, EveryControlHasItsLabelAsTitleAndTellsItsValue)
{
    EditorRig r;
    busyWindow (r);
    for (const auto& c : controls)
    {
        SCOPED_TRACE (c.name);
        // The control is fetched anew from the window for each row, so the handler belongs to the
        // live editor.
        auto* handler = c.control (r.window()).getAccessibilityHandler();
        ASSERT_NE (handler, nullptr);
        EXPECT_EQ (handler->getTitle(), c.title);
        auto* value = handler->getValueInterface();
        ASSERT_NE (value, nullptr);
        // Both sides are read from the same window at the same moment, so the parameter texts
        // cannot drift between them.
        EXPECT_EQ (value->getCurrentValueAsString(), c.value (r.window()));
    }
    // Ends the take that busyWindow started before the rig is torn down.
    r.processor().stopTake();
}

TEST (ZoralEditorAccessibility, TitlesStayTheLabelsWhileTheCaptionsChange)
{
    EditorRig r;
    busyWindow (r);
    // These preconditions make sure the captions really differ from the labels; without them,
    // equal titles would prove nothing.
    ASSERT_EQ (r.window().playButton.getButtonText(), "PAUSE");
    ASSERT_NE (r.window().recButton.getButtonText(), "REC");
    EXPECT_EQ (r.window().playButton.getAccessibilityHandler()->getTitle(), "PLAY");
    // The accessible title is the fixed label, while the caption shows the state or a counter.
    EXPECT_EQ (r.window().recButton.getAccessibilityHandler()->getTitle(), "REC");
    EXPECT_EQ (onOff (r.window().playButton), "On");
    EXPECT_EQ (onOff (r.window().recButton), "On");
    r.processor().stopTake();
}

TEST (ZoralEditorAccessibility, TheStripTellsWhatItShowsWithoutASample)
{
    EditorRig r;
    // No sample is shown, so the strip must report its drop prompt as its value.
    r.pointer().move (2000.0f, 2000.0f);
    auto* handler = r.window().waveform.getAccessibilityHandler();
    ASSERT_NE (handler, nullptr);
    ASSERT_NE (handler->getValueInterface(), nullptr);
    EXPECT_EQ (handler->getValueInterface()->getCurrentValueAsString(),
               "DROP A SAMPLE HERE  (WAV / AIFF, mono or stereo)");
}

TEST (ZoralEditorAccessibility, ARecordSetByAScreenReaderIsOneHostGesture)
{
    EditorRig r;
    r.pointer().move (2000.0f, 2000.0f);
    // The log is attached before setValue, so it holds only what the screen-reader change sends.
    HostLog host (r.processor());
    auto* value = r.window().chopKnob.getAccessibilityHandler()->getValueInterface();
    ASSERT_NE (value, nullptr);
    EXPECT_FALSE (value->isReadOnly());
    // setValue takes a normalised value; 1.0 is the top of chopSlices' range.
    value->setValue (1.0);
    // The log's shape for chopSlices must be exactly this one sequence, the single host gesture
    // the test name asks for.
    EXPECT_EQ (host.shapeOf ("chopSlices"), "bve");
    EXPECT_FLOAT_EQ (r.processor().apvts.getParameter ("chopSlices")->getValue(), 1.0f);
    // Reading back through the same interface returns the normalised 1.0 that was set.
    EXPECT_DOUBLE_EQ (value->getCurrentValue(), 1.0);
}

} // namespace
} // namespace zoral::test

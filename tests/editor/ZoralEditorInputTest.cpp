// SPDX-License-Identifier: GPL-3.0-or-later
// A person's mouse and keyboard on the whole window, arriving through its peer as the system sends
// them: keys are the host's unless the tempo box or a feel row's value box is being typed in, and
// every host gesture a press opens is closed exactly once, also when the window closes in the
// middle of it; a window opened after that takes its first press. The wheel, reversed or smooth,
// turns the records as it turns the rotaries. A window that goes to a screen of another scale
// while a record or a rotary is held moves nothing until the hand does.

#include "editor/EditorRig.h"
#include "plugin/ProcessorFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

namespace zoral::test
{
namespace
{

/** Counts the clicks of every button of the window, also while the window closes. */
class ClickCounter : private juce::Button::Listener
{
public:
    explicit ClickCounter (const std::vector<juce::Button*>& watched)
    {
        for (auto* b : watched)
        {
            b->addListener (this);
            buttons.emplace_back (b);
        }
    }
    ~ClickCounter() override
    {
        for (auto& b : buttons)
            if (b != nullptr)
                b->removeListener (this);
    }

    int total() const
    {
        int n = 0;
        for (const auto& [button, count] : clicks)
            n += count;
        return n;
    }

private:
    void buttonClicked (juce::Button* b) override { ++clicks[b]; }

    std::vector<juce::Component::SafePointer<juce::Button>> buttons;
    std::map<juce::Button*, int> clicks;
};

std::vector<juce::Button*> allButtons (ZoralEditor& e)
{
    return {&e.playButton, &e.syncButton, &e.hzButton, &e.varispeedButton, &e.pitchLockButton, &e.bpmSyncButton,
            &e.transientButton, &e.evenButton, &e.chopButton, &e.recButton};
}

/** The keys a player hits on the computer keyboard while the window has the system's focus. */
const juce::KeyPress hostKeys[] = {
    juce::KeyPress (juce::KeyPress::returnKey),
    juce::KeyPress (juce::KeyPress::spaceKey, {}, ' '),
    juce::KeyPress (juce::KeyPress::upKey),
    juce::KeyPress (juce::KeyPress::tabKey),
    juce::KeyPress ('a', {}, 'a'),
};

/** The middle of 'c' in the coordinates of the window it lies in. */
juce::Point<float> centreOf (juce::Component& c)
{
    return c.getTopLevelComponent()->getLocalPoint (&c, c.getLocalBounds().getCentre()).toFloat();
}

/** The calibration folder, where a feel row saves what a click does to it, is removed before and
    after. */
struct KeptOutOfTheFeelFile
{
    KeptOutOfTheFeelFile() { remove(); }
    ~KeptOutOfTheFeelFile() { remove(); }
    static void remove() { ZoralAudioProcessor::calibrationDir().deleteRecursively(); }
};

/** The window on the screen with no host tempo, so that the tempo rotary and the tempo box can be
    used. */
void withoutHostTempo (EditorRig& r)
{
    r.pointer().move (2000.0f, 2000.0f);
    r.rig.playHead.bpm.reset();
    r.block();
    r.tick();
}

//==================================================================================================
// The controls a person presses

struct ControlCase
{
    const char* name;
    std::function<juce::Component& (ZoralEditor&)> control;
    bool chop;                         ///< the control belongs to the CHOP control set
    const char* parameterID = nullptr; ///< what a drag on it moves; buttons move none
};

const ControlCase windowControls[] = {
    {"Play", [] (ZoralEditor& e) -> juce::Component& { return e.playButton; }, false},
    {"Sync", [] (ZoralEditor& e) -> juce::Component& { return e.syncButton; }, false},
    {"Hz", [] (ZoralEditor& e) -> juce::Component& { return e.hzButton; }, false},
    {"Varispeed", [] (ZoralEditor& e) -> juce::Component& { return e.varispeedButton; }, false},
    {"PitchLock", [] (ZoralEditor& e) -> juce::Component& { return e.pitchLockButton; }, false},
    {"BpmSync", [] (ZoralEditor& e) -> juce::Component& { return e.bpmSyncButton; }, false},
    {"Transient", [] (ZoralEditor& e) -> juce::Component& { return e.transientButton; }, true},
    {"Even", [] (ZoralEditor& e) -> juce::Component& { return e.evenButton; }, true},
    {"Chop", [] (ZoralEditor& e) -> juce::Component& { return e.chopButton; }, false},
    {"Rec", [] (ZoralEditor& e) -> juce::Component& { return e.recButton; }, false},
    {"SpeedRecord", [] (ZoralEditor& e) -> juce::Component& { return e.speedKnob; }, false, "speed"},
    {"RetriggerRecord", [] (ZoralEditor& e) -> juce::Component& { return e.retrigKnob; }, false, "retrig"},
    {"ChopRecord", [] (ZoralEditor& e) -> juce::Component& { return e.chopKnob; }, true, "chopSlices"},
    {"Volume", [] (ZoralEditor& e) -> juce::Component& { return e.volumeSlider; }, false, "volume"},
    {"Point", [] (ZoralEditor& e) -> juce::Component& { return e.retrigPointSlider; }, false, "retrigPoint"},
    {"Sensitivity", [] (ZoralEditor& e) -> juce::Component& { return e.chopSensSlider; }, true, "chopSens"},
    {"Tempo", [] (ZoralEditor& e) -> juce::Component& { return e.bpmSlider; }, false, "bpm"},
    // A row of the calibration panel, which a right-click on REC opens below the controls.
    {"FeelRow", [] (ZoralEditor& e) -> juce::Component& { return e.calibrationPanel.rows[1]->slider; }, false},
};

/** The controls a drag moves: the records and the rotaries. */
std::vector<ControlCase> draggedControls()
{
    std::vector<ControlCase> out;
    for (const auto& c : windowControls)
        if (c.parameterID != nullptr)
            out.push_back (c);
    return out;
}

/** The window on the screen in the control set of 'c', with everything usable; its control. */
juce::Component& showControl (EditorRig& r, const ControlCase& c)
{
    withoutHostTempo (r);
    if (c.chop)
        r.hostSets ("playMode", 1.0f);
    auto& control = c.control (r.window());
    if (r.window().calibrationPanel.isParentOf (&control))
    {
        const auto rec = centreOf (r.window().recButton);
        r.pointer().click (rec.x, rec.y, Pointer::right());
    }
    EXPECT_TRUE (control.isShowing());
    return control;
}

/** As showControl, with the control's parameter at the middle of its range as the audio thread
    and the refresh see it; the control's centre in the window. */
juce::Point<float> showControlAtMiddle (EditorRig& r, const ControlCase& c)
{
    const auto at = centreOf (showControl (r, c));
    r.processor().apvts.getParameter (c.parameterID)->setValueNotifyingHost (0.5f);
    r.block();
    r.tick();
    return at;
}

//==================================================================================================
// Keys

using ZoralEditorKeys = NamedCaseTest<ControlCase>;

TEST_P (ZoralEditorKeys, AfterAClickOnAControlKeysAreLeftToTheHost)
{
    const KeptOutOfTheFeelFile feelFile; // a click on a feel row moves it, and its release saves it
    EditorRig r;
    auto& control = showControl (r, GetParam());
    const auto at = centreOf (control);
    r.pointer().click (at.x, at.y);
    juce::PopupMenu::dismissAllActiveMenus(); // CHOP's voice menu, when it opened
    pumpMessages();
    r.block();
    r.tick();

    EXPECT_FALSE (control.hasKeyboardFocus (true));
    ClickCounter counter (allButtons (r.window()));
    HostLog host (r.processor());
    for (const auto& key : hostKeys)
    {
        SCOPED_TRACE (key.getTextDescription());
        EXPECT_FALSE (r.pointer().key (key)) << "the window took a key of the host's";
    }
    EXPECT_EQ (counter.total(), 0);
    EXPECT_EQ (host.text(), "");
    EXPECT_FALSE (juce::PopupMenu::dismissAllActiveMenus());
    r.processor().stopTake();
}

INSTANTIATE_TEST_SUITE_P (Controls, ZoralEditorKeys, testing::ValuesIn (windowControls), CaseName{});

// A click on what is not a control (the window's art, a text line, the strip, the calibration
// panel's ground or its status line) leaves the keyboard where it was too: no text box may take
// it as the window's first focusable child and keep the host's Tab or arrow keys.
TEST (ZoralEditorKeys, AfterAClickElsewhereInTheWindowKeysAreLeftToTheHost)
{
    struct Place
    {
        const char* name;
        bool panelOpen;
        std::function<juce::Point<float> (ZoralEditor&)> at;
    };
    const Place places[] = {
        {"the window's art", false, [] (ZoralEditor&) { return juce::Point<float> (5.0f, 5.0f); }},
        {"a readout line", false, [] (ZoralEditor& e) { return centreOf (e.speedReadout); }},
        {"the strip", false, [] (ZoralEditor& e) { return centreOf (e.waveform); }},
        {"the window's art with the panel open", true, [] (ZoralEditor&) { return juce::Point<float> (5.0f, 5.0f); }},
        {"the panel's ground", true, [] (ZoralEditor& e) { return centreOf (e.calibrationPanel).translated (0.0f, 200.0f); }},
        {"the panel's status line", true, [] (ZoralEditor& e) { return centreOf (e.calibrationPanel.statusLine); }},
    };
    for (const auto& place : places)
    {
        SCOPED_TRACE (place.name);
        const KeptOutOfTheFeelFile feelFile;
        EditorRig r;
        r.show (toneSample());
        withoutHostTempo (r); // the tempo box can be typed in
        if (place.panelOpen)
        {
            const auto rec = centreOf (r.window().recButton);
            r.pointer().click (rec.x, rec.y, Pointer::right());
        }
        const auto at = place.at (r.window());
        r.pointer().click (at.x, at.y);
        pumpMessages();

        EXPECT_EQ (juce::Component::getCurrentlyFocusedComponent(), nullptr);
        for (const auto& key : hostKeys)
        {
            SCOPED_TRACE (key.getTextDescription());
            EXPECT_FALSE (r.pointer().key (key)) << "the window took a key of the host's";
        }
    }
}

/** Opens the tempo box's text editor as a user does, with a double click. */
void openTempoBox (EditorRig& r)
{
    withoutHostTempo (r);
    const auto at = centreOf (r.window().tempoBox);
    r.pointer().doubleClick (at.x, at.y);
    ASSERT_TRUE (r.window().tempoEditing) << "the double click did not open the box";
}

TEST (ZoralEditorKeys, TheOpenTempoBoxTakesTypingAndReturnCommitsIt)
{
    EditorRig r;
    HostLog host (r.processor());
    openTempoBox (r);

    r.pointer().key (juce::KeyPress ('a', juce::ModifierKeys::ctrlModifier, 0)); // select what is there
    r.pointer().type ("133");
    EXPECT_TRUE (r.pointer().key (juce::KeyPress (juce::KeyPress::returnKey)));
    EXPECT_TRUE (pumpUntil ([&r] { return !r.window().tempoEditing; }, 2000));
    EXPECT_EQ (host.text(), "bpm:begin bpm=133 bpm:end");

    // Closed again, the box leaves keys to the host.
    EXPECT_FALSE (r.pointer().key (juce::KeyPress (juce::KeyPress::returnKey)));
}

/** The value box of a feel row's slider (JUCE's text box), or nullptr. */
juce::Label* valueBoxOf (juce::Slider& slider)
{
    for (auto* child : slider.getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (child))
            return label;
    return nullptr;
}

class ZoralEditorFeelRowKeys : public CalibrationFolderTest
{
};

TEST_F (ZoralEditorFeelRowKeys, ItsValueBoxTakesTypingAndLeavesKeysToTheHostOnceCommitted)
{
    EditorRig r;
    const auto rec = centreOf (r.window().recButton);
    r.pointer().click (rec.x, rec.y, Pointer::right());
    auto& row = *r.window().calibrationPanel.rows[1]; // MAX FORWARD RATE
    auto* box = valueBoxOf (row.slider);
    ASSERT_NE (box, nullptr);

    const auto at = centreOf (*box);
    r.pointer().click (at.x, at.y);
    ASSERT_TRUE (box->isBeingEdited()) << "a click on the value opens it for typing";
    r.pointer().key (juce::KeyPress ('a', juce::ModifierKeys::ctrlModifier, 0));
    r.pointer().type ("3");
    EXPECT_TRUE (r.pointer().key (juce::KeyPress (juce::KeyPress::returnKey)));
    EXPECT_TRUE (pumpUntil ([box] { return !box->isBeingEdited(); }, 2000));
    EXPECT_DOUBLE_EQ (loadFeel (r.processor().feel).maxForward, 3.0);

    // Committed, the row leaves keys to the host; an arrow key does not move it.
    for (const auto& key : hostKeys)
    {
        SCOPED_TRACE (key.getTextDescription());
        EXPECT_FALSE (r.pointer().key (key)) << "the window took a key of the host's";
    }
    EXPECT_DOUBLE_EQ (row.slider.getValue(), 3.0);
}

// Once a text box closes, however it closes, the keys are the host's again. JUCE hands the
// keyboard back to the box whose text editor went, and from there the host's Tab went into the
// next feel row's value box and opened it: what the player typed next for the host changed the feel.
struct ClosedBoxCase
{
    const char* name;
    bool tempoBox; ///< the tempo box; else the value box of a feel row
    std::function<void (EditorRig&)> close;
};

const ClosedBoxCase closedBoxes[] = {
    {"TempoBoxByReturn", true, [] (EditorRig& r) { r.pointer().key (juce::KeyPress (juce::KeyPress::returnKey)); }},
    {"TempoBoxByEscape", true, [] (EditorRig& r) { r.pointer().key (juce::KeyPress (juce::KeyPress::escapeKey)); }},
    {"TempoBoxByAClickOnTheArt", true, [] (EditorRig& r) { r.pointer().click (5.0f, 5.0f); }},
    {"FeelRowByReturn", false, [] (EditorRig& r) { r.pointer().key (juce::KeyPress (juce::KeyPress::returnKey)); }},
    {"FeelRowByEscape", false, [] (EditorRig& r) { r.pointer().key (juce::KeyPress (juce::KeyPress::escapeKey)); }},
    {"FeelRowByAClickOnThePanel", false,
     [] (EditorRig& r)
     {
         const auto ground = centreOf (r.window().calibrationPanel).translated (0.0f, 200.0f);
         r.pointer().click (ground.x, ground.y);
     }},
};

void PrintTo (const ClosedBoxCase& c, std::ostream* os) { *os << c.name; }

class ZoralEditorClosedBoxKeys : public CalibrationFolderTest, public testing::WithParamInterface<ClosedBoxCase>
{
};

TEST_P (ZoralEditorClosedBoxKeys, LeavesEveryKeyToTheHost)
{
    const auto& c = GetParam();
    EditorRig r;
    withoutHostTempo (r);
    const auto rec = centreOf (r.window().recButton);
    r.pointer().click (rec.x, rec.y, Pointer::right()); // the feel rows are there to be tabbed into
    // The player types into the window, which then has the system's keyboard.
    ASSERT_TRUE (r.pointer().holdTheKeyboard());
    juce::Label* box = &r.window().tempoBox;
    if (c.tempoBox)
    {
        openTempoBox (r);
    }
    else
    {
        box = valueBoxOf (r.window().calibrationPanel.rows[1]->slider);
        ASSERT_NE (box, nullptr);
        const auto at = centreOf (*box);
        r.pointer().click (at.x, at.y);
    }
    ASSERT_TRUE (box->isBeingEdited());
    r.pointer().type ("1");
    c.close (r);
    ASSERT_TRUE (pumpUntil ([box] { return !box->isBeingEdited(); }, 2000));
    pumpMessages();

    HostLog host (r.processor());
    const auto feel = loadFeel (r.processor().feel).toText();
    for (const auto& key : hostKeys)
    {
        SCOPED_TRACE (key.getTextDescription());
        EXPECT_FALSE (r.pointer().key (key)) << "the window took a key of the host's";
    }
    r.pointer().type ("7");
    EXPECT_FALSE (r.pointer().key (juce::KeyPress (juce::KeyPress::returnKey)));
    pumpMessages();

    EXPECT_EQ (juce::Component::getCurrentlyFocusedComponent(), nullptr);
    EXPECT_FALSE (r.window().tempoEditing);
    for (const auto& row : r.window().calibrationPanel.rows)
        EXPECT_FALSE (valueBoxOf (row->slider)->isBeingEdited()) << row->label.getText();
    EXPECT_EQ (loadFeel (r.processor().feel).toText(), feel);
    EXPECT_EQ (host.text(), "");
}

INSTANTIATE_TEST_SUITE_P (Boxes, ZoralEditorClosedBoxKeys, testing::ValuesIn (closedBoxes), CaseName{});

//==================================================================================================
// The wheel

using ZoralEditorWheel = NamedCaseTest<ControlCase>;

// The records and the small rotaries (JUCE sliders) answer a wheel alike: a reversed ("natural")
// wheel turns them all the same way, a trackpad's small deltas move them all a little, and each
// change is a gesture of its own.
TEST_P (ZoralEditorWheel, TurnsRecordsAndRotariesTheSameWay)
{
    const auto& c = GetParam();
    EditorRig r;
    const auto at = showControlAtMiddle (r, c);
    auto& parameter = *r.processor().apvts.getParameter (c.parameterID);
    HostLog host (r.processor());

    juce::MouseWheelDetails notch{};
    notch.deltaY = 0.2f;
    notch.isReversed = true;
    r.pointer().wheel (at.x, at.y, notch);
    EXPECT_LT (parameter.getValue(), 0.5f) << "a reversed wheel turned upwards";

    parameter.setValueNotifyingHost (0.5f);
    host.entries.pop_back(); // the test's own reset
    juce::MouseWheelDetails trackpad{};
    trackpad.deltaY = 0.01f;
    trackpad.isSmooth = true;
    for (int i = 0; i < 20; ++i)
        r.pointer().wheel (at.x, at.y, trackpad);
    EXPECT_GT (parameter.getValue(), 0.5f);
    EXPECT_LE (parameter.getValue(), 0.6f) << "a short stroke on a trackpad took it most of the way";

    expectWellFormedGestures (host.shapeOf (c.parameterID));
}

INSTANTIATE_TEST_SUITE_P (Controls, ZoralEditorWheel, testing::ValuesIn (draggedControls()), CaseName{});

//==================================================================================================
// Host gestures when the window closes

using ZoralEditorClosingMidDrag = NamedCaseTest<ControlCase>;

TEST_P (ZoralEditorClosingMidDrag, EndsTheGestureOnceAfterItsValues)
{
    const auto& c = GetParam();
    EditorRig r;
    const auto at = centreOf (showControl (r, c));
    HostLog host (r.processor());

    r.pointer().press (at.x, at.y);
    r.pointer().drag (at.x, at.y - 15.0f);
    r.pointer().drag (at.x, at.y - 30.0f);
    ASSERT_NE (host.shapeOf (c.parameterID).find ('v'), std::string::npos) << "the drag moved nothing";
    r.closeWindow();

    const auto shape = host.shapeOf (c.parameterID);
    EXPECT_EQ (std::count (shape.begin(), shape.end(), 'b'), 1) << shape;
    expectWellFormedGestures (shape);
    releaseInAnotherWindow();
}

INSTANTIATE_TEST_SUITE_P (Controls, ZoralEditorClosingMidDrag, testing::ValuesIn (draggedControls()), CaseName{});

//==================================================================================================
// The window going to a screen of another scale in the middle of a drag

const ScaleChange scaleChanges[] = {
    {"From125To150", 1.25f, 1.5f},
    {"From200To100", 2.0f, 1.0f},
    {"From100To150", 1.0f, 1.5f},
};

void PrintTo (const ControlCase& c, std::ostream* os) { *os << c.name; }

using ZoralEditorRescaledMidDrag = testing::TestWithParam<std::tuple<ControlCase, ScaleChange>>;

// The pointer rests on its pixel of the screen while the window takes the new scale, so it lies
// elsewhere on the control without the hand having moved: the control stays where it was held,
// the next pixel of movement moves it by a pixel's worth, and every host gesture closes.
TEST_P (ZoralEditorRescaledMidDrag, NothingJumpsAndEveryGestureCloses)
{
    const auto& [c, change] = GetParam();
    const DisplayScale display (change.from);
    EditorRig r;
    const auto at = showControlAtMiddle (r, c);
    auto& parameter = *r.processor().apvts.getParameter (c.parameterID);
    HostLog host (r.processor());

    r.pointer().press (at.x, at.y);
    r.pointer().drag (at.x, at.y - 10.0f);
    const float held = parameter.getValue();
    r.pointer().rescaleDisplay (change.to);
    const auto rested = r.pointer().position();
    r.pointer().drag (rested.x, rested.y - 1.0f / change.to); // one pixel of the screen
    EXPECT_NEAR (parameter.getValue(), held, 0.01f) << "the control jumped";

    r.pointer().drag (rested.x, rested.y - 40.0f);
    r.pointer().release (rested.x, rested.y - 40.0f);
    EXPECT_GT (parameter.getValue(), held) << "the drag stopped turning it";
    expectWellFormedGestures (host.shapeOf (c.parameterID));
}

INSTANTIATE_TEST_SUITE_P (Controls, ZoralEditorRescaledMidDrag,
                          testing::Combine (testing::ValuesIn (draggedControls()), testing::ValuesIn (scaleChanges)),
                          [] (const testing::TestParamInfo<std::tuple<ControlCase, ScaleChange>>& row)
                          { return std::string (std::get<0> (row.param).name) + std::get<1> (row.param).name; });

TEST (ZoralEditorClosing, AButtonHeldWhenTheWindowClosesDoesNotClick)
{
    EditorRig r;
    ClickCounter counter (allButtons (r.window()));
    const auto at = centreOf (r.window().recButton);
    r.pointer().press (at.x, at.y);
    r.closeWindow();
    EXPECT_EQ (counter.total(), 0);
    EXPECT_FALSE (r.processor().recording.load());
    releaseInAnotherWindow();
}

TEST (ZoralEditorClosing, WhileTypingInTheTempoBoxKeepsTheTypedTempo)
{
    EditorRig r;
    HostLog host (r.processor());
    openTempoBox (r);
    auto* editor = r.window().tempoBox.getCurrentTextEditor();
    ASSERT_NE (editor, nullptr);
    editor->setText ("133", true);

    r.closeWindow();
    EXPECT_EQ (host.text(), "bpm:begin bpm=133 bpm:end");
}

TEST (ZoralEditorClosing, ANewWindowAfterOneClosedMidDragTakesItsFirstPress)
{
    EditorRig r;
    const auto at = centreOf (r.window().speedKnob);
    r.pointer().press (at.x, at.y);
    r.pointer().drag (at.x, at.y - 30.0f);
    r.closeWindow();

    r.openWindow();
    HostLog host (r.processor());
    const float before = parameterValue (r.processor(), "speed");
    // The next window opens under the pointer, which presses again without moving first.
    r.pointer().press (at.x, at.y - 30.0f);
    r.pointer().drag (at.x, at.y - 60.0f);
    r.pointer().release (at.x, at.y - 60.0f);
    EXPECT_GT (parameterValue (r.processor(), "speed"), before);
    EXPECT_EQ (host.shapeOf ("speed"), "bve");
}

} // namespace
} // namespace zoral::test

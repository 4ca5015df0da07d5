// SPDX-License-Identifier: GPL-3.0-or-later
// What the window's controls do: PLAY, the mode buttons, BPM SYNC, CHOP and its voice menu, the
// tempo box, REC, and the drag statistics of the record knobs. The small rotaries act through
// their slider attachments alone.

#include "editor/ZoralEditor.h"
#include "engine/NumberFormat.h"
#include "plugin/ParameterChange.h"

namespace zoral
{
namespace
{
/** The tempo box shows "<sample tempo>  >  <tempo in use>" while BPM SYNC is on; only the part
    before the '>' is the user's to correct. */
constexpr const char* syncTempoSeparator = ">";

/** The leading decimal number of 'text' once everything but digits and points is dropped (so
    signs, letters, blanks and exponents do not count); 0 when there is none. A decimal comma, as
    users in much of the world type it, is read as the point it stands for: dropped, it would turn
    133,5 into 1335 BPM. */
double typedNumber (const juce::String& text)
{
    return juce::String::fromUTF8 (withDecimalPoint (text.toStdString()).c_str()).retainCharacters ("0123456789.").getDoubleValue();
}

/** A sample tempo typed below this means "find it yourself" (AUTO, stored as 0). */
constexpr double lowestSampleTempo = 20.0;
constexpr double highestSampleTempo = 300.0;
constexpr double lowestTempo = 40.0;
constexpr double highestTempo = 300.0;

/** Knob drag events further apart than this start a new drag as far as the statistics go. */
constexpr double dragIntervalLimitMs = 200.0;

/** CHOP voice menu item IDs (0 is a dismissed menu). */
constexpr int oneAtATimeItem = 1;
constexpr int overlapItem = 2;
constexpr int chopMenuMinimumWidth = 300;

juce::PopupMenu::Item chopMenuItem (int id, const char* text, const char* hint, bool inUse)
{
    juce::PopupMenu::Item item (text);
    item.itemID = id;
    item.isEnabled = true;
    item.isTicked = inUse;
    // The look-and-feel draws the shortcut field as a hint at the right.
    item.shortcutKeyDescription = hint;
    return item;
}
} // namespace

void ZoralEditor::setParameter (const char* id, float plainValue)
{
    setAsGesture (processorRef.apvts, id, plainValue);
}

void ZoralEditor::installHandlers()
{
    playButton.onClick = [this] { processorRef.pressPlay(); };

    // A radio click that switches a button on also runs the click callback of the partner it
    // switches off, first: SYNC, HZ, VARISPEED and PITCH LOCK act only when they end up on.
    const auto setWhenOn = [this] (juce::Button& button, const char* id, float value)
    {
        button.onClick = [this, &button, id, value]
        {
            if (button.getToggleState())
                setParameter (id, value);
        };
    };
    setWhenOn (syncButton, "retrigMode", 0.0f);
    setWhenOn (hzButton, "retrigMode", 1.0f);
    setWhenOn (varispeedButton, "speedMode", 0.0f);
    setWhenOn (pitchLockButton, "speedMode", 1.0f);
    // TRANSIENT and EVEN set their value on every callback: the clicked button's own runs last.
    transientButton.onClick = [this] { setParameter ("chopSliceMode", 0.0f); };
    evenButton.onClick = [this] { setParameter ("chopSliceMode", 1.0f); };

    // The stretch itself follows from the processor's own periodic check.
    bpmSyncButton.onClick = [this] { setParameter ("bpmSync", bpmSyncButton.getToggleState() ? 1.0f : 0.0f); };

    chopButton.onClick = [this] { onChopClicked(); };

    tempoBox.onEditorShow = [this] { tempoEditing = true; };
    tempoBox.onEditorHide = [this] { tempoEditing = false; };
    tempoBox.onTextChange = [this] { commitTempoText(); };

    recButton.onClick = [this]
    {
        if (processorRef.recording.load())
        {
            processorRef.stopTake();
            return;
        }
        processorRef.stopTake();
        processorRef.startTake();
    };
    // A take still being written is not a file to drop anywhere yet.
    recButton.getTakeFile = [this] { return processorRef.recording.load() ? juce::File() : processorRef.takeFile; };
    recButton.onRightClick = [this] { toggleCalibrationPanel(); };

    for (auto* knob : {&speedKnob, &retrigKnob, &chopKnob})
        knob->onDrag = [this] (float) { countKnobDrag(); };
}

void ZoralEditor::onChopClicked()
{
    if (processorRef.playModeParam->load() >= 0.5f)
    {
        setParameter ("playMode", 0.0f);
        return;
    }

    // The voice mode in use carries the tick.
    const bool overlap = processorRef.chopVoicesParam->load() >= 0.5f;
    juce::PopupMenu menu;
    menu.addSectionHeader ("CHOP VOICES");
    menu.addItem (chopMenuItem (oneAtATimeItem, "ONE AT A TIME", "a new chop cuts the last", !overlap));
    menu.addItem (chopMenuItem (overlapItem, "OVERLAP", "chops ring together", overlap));
    menu.setLookAndFeel (&skinLookAndFeel);

    // The window may close before the pick; the callback then finds no editor and does nothing.
    menu.showMenuAsync (juce::PopupMenu::Options()
                            .withTargetComponent (&chopButton)
                            .withParentComponent (this)
                            .withMinimumWidth (chopMenuMinimumWidth),
                        [editor = juce::Component::SafePointer<ZoralEditor> (this)] (int result)
                        { chopMenuPicked (editor, result); });
}

void ZoralEditor::chopMenuPicked (juce::Component::SafePointer<ZoralEditor> editor, int result)
{
    if (editor == nullptr || result == 0)
        return;
    // Voices first, so the first CHOP block already plays them the chosen way.
    editor->setParameter ("chopVoices", result == overlapItem ? 1.0f : 0.0f);
    editor->setParameter ("playMode", 1.0f);
}

void ZoralEditor::commitTempoText()
{
    const auto text = tempoBox.getText();
    if (processorRef.bpmSyncParam->load() >= 0.5f)
    {
        const double v = typedNumber (text.upToFirstOccurrenceOf (syncTempoSeparator, false, false));
        setParameter ("sampleBpm", static_cast<float> (v < lowestSampleTempo ? 0.0 : juce::jmin (v, highestSampleTempo)));
        processorRef.updateTempoSync();
        return;
    }

    // With BPM SYNC off the box is the tempo used without a host; a text without a tempo in it
    // changes nothing.
    const double v = typedNumber (text);
    if (v > 0.0)
        setParameter ("bpm", static_cast<float> (juce::jlimit (lowestTempo, highestTempo, v)));
}

void ZoralEditor::toggleCalibrationPanel()
{
    const bool open = !calibrationPanel.isVisible();
    calibrationPanel.setVisible (open);
    setBounds (getX(), getY(), windowWidth, open ? windowHeightWithPanel : windowHeight);
}

void ZoralEditor::countKnobDrag()
{
    auto& panel = calibrationPanel;
    const double now = juce::Time::getMillisecondCounterHiRes();
    const double since = now - panel.lastKnobDragMs;
    if (panel.lastKnobDragMs > 0.0 && since < dragIntervalLimitMs)
        panel.knobDragIntervalMs = panel.knobDragIntervalMs * 0.8f + static_cast<float> (since) * 0.2f;
    panel.lastKnobDragMs = now;
    ++panel.knobDragCount;
}

} // namespace zoral

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/FeelSettings.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

namespace zoral
{

class ZoralAudioProcessor;

/** The developer panel that tunes the sixteen feel values while the instrument plays.

    One slider row per feel value in the feel table's groups, six profile buttons, RESET BASELINE,
    COPY / PRINT CALIBRATION (the calibration report), a four-line live readout and a status line.
    A slider move reaches the engine at once (a new feel version the audio thread takes at its next
    block) and is saved to the feel file when the drag ends; profiles and reset save at once.

    The editor owns the panel, adds it hidden and shows it on a right-click on REC. Showing it
    reloads the sliders from the processor and starts the 50 ms readout timer; hiding stops it.
    Message thread only. The members are public for the editor (the knob drag statistics) and for
    tests that drive the rows and buttons as a user does. */
class CalibrationPanel : public juce::Component, public juce::Timer
{
public:
    explicit CalibrationPanel (ZoralAudioProcessor& processor);
    ~CalibrationPanel() override;

    void paint (juce::Graphics& g) override;
    /** Titled "FEEL CALIBRATION"; its value names the profiles the live feel matches. */
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;
    void resized() override;
    /** Shown: reload the sliders and start the timer. Hidden: stop it. */
    void visibilityChanged() override;
    /** Every 50 ms while shown: readout text, profile lights, status timeout. */
    void timerCallback() override;

    /** Sets one playback (true) or retrigger (false) profile, 0..2 (anything else is profile 0),
        leaving the other feel values as they are; saves and reloads the sliders. */
    void applyProfile (bool playback, int which);
    /** Sets the built-in feel; saves and reloads the sliders. */
    void resetBaseline();
    /** Puts the processor's live feel on the sliders without writing anything back. */
    void loadFromProcessor();

    /** One feel value: its label and its slider. */
    struct Row
    {
        int index = 0; ///< row of the feel table, 0..15
        juce::Label label;
        juce::Slider slider;
    };

    ZoralAudioProcessor& processorRef;
    std::vector<std::unique_ptr<Row>> rows;

    juce::Label playbackHeader, zeroHeader, mouseHeader, retrigHeader;
    juce::Label readoutLabel;
    juce::Label statusLine;

    juce::TextButton directButton{"DIRECT"}, detailedButton{"DETAILED"}, extremeFineButton{"EXTREME FINE"};
    juce::TextButton evenProfileButton{"EVEN"}, performanceButton{"PERFORMANCE"}, extremeButton{"EXTREME"};
    juce::TextButton resetButton{"RESET BASELINE"};
    juce::TextButton copyButton{"COPY / PRINT CALIBRATION"};

    /** Knob drag statistics, written by the editor's knob callbacks (shown by the readout). */
    double lastKnobDragMs = 0.0;
    float knobDragIntervalMs = 0.0f;
    int knobDragCount = 0;

    /** When the status line empties (the clock of nowMs); 0 when nothing is pending. */
    double statusClearAtMs = 0.0;

protected:
    /** The clock of the status timeout: juce::Time::getMillisecondCounterHiRes. */
    virtual double nowMs() const;

private:
    void buildRow (int index);
    void setRowValue (const Row& row);
    void copyReport();
    juce::String readoutText() const;
    void paintTitle (juce::Graphics& g) const;
    void paintGroupBox (juce::Graphics& g, juce::Rectangle<float> box, juce::Colour accent) const;
    void paintHeaderMarker (juce::Graphics& g, const juce::Label& header, juce::Colour colour) const;
    void paintReadoutBox (juce::Graphics& g) const;

    bool loading = false;
    juce::Rectangle<int> titleArea;
    juce::Rectangle<float> playbackBox, retrigBox, readoutBox;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CalibrationPanel)
};

} // namespace zoral

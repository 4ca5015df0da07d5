// SPDX-License-Identifier: GPL-3.0-or-later
// The feel calibration panel at the size the editor gives it, with the built-in feel and with a
// feel of the developer's own.

#include "Scenes.h"

#include "editor/CalibrationPanel.h"
#include "editor/SkinLookAndFeel.h"
#include "plugin/PluginProcessor.h"

namespace zoral::snapshot
{
namespace
{

/** The panel as it looks one timer tick after it was opened, drawn through the editor's skin. */
juce::Image renderPanel (const FeelSettings& feel, bool played)
{
    ZoralAudioProcessor processor;
    processor.setFeel (feel);
    if (played)
    {
        // One block, so that the readout shows an engine at work.
        processor.setPlayConfigDetails (0, 2, 48000.0, 512);
        processor.prepareToPlay (48000.0, 512);
        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;
        processor.processBlock (buffer, midi);
    }

    skin::SkinLookAndFeel lookAndFeel;
    CalibrationPanel panel (processor);
    panel.setLookAndFeel (&lookAndFeel);
    panel.setSize (925, 440);
    panel.setVisible (true);
    if (played)
    {
        panel.knobDragIntervalMs = 16.7f;
        panel.knobDragCount = 214;
        panel.statusLine.setText (
            "COPIED to clipboard + " +
                ZoralAudioProcessor::calibrationDir().getChildFile ("calibration_export.txt").getFullPathName(),
            juce::dontSendNotification);
    }
    panel.timerCallback();

    auto image = renderComponent (panel);
    panel.setLookAndFeel (nullptr);
    return image;
}

juce::Image builtInFeel()
{
    return renderPanel (FeelSettings{}, false);
}

/** DETAILED playback, a retrigger curve of no profile, micro-hold on. */
juce::Image customFeel()
{
    FeelSettings feel;
    feel.zeroLinearMix = 0.18;
    feel.zeroCurvePower = 4.0;
    feel.zeroMode = 1.0;
    feel.holdWindowMs = 120.0;
    feel.holdThreshold = 0.015;
    feel.dragPixels = 640.0;
    feel.retrigMaxHz = 140.0;
    feel.retrigShape = 1.4;
    feel.crossfadeMs = 4.5;
    return renderPanel (feel, true);
}

const SceneList list{{"calibration_panel_builtin", builtInFeel}, {"calibration_panel_custom", customFeel}};

} // namespace
} // namespace zoral::snapshot

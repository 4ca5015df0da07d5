// SPDX-License-Identifier: GPL-3.0-or-later
// The sixteen automatable parameters: IDs, names, ranges, defaults and value texts.

#include "engine/EngineConfig.h"
#include "engine/NumberFormat.h"
#include "engine/ParameterCurves.h"
#include "engine/Slicing.h"
#include "engine/SyncDivisions.h"
#include "plugin/PluginProcessor.h"

namespace zoral
{
namespace
{
using Layout = juce::AudioProcessorValueTreeState::ParameterLayout;
using TextFunction = std::function<juce::String (float, int)>;

juce::String text (const std::string& s)
{
    return juce::String (s);
}

juce::NormalisableRange<float> unitRange()
{
    return {0.0f, 1.0f};
}

void addFloat (Layout& layout, const char* id, const char* name, juce::NormalisableRange<float> range,
               float defaultValue, TextFunction valueText)
{
    layout.add (std::make_unique<juce::AudioParameterFloat> (
        juce::ParameterID{id, 1}, name, range, defaultValue,
        juce::AudioParameterFloatAttributes().withStringFromValueFunction (std::move (valueText))));
}

void addChoice (Layout& layout, const char* id, const char* name, const juce::StringArray& choices)
{
    layout.add (std::make_unique<juce::AudioParameterChoice> (juce::ParameterID{id, 1}, name, choices, 0));
}

juce::String percentText (float value, int)
{
    return juce::String (juce::roundToInt (value * 100.0f)) + "%";
}

juce::String tempoText (float value, int)
{
    return text (formatDecimals (value, 1)) + " BPM";
}

juce::String volumeText (float value, int)
{
    // Reads "-inf dB" exactly where the output gain is silence.
    if (value <= static_cast<float> (config::silentVolumeDb))
        return "-inf dB";
    // Keeps a value a hair off 0 from reading "-0.0 dB".
    const double shown = std::abs (value) < 0.05f ? 0.0 : static_cast<double> (value);
    return text (formatDecimals (shown, 1)) + " dB";
}

juce::String sliceCountText (float value, int)
{
    return juce::String (chop::kSliceCounts[sliceCountIndex (value)]) + " SLICES";
}

juce::NormalisableRange<float> volumeRange()
{
    juce::NormalisableRange<float> range (-60.0f, 6.0f, 0.01f);
    range.setSkewForCentre (-12.0f);
    return range;
}

/** The live feel of 'processor'; the built-in feel without one. */
FeelSettings liveFeel (const ZoralAudioProcessor* processor)
{
    return processor != nullptr ? loadFeel (processor->feel) : FeelSettings{};
}
} // namespace

juce::AudioProcessorValueTreeState::ParameterLayout ZoralAudioProcessor::createLayout (ZoralAudioProcessor* processor)
{
    const auto speedText = [processor] (float value, int)
    {
        const double rate = speedCurve (value, liveFeel (processor));
        return juce::String (rate >= 0.0 ? "+" : "") + text (formatDecimals (rate, 2)) + "x";
    };

    const auto retrigText = [processor] (float value, int)
    {
        // retrigModeParam is still null while this layout is being built: such texts follow HZ.
        const auto* mode = processor != nullptr ? processor->retrigModeParam : nullptr;
        if (mode != nullptr && mode->load() < 0.5f)
            return juce::String (sync::kDivisions[divisionIndex (value)].label);

        const double hz = retrigCurveHz (value, liveFeel (processor));
        if (hz <= 0.0)
            return juce::String ("OFF");
        return text (formatDecimals (hz, hz < 10.0 ? 2 : 1)) + " Hz";
    };

    const auto sampleTempoText = [processor] (float value, int)
    {
        if (value > 0.0f)
            return text (formatDecimals (value, 1)) + " BPM";
        const float detected = processor != nullptr ? processor->effectiveSampleBpm.load() : 0.0f;
        if (detected > 0.0f)
            return "AUTO (" + text (formatDecimals (detected, 1)) + ")";
        return juce::String ("AUTO");
    };

    Layout layout;
    addFloat (layout, "speed", "Playback Speed", unitRange(), defaultSpeedKnob(), speedText);
    addFloat (layout, "retrig", "Retrigger Speed", unitRange(), 0.0f, retrigText);
    addFloat (layout, "retrigPoint", "Retrigger Point", unitRange(), 0.0f, percentText);
    addChoice (layout, "retrigMode", "Retrigger Mode", {"SYNC", "HZ"});
    addFloat (layout, "bpm", "Tempo (no host)", {40.0f, 300.0f, 0.01f}, 120.0f, tempoText);
    addChoice (layout, "speedMode", "Speed Mode", {"VARISPEED", "PITCH LOCK"});
    addFloat (layout, "volume", "Volume", volumeRange(), 0.0f, volumeText);
    addChoice (layout, "playMode", "Mode", {"SCRATCH", "CHOP"});
    addChoice (layout, "chopVoices", "Chop Voices", {"ONE AT A TIME", "OVERLAP"});
    addFloat (layout, "chopSlices", "Chop Slices", unitRange(), 0.4f, sliceCountText);
    addFloat (layout, "chopSens", "Chop Sensitivity", unitRange(), 0.5f, percentText);
    addChoice (layout, "chopSliceMode", "Chop Slicing", {"TRANSIENT", "EVEN", "FREE"});
    addFloat (layout, "selStart", "Selection Start", unitRange(), 0.0f, percentText);
    addFloat (layout, "selEnd", "Selection End", unitRange(), 1.0f, percentText);
    addChoice (layout, "bpmSync", "BPM Sync", {"OFF", "ON"});
    addFloat (layout, "sampleBpm", "Sample BPM", {0.0f, 300.0f, 0.1f}, 0.0f, sampleTempoText);
    return layout;
}

} // namespace zoral

// SPDX-License-Identifier: GPL-3.0-or-later
// The sixteen automatable parameters: IDs, names, ranges, defaults and value texts.

#include "engine/EngineConfig.h"
#include "engine/NumberFormat.h"
#include "engine/ParameterCurves.h"
#include "engine/Slicing.h"
#include "engine/SyncDivisions.h"
#include "plugin/PluginProcessor.h"

#include <cmath>
#include <iterator>

namespace zoral
{
namespace
{
using Layout = juce::AudioProcessorValueTreeState::ParameterLayout;
using TextFunction = std::function<juce::String (float, int)>;
using ReadFunction = std::function<float (const juce::String&)>;

juce::String text (const std::string& s)
{
    return juce::String (s);
}

juce::NormalisableRange<float> unitRange()
{
    return {0.0f, 1.0f};
}

/** A float parameter. 'readText' reads typed text (a host's value field, a screen reader) as its
    value text shows it; without one, JUCE reads the leading number in the parameter's own units,
    which is what tempo and level texts show. */
void addFloat (Layout& layout, const char* id, const char* name, juce::NormalisableRange<float> range,
               float defaultValue, TextFunction valueText, ReadFunction readText = {})
{
    auto attributes = juce::AudioParameterFloatAttributes().withStringFromValueFunction (std::move (valueText));
    if (readText)
        attributes = attributes.withValueFromStringFunction (std::move (readText));
    layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID{id, 1}, name, range, defaultValue,
                                                             attributes));
}

void addChoice (Layout& layout, const char* id, const char* name, const juce::StringArray& choices)
{
    layout.add (std::make_unique<juce::AudioParameterChoice> (juce::ParameterID{id, 1}, name, choices, 0));
}

juce::String percentText (float value, int)
{
    return juce::String (juce::roundToInt (value * 100.0f)) + "%";
}

/** The leading number of typed text; 0 without one. */
double leadingNumber (const juce::String& typed)
{
    return typed.trim().getDoubleValue();
}

/** "25%", or "25", is a quarter of the way. */
float readPercent (const juce::String& typed)
{
    return juce::jlimit (0.0f, 1.0f, static_cast<float> (leadingNumber (typed) / 100.0));
}

/** "12 SLICES", or "12": the knob position of the listed count nearest the number. */
float readSliceCount (const juce::String& typed)
{
    const double wanted = leadingNumber (typed);
    int nearest = 0;
    for (int i = 1; i < static_cast<int> (std::size (chop::kSliceCounts)); ++i)
        if (std::abs (chop::kSliceCounts[i] - wanted) < std::abs (chop::kSliceCounts[nearest] - wanted))
            nearest = i;
    return static_cast<float> (nearest) / static_cast<float> (std::size (chop::kSliceCounts) - 1);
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

    const auto readSpeed = [processor] (const juce::String& typed)
    { return speedKnobFor (leadingNumber (typed), liveFeel (processor)); };

    const auto readRetrig = [processor] (const juce::String& typed)
    {
        const auto* mode = processor != nullptr ? processor->retrigModeParam : nullptr;
        if (mode != nullptr && mode->load() < 0.5f)
        {
            for (int i = 0; i < sync::kNumDivisions; ++i)
                if (typed.trim().equalsIgnoreCase (sync::kDivisions[i].label))
                    return static_cast<float> (i) / static_cast<float> (sync::kNumDivisions - 1);
            // Anything else as JUCE reads it: the leading number as the knob position.
            return juce::jlimit (0.0f, 1.0f, static_cast<float> (leadingNumber (typed)));
        }
        return retrigKnobFor (leadingNumber (typed), liveFeel (processor));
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
    addFloat (layout, "speed", "Playback Speed", unitRange(), defaultSpeedKnob(), speedText, readSpeed);
    addFloat (layout, "retrig", "Retrigger Speed", unitRange(), 0.0f, retrigText, readRetrig);
    addFloat (layout, "retrigPoint", "Retrigger Point", unitRange(), 0.0f, percentText, readPercent);
    addChoice (layout, "retrigMode", "Retrigger Mode", {"SYNC", "HZ"});
    addFloat (layout, "bpm", "Tempo (no host)", {40.0f, 300.0f, 0.01f}, 120.0f, tempoText);
    addChoice (layout, "speedMode", "Speed Mode", {"VARISPEED", "PITCH LOCK"});
    addFloat (layout, "volume", "Volume", volumeRange(), 0.0f, volumeText);
    addChoice (layout, "playMode", "Mode", {"SCRATCH", "CHOP"});
    addChoice (layout, "chopVoices", "Chop Voices", {"ONE AT A TIME", "OVERLAP"});
    addFloat (layout, "chopSlices", "Chop Slices", unitRange(), 0.4f, sliceCountText, readSliceCount);
    addFloat (layout, "chopSens", "Chop Sensitivity", unitRange(), 0.5f, percentText, readPercent);
    addChoice (layout, "chopSliceMode", "Chop Slicing", {"TRANSIENT", "EVEN", "FREE"});
    addFloat (layout, "selStart", "Selection Start", unitRange(), 0.0f, percentText, readPercent);
    addFloat (layout, "selEnd", "Selection End", unitRange(), 1.0f, percentText, readPercent);
    addChoice (layout, "bpmSync", "BPM Sync", {"OFF", "ON"});
    addFloat (layout, "sampleBpm", "Sample BPM", {0.0f, 300.0f, 0.1f}, 0.0f, sampleTempoText);
    return layout;
}

} // namespace zoral

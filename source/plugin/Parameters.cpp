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
#include <limits>
#include <memory>

namespace zoral
{
namespace
{
using Layout = juce::AudioProcessorValueTreeState::ParameterLayout;
using TextFunction = std::function<juce::String (float, int)>;
using ReadFunction = std::function<double (const juce::String&)>;

juce::String text (const std::string& s)
{
    return juce::String (s);
}

juce::NormalisableRange<float> unitRange()
{
    return {0.0f, 1.0f};
}

/** 'range' with a value that is not a number held at 'fallback'. A host's automation point or
    controller value that is NaN would otherwise pass the clamp to 0..1 and become the
    parameter's value, the engine's and the saved state's (a NaN speed plays at full speed, a NaN
    volume is silence, a NaN tempo leaves the internal beat clock at NaN until the host prepares
    again). Everything else snaps exactly as JUCE's own ranges do. */
juce::NormalisableRange<float> withNaNAs (const juce::NormalisableRange<float>& range, float fallback)
{
    // No conversion functions: values map to and from 0..1 by the interval and skew, as before.
    juce::NormalisableRange<float> guarded (range.start, range.end, {}, {},
                                            [interval = range.interval, fallback] (float start, float end, float v)
                                            {
                                                if (std::isnan (v))
                                                    return fallback;
                                                if (interval > 0.0f)
                                                    v = start + interval * std::floor ((v - start) / interval + 0.5f);
                                                return (v <= start || end <= start) ? start : (v >= end ? end : v);
                                            });
    guarded.interval = range.interval;
    guarded.skew = range.skew;
    guarded.symmetricSkew = range.symmetricSkew;
    return guarded;
}

/** 'text' as it fits 'maxLength' characters (no limit when that is not above 0): whole when it
    fits, else cut, without a space or point left dangling at its end. */
juce::String cutTo (const juce::String& text, int maxLength)
{
    if (maxLength <= 0 || text.length() <= maxLength)
        return text;
    auto cut = text.substring (0, maxLength).trimEnd();
    while (cut.length() > 1 && cut.endsWithChar ('.'))
        cut = cut.dropLastCharacters (1).trimEnd();
    return cut;
}

/** A value text as a host with room for 'maxLength' characters shows it: whole when it fits, else
    without what follows its first word or number ("120.0" for "120.0 BPM", "AUTO" for
    "AUTO (128.0)"), cut where even that is too long. */
juce::String fitted (const juce::String& text, int maxLength)
{
    const bool fits = maxLength <= 0 || text.length() <= maxLength;
    return cutTo (fits ? text : text.upToFirstOccurrenceOf (" ", false, false), maxLength);
}

/** Typed text made ready for reading a number: trimmed, with a decimal comma read as a point. */
juce::String typedNumber (const juce::String& typed)
{
    return text (withDecimalPoint (typed.trim().toStdString()));
}

/** The number 'typed' starts with (an infinity too), or NaN when it starts with none: an empty
    field, a word, "nan". */
double leadingNumber (const juce::String& typed)
{
    const auto text = typedNumber (typed);
    const auto afterSign = text.trimCharactersAtStart ("+-");
    const bool number = text.length() - afterSign.length() <= 1 &&
                        (juce::CharacterFunctions::isDigit (afterSign[0]) ||
                         (afterSign[0] == '.' && juce::CharacterFunctions::isDigit (afterSign[1])) ||
                         afterSign.startsWithIgnoreCase ("inf"));
    return number ? text.getDoubleValue() : std::numeric_limits<double>::quiet_NaN();
}

/** A float parameter. 'valueText' gets the room the host has for it; 'readText' reads typed text
    (a host's value field, a screen reader) as the value text shows it, in the parameter's own
    units (without one, the leading number in those units, which is what tempo and level texts
    show), NaN for text it finds nothing in: that leaves the parameter where it is, rather than
    sending it to 0 dB, 40 BPM or a standing record. */
void addFloat (Layout& layout, const char* id, const char* name, juce::NormalisableRange<float> range,
               float defaultValue, TextFunction valueText, ReadFunction readText = leadingNumber)
{
    auto parameter = std::make_shared<const juce::AudioParameterFloat*>();
    const auto read =
        [readText = std::move (readText), parameter, start = range.start, end = range.end] (const juce::String& typed)
    {
        const double value = readText (typed);
        if (std::isnan (value))
            return (*parameter)->get();
        return static_cast<float> (juce::jlimit (static_cast<double> (start), static_cast<double> (end), value));
    };
    const auto text = [valueText = std::move (valueText)] (float value, int maxLength)
    { return fitted (valueText (value, maxLength), maxLength); };

    auto made = std::make_unique<juce::AudioParameterFloat> (
        juce::ParameterID{id, 1}, name, withNaNAs (range, defaultValue), defaultValue,
        juce::AudioParameterFloatAttributes().withStringFromValueFunction (text).withValueFromStringFunction (read));
    *parameter = made.get();
    layout.add (std::move (made));
}

/** A choice parameter: its names, cut to the room a host has for them; typed text picks the
    choice it names in any case, and text naming none leaves the choice as it is. */
void addChoice (Layout& layout, const char* id, const char* name, const juce::StringArray& choices)
{
    auto parameter = std::make_shared<const juce::AudioParameterChoice*>();
    const auto read = [choices, parameter] (const juce::String& typed)
    {
        const int index = choices.indexOf (typed.trim(), true);
        return index >= 0 ? index : (*parameter)->getIndex();
    };
    const auto text = [choices] (int index, int maxLength) { return cutTo (choices[index], maxLength); };

    auto made = std::make_unique<juce::AudioParameterChoice> (
        juce::ParameterID{id, 1}, name, choices, 0,
        juce::AudioParameterChoiceAttributes().withStringFromValueFunction (text).withValueFromStringFunction (read));
    *parameter = made.get();
    layout.add (std::move (made));
}

juce::String percentText (float value, int)
{
    return juce::String (juce::roundToInt (value * 100.0f)) + "%";
}

/** "25%", or "25", is a quarter of the way. */
double readPercent (const juce::String& typed)
{
    return leadingNumber (typed) / 100.0;
}

/** "12 SLICES", or "12": the knob position of the listed count nearest the number. */
double readSliceCount (const juce::String& typed)
{
    const double wanted = leadingNumber (typed);
    if (std::isnan (wanted))
        return wanted;
    int nearest = 0;
    for (int i = 1; i < static_cast<int> (std::size (chop::kSliceCounts)); ++i)
        if (std::abs (chop::kSliceCounts[i] - wanted) < std::abs (chop::kSliceCounts[nearest] - wanted))
            nearest = i;
    return static_cast<double> (nearest) / static_cast<double> (std::size (chop::kSliceCounts) - 1);
}

/** "AUTO", or "AUTO (128.0)" as the text shows it, is 0: the detected tempo. Else a tempo in BPM. */
double readSampleTempo (const juce::String& typed)
{
    return typed.trim().startsWithIgnoreCase ("AUTO") ? 0.0 : leadingNumber (typed);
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

    const auto readSpeed = [processor] (const juce::String& typed) -> double
    {
        const double rate = leadingNumber (typed);
        return std::isnan (rate) ? rate : speedKnobFor (rate, liveFeel (processor));
    };

    const auto readRetrig = [processor] (const juce::String& typed) -> double
    {
        const auto* mode = processor != nullptr ? processor->retrigModeParam : nullptr;
        const bool sync = mode != nullptr && mode->load() < 0.5f;
        if (sync)
            for (int i = 0; i < sync::kNumDivisions; ++i)
                if (typed.trim().equalsIgnoreCase (sync::kDivisions[i].label))
                    return static_cast<double> (i) / static_cast<double> (sync::kNumDivisions - 1);
        if (!sync && typed.trim().equalsIgnoreCase ("OFF"))
            return 0.0;
        const double number = leadingNumber (typed);
        // In SYNC anything else is read as JUCE reads it: the leading number as the knob position.
        if (sync || std::isnan (number))
            return number;
        return retrigKnobFor (number, liveFeel (processor));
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
    addFloat (layout, "sampleBpm", "Sample BPM", {0.0f, 300.0f, 0.1f}, 0.0f, sampleTempoText, readSampleTempo);
    return layout;
}

} // namespace zoral

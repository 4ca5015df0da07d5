// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/CalibrationReport.h"

#include "engine/FeelProfiles.h"
#include "engine/ParameterCurves.h"
#include "plugin/PluginProcessor.h"

#include <TavoBuildIdentifier.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdio>

namespace zoral
{
const char* buildIdentifier() noexcept
{
    // kBuildIdentifier comes from the generated TavoBuildIdentifier.h header.
    return kBuildIdentifier;
}

double normalisedParameter (const ZoralAudioProcessor& processor, const char* id)
{
    // getParameter gives null for an ID the parameter tree does not hold, and getValue is the
    // host-facing normalised value, not the value in the parameter's own units.
    const auto* parameter = processor.apvts.getParameter (id);
    return parameter != nullptr ? static_cast<double> (parameter->getValue()) : 0.0;
}

float lastBlockMs (const ZoralAudioProcessor& processor) noexcept
{
    const float sampleRate = processor.diagSampleRate.load();
    // The sample-rate check keeps the division off zero before the first block; 512 frames at
    // 48000 Hz give 512 x 1000 / 48000 = 10.67 ms.
    return sampleRate > 0.0f ? static_cast<float> (processor.diagBlockSize.load()) * 1000.0f / sampleRate : 0.0f;
}

juce::String calibrationReport (const ZoralAudioProcessor& processor)
{
    // The feel is read once into this local, so every line below reports the same feel values even
    // if a slider moves meanwhile.
    const auto feel = loadFeel (processor.feel);
    const double speedKnob = normalisedParameter (processor, "speed");
    const double retrigKnob = normalisedParameter (processor, "retrig");
    const double retrigPoint = normalisedParameter (processor, "retrigPoint");
    // The rate from the knob and feel is printed beside the engine's own rate, so the two can be
    // compared.
    const double rate = speedCurve (speedKnob, feel);
    // The HZ curve whatever the mode: in SYNC this is the rate the knob would give in HZ.
    const double retrigHz = retrigCurveHz (retrigKnob, feel);
    // zeroMode is a number, taken as micro-hold from 0.5 up and as drain below it.
    const bool microHold = feel.zeroMode >= 0.5;

    // The feel-file text goes first, so the report's head can be pasted back as a feel file.
    auto report = juce::String::fromUTF8 (feel.toText().c_str());

    // The micro-hold line after this one states the crossfade as 35% of the hold window: a 40 ms
    // window reads 14.0 ms.
    report << "profiles: playback=" << matchPlaybackProfile (feel) << " zero=" << (microHold ? "MICRO-HOLD" : "DRAIN")
           << " retrigger=" << matchRetrigProfile (feel) << "\n";

    // The loop crossfade and the mix ramps are constants of the voice, stated for the record.
    report << "microhold: " << (microHold ? "ACTIVE" : "inactive") << " window=" << shownNumber (feel.holdWindowMs, 1)
           << "ms belowRate=" << shownNumber (feel.holdThreshold, 3)
           << "x grainCrossfade=35%ofWindow(fixed)=" << shownNumber (feel.holdWindowMs * 0.35, 1)
           << "ms mixRamp=10ms(fixed)\n";

    report << "state: speedKnob=" << shownNumber (speedKnob, 4) << " rate=" << (rate >= 0.0 ? "+" : "")
           << shownNumber (rate, 3) << "x (engine " << shownNumber (processor.engineRate.load(), 3)
           << "x) retrigKnob=" << shownNumber (retrigKnob, 4) << " retrigHz=" << shownNumber (retrigHz, 2)
           << " retrigPoint=" << shownNumber (retrigPoint, 4)
           << " effectiveCrossfade=" << shownNumber (processor.diagEffectiveCrossfadeMs.load(), 2)
           << "ms audition=off\n";

    report << "host: sampleRate=" << shownNumber (processor.diagSampleRate.load(), 0)
           << "Hz block=" << processor.diagBlockSize.load() << "frames (" << shownNumber (lastBlockMs (processor), 2)
           << "ms) build=" << buildIdentifier() << "\n";

    return report;
}

juce::String exportCalibrationReport (const ZoralAudioProcessor& processor)
{
    const auto report = calibrationReport (processor);

    // The clipboard and the standard output are served before the file, so they hold the report
    // even when the write fails.
    juce::SystemClipboard::copyTextToClipboard (report);
    std::puts (report.toRawUTF8());
    // Flushed so the report appears at once when the output is piped and buffered.
    std::fflush (stdout);

    const auto folder = ZoralAudioProcessor::calibrationDir();
    folder.createDirectory(); // a failure shows as the write failing
    const auto file = folder.getChildFile ("calibration_export.txt");
    // Plain text with no Unicode header; JUCE turns each line end into CR LF.
    if (file.replaceWithText (report, false, false, "\r\n"))
        return "COPIED to clipboard + " + file.getFullPathName();
    return "COPIED to clipboard - could not write " + file.getFullPathName();
}

} // namespace zoral

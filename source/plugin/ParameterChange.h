// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace zoral
{

/** [message] Sets 'parameter' to 'plainValue' in its own units (a choice's index, a tempo in BPM),
    notifying the host: the change it records. */
inline void setPlainValue (juce::RangedAudioParameter& parameter, float plainValue)
{
    parameter.setValueNotifyingHost (parameter.convertTo0to1 (plainValue));
}

/** [message] A drag's next step: setPlainValue when 'plainValue' differs from what the parameter
    holds. A pointer that moves without moving the value tells the host nothing. */
inline void movePlainValue (juce::RangedAudioParameter& parameter, float plainValue)
{
    const auto normalised = parameter.convertTo0to1 (plainValue);
    if (parameter.convertFrom0to1 (normalised) != parameter.convertFrom0to1 (parameter.getValue()))
        parameter.setValueNotifyingHost (normalised);
}

/** [message] setPlainValue on the parameter 'id' of 'tree' as one host gesture (begin, set, end), so
    a host records it as one automation step. An ID the tree does not hold changes nothing. */
inline void setAsGesture (juce::AudioProcessorValueTreeState& tree, const char* id, float plainValue)
{
    if (auto* parameter = tree.getParameter (id))
    {
        parameter->beginChangeGesture();
        setPlainValue (*parameter, plainValue);
        parameter->endChangeGesture();
    }
}

} // namespace zoral

// SPDX-License-Identifier: GPL-3.0-or-later
// The audio callback: prepareToPlay and processBlock.

#include "plugin/PluginProcessor.h"

namespace zoral
{

void ZoralAudioProcessor::prepareToPlay (double sampleRate, int)
{
    currentSampleRate = sampleRate;
}

void ZoralAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    takeOverDeliveredSample();
    buffer.clear();
}

} // namespace zoral

// SPDX-License-Identifier: GPL-3.0-or-later
#include "plugin/PluginProcessor.h"

namespace zoral
{

ZoralAudioProcessor::ZoralAudioProcessor()
    : juce::AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true))
{
}

ZoralAudioProcessor::~ZoralAudioProcessor() = default;

} // namespace zoral

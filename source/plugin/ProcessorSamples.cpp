// SPDX-License-Identifier: GPL-3.0-or-later
// Sample loading on the pool and the hand-off of finished samples to the audio thread.

#include "plugin/PluginProcessor.h"

namespace zoral
{

void ZoralAudioProcessor::loadSampleFile (const juce::File&) {}

void ZoralAudioProcessor::deliverSample (std::shared_ptr<SampleData>) {}

void ZoralAudioProcessor::serviceRetired() {}

} // namespace zoral

// SPDX-License-Identifier: GPL-3.0-or-later
// Plug-in state: the saved block, its restore, and the restore's sample and slice follow-ups.

#include "plugin/PluginProcessor.h"

namespace zoral
{

void ZoralAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    if (const auto xml = apvts.copyState().createXml())
        copyXmlToBinary (*xml, destData);
}

void ZoralAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    const auto xml = getXmlFromBinary (data, sizeInBytes);
    if (xml != nullptr && xml->hasTagName (apvts.state.getType()))
        apvts.replaceState (juce::ValueTree::fromXml (*xml));
}

void ZoralAudioProcessor::requestLoadFromPath (const juce::String&) {}

void ZoralAudioProcessor::applyPendingFreeSlices() {}

} // namespace zoral

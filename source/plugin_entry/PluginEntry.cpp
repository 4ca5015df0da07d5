// SPDX-License-Identifier: GPL-3.0-or-later
// The entry point JUCE's format wrappers call once per plug-in instance, and the processor's window.
// The window is defined here rather than with the processor: the editor library is built on top of
// the processor library, so only a program that links both can make one.

#include "editor/ZoralEditor.h"
#include "plugin/PluginProcessor.h"

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new zoral::ZoralAudioProcessor();
}

juce::AudioProcessorEditor* zoral::ZoralAudioProcessor::createEditor()
{
    return new ZoralEditor (*this);
}

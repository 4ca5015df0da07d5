// SPDX-License-Identifier: GPL-3.0-or-later
// The entry point JUCE's format wrappers call once per plug-in instance.

#include "plugin/PluginProcessor.h"

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new zoral::ZoralAudioProcessor();
}

// SPDX-License-Identifier: GPL-3.0-or-later
// Selection export: the file dragged out of the waveform strip.

#include "plugin/PluginProcessor.h"

namespace zoral
{

juce::File ZoralAudioProcessor::exportSelection()
{
    return {};
}

} // namespace zoral

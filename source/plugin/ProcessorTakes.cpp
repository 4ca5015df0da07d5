// SPDX-License-Identifier: GPL-3.0-or-later
// Take recording: starting and stopping the take file and its writer.

#include "plugin/PluginProcessor.h"

namespace zoral
{

void ZoralAudioProcessor::startTake() {}

void ZoralAudioProcessor::stopTake() {}

} // namespace zoral

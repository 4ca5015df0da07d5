// SPDX-License-Identifier: GPL-3.0-or-later
// BPM SYNC: the stretch ratio and the offline stretch jobs.

#include "plugin/PluginProcessor.h"

namespace zoral
{

void ZoralAudioProcessor::updateTempoSync() {}

} // namespace zoral

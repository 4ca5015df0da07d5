// SPDX-License-Identifier: GPL-3.0-or-later
// The PLAY action of the editor.

#include "plugin/PluginProcessor.h"
#include "plugin/Transport.h"

namespace zoral
{

void ZoralAudioProcessor::pressPlay()
{
    zoral::pressPlay (getPlayHead(), transportPlaying.load(), hostPlaying.load(), transportRequests);
}

} // namespace zoral

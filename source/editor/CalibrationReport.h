// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "editor/ShownNumber.h"

#include <juce_core/juce_core.h>

namespace zoral
{

class ZoralAudioProcessor;

/** [any] Seven lower-case hex digits naming the source revision this program was built from;
    "0000000" for a build from sources that are not a git checkout. */
const char* buildIdentifier() noexcept;

/** [message] The value 0..1 of the processor's parameter 'id' (0 for an unknown ID). */
double normalisedParameter (const ZoralAudioProcessor& processor, const char* id);

/** [message] Length of the last audio block in milliseconds (diagBlockSize x 1000 / diagSampleRate,
    in float); 0 before the first block, when no sample rate is known. */
float lastBlockMs (const ZoralAudioProcessor& processor) noexcept;

/** [message] The calibration report: the feel-file text of the live feel, then the profiles it
    matches, the micro-hold settings, the knobs and engine, and the host's audio settings. Nine
    lines, each ending in "\n". */
juce::String calibrationReport (const ZoralAudioProcessor& processor);

/** [message] Builds the report and hands it out three ways: the system clipboard, the standard
    output (with one newline more) and calibration_export.txt in the calibration folder, written
    with CR LF line ends and replaced whole. Returns the line to show the developer:
    "COPIED to clipboard + <file>", or "COPIED to clipboard - could not write <file>" when the
    folder or the file cannot be written (the clipboard and the output have the report anyway). */
juce::String exportCalibrationReport (const ZoralAudioProcessor& processor);

} // namespace zoral

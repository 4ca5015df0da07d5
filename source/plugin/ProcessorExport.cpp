// SPDX-License-Identifier: GPL-3.0-or-later
// Selection export: the file dragged out of the waveform strip.

#include "plugin/PluginProcessor.h"

#include "engine/TakeFiles.h"

namespace zoral
{

juce::File ZoralAudioProcessor::exportSelection()
{
    const double start = selStartParam != nullptr ? selStartParam->load() : 0.0;
    const double end = selEndParam != nullptr ? selEndParam->load() : 1.0;

    // The whole sample drags the last take as it is, whatever sample is loaded.
    if (takefiles::isWholeSelection (start, end) && takeFile.existsAsFile())
        return takeFile;

    // Any other selection gives a file of its own frames or none: the last take holds other
    // audio, and dragged in place of a selection it would land in the host as if it were one.
    // Held here, so the sample cannot go away while it is written.
    const std::shared_ptr<SampleData> sample = activeSample;
    if (sample == nullptr || sample->numChannels < 1 || sample->numFrames < 2)
        return {};

    // The frames the engine plays and the strip shows for this selection.
    const chop::FrameRange range = chop::selectionRange (start, end, sample->numFrames);
    if (range.length() < config::minExportFrames)
        return {};

    // Every chip gesture asks: the same audio and frames again get the file already written.
    if (lastExport.sample.lock() == sample && lastExport.range == range && lastExport.file.existsAsFile())
        return lastExport.file;

    const juce::File file = takefiles::newFile (takefiles::selectionPrefix);
    if (!takefiles::writeFrames (*sample, range, file))
        return {};
    lastExport = {sample, range, file};
    return file;
}

} // namespace zoral

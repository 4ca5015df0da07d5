// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/TakeFiles.h"

#include "engine/EngineConfig.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace zoral::takefiles
{

juce::File folder()
{
    return juce::File::getSpecialLocation (juce::File::userMusicDirectory).getChildFile ("Morvenza TAVO");
}

juce::File newFile (const juce::String& prefix, juce::Time when)
{
    const juce::File dir = folder();
    dir.createDirectory();
    return dir.getChildFile (prefix + when.formatted ("%Y-%m-%d %H.%M.%S") + ".wav").getNonexistentSibling();
}

std::unique_ptr<juce::AudioFormatWriter> createWavWriter (const juce::File& file, double sampleRate, int numChannels)
{
    const bool existedBefore = file.exists();
    auto stream = std::make_unique<juce::FileOutputStream> (file, config::takeFileBufferBytes);
    if (stream->failedToOpen())
        return nullptr;

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (stream.get(), sampleRate, static_cast<unsigned int> (std::max (numChannels, 0)),
                             config::takeBitsPerSample, {}, 0));
    if (writer == nullptr)
    {
        stream.reset();
        // An empty file named like a take would only confuse the user browsing the folder.
        if (!existedBefore)
            file.deleteFile();
        return nullptr;
    }
    stream.release(); // now owned by the writer
    return writer;
}

bool isWholeSelection (double selStart, double selEnd) noexcept
{
    // The handles may cross or leave 0..1 while dragged: a crossed end collapses onto the start.
    const double s = std::clamp (selStart, 0.0, 1.0);
    const double end = selEnd < s ? s : std::min (1.0, selEnd);
    return s <= config::wholeSelectionTolerance && end >= 1.0 - config::wholeSelectionTolerance;
}

bool writeFrames (const SampleData& sample, chop::FrameRange range, const juce::File& file)
{
    auto writer = createWavWriter (file, sample.sampleRate, sample.numChannels);
    if (writer == nullptr)
        return false;

    // The sample is immutable and outlives this call: write straight from it, no copy needed.
    std::vector<const float*> channels;
    for (int c = 0; c < sample.numChannels; ++c)
        channels.push_back (sample.channels[static_cast<size_t> (c)].data() + range.start);
    writer->writeFromFloatArrays (channels.data(), sample.numChannels, range.length());
    return true;
}

} // namespace zoral::takefiles

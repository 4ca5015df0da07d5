// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/TakeFiles.h"

#include "engine/EngineConfig.h"

#include <algorithm>
#include <cmath>
#include <memory>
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

namespace
{

/** The file stream under a WAV writer, which also tells whether every byte given to it reached the
    file. The writer checks each of its writes, but a full disk can also refuse the last buffered
    piece, which the file stream writes out only as it closes and reports to no one; the size the
    file is left with then falls short of the bytes written. */
class CheckedFileStream final : public juce::OutputStream
{
public:
    CheckedFileStream (const juce::File& f, std::shared_ptr<bool> failedFlag)
        : file (f), stream (std::make_unique<juce::FileOutputStream> (f, config::takeFileBufferBytes)),
          failed (std::move (failedFlag))
    {
    }

    ~CheckedFileStream() override
    {
        stream.reset(); // writes out what it buffers and closes the file
        if (file.getSize() < furthest)
            *failed = true;
    }

    bool failedToOpen() const { return stream->failedToOpen(); }

    void flush() override
    {
        stream->flush();
        check (stream->getStatus().wasOk());
    }
    bool setPosition (juce::int64 position) override { return check (stream->setPosition (position)); }
    juce::int64 getPosition() override { return stream->getPosition(); }
    bool write (const void* data, size_t bytes) override
    {
        const bool ok = stream->write (data, bytes);
        furthest = std::max (furthest, stream->getPosition());
        return check (ok);
    }

private:
    bool check (bool ok)
    {
        if (!ok)
            *failed = true;
        return ok;
    }

    const juce::File file;
    std::unique_ptr<juce::FileOutputStream> stream;
    std::shared_ptr<bool> failed;
    juce::int64 furthest = 0;
};

/** createWavWriter; 'failed' turns true when a byte given to the file did not reach it, known for
    certain once the writer is deleted. */
std::unique_ptr<juce::AudioFormatWriter> createCheckedWavWriter (const juce::File& file, double sampleRate,
                                                                 int numChannels, std::shared_ptr<bool> failed)
{
    const bool existedBefore = file.exists();
    auto stream = std::make_unique<CheckedFileStream> (file, std::move (failed));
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

} // namespace

std::unique_ptr<juce::AudioFormatWriter> createWavWriter (const juce::File& file, double sampleRate, int numChannels)
{
    return createCheckedWavWriter (file, sampleRate, numChannels, std::make_shared<bool> (false));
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
    const bool existedBefore = file.exists();
    const auto failed = std::make_shared<bool> (false);
    auto writer = createCheckedWavWriter (file, sample.sampleRate, sample.numChannels, failed);
    if (writer == nullptr)
        return false;

    // The sample is immutable and outlives this call: write straight from it, no copy needed.
    std::vector<const float*> channels;
    for (int c = 0; c < sample.numChannels; ++c)
        channels.push_back (sample.channels[static_cast<size_t> (c)].data() + range.start);
    if (!writer->writeFromFloatArrays (channels.data(), sample.numChannels, range.length()))
        *failed = true;
    writer.reset(); // completes the header and closes the file

    // A file cut short (a full disk) would be dragged into the host as if it held the selection.
    if (*failed && !existedBefore)
        file.deleteFile();
    return !*failed;
}

} // namespace zoral::takefiles

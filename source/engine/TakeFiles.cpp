// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/TakeFiles.h"

#include "engine/EngineConfig.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

namespace zoral::takefiles
{

juce::File folder()
{
    return juce::File::getSpecialLocation (juce::File::userMusicDirectory).getChildFile ("Morvenza TAVO");
}

namespace
{

enum class Claim
{
    made,
    taken,
    failed
};

/** Creates 'file' empty, only if nothing is there yet (not even a link to nowhere): one step, so
    that of two programs after the same name exactly one gets it. */
Claim claim (const juce::File& file)
{
#if JUCE_WINDOWS
    FILE* f = nullptr;
    const int error = _wfopen_s (&f, file.getFullPathName().toWideCharPointer(), L"wx");
#else
    FILE* f = std::fopen (file.getFullPathName().toRawUTF8(), "wx");
    const int error = f != nullptr ? 0 : errno;
#endif
    if (f != nullptr)
    {
        std::fclose (f);
        return Claim::made;
    }
    return error == EEXIST ? Claim::taken : Claim::failed;
}

} // namespace

juce::File newFile (const juce::String& prefix, juce::Time when)
{
    const juce::File dir = folder();
    dir.createDirectory();
    // Looking for a free name and then opening it would let another program (a host that runs
    // each instance on its own) find the same name in between: both takes went into one file,
    // and one of them was lost.
    const juce::String name = prefix + when.formatted ("%Y-%m-%d %H.%M.%S");
    for (int n = 1;; ++n)
    {
        const auto file = dir.getChildFile (n == 1 ? name + ".wav" : name + " (" + juce::String (n) + ").wav");
        const auto result = claim (file);
        if (result != Claim::taken)
            return file; // when it failed, opening it fails the same way and tells the caller
    }
}

namespace
{

/** The file stream under a WAV writer, which also tells whether every byte given to it reached the
    file. Unbuffered: a buffering stream accepts a piece the disk will refuse and fails only a
    later write, or nothing at all when it writes its last piece out as it closes, so the writer
    counted frames in its header that never reached the file (a take on a full disk ended in
    silence nobody played). The size check as it closes stays as a last guard. */
class CheckedFileStream final : public juce::OutputStream
{
public:
    CheckedFileStream (const juce::File& f, std::shared_ptr<std::atomic<bool>> failedFlag)
        : file (f), stream (std::make_unique<juce::FileOutputStream> (f, 0)),
          failed (std::move (failedFlag))
    {
    }

    ~CheckedFileStream() override
    {
        stream.reset(); // writes out what it buffers and closes the file
        if (file.getSize() < furthest)
            failed->store (true);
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
            failed->store (true);
        return ok;
    }

    const juce::File file;
    std::unique_ptr<juce::FileOutputStream> stream;
    std::shared_ptr<std::atomic<bool>> failed;
    juce::int64 furthest = 0;
};

/** Whether 'file' is there with something in it: an empty file is the one newFile made for the
    writer, removed again like a file the writer made when nothing good comes of it. */
bool holdsSomething (const juce::File& file)
{
    return file.exists() && (file.isDirectory() || file.getSize() > 0);
}

} // namespace

std::unique_ptr<juce::AudioFormatWriter> createWavWriter (const juce::File& file, double sampleRate, int numChannels,
                                                          std::shared_ptr<std::atomic<bool>> writeFailed)
{
    const bool existedBefore = holdsSomething (file);
    const auto failed = writeFailed != nullptr ? std::move (writeFailed) : std::make_shared<std::atomic<bool>> (false);
    auto stream = std::make_unique<CheckedFileStream> (file, failed);
    if (stream->failedToOpen())
        return nullptr;

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (stream.get(), sampleRate, static_cast<unsigned int> (std::max (numChannels, 0)),
                             config::takeBitsPerSample, {}, 0));
    if (writer != nullptr)
        stream.release(); // now owned by the writer

    // The writer writes its header as it is made: on a disk without room even for that, the file
    // would be one that no program reads, standing in for the last good one.
    if (writer == nullptr || failed->load())
    {
        writer.reset();
        stream.reset();
        // An empty or broken file named like a take would only confuse the user browsing the folder.
        if (!existedBefore)
            file.deleteFile();
        return nullptr;
    }
    return writer;
}

int fifoSamples (double sampleRate) noexcept
{
    // Written so that a rate that is not a number gets the smallest FIFO.
    const double rate = sampleRate > config::takeFifoRate ? std::min (sampleRate, config::maxTakeFifoRate)
                                                          : config::takeFifoRate;
    return static_cast<int> (std::ceil (config::takeFifoSamples * rate / config::takeFifoRate));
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
    const bool existedBefore = holdsSomething (file);
    const auto failed = std::make_shared<std::atomic<bool>> (false);
    auto writer = createWavWriter (file, sample.sampleRate, sample.numChannels, failed);
    if (writer == nullptr)
        return false;

    // The sample is immutable and outlives this call: write straight from it, no copy needed.
    std::vector<const float*> channels;
    for (int c = 0; c < sample.numChannels; ++c)
        channels.push_back (sample.channels[static_cast<size_t> (c)].data() + range.start);
    if (!writer->writeFromFloatArrays (channels.data(), sample.numChannels, range.length()))
        failed->store (true);
    writer.reset(); // completes the header and closes the file

    // A file cut short (a full disk) would be dragged into the host as if it held the selection.
    if (failed->load() && !existedBefore)
        file.deleteFile();
    return !failed->load();
}

} // namespace zoral::takefiles

// SPDX-License-Identifier: GPL-3.0-or-later
// Take recording: starting and stopping the take file and its writer, and the audio thread's feed.
//
// The message thread creates, installs, removes and destroys the writer; the audio thread only
// pushes finished blocks into the writer's FIFO under a try-lock; the take writer thread drains
// the FIFO to disk. The writer is installed before recording turns true and removed after it turns
// false, both under writerLock, so the audio thread never reaches a writer that is going away.

#include "plugin/PluginProcessor.h"

#include "engine/TakeFiles.h"

namespace zoral
{

void ZoralAudioProcessor::startTake()
{
    stopTake();

    const int channels = getTotalNumOutputChannels() < 2 ? 1 : getTotalNumOutputChannels();
    const double rate = currentSampleRate.load();
    const juce::File file = takefiles::newFile (takefiles::takePrefix);
    auto writeFailed = std::make_shared<std::atomic<bool>> (false);
    auto writer = takefiles::createWavWriter (file, rate, channels, writeFailed);
    if (writer == nullptr)
        return;

    if (!takeWriterThread.isThreadRunning())
        takeWriterThread.startThread (juce::Thread::Priority::normal);
    takeWriter = std::make_unique<juce::AudioFormatWriter::ThreadedWriter> (writer.release(), takeWriterThread,
                                                                            takefiles::fifoSamples (rate));
    takeFileBefore = takeFile;
    takeFile = file;
    takeWriteFailed = std::move (writeFailed);
    takeSeconds.store (0.0);
    takeDroppedBlocks.store (0);
    {
        const juce::ScopedLock lock (writerLock);
        activeWriter = takeWriter.get();
        takeChannels = channels;
        takeRate = rate;
        takeRateLeft.store (false);
    }
    recording.store (true);
}

void ZoralAudioProcessor::stopTake()
{
    if (!recording.load() && takeWriter == nullptr)
        return;

    recording.store (false);
    {
        const juce::ScopedLock lock (writerLock);
        activeWriter = nullptr;
        takeChannels = 0;
        takeRate = 0.0;
    }
    // Writes out what the FIFO still holds, completes the WAV header and closes the file.
    takeWriter.reset();

    // No audio reached the take (no audio device, or a host that never called the processor): a
    // file of a header alone is nothing to keep, and nothing changed that anyone needs to hear of.
    // The writer is gone, so no block can still arrive.
    if (takeSeconds.load() <= 0.0)
    {
        takeFile.deleteFile();
        takeFile = takeFileBefore;
        return;
    }
    sendChangeMessage();

    // A file of no more than a header holds nothing worth playing.
    if (takeFile.existsAsFile() && takeFile.getSize() > config::maxUnloadedTakeBytes)
        loadTake (takeFile);
}

void ZoralAudioProcessor::stopTakeCutShort()
{
    if (!recording.load())
        return;
    // Recording on would only count seconds that never reach the file, or leave REC lit over
    // blocks that can never join the take.
    const bool diskRefused = takeWriteFailed != nullptr && takeWriteFailed->load();
    if (diskRefused || takeRateLeft.load())
        stopTake();
}

void ZoralAudioProcessor::feedTake (const juce::AudioBuffer<float>& buffer) noexcept
{
    if (!recording.load())
        return;
    const int numSamples = buffer.getNumSamples();
    if (numSamples <= 0)
        return;

    // Offline, nothing waits for this block but the render itself: wait for the writer rather
    // than lose audio from the take.
    if (isNonRealtime())
    {
        const juce::ScopedLock lock (writerLock);
        writeTakeBlock (buffer, true);
        return;
    }

    // Installing or removing a writer costs this block's take audio, never a wait.
    const juce::ScopedTryLock lock (writerLock);
    if (!lock.isLocked())
    {
        takeDroppedBlocks.store (takeDroppedBlocks.load() + 1);
        return;
    }
    writeTakeBlock (buffer, false);
}

void ZoralAudioProcessor::writeTakeBlock (const juce::AudioBuffer<float>& buffer, bool waitForRoom) noexcept
{
    // The writer reads as many channel pointers as the take has; a buffer that shrank under a
    // running take (bus layout changed) would hand it missing channels.
    if (activeWriter == nullptr || buffer.getNumChannels() < takeChannels || takeRateLeft.load())
        return;
    // Frames at another rate than the file's would play back at the wrong pitch and length, and
    // the take has no way to skip what the host played at that rate: it ends at the change.
    if (currentSampleRate.load() != takeRate)
    {
        takeRateLeft.store (true);
        return;
    }
    const int numSamples = buffer.getNumSamples();
    bool written = activeWriter->write (buffer.getArrayOfReadPointers(), numSamples);
    // The writer thread drains the FIFO a piece at a time; a stuck disk gives up after a while
    // rather than hang the render.
    for (int wait = 0; !written && waitForRoom && wait < config::offlineTakeWaitMs; ++wait)
    {
        juce::Thread::sleep (1);
        written = activeWriter->write (buffer.getArrayOfReadPointers(), numSamples);
    }
    if (!written)
    {
        takeDroppedBlocks.store (takeDroppedBlocks.load() + 1);
        return;
    }
    // The take's length is what reached the writer, so it matches the file.
    takeSeconds.store (takeSeconds.load() + numSamples / currentSampleRate.load());
}

} // namespace zoral

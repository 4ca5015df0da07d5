// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/SignalFixtures.h"

#include "support/TestHome.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

namespace zoral::test
{
namespace
{
constexpr double twoPi = 6.283185307179586;

/** Deterministic white noise in -1..1. */
class Noise
{
public:
    // Every Noise starts from the same seed, so two instances that are asked in the same order
    // give the same samples.
    float next() noexcept
    {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        // The top 24 bits of the state, divided by 8388608, span 0 to just under 2, so subtracting
        // 1 gives -1 to just under 1.
        return static_cast<float> (static_cast<double> (state >> 40) / 8388608.0 - 1.0);
    }

private:
    uint64_t state = 0x2545F4914F6CDD1Dull;
};

int framesFor (double bpm, double beats, double sampleRate)
{
    // For example, 8 beats at 120 bpm and 44100 Hz give 8 * 0.5 s * 44100 = 176400 frames.
    return static_cast<int> (std::lround (beats * 60.0 / bpm * sampleRate));
}

/** Adds a hit at 'start': 'length' frames of 'source' under an exponential decay of 'decay' frames. */
template <typename Source>
void addHit (std::vector<float>& out, int start, int length, double decay, float gain, Source&& source)
{
    // A hit that would run past the buffer is cut off at its end.
    for (int i = 0; i < length && start + i < static_cast<int> (out.size()); ++i)
        out[static_cast<size_t> (start + i)] += gain * static_cast<float> (std::exp (-i / decay)) * source (i);
}
} // namespace

std::vector<float> clicks (int frames, const std::vector<int>& positions, float amplitude)
{
    std::vector<float> out (static_cast<size_t> (frames), 0.0f);
    // Each position must lie in [0, frames); a repeated position is just set again.
    for (const int p : positions)
        out[static_cast<size_t> (p)] = amplitude;
    return out;
}

int beatFrame (double beat, double bpm, double sampleRate)
{
    return framesFor (bpm, beat, sampleRate);
}

std::vector<float> clickTrack (double bpm, double beats, double sampleRate)
{
    std::vector<float> out (static_cast<size_t> (framesFor (bpm, beats, sampleRate)), 0.0f);
    Noise noise;
    // At 22050 Hz a burst is 110 frames, with a decay constant of 27.5 frames. Only whole beats
    // below 'beats' get a burst.
    const int burst = static_cast<int> (0.005 * sampleRate);
    for (int beat = 0; beat < beats; ++beat)
        addHit (out, beatFrame (beat, bpm, sampleRate), burst, burst / 4.0, 0.8f, [&] (int) { return noise.next(); });
    return out;
}

std::vector<float> drumLoop (double bpm, double beats, double sampleRate)
{
    std::vector<float> out (static_cast<size_t> (framesFor (bpm, beats, sampleRate)), 0.0f);
    Noise noise;
    // A faint noise floor fills the whole loop, so the gaps between hits are never digital
    // silence.
    for (auto& x : out)
        x = 0.002f * noise.next();

    // The kick's frequency in cycles per frame, for the sine's argument.
    const double kickHz = 55.0 / sampleRate;
    for (int eighth = 0; eighth < 2 * beats; ++eighth)
    {
        // Steps go by eighths. For example, eighth 3 at 120 bpm and 44100 Hz lands on beat 1.5,
        // frame 33075, and gets only the hat.
        const int start = beatFrame (eighth / 2.0, bpm, sampleRate);
        // Integer division makes this the beat within a four-beat bar, so kicks land on beats 1
        // and 3 and snares on 2 and 4.
        const int beatInBar = (eighth / 2) % 4;
        if (eighth % 2 == 0 && (beatInBar == 0 || beatInBar == 2))
            addHit (out, start, static_cast<int> (0.25 * sampleRate), 0.06 * sampleRate, 0.9f,
                    [&] (int i) { return static_cast<float> (std::sin (twoPi * kickHz * i)); });
        if (eighth % 2 == 0 && (beatInBar == 1 || beatInBar == 3))
            addHit (out, start, static_cast<int> (0.18 * sampleRate), 0.04 * sampleRate, 0.6f,
                    [&] (int) { return noise.next(); });
        // Every eighth gets a short hat. One Noise feeds the floor, snares and hats in this order,
        // which keeps the loop the same each time.
        addHit (out, start, static_cast<int> (0.05 * sampleRate), 0.01 * sampleRate, 0.25f,
                [&] (int) { return noise.next(); });
    }
    return out;
}

juce::File freshFixtureFolder (const juce::String& name)
{
    const juce::File folder = juce::File (juce::String (testHome())).getChildFile ("fixtures").getChildFile (name);
    // Clears anything an earlier run left, so each call starts from an empty folder.
    folder.deleteRecursively();
    EXPECT_TRUE (folder.createDirectory().wasOk());
    return folder;
}

void writeAudioFile (const juce::File& file, juce::AudioFormat& format, const Channels& channels, double sampleRate,
                     int bitsPerSample, int quality)
{
    // JUCE's file output stream appends to an existing file, so an old file is removed first.
    file.deleteFile();
    auto stream = file.createOutputStream();
    ASSERT_NE (stream, nullptr) << file.getFullPathName();
    const auto numChannels = static_cast<unsigned int> (channels.size());
    std::unique_ptr<juce::AudioFormatWriter> writer (
        format.createWriterFor (stream.get(), sampleRate, numChannels, bitsPerSample, {}, quality));
    ASSERT_NE (writer, nullptr) << format.getFormatName();
    // If the writer could not be made, the ASSERT has already returned and the unique_ptr frees
    // the stream.
    stream.release(); // the writer owns the stream now

    std::vector<const float*> pointers;
    for (const auto& c : channels)
        pointers.push_back (c.data());
    // The frame count comes from channel 0, so all channels are expected to be that long; no
    // channels means no frames.
    const int frames = channels.empty() ? 0 : static_cast<int> (channels[0].size());
    ASSERT_TRUE (writer->writeFromFloatArrays (pointers.data(), static_cast<int> (numChannels), frames));
}

std::unique_ptr<juce::AudioFormatReader> openWav (const juce::File& file)
{
    juce::WavAudioFormat wav;
    // With true, the reader deletes the stream if it cannot open the file; otherwise the reader
    // takes ownership of the stream.
    return std::unique_ptr<juce::AudioFormatReader> (wav.createReaderFor (file.createInputStream().release(), true));
}

} // namespace zoral::test

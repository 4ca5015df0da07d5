// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/analysis/Stretch.h"

#include "engine/EngineConfig.h"

#include <rubberband/RubberBandStretcher.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <new>
#include <vector>

namespace zoral::stretch
{
namespace
{
using RubberBand::RubberBandStretcher;

// The R3 ("finer") engine: on drum loops it keeps hits within about a millisecond of their
// place with little pre-echo, and unlike R2 it leaves tonal parts (kick bodies, bass, pads) clean
// and at their pitch. Channels are stretched together so a centred hit stays centred.
constexpr RubberBandStretcher::Options finerOptions =
    RubberBandStretcher::OptionProcessOffline | RubberBandStretcher::OptionEngineFiner |
    RubberBandStretcher::OptionThreadingNever | RubberBandStretcher::OptionChannelsTogether;

// R3 as shipped here turns squeezes beyond about 8:1 into huge values and NaNs (from memory it
// never initialised; the worse, the higher the sample rate). Such squeezes are far outside
// musical tempo changes, so R2, which handles them cleanly, takes over there.
constexpr RubberBandStretcher::Options fasterOptions =
    RubberBandStretcher::OptionProcessOffline | RubberBandStretcher::OptionEngineFaster |
    RubberBandStretcher::OptionThreadingNever | RubberBandStretcher::OptionChannelsTogether;
constexpr double minFinerRatio = 0.2;

// Outside this range the stretcher warns and clamps anyway; the rate only sets window lengths.
constexpr double minStretcherRate = 8000.0;
constexpr double maxStretcherRate = 192000.0;

// Very short inputs make R3 return no output at all: they are stretched with silence appended
// (the stretcher would read silence past the end anyway), and the copy keeps the front.
constexpr int minStretcherInputFrames = 16384;

// A plug-in must not write to the host's standard error.
struct SilentLogger final : RubberBandStretcher::Logger
{
    void log (const char*) override {}
    void log (const char*, double) override {}
    void log (const char*, double, double) override {}
};

/** Collects the stretcher's output into the caller's channels, dropping what lies beyond the end. */
class OutputCollector
{
public:
    OutputCollector (float* const* output, int outputLength, int numChannels)
        : out (output)
        , length (outputLength)
        , pointers (static_cast<size_t> (numChannels))
        , scratch (static_cast<size_t> (numChannels), std::vector<float> (config::stretchBlockFrames))
    {
    }

    void drain (const RubberBandStretcher& stretcher)
    {
        for (int avail = stretcher.available(); avail > 0; avail = stretcher.available())
        {
            const int room = length - written;
            const int count = std::min (avail, room > 0 ? room : config::stretchBlockFrames);
            for (size_t c = 0; c < pointers.size(); ++c)
                pointers[c] = room > 0 ? out[c] + written : scratch[c].data();

            const auto got = static_cast<int> (stretcher.retrieve (pointers.data(), static_cast<size_t> (count)));
            if (got <= 0)
                return;
            if (room > 0)
                written += got;
        }
    }

    /** Pads a short result with silence after a short fade, so the end does not click. */
    void padToLength()
    {
        if (written >= length)
            return;
        const int fade = std::min (written, config::stretchTailFadeFrames);
        for (size_t c = 0; c < pointers.size(); ++c)
        {
            float* channel = out[c];
            for (int i = 0; i < fade; ++i)
                channel[written - fade + i] *= static_cast<float> (fade - i) / static_cast<float> (fade + 1);
            std::fill (channel + written, channel + length, 0.0f);
        }
    }

    int framesWritten() const noexcept { return written; }

private:
    float* const* out;
    int length;
    int written = 0;
    std::vector<float*> pointers;
    std::vector<std::vector<float>> scratch;
};

/** Runs one offline stretch of 'input' (inputLength frames) to stretchedLength frames, of which
    the first outputLength go into 'output' (padded when fewer come). Returns false when the
    stretcher produced nothing. */
bool runStretcher (RubberBandStretcher::Options options, const float* const* input, int inputLength,
                   int stretchedLength, float* const* output, int outputLength, int numChannels, double sampleRate,
                   const std::function<bool()>& stopRequested)
{
    const double rate = std::clamp (std::isfinite (sampleRate) ? sampleRate : config::fallbackSampleRate,
                                    minStretcherRate, maxStretcherRate);
    RubberBandStretcher stretcher (static_cast<size_t> (rate), static_cast<size_t> (numChannels),
                                   std::make_shared<SilentLogger>(), options,
                                   static_cast<double> (stretchedLength) / static_cast<double> (inputLength));
    stretcher.setExpectedInputDuration (static_cast<size_t> (inputLength));
    stretcher.setMaxProcessSize (static_cast<size_t> (config::stretchBlockFrames));

    std::vector<const float*> block (static_cast<size_t> (numChannels));
    const auto pointAt = [&] (int start)
    {
        for (size_t c = 0; c < block.size(); ++c)
            block[c] = input[c] + start;
    };

    const auto stopping = [&stopRequested] { return stopRequested && stopRequested(); };

    for (int start = 0; start < inputLength; start += config::stretchBlockFrames)
    {
        if (stopping())
            return false;
        const int count = std::min (config::stretchBlockFrames, inputLength - start);
        pointAt (start);
        stretcher.study (block.data(), static_cast<size_t> (count), start + count >= inputLength);
    }

    // Feeding only what the stretcher asks for keeps its output buffer from overflowing on
    // large ratios (fixed big blocks lose output there).
    OutputCollector collector (output, outputLength, numChannels);
    for (int start = 0; start < inputLength;)
    {
        if (stopping())
            return false;
        const int wanted = std::max (
            1, static_cast<int> (std::min<size_t> (stretcher.getSamplesRequired(), config::stretchBlockFrames)));
        const int count = std::min (wanted, inputLength - start);
        pointAt (start);
        start += count;
        stretcher.process (block.data(), static_cast<size_t> (count), start >= inputLength);
        collector.drain (stretcher);
    }
    collector.drain (stretcher);

    if (collector.framesWritten() == 0)
        return false;
    collector.padToLength();
    return true;
}

bool allFinite (const float* const* output, int outputLength, int numChannels)
{
    for (int c = 0; c < numChannels; ++c)
        if (!std::all_of (output[c], output[c] + outputLength, [] (float v) { return std::isfinite (v); }))
            return false;
    return true;
}

bool stretchWhole (const float* const* input, int inputLength, float* const* output, int outputLength, int numChannels,
                   double sampleRate, const std::function<bool()>& stopRequested)
{
    std::vector<std::vector<float>> padded;
    std::vector<const float*> paddedPointers;
    const float* const* source = input;
    int sourceLength = inputLength;
    if (inputLength < minStretcherInputFrames)
    {
        for (int c = 0; c < numChannels; ++c)
        {
            padded.emplace_back (static_cast<size_t> (minStretcherInputFrames), 0.0f);
            std::copy (input[c], input[c] + inputLength, padded.back().begin());
        }
        for (const auto& channel : padded)
            paddedPointers.push_back (channel.data());
        source = paddedPointers.data();
        sourceLength = minStretcherInputFrames;
    }
    // The padded source keeps the requested ratio: its stretch is longer, and its front is ours.
    const double ratio = static_cast<double> (outputLength) / static_cast<double> (inputLength);
    const auto stretchedLength = static_cast<int> (
        std::min<double> (INT_MAX, std::max<double> (outputLength, std::round (sourceLength * ratio))));
    const double effectiveRatio = static_cast<double> (stretchedLength) / static_cast<double> (sourceLength);

    const auto stretchWith = [&] (RubberBandStretcher::Options options)
    {
        return runStretcher (options, source, sourceLength, stretchedLength, output, outputLength, numChannels,
                             sampleRate, stopRequested) &&
               allFinite (output, outputLength, numChannels);
    };
    if (effectiveRatio >= minFinerRatio && stretchWith (finerOptions))
        return true;
    return !(stopRequested && stopRequested()) && stretchWith (fasterOptions);
}

} // namespace

bool exact (const float* const* input, int inputLength, float* const* output, int outputLength, int numChannels,
            double sampleRate, const std::function<bool()>& stopRequested)
{
    if (input == nullptr || output == nullptr || numChannels < 1 || inputLength < 1 || outputLength < 1)
        return false;
    for (int c = 0; c < numChannels; ++c)
        if (input[c] == nullptr || output[c] == nullptr)
            return false;

    try
    {
        return stretchWhole (input, inputLength, output, outputLength, numChannels, sampleRate, stopRequested);
    }
    catch (...)
    {
        // Out of memory, or the stretcher refusing its input: the caller keeps what it had.
        return false;
    }
}

std::shared_ptr<SampleData> stretchedCopy (const SampleData& source, double ratio,
                                           const std::function<bool()>& stopRequested)
{
    auto result = std::make_shared<SampleData>();

    const auto frameCount = static_cast<size_t> (std::max (source.numFrames, 0));
    const bool sourceUsable = source.numChannels >= 1 && source.numFrames >= 2 &&
                              source.channels.size() >= static_cast<size_t> (source.numChannels) &&
                              std::all_of (source.channels.begin(), source.channels.begin() + source.numChannels,
                                           [frameCount] (const auto& c) { return c.size() >= frameCount; });
    if (sourceUsable && ratio > config::minStretchRatio && ratio < config::maxStretchRatio)
    {
        const long long frames = std::llround (static_cast<double> (source.numFrames) * ratio);
        if (frames > config::maxUnusableStretchFrames && frames <= INT_MAX)
        {
            try
            {
                SampleData& copy = *result;
                copy.sampleRate = source.sampleRate;
                copy.numChannels = source.numChannels;
                copy.path = source.path;
                copy.numFrames = static_cast<int> (frames);
                copy.channels.resize (static_cast<size_t> (source.numChannels));
                for (auto& channel : copy.channels)
                    channel.resize (static_cast<size_t> (frames));

                std::vector<const float*> in;
                std::vector<float*> out;
                for (int c = 0; c < source.numChannels; ++c)
                {
                    in.push_back (source.channels[static_cast<size_t> (c)].data());
                    out.push_back (copy.channels[static_cast<size_t> (c)].data());
                }

                if (exact (in.data(), source.numFrames, out.data(), copy.numFrames, copy.numChannels, source.sampleRate,
                           stopRequested))
                {
                    copy.onsets.reserve (source.onsets.size());
                    for (const Onset& onset : source.onsets)
                        copy.onsets.push_back (
                            {static_cast<int> (std::llround (static_cast<double> (onset.position) * ratio)),
                             onset.strength});
                }
                else
                {
                    copy = SampleData{};
                }
            }
            catch (const std::bad_alloc&)
            {
                *result = SampleData{};
            }
        }
    }

    result->bpm = 0.0;
    result->stretchRatio = ratio;
    return result;
}

} // namespace zoral::stretch

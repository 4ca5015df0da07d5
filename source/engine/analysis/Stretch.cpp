// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/analysis/Stretch.h"

#include "engine/EngineConfig.h"
#include "engine/analysis/OnsetDetection.h"
#include "engine/analysis/StretchedHits.h"
#include "engine/analysis/WorkerThreads.h"

#include <rubberband/RubberBandStretcher.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <cstdint>
#include <limits>
#include <new>
#include <vector>

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace zoral::stretch
{
namespace
{
using RubberBand::RubberBandStretcher;

// The R3 ("finer") engine: it keeps hits within about a millisecond of their place, and unlike
// R2 it leaves tonal parts (kick bodies, bass, pads) clean and at their pitch. Its short window
// would be four times faster, but it lets a tone under a hit dip by up to 22 dB just before the
// hit (the standard window: 7 dB). What pre-echo the standard window leaves before a hit that
// rises out of quiet is cleared afterwards (clearPreEchoes). Channels are stretched together so a
// centred hit stays centred.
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

// A long input is stretched in pieces on every core. Pieces start just before a hit that rises
// out of quiet, where nothing hears the join; shorter pieces would spend more on the stretcher's
// start and end than they gain.
constexpr double pieceSeconds = 2.5;
// A piece's cut is the strongest hit within this share of a piece around its even place.
constexpr double cutSearchShare = 0.25;
// Each piece starts this much before its hit and crossfades from the piece before over it.
constexpr double joinSeconds = 0.010;
// What one R3 stretcher holds, in bytes, at this rate (its windows, and so its memory, grow with
// the rate); measured for stereo at 44.1 kHz: 3.9 MB.
constexpr double stretcherBytes = 4.0e6;
constexpr double stretcherBytesRate = 44100.0;
/** Above this much output, every piece runs one at a time: a copy that large is what decides how
    much memory the instrument needs at most, and there the few megabytes that stretchers running
    side by side keep (each thread's own allocator pool, the lead-ins) must not be added to it.
    128 MB is a little over six minutes of stereo at 44.1 kHz. */
constexpr double maxParallelOutputBytes = 128.0e6;

// A plug-in must not write to the host's standard error.
struct SilentLogger final : RubberBandStretcher::Logger
{
    void log (const char*) override {}
    void log (const char*, double) override {}
    void log (const char*, double, double) override {}
};

using StopCheck = std::function<bool()>;

/** Where one stretcher run's output goes: its first headLength frames into 'head', the rest into
    'body' (the caller's output, or the front of it). Frames past the end are dropped. */
struct OutputTarget
{
    float* const* head = nullptr;
    int headLength = 0;
    float* const* body = nullptr;
    int bodyLength = 0;
};

/** Collects the stretcher's output into an OutputTarget. */
class OutputCollector
{
public:
    OutputCollector (const OutputTarget& target, int numChannels)
        : to (target)
        , pointers (static_cast<size_t> (numChannels))
        , scratch (static_cast<size_t> (numChannels), std::vector<float> (config::stretchBlockFrames))
    {
    }

    void drain (const RubberBandStretcher& stretcher)
    {
        for (int avail = stretcher.available(); avail > 0; avail = stretcher.available())
        {
            const bool inHead = written < to.headLength;
            const int room = inHead ? to.headLength - written : to.headLength + to.bodyLength - written;
            const int count = std::min (avail, room > 0 ? room : config::stretchBlockFrames);
            for (size_t c = 0; c < pointers.size(); ++c)
                pointers[c] = room <= 0 ? scratch[c].data()
                              : inHead  ? to.head[c] + written
                                        : to.body[c] + (written - to.headLength);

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
        const int length = to.headLength + to.bodyLength;
        if (written >= length)
            return;
        const int fade = std::min (written, config::stretchTailFadeFrames);
        for (size_t c = 0; c < pointers.size(); ++c)
        {
            for (int i = written - fade; i < length; ++i)
            {
                float& x = i < to.headLength ? to.head[c][i] : to.body[c][i - to.headLength];
                x = i < written ? x * static_cast<float> (written - i) / static_cast<float> (fade + 1) : 0.0f;
            }
        }
    }

    int framesWritten() const noexcept { return written; }

private:
    OutputTarget to;
    int written = 0;
    std::vector<float*> pointers;
    std::vector<std::vector<float>> scratch;
};

/** Runs one offline stretch of 'input' (inputLength frames) to stretchedLength frames, of which
    the first ones fill 'target' (padded when fewer come). Returns false when the stretcher
    produced nothing or was stopped. */
bool runStretcher (RubberBandStretcher::Options options, const float* const* input, int inputLength,
                   int stretchedLength, const OutputTarget& target, int numChannels, double sampleRate,
                   const StopCheck& stopping)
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
    OutputCollector collector (target, numChannels);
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

bool allFinite (const OutputTarget& target, int numChannels)
{
    const auto finite = [] (const float* from, int count)
    { return std::all_of (from, from + count, [] (float v) { return std::isfinite (v); }); };
    for (int c = 0; c < numChannels; ++c)
        if (!finite (target.head[c], target.headLength) || !finite (target.body[c], target.bodyLength))
            return false;
    return true;
}

/** Stretches 'input' (inputLength frames, at least one) into 'target', whose length sets the
    ratio: R3, or R2 where R3 fails or squeezes too hard. */
bool stretchPiece (const float* const* input, int inputLength, const OutputTarget& target, int numChannels,
                   double sampleRate, const StopCheck& stopping)
{
    const int outputLength = target.headLength + target.bodyLength;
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
        return runStretcher (options, source, sourceLength, stretchedLength, target, numChannels, sampleRate,
                             stopping) &&
               allFinite (target, numChannels);
    };
    if (effectiveRatio >= minFinerRatio && stretchWith (finerOptions))
        return true;
    return !stopping() && stretchWith (fasterOptions);
}

/** One piece of a long stretch: input frames [inputStart, inputEnd) go to output frames
    [outputStart, outputEnd). The piece takes over at 'cut' (output 'outputCut'); its frames
    before, the lead-in, are crossfaded with the end of the piece before. */
struct Piece
{
    int inputStart = 0;
    int cut = 0;
    int inputEnd = 0;
    int outputStart = 0;
    int outputCut = 0;
    int outputEnd = 0;
    std::vector<std::vector<float>> leadIn;
};

/** Cuts at the strongest of 'hits' (those that rise out of quiet) near each even division of the
    input into pieces of about pieceSeconds; a division with no such hit near it is left out,
    making that piece longer. */
std::vector<int> chooseCuts (const std::vector<Onset>& hits, int inputLength, double sampleRate, int joinFrames)
{
    const double pieceFrames = pieceSeconds * sampleRate;
    const auto count = static_cast<int> (std::floor (inputLength / pieceFrames));
    std::vector<int> cuts;
    for (int k = 1; k < count; ++k)
    {
        const double even = static_cast<double> (inputLength) * k / count;
        const double reach = cutSearchShare * inputLength / count;
        const Onset* best = nullptr;
        for (const auto& hit : hits)
            if (std::abs (hit.position - even) <= reach && (best == nullptr || hit.strength > best->strength))
                best = &hit;
        const int previous = cuts.empty() ? 0 : cuts.back();
        if (best != nullptr && best->position - joinFrames > previous + joinFrames)
            cuts.push_back (best->position);
    }
    return cuts;
}

std::vector<Piece> planPieces (const std::vector<int>& cuts, int inputLength, int outputLength, int joinFrames)
{
    const double ratio = static_cast<double> (outputLength) / inputLength;
    const auto place = [ratio] (int frame) { return static_cast<int> (std::llround (frame * ratio)); };
    std::vector<Piece> pieces;
    for (size_t k = 0; k <= cuts.size(); ++k)
    {
        Piece p;
        p.cut = k == 0 ? 0 : cuts[k - 1];
        p.inputStart = k == 0 ? 0 : p.cut - joinFrames;
        p.inputEnd = k == cuts.size() ? inputLength : cuts[k];
        p.outputStart = place (p.inputStart);
        p.outputCut = place (p.cut);
        p.outputEnd = k == cuts.size() ? outputLength : place (p.inputEnd);
        pieces.push_back (std::move (p));
    }
    return pieces;
}

/** Crossfades a piece's lead-in with the end of the piece before (already written), over the
    frames before its cut, and lets the lead-in go. */
void joinPiece (Piece& p, float* const* output, int numChannels)
{
    std::vector<const float*> leadIn;
    for (const auto& channel : p.leadIn)
        leadIn.push_back (channel.data());
    crossfade (output, p.outputStart, leadIn.data(), 0, p.outputCut - p.outputStart, numChannels, true);
    p.leadIn = {};
}

/** Joins every piece whose lead-in is still waiting. */
void joinPieces (std::vector<Piece>& pieces, float* const* output, int numChannels)
{
    for (auto& p : pieces)
        if (!p.leadIn.empty())
            joinPiece (p, output, numChannels);
}

/** Stretches pieces [from, to) on every core, each taking the next piece that is left. Only the
    calling thread asks 'stopRequested' (it need not be callable from other threads); the
    helpers see its answer within one stretcher block. */
bool stretchPieces (std::vector<Piece>& pieces, size_t from, size_t to, const float* const* input, float* const* output,
                    int numChannels, double sampleRate, const std::function<bool()>& stopRequested, bool oneAtATime)
{
    std::atomic<bool> failed{false};
    const auto stretchOne = [&] (int k, const StopCheck& stopping)
    {
        Piece& p = pieces[from + static_cast<size_t> (k)];
        std::vector<const float*> in;
        std::vector<float*> head, body;
        p.leadIn.assign (static_cast<size_t> (numChannels),
                         std::vector<float> (static_cast<size_t> (p.outputCut - p.outputStart)));
        for (int c = 0; c < numChannels; ++c)
        {
            in.push_back (input[c] + p.inputStart);
            head.push_back (p.leadIn[static_cast<size_t> (c)].data());
            body.push_back (output[c] + p.outputCut);
        }
        const OutputTarget target{head.data(), p.outputCut - p.outputStart, body.data(), p.outputEnd - p.outputCut};
        if (!failed.load() &&
            !stretchPiece (in.data(), p.inputEnd - p.inputStart, target, numChannels, sampleRate, stopping))
            failed.store (true);
    };
    const auto count = static_cast<int> (to - from);
    const StopCheck stopping = [&] { return failed.load() || (stopRequested && stopRequested()); };
    if (oneAtATime)
    {
        // In order, so the piece before is written and each lead-in can be joined (and freed) at
        // once instead of waiting beside the output until the end.
        for (int k = 0; k < count && !stopping(); ++k)
        {
            stretchOne (k, stopping);
            if (!stopping())
                joinPiece (pieces[from + static_cast<size_t> (k)], output, numChannels);
        }
        return !stopping();
    }
    return forEachOnCores (count, stretchOne, stopping) && !failed.load();
}

/** How many of the last pieces run one at a time, so that the stretch as a whole needs no more
    memory than one stretcher beside its output. Each further stretcher running at once costs
    stretcherBytes; while it runs, the output of the pieces still to come is not written yet,
    and where the output's pages come in only as they are written (stretchedCopy releases them
    after zeroing), that unwritten output is memory not yet used. So pieces run on every core
    while the output still to come outweighs the stretchers (all of them, for a margin), and one
    at a time after. An output too short to outweigh them runs on every core throughout. */
size_t piecesRunAlone (const std::vector<Piece>& pieces, int numChannels, double sampleRate)
{
    const double extraStretchers =
        static_cast<double> (coreCount()) * stretcherBytes * std::max (1.0, sampleRate / stretcherBytesRate);
    double after = 0.0; // output bytes of the pieces after the one looked at
    for (size_t k = pieces.size(); k-- > 0;)
    {
        if (after >= extraStretchers)
            return pieces.size() - 1 - k;
        after += static_cast<double> (pieces[k].outputEnd - pieces[k].outputCut) * numChannels * sizeof (float);
    }
    return 0;
}

/** Gives the pages wholly inside 'bytes' from 'data' back to the system, where it allows: they
    still read as zeros, and come back one by one as they are written. A stretch writes its
    output piece by piece, so the output's memory grows with the work instead of all at once. */
void releasePages (void* data, size_t bytes) noexcept
{
#if defined(__linux__)
    const auto page = static_cast<uintptr_t> (sysconf (_SC_PAGESIZE));
    const auto from = (reinterpret_cast<uintptr_t> (data) + page - 1) / page * page;
    const auto to = (reinterpret_cast<uintptr_t> (data) + bytes) / page * page;
    if (to > from)
        madvise (reinterpret_cast<void*> (from), to - from, MADV_DONTNEED);
#else
    (void)data;
    (void)bytes;
#endif
}

/** Hands memory freed by threads that have ended back to the system, where the C library keeps
    it otherwise: each helper thread's stretchers leave their memory in a pool of that thread's
    own, which would stay in use beside the output for the rest of the stretch. */
void returnFreedMemory() noexcept
{
#if defined(__GLIBC__)
    malloc_trim (0);
#endif
}

bool stretchWhole (const float* const* input, int inputLength, float* const* output, int outputLength, int numChannels,
                   double sampleRate, const std::function<bool()>& stopRequested)
{
    const double rate = std::isfinite (sampleRate) && sampleRate > 0.0 ? sampleRate : config::fallbackSampleRate;
    bool stopped = false;
    const auto stopping = [&] { return stopped = stopped || (stopRequested && stopRequested()); };
    auto hits =
        chop::detectOnsets (input, numChannels, inputLength, rate, std::numeric_limits<size_t>::max(), stopping);
    if (stopped)
        return false;
    std::sort (hits.begin(), hits.end(), [] (const Onset& a, const Onset& b) { return a.position < b.position; });

    // Only a hit rising out of quiet hides a join just before it, and only there is a pre-echo
    // heard on its own: pads, melodies and swells are stretched in one pass, as a whole.
    std::vector<int> quietStarts;
    for (const auto& hit : hits)
        quietStarts.push_back (hit.position);
    const auto attacks = attackFrames (input, inputLength, numChannels, rate, quietStarts);
    const auto rises = risesOutOfQuiet (input, inputLength, numChannels, rate, attacks);
    std::vector<Onset> hitsOutOfQuiet;
    std::vector<int> attacksOutOfQuiet;
    for (size_t k = 0; k < hits.size(); ++k)
        if (rises[k])
        {
            hitsOutOfQuiet.push_back (hits[k]);
            attacksOutOfQuiet.push_back (attacks[k]);
        }
    if (stopping())
        return false;

    const int joinFrames = static_cast<int> (std::lround (joinSeconds * rate));
    const auto cuts = chooseCuts (hitsOutOfQuiet, inputLength, rate, joinFrames);
    auto pieces = planPieces (cuts, inputLength, outputLength, joinFrames);
    const double outputBytes = static_cast<double> (outputLength) * numChannels * sizeof (float);
    const size_t together =
        outputBytes > maxParallelOutputBytes ? 0 : pieces.size() - piecesRunAlone (pieces, numChannels, rate);
    if (!stretchPieces (pieces, 0, together, input, output, numChannels, sampleRate, stopRequested, false))
        return false;
    returnFreedMemory();
    if (!stretchPieces (pieces, together, pieces.size(), input, output, numChannels, sampleRate, stopRequested, true))
        return false;
    joinPieces (pieces, output, numChannels);

    clearPreEchoes (input, inputLength, output, outputLength, numChannels, rate, attacksOutOfQuiet);
    return true;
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
                {
                    channel.resize (static_cast<size_t> (frames));
                    releasePages (channel.data(), channel.size() * sizeof (float));
                }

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

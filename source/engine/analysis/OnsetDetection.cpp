// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/analysis/OnsetDetection.h"

#include "engine/EngineConfig.h"
#include "engine/analysis/WorkerThreads.h"

#include <algorithm>
#include <cmath>

namespace zoral::chop
{
namespace
{
constexpr int minBlocks = 6;
constexpr int firstCandidateBlock = 2;     // a rise needs two earlier blocks to be measured against
constexpr double differenceWeight = 4.0;   // the first difference counts this much more than the signal
constexpr float minFluxDb = 2.5f;          // smallest rise that can be a hit
constexpr float meanFactor = 1.5f;         // a hit must rise this many times the local mean ...
constexpr float meanOffsetDb = 1.0f;       // ... plus this much
constexpr int strengthLookAheadBlocks = 3; // a hit's level is the loudest of its block and the next three
constexpr float sharpFluxDb = 12.0f;       // a rise this steep gets the full sharpness factor
constexpr float minQuietLevel = 1.0e-4f;   // below this any frame counts as quiet

int nearest (double x)
{
    return static_cast<int> (std::round (x));
}

/** The mono mix the detector reads, (0 + x0 + x1 + ...) / channels in float, worked out where it
    is read instead of stored: the same float operations in the same order give the same values,
    and a long sample needs no second copy of itself. One channel is read as it is ((0 + x) / 1
    is x for every finite x). */
class MonoMix
{
public:
    MonoMix (const float* const* channels, int numChannels)
        : all (channels)
        , count (numChannels)
    {
    }

    float operator[] (int i) const noexcept
    {
        const auto at = static_cast<size_t> (i);
        if (count == 1)
            return all[0][at];
        // Halved before the sum, which gives the same value and cannot overflow where two loud
        // float samples (near the largest float) would sum to infinity.
        if (count == 2)
            return 0.0f + 0.5f * all[0][at] + 0.5f * all[1][at];
        float sum = 0.0f;
        for (int c = 0; c < count; ++c)
            sum += all[c][at];
        return sum / static_cast<float> (count);
    }

private:
    const float* const* all;
    int count;
};

std::vector<float> blockLevels (const MonoMix& m, int blocks, int hop, const std::function<bool()>& stopRequested)
{
    std::vector<float> e (static_cast<size_t> (blocks));
    const bool whole = forEachRunOnCores (
        blocks, config::levelBlocksPerTask,
        [&] (int first, int end)
        {
            for (int b = first; b < end; ++b)
            {
                double sum = 0.0;
                for (int i = b * hop; i < (b + 1) * hop; ++i)
                {
                    const double x = m[i];
                    const double d = i == 0 ? 0.0 : x - static_cast<double> (m[i - 1]);
                    sum += x * x + differenceWeight * d * d;
                }
                e[static_cast<size_t> (b)] = static_cast<float> (10.0 * std::log10 (sum / hop + 1.0e-12));
            }
        },
        stopRequested);
    if (!whole)
        e.clear();
    return e;
}

/** Rise of each block over the lower of the two before it; 0 for the first two. */
std::vector<float> levelFlux (const std::vector<float>& e)
{
    std::vector<float> f (e.size(), 0.0f);
    for (size_t b = 2; b < e.size(); ++b)
        f[b] = std::max (0.0f, e[b] - std::min (e[b - 2], e[b - 1]));
    return f;
}

/** True when no block within the peak window rises more, and no earlier one as much. */
bool isLocalPeak (const std::vector<float>& f, int b, int blocks)
{
    const int w = config::onsetPeakWindowBlocks;
    const float fb = f[static_cast<size_t> (b)];
    for (int j = std::max (0, b - w); j <= std::min (b + w, blocks - 1); ++j)
    {
        const float fj = f[static_cast<size_t> (j)];
        if (j != b && (fj > fb || (j < b && fj == fb)))
            return false;
    }
    return true;
}

bool standsOutFromMean (const std::vector<float>& f, int b, int blocks)
{
    const int w = 2 * config::onsetPeakWindowBlocks;
    const int lo = std::max (0, b - w);
    const int hi = std::min (b + w, blocks - 1);
    double sum = 0.0;
    for (int j = lo; j <= hi; ++j)
        sum += f[static_cast<size_t> (j)];
    const auto mean = static_cast<float> (sum / (hi - lo + 1));
    return f[static_cast<size_t> (b)] >= meanFactor * mean + meanOffsetDb;
}

/** The last quiet frame from lookBack frames before the previous block up to the start of block b. */
int quietStart (const MonoMix& m, int b, int hop, int lookBack, int frames)
{
    const int start = std::max (0, (b - 1) * hop - lookBack);
    const int last = std::min (b * hop, frames - 1);
    float quietest = std::abs (m[start]);
    for (int i = start + 1; i <= last; ++i)
        quietest = std::min (quietest, std::abs (m[i]));
    const float threshold = std::max (minQuietLevel, 2.0f * quietest);
    int position = start;
    for (int i = start; i <= last; ++i)
        if (std::abs (m[i]) <= threshold)
            position = i;
    return position;
}

/** Keeps one onset per close run: the strongest, at its own position. Candidates sorted by position. */
std::vector<Onset> mergeCloseOnsets (const std::vector<Onset>& candidates, int gap)
{
    std::vector<Onset> kept;
    for (const auto& c : candidates)
    {
        if (kept.empty() || c.position - kept.back().position >= gap)
            kept.push_back (c);
        else if (c.strength > kept.back().strength)
            kept.back() = c;
    }
    return kept;
}
} // namespace

std::vector<Onset> detectOnsets (const float* const* channels, int numChannels, int frames, double sampleRate,
                                 size_t maxCount, const std::function<bool()>& stopRequested)
{
    if (numChannels < 1 || frames < 2)
        return {};

    int hop = nearest (sampleRate * config::onsetHopMs * 0.001);
    if (hop <= config::minOnsetHopFrames)
        hop = config::minOnsetHopFrames;
    const int blocks = frames / hop;
    if (blocks < minBlocks)
        return {};

    const MonoMix m (channels, numChannels);
    const auto e = blockLevels (m, blocks, hop, stopRequested);
    if (e.empty())
        return {}; // stopped
    const auto f = levelFlux (e);
    const float loudest = *std::max_element (e.begin(), e.end());
    const float floor = loudest - config::onsetFloorDb;
    const int lookBack = static_cast<int> (sampleRate * config::onsetLookBackMs * 0.001);

    std::vector<Onset> candidates;
    for (int b = firstCandidateBlock; b < blocks; ++b)
    {
        const auto ub = static_cast<size_t> (b);
        if (f[ub] < minFluxDb || e[ub] < floor || !isLocalPeak (f, b, blocks) || !standsOutFromMean (f, b, blocks))
            continue;

        const auto peakEnd = e.begin() + std::min (b + strengthLookAheadBlocks, blocks - 1) + 1;
        const float peak = *std::max_element (e.begin() + b, peakEnd);
        const float sharpness = 0.6f + 0.4f * std::min (1.0f, f[ub] / sharpFluxDb);
        const float strength = std::pow (10.0f, (peak - loudest) / 20.0f) * sharpness;
        candidates.push_back ({quietStart (m, b, hop, lookBack, frames), strength});
    }

    std::stable_sort (candidates.begin(), candidates.end(),
                      [] (const Onset& a, const Onset& b) { return a.position < b.position; });

    const int gap = std::max (1, static_cast<int> (sampleRate * config::onsetMergeGapMs * 0.001));
    auto onsets = mergeCloseOnsets (candidates, gap);

    std::stable_sort (onsets.begin(), onsets.end(),
                      [] (const Onset& a, const Onset& b) { return a.strength > b.strength; });
    if (onsets.size() > maxCount)
        onsets.resize (maxCount);
    return onsets;
}

std::vector<Onset> detectOnsets (const SampleData& sample)
{
    if (sample.numChannels < 1 || sample.channels.size() < static_cast<size_t> (sample.numChannels))
        return {};
    std::vector<const float*> channels;
    for (int c = 0; c < sample.numChannels; ++c)
        channels.push_back (sample.channels[static_cast<size_t> (c)].data());
    return detectOnsets (channels.data(), sample.numChannels, sample.numFrames, sample.sampleRate,
                         static_cast<size_t> (config::maxOnsets));
}

} // namespace zoral::chop

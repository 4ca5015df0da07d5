// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/analysis/TempoEstimate.h"

#include "engine/EngineConfig.h"
#include "engine/analysis/WorkerThreads.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace zoral::sync
{
namespace
{
constexpr int minBlocks = 32;
constexpr float silenceDb = -120.0f; // level before the first block
constexpr float minRiseDb = 3.0f;    // a rise that counts as a hit
constexpr int minRises = 4;
constexpr int firstCountedBlock = 2;   // the first two blocks only rise out of the silence before the sample
constexpr double harmonicWeight = 0.6; // weight of the correlation at two, three and four beats
constexpr double octaveSpread = 0.75;  // octaves from 120 BPM at which the preference falls to exp(-0.5)
constexpr double standOutFactor = 1.6; // the winner's correlation against the average
constexpr double snapTolerance = 0.04; // relative distance to a whole number of beats that snaps

/** Level rises between 10 ms blocks of the channels' mean, in dB, 0 where the level falls. The
    levels are measured on every core, a run of blocks each; the rises are taken after. */
std::vector<float> levelRises (const SampleData& sample, int blocks, int hop,
                               const std::function<bool()>& stopRequested)
{
    std::vector<float> levels (static_cast<size_t> (blocks));
    const bool whole = forEachRunOnCores (
        blocks, config::levelBlocksPerTask,
        [&] (int first, int end)
        {
            for (int b = first; b < end; ++b)
            {
                double power = 0.0;
                for (int i = b * hop; i < (b + 1) * hop; ++i)
                {
                    double y = 0.0;
                    for (int c = 0; c < sample.numChannels; ++c)
                        y += sample.channels[static_cast<size_t> (c)][static_cast<size_t> (i)];
                    y /= sample.numChannels;
                    power += y * y;
                }
                levels[static_cast<size_t> (b)] = static_cast<float> (10.0 * std::log10 (power / hop + 1.0e-12));
            }
        },
        stopRequested);
    if (!whole)
        return {};

    std::vector<float> v (static_cast<size_t> (blocks));
    float previous = silenceDb;
    for (size_t b = 0; b < v.size(); ++b)
    {
        v[b] = std::max (0.0f, levels[b] - previous);
        previous = levels[b];
    }
    return v;
}

/** Autocorrelation of v at a fractional lag of x blocks, the earlier value linearly interpolated. */
double correlation (const std::vector<float>& v, double x)
{
    const int n = static_cast<int> (v.size());
    if (x < 1.0 || x >= n - 2)
        return 0.0;
    const int k0 = static_cast<int> (std::ceil (x)); // at most n - 2

    double sum = 0.0;
    for (int t = k0; t < n; ++t)
    {
        const double back = t - x;
        const int q = static_cast<int> (back);
        const double p = back - q;
        sum +=
            v[static_cast<size_t> (t)] * ((1.0 - p) * v[static_cast<size_t> (q)] + p * v[static_cast<size_t> (q + 1)]);
    }
    return sum / (n - k0);
}

struct BestTempo
{
    double bpm = 0.0;
    double weightedScore = 0.0;
    double beatCorrelation = 0.0;
    double sumOfAbsCorrelations = 0.0;
    int scored = 0;
};

/** Scores every tempo, runs of neighbouring tempos on whichever core is free (a short sample's all
    in one run), then picks the winner in tempo order, so the result is the same however the work
    was shared. */
BestTempo scoreTempos (const std::vector<float>& v, double blockSeconds, const std::function<bool()>& stopRequested)
{
    const double halfLength = static_cast<double> (v.size()) / 2.0;
    std::vector<double> tempos;
    for (double tempo = config::minTempoBpm; tempo <= config::maxTempoBpm; tempo += config::tempoStepBpm)
        tempos.push_back (tempo);

    std::vector<double> beats (tempos.size()), scores (tempos.size());
    std::vector<char> scored (tempos.size(), 0);
    // A tempo costs at most four correlations of the whole sequence.
    const auto stepsPerTempo = std::max<size_t> (1, 4 * v.size());
    const int temposPerTask = static_cast<int> (std::max<size_t> (1, config::tempoStepsPerTask / stepsPerTempo));
    const bool whole = forEachRunOnCores (
        static_cast<int> (tempos.size()), temposPerTask,
        [&] (int first, int end)
        {
            for (auto at = static_cast<size_t> (first); at < static_cast<size_t> (end); ++at)
            {
                const double lag = 60.0 / tempos[at] / blockSeconds;
                if (lag > halfLength)
                    continue;
                const double beat = correlation (v, lag);
                double score = beat;
                for (int multiple = 2; multiple <= 4; ++multiple)
                    if (multiple * lag <= halfLength)
                        score += harmonicWeight * correlation (v, multiple * lag);
                beats[at] = beat;
                scores[at] = score;
                scored[at] = 1;
            }
        },
        stopRequested);
    if (!whole)
        return {};

    BestTempo best;
    for (size_t k = 0; k < tempos.size(); ++k)
    {
        if (!scored[k])
            continue;
        const double octaves = std::log2 (tempos[k] / config::preferredTempoBpm) / octaveSpread;
        const double weight = std::exp (-0.5 * octaves * octaves);

        ++best.scored;
        best.sumOfAbsCorrelations += std::abs (beats[k]);
        if (weight * scores[k] > best.weightedScore)
        {
            best.weightedScore = weight * scores[k];
            best.bpm = tempos[k];
            best.beatCorrelation = beats[k];
        }
    }
    return best;
}
} // namespace

double estimateBpm (const SampleData& sample, const std::function<bool()>& stopRequested)
{
    if (sample.numChannels < 1 || sample.numFrames < 2)
        return 0.0;

    const double seconds = sample.numFrames / sample.sampleRate;
    if (seconds < config::minTempoSeconds)
        return 0.0;

    int hop = static_cast<int> (std::round (config::tempoHopMs * 0.001 * sample.sampleRate));
    if (hop <= config::minTempoHopFrames)
        hop = config::minTempoHopFrames;
    const int blocks = sample.numFrames / hop;
    if (blocks < minBlocks)
        return 0.0;
    const double blockSeconds = hop / sample.sampleRate;

    auto v = levelRises (sample, blocks, hop, stopRequested);
    if (v.empty())
        return 0.0; // stopped
    const auto rises = std::count_if (v.begin() + firstCountedBlock, v.end(), [] (float x) { return x > minRiseDb; });
    if (rises < minRises)
        return 0.0;

    double sum = 0.0;
    for (const float x : v)
        sum += x;
    const double mean = sum / blocks;
    for (auto& x : v)
        x = static_cast<float> (x - mean);

    const auto best = scoreTempos (v, blockSeconds, stopRequested);
    // A positive score means at least one tempo was scored and won.
    if (best.weightedScore <= 0.0 || best.beatCorrelation < standOutFactor * (best.sumOfAbsCorrelations / best.scored))
        return 0.0;

    double tempo = best.bpm;
    while (tempo < config::foldLowBpm)
        tempo *= 2.0;
    while (tempo > config::foldHighBpm)
        tempo /= 2.0;

    const double beats = seconds * tempo / 60.0;
    const double wholeBeats = std::round (beats);
    if (wholeBeats >= 1.0 && std::abs (beats - wholeBeats) / wholeBeats < snapTolerance)
        tempo = wholeBeats * 60.0 / seconds;

    return std::clamp (tempo, config::minTempoBpm, config::maxTempoBpm);
}

} // namespace zoral::sync

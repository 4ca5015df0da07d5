// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/analysis/StretchedHits.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace zoral::stretch
{
namespace
{
// A crossfade lifts two takes of a tone that cancel by at most this (12 dB).
constexpr double maxCrossfadeGain = 4.0;

// A hit's attack: the first frame after its quiet start that stands this far above the quiet.
constexpr double attackQuietSeconds = 0.001;
constexpr double attackBackSeconds = 0.008;
constexpr double attackSearchSeconds = 0.010;
constexpr float attackRise = 2.0f;
constexpr float minAttackLevel = 1.0e-4f;

constexpr double guardSeconds = 0.050; // pre-echo of the stretcher's windows reaches this far back
constexpr double blockSeconds =
    0.001; // levels are judged per block: short against a hit, long against a period of treble
constexpr double lookBackSeconds = 0.020; // the input's level before a hit is its loudest over this
constexpr double headroom = 4.0;          // energy above the input's allowed before lowering (6 dB)
constexpr double silence = 1.0e-12;       // energy per frame the detector reads as silence (-120 dB)
constexpr double gainGlideDbPerMs = 10.0; // the guard's gain moves no faster, so it never clicks ...
constexpr double returnSeconds = 0.0005;  // ... but for its way back to 1 at the hit, a straight line over this
constexpr double floorDb = -200.0;        // the deepest the guard lowers

// A hit rises out of quiet when the input's loudest millisecond before it lies this far (in
// energy, 30 dB) below the loudest of its first milliseconds.
constexpr double quietSeconds = 0.030;
constexpr double riseSeconds = 0.010;
constexpr double quietBelowRise = 1.0e-3;

/** Mean energy per frame over frames [from, to) of all channels together. */
double energy (const float* const* channels, int numChannels, int from, int to) noexcept
{
    double sum = 0.0;
    for (int c = 0; c < numChannels; ++c)
        for (int i = from; i < to; ++i)
            sum += static_cast<double> (channels[c][i]) * channels[c][i];
    return to > from ? sum / (static_cast<double> (to - from) * numChannels) : 0.0;
}

/** The loudest 'block'-frame stretch of frames [from, to), stepping from 'from'. */
double loudestBlock (const float* const* channels, int numChannels, int from, int to, int block) noexcept
{
    double loudest = 0.0;
    for (int start = from; start < to; start += block)
        loudest = std::max (loudest, energy (channels, numChannels, start, std::min (start + block, to)));
    return loudest;
}

/** Lowers frames [from, to) (the hit at 'to') by the gains the blocks of 'block' frames need
    (linear, one per block), glided: the gain in dB is the lowest curve that stays at or below each
    block's gain and moves at most 'glide' dB per frame, raised where needed so that it leaves 0 dB
    at 'from' no faster than that and is back at 1 at the hit along a straight line over 'back'
    frames. 'db' is working room. */
void applyGains (float* const* output, int numChannels, int from, int to, int block, const std::vector<double>& gains,
                 double glide, int back, std::vector<double>& db)
{
    const int count = to - from;
    db.resize (static_cast<size_t> (count));
    for (int start = 0; start < count; start += block)
    {
        const double blockDb =
            std::max (floorDb, 20.0 * std::log10 (std::max (1.0e-30, gains[static_cast<size_t> (start / block)])));
        std::fill (db.begin() + start, db.begin() + std::min (start + block, count), blockDb);
    }
    for (size_t i = 1; i < db.size(); ++i)
        db[i] = std::min (db[i], db[i - 1] + glide);
    for (size_t i = db.size() - 1; i-- > 0;)
        db[i] = std::min (db[i], db[i + 1] + glide);
    for (int i = 0; i < count; ++i)
    {
        const double fromStart = std::max (db[static_cast<size_t> (i)], -glide * (i + 1));
        const double towardsHit = 1.0 - static_cast<double> (count - i) / back;
        const auto gain = static_cast<float> (std::max (std::pow (10.0, fromStart / 20.0), towardsHit));
        if (gain < 1.0f)
            for (int c = 0; c < numChannels; ++c)
                output[c][from + i] *= gain;
    }
}

} // namespace

std::vector<int> attackFrames (const float* const* input, int inputLength, int numChannels, double sampleRate,
                               const std::vector<int>& quietStarts)
{
    const auto peakAt = [&] (int i)
    {
        float peak = 0.0f;
        for (int c = 0; c < numChannels; ++c)
            peak = std::max (peak, std::abs (input[c][i]));
        return peak;
    };
    const auto frames = [sampleRate] (double seconds)
    { return std::max (1, static_cast<int> (std::lround (sampleRate * seconds))); };
    const int window = frames (attackQuietSeconds), back = frames (attackBackSeconds);
    const int reach = frames (attackSearchSeconds);

    std::vector<int> attacks;
    for (const int start : quietStarts)
    {
        // The quietest millisecond from a little before the quiet start up to it: the detector's
        // quiet start is the last frame near the quiet level, which inside a noisy hit may be a
        // frame that only crosses zero.
        int quietFrom = std::max (0, start - back);
        float quiet = std::numeric_limits<float>::max();
        for (int from = quietFrom; from <= start && from + window <= inputLength; from += std::max (1, window / 4))
        {
            float peak = 0.0f;
            for (int i = from; i < from + window; ++i)
                peak = std::max (peak, peakAt (i));
            if (peak < quiet)
            {
                quiet = peak;
                quietFrom = from;
            }
        }
        const float loud = std::max (attackRise * quiet, minAttackLevel);
        int attack = start;
        for (int i = quietFrom; i < std::min (inputLength, start + reach); ++i)
            if (peakAt (i) > loud)
            {
                attack = i;
                break;
            }
        attacks.push_back (attack);
    }
    return attacks;
}

std::vector<bool> risesOutOfQuiet (const float* const* input, int inputLength, int numChannels, double sampleRate,
                                   const std::vector<int>& attacks)
{
    const auto frames = [sampleRate] (double seconds)
    { return std::max (1, static_cast<int> (std::lround (sampleRate * seconds))); };
    const int ms = frames (blockSeconds), quietFrames = frames (quietSeconds), riseFrames = frames (riseSeconds);
    std::vector<bool> rises;
    for (const int attack : attacks)
    {
        if (attack < quietFrames || attack >= inputLength)
        {
            rises.push_back (false);
            continue;
        }
        // Milliseconds counted back from the attack, so the last one ends at it.
        double quiet = 0.0;
        for (int end = attack; end > std::max (0, attack - quietFrames); end -= ms)
            quiet = std::max (quiet, energy (input, numChannels, std::max (0, end - ms), end));
        const double rise = loudestBlock (input, numChannels, attack, std::min (inputLength, attack + riseFrames), ms);
        rises.push_back (rise > silence && quiet <= quietBelowRise * rise);
    }
    return rises;
}

void crossfade (float* const* output, int outStart, const float* const* incoming, int inStart, int count,
                int numChannels, bool towardsIncoming) noexcept
{
    if (count < 1)
        return;
    double held = 0.0, added = 0.0, cross = 0.0;
    for (int c = 0; c < numChannels; ++c)
        for (int i = 0; i < count; ++i)
        {
            const double x = output[c][outStart + i];
            const double y = incoming[c][inStart + i];
            held += x * x;
            added += y * y;
            cross += x * y;
        }
    for (int i = 0; i < count; ++i)
    {
        const double t = (i + 0.5) / count;
        const double b = towardsIncoming ? t : 1.0 - t; // weight of the incoming frames
        const double a = 1.0 - b;
        // The level a plain crossfade would leave, against the one between the two ends: two
        // takes of a tone out of phase cancel in the middle, so their sum is raised back.
        const double mixed = a * a * held + b * b * added + 2.0 * a * b * cross;
        const double wanted = a * held + b * added;
        const double gain = mixed > 0.0 ? std::min (maxCrossfadeGain, std::sqrt (wanted / mixed)) : 1.0;
        const auto ga = static_cast<float> (gain * a), gb = static_cast<float> (gain * b);
        for (int c = 0; c < numChannels; ++c)
            output[c][outStart + i] = ga * output[c][outStart + i] + gb * incoming[c][inStart + i];
    }
}

void clearPreEchoes (const float* const* input, int inputLength, float* const* output, int outputLength,
                     int numChannels, double sampleRate, const std::vector<int>& hits)
{
    if (inputLength < 1 || outputLength < 1 || numChannels < 1 || !(sampleRate > 0.0))
        return;
    const double ratio = static_cast<double> (outputLength) / inputLength;
    const int block = std::max (1, static_cast<int> (std::lround (sampleRate * blockSeconds)));
    const int guard = static_cast<int> (std::lround (sampleRate * guardSeconds));
    const int lookBack = static_cast<int> (std::lround (sampleRate * lookBackSeconds));
    const double glide = gainGlideDbPerMs * 1000.0 / sampleRate;
    const int back = std::max (1, static_cast<int> (std::lround (sampleRate * returnSeconds)));

    std::vector<double> gains, db;
    std::vector<double> inputLevels;
    int previousHit = 0;
    for (const int hit : hits)
    {
        if (hit <= 0 || hit >= inputLength)
            continue;
        const int stretchedHit = static_cast<int> (std::min<long long> (outputLength, std::llround (hit * ratio)));
        const int from = std::max ({0, stretchedHit - guard, previousHit});
        previousHit = stretchedHit;
        if (stretchedHit - from < block)
            continue;

        // The input's level in 1 ms blocks before the hit, from the look-back of the first output
        // block on; read again for every hit, as hits sit far apart.
        const int inputFrom = std::max (0, static_cast<int> (std::floor (from / ratio)) - lookBack);
        inputLevels.clear();
        for (int start = inputFrom; start < hit; start += block)
            inputLevels.push_back (energy (input, numChannels, start, std::min (start + block, hit)));

        gains.clear();
        for (int start = from; start < stretchedHit; start += block)
        {
            const int end = std::min (start + block, stretchedHit);
            const double produced = energy (output, numChannels, start, end);
            // The input blocks that overlap the look-back window of this block's place.
            const int windowFrom = std::max (inputFrom, static_cast<int> (std::floor (start / ratio)) - lookBack);
            const int windowTo = std::min (hit, static_cast<int> (std::ceil (end / ratio)));
            double allowed = silence;
            for (int b = (windowFrom - inputFrom) / block; b * block + inputFrom < windowTo; ++b)
                allowed = std::max (allowed, inputLevels[static_cast<size_t> (b)]);
            allowed *= headroom;
            gains.push_back (produced > allowed ? std::sqrt (allowed / produced) : 1.0);
        }
        applyGains (output, numChannels, from, stretchedHit, block, gains, glide, back, db);
    }
}

} // namespace zoral::stretch

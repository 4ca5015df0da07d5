// SPDX-License-Identifier: GPL-3.0-or-later
// Generated drum loops and the measurements a stretch of them is held to: where its hits land,
// how many the instrument's own onset detector still finds, and the pitch of a tone under them.
// Header-only and free of the test framework, so the stretch benchmark measures the same way.
#pragma once

#include "engine/SampleData.h"
#include "engine/analysis/OnsetDetection.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace zoral::test
{

/** A stereo loop and the frames where its hits start. */
struct DrumLoop
{
    SampleData sample;
    std::vector<int> hits;
};

/** 'seconds' of sixteenths at 'bpm': a hi-hat on every sixteenth, a kick on beats 1 and 3, a
    snare (noise over a 190 Hz body) on 2 and 4, each hit ending a quarter of a sixteenth before
    the next, so that without a pad every hit rises out of digital silence. 'padHz' above 0 adds a steady tone of
    that frequency under everything (amplitude 0.1), whose pitch a stretch must keep. Hats lean
    left, the rest is centred. */
inline DrumLoop sixteenthsLoop (double seconds, double sampleRate, double bpm, double padHz = 0.0)
{
    constexpr double twoPi = 6.283185307179586;
    DrumLoop loop;
    SampleData& s = loop.sample;
    s.sampleRate = sampleRate;
    s.numChannels = 2;
    s.numFrames = static_cast<int> (seconds * sampleRate);
    s.channels.assign (2, std::vector<float> (static_cast<size_t> (s.numFrames), 0.0f));

    uint64_t state = 0x2545F4914F6CDD1Dull;
    const auto noise = [&state]
    {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<float> (static_cast<double> (state >> 40) / 8388608.0 - 1.0);
    };

    const double sixteenth = 15.0 / bpm * sampleRate;
    for (int k = 0;; ++k)
    {
        const auto at = static_cast<int> (std::lround (k * sixteenth));
        if (at >= s.numFrames)
            break;
        loop.hits.push_back (at);
        const int step = k % 16;
        const auto length = static_cast<int> (0.75 * sixteenth);
        for (int i = 0; i < length && at + i < s.numFrames; ++i)
        {
            const double t = i / sampleRate;
            const float fade = std::min (1.0f, static_cast<float> (length - i) / 200.0f);
            const float hat = 0.3f * std::exp (static_cast<float> (-t / 0.006)) * noise();
            float centre = 0.0f;
            if (step == 0 || step == 8)
                centre += static_cast<float> (0.8 * std::exp (-t * 25.0) * std::sin (twoPi * 60.0 * t));
            if (step == 4 || step == 12)
                centre += 0.5f * std::exp (static_cast<float> (-t / 0.03)) * noise() +
                          static_cast<float> (0.2 * std::exp (-t * 30.0) * std::sin (twoPi * 190.0 * t));
            s.channels[0][static_cast<size_t> (at + i)] += fade * (hat + centre);
            s.channels[1][static_cast<size_t> (at + i)] += fade * (0.7f * hat + centre);
        }
    }
    if (padHz > 0.0)
        for (int i = 0; i < s.numFrames; ++i)
        {
            const auto pad = static_cast<float> (0.1 * std::sin (twoPi * padHz * i / sampleRate));
            s.channels[0][static_cast<size_t> (i)] += pad;
            s.channels[1][static_cast<size_t> (i)] += pad;
        }
    return loop;
}

/** How closely the detector's finds agree with a hit, in seconds: it puts a hit's start up to two
    5 ms blocks and its 3 ms look-back early (under a pad, at a zero crossing of the pad). */
inline constexpr double detectorReachSeconds = 0.013;

/** Onset positions the detector finds in 'sample', in ascending order. */
inline std::vector<int> detectedPositions (const SampleData& sample)
{
    std::vector<int> positions;
    for (const auto& onset : chop::detectOnsets (sample))
        positions.push_back (onset.position);
    std::sort (positions.begin(), positions.end());
    return positions;
}

/** True when 'positions' (ascending) hold one within 'tolerance' frames of 'frame'. */
inline bool holdsNear (const std::vector<int>& positions, double frame, double tolerance)
{
    const auto near = std::lower_bound (positions.begin(), positions.end(), frame - tolerance);
    return near != positions.end() && *near <= frame + tolerance;
}

/** Of the 'hits' (frames of the original) that the detector finds in 'original', the share
    (0..1) it finds again in 'stretched', each within 'toleranceSeconds' of its frame times
    'ratio'. Onsets the detector reports between hits (a pad's beating can make some) are left
    out; 1 when it finds no hit in the original. */
inline double onsetRecall (const SampleData& original, const SampleData& stretched, const std::vector<int>& hits,
                           double ratio, double toleranceSeconds)
{
    const auto before = detectedPositions (original);
    const auto after = detectedPositions (stretched);
    const double tolerance = toleranceSeconds * original.sampleRate;
    int seen = 0, found = 0;
    for (const int hit : hits)
        if (holdsNear (before, hit, tolerance))
        {
            ++seen;
            found += holdsNear (after, hit * ratio, tolerance * ratio) ? 1 : 0;
        }
    return seen == 0 ? 1.0 : static_cast<double> (found) / seen;
}

/** Frame where the hit nearest 'expected' starts: the first frame within 'reach' frames either
    side whose step from the frame before (left channel) reaches a fifth of the largest step in
    that span. Steps rise sharply at a hit's noise while a low tone under it barely moves. */
inline int attackFrame (const SampleData& sample, int expected, int reach)
{
    const auto& x = sample.channels[0];
    const int from = std::max (1, expected - reach);
    const int to = std::min (sample.numFrames - 1, expected + reach);
    float largest = 0.0f;
    for (int i = from; i <= to; ++i)
        largest = std::max (largest, std::abs (x[static_cast<size_t> (i)] - x[static_cast<size_t> (i - 1)]));
    for (int i = from; i <= to; ++i)
        if (std::abs (x[static_cast<size_t> (i)] - x[static_cast<size_t> (i - 1)]) >= 0.2f * largest)
            return i;
    return from;
}

/** The loudest millisecond (mean power over the channels, in dB) from 12 ms to 1 ms before each
    hit but the first, at the hit's place in 'stretched' (its frame in the original times
    'ratio'). Where the original is digital silence before its hits, this is the pre-echo a
    stretch spreads back from them. */
inline double preEchoDb (const SampleData& stretched, const std::vector<int>& hits, double ratio)
{
    const int ms = static_cast<int> (stretched.sampleRate / 1000.0);
    double loudest = 0.0;
    for (size_t k = 1; k < hits.size(); ++k)
    {
        const auto hit = static_cast<int> (std::lround (hits[k] * ratio));
        for (int start = hit - 12 * ms; start < hit - ms && hit < stretched.numFrames; start += ms)
        {
            double sum = 0.0;
            for (const auto& channel : stretched.channels)
                for (int i = start; i < start + ms; ++i)
                    sum += channel[static_cast<size_t> (i)] * channel[static_cast<size_t> (i)];
            loudest = std::max (loudest, sum / (static_cast<double> (stretched.channels.size()) * ms));
        }
    }
    return 10.0 * std::log10 (loudest + 1.0e-30);
}

/** Power of 'x' at 'hz' over frames [from, from + count), Hann-windowed (Goertzel). */
inline double powerAt (const std::vector<float>& x, int from, int count, double hz, double sampleRate)
{
    constexpr double twoPi = 6.283185307179586;
    const double coefficient = 2.0 * std::cos (twoPi * hz / sampleRate);
    double s1 = 0.0, s2 = 0.0;
    for (int i = 0; i < count; ++i)
    {
        const double window = 0.5 - 0.5 * std::cos (twoPi * i / count);
        const double s0 = window * x[static_cast<size_t> (from + i)] + coefficient * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    return s1 * s1 + s2 * s2 - coefficient * s1 * s2;
}

/** The strongest frequency of the left channel within 10 % of 'nearHz', in steps of 0.05 %,
    over the middle second (or the middle half, when shorter). */
inline double dominantHz (const SampleData& sample, double nearHz)
{
    const int count = std::min (static_cast<int> (sample.sampleRate), sample.numFrames / 2);
    const int from = (sample.numFrames - count) / 2;
    double best = 0.0, bestPower = -1.0;
    for (double hz = 0.9 * nearHz; hz <= 1.1 * nearHz; hz += 0.0005 * nearHz)
    {
        const double power = powerAt (sample.channels[0], from, count, hz, sample.sampleRate);
        if (power > bestPower)
        {
            bestPower = power;
            best = hz;
        }
    }
    return best;
}

} // namespace zoral::test

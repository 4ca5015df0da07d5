// SPDX-License-Identifier: GPL-3.0-or-later
// What a listener hears of a stretch, as numbers: the level envelope and its dips and steps, the
// largest second difference (a click), spectral flux (a sudden change of timbre) and the pitch of
// a sine sweep. A stretch is held to another stretch of the same input and length (one pass of
// the same engine over the whole file), which shows what the engine itself does to the material.
// Header-only and free of the test framework, so the benchmark measures the same way.
#pragma once

#include "engine/SampleData.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <functional>
#include <vector>

namespace zoral::test
{

/** The worst value of a measure over a sample, and the frame where it lies. */
struct Worst
{
    double value = 0.0;
    int frame = 0;
};

/** Level envelope: the power of all channels together over windows of 'window' frames, one every
    'hop' frames, in dB (silence reads -150). Window k starts at frame k x hop. */
inline std::vector<double> levelEnvelopeDb (const SampleData& s, int window, int hop)
{
    std::vector<double> level;
    for (int start = 0; start + window <= s.numFrames; start += hop)
    {
        double sum = 0.0;
        for (const auto& channel : s.channels)
            for (int i = start; i < start + window; ++i)
                sum += static_cast<double> (channel[static_cast<size_t> (i)]) * channel[static_cast<size_t> (i)];
        level.push_back (10.0 * std::log10 (sum / (static_cast<double> (window) * s.numChannels) + 1.0e-15));
    }
    return level;
}

/** Envelope windows and the reach of the dip and step measures. */
inline constexpr double envelopeWindowSeconds = 0.020;
inline constexpr double envelopeHopSeconds = 0.005;
inline constexpr double dipReachSeconds = 0.060;

/** The deepest dip of the level: how far a 20 ms window lies below the louder window on either
    side within 60 ms, taking the lower of the two sides (a decay or a rise is no dip), in dB. */
inline Worst worstDipDb (const SampleData& s)
{
    const int window = static_cast<int> (envelopeWindowSeconds * s.sampleRate);
    const int hop = static_cast<int> (envelopeHopSeconds * s.sampleRate);
    const auto level = levelEnvelopeDb (s, window, hop);
    const auto reach = static_cast<size_t> (dipReachSeconds / envelopeHopSeconds);
    Worst worst;
    for (size_t k = reach; k + reach < level.size(); ++k)
    {
        const double before =
            *std::max_element (level.begin() + static_cast<long> (k - reach), level.begin() + static_cast<long> (k));
        const double after = *std::max_element (level.begin() + static_cast<long> (k + 1),
                                                level.begin() + static_cast<long> (k + reach + 1));
        const double dip = std::min (before, after) - level[k];
        if (dip > worst.value)
            worst = {dip, static_cast<int> (k) * hop + window / 2};
    }
    return worst;
}

/** The largest change of the level, in dB, between two 20 ms windows side by side, both within
    30 dB of the loudest window: a note rising out of silence, or a tail dying into it, is no step
    of a sound that goes on. */
inline Worst worstLevelStepDb (const SampleData& s)
{
    const int window = static_cast<int> (envelopeWindowSeconds * s.sampleRate);
    const int hop = static_cast<int> (envelopeHopSeconds * s.sampleRate);
    const auto level = levelEnvelopeDb (s, window, hop);
    if (level.empty())
        return {};
    const double floor = *std::max_element (level.begin(), level.end()) - 30.0;
    const auto apart = static_cast<size_t> (window / hop);
    Worst worst;
    for (size_t k = 0; k + apart < level.size(); ++k)
    {
        const double step = std::abs (level[k + apart] - level[k]);
        if (level[k] > floor && level[k + apart] > floor && step > worst.value)
            worst = {step, static_cast<int> (k) * hop + window};
    }
    return worst;
}

/** The largest second difference |x[i+1] - 2x[i] + x[i-1]| of any channel: a step in the signal
    or in its slope, a click, shows as one far above what the sound's own treble gives. */
inline Worst largestSecondDifference (const SampleData& s)
{
    Worst worst;
    for (const auto& x : s.channels)
        for (size_t i = 1; i + 1 < x.size(); ++i)
        {
            const double d = std::abs (static_cast<double> (x[i + 1]) - 2.0 * x[i] + x[i - 1]);
            if (d > worst.value)
                worst = {d, static_cast<int> (i)};
        }
    return worst;
}

/** The loudest sample of any channel, in dB full scale. */
inline double peakDb (const SampleData& s)
{
    float peak = 0.0f;
    for (const auto& channel : s.channels)
        for (const float v : channel)
            peak = std::max (peak, std::abs (v));
    return 20.0 * std::log10 (peak + 1.0e-15);
}

namespace measures
{
inline constexpr int fluxFrame = 1024;
inline constexpr int fluxHop = 256;

/** In-place radix-2 FFT of a power-of-two length. */
inline void fft (std::vector<std::complex<double>>& a)
{
    const size_t n = a.size();
    for (size_t i = 1, j = 0; i < n; ++i)
    {
        size_t bit = n >> 1;
        for (; (j & bit) != 0; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
            std::swap (a[i], a[j]);
    }
    for (size_t length = 2; length <= n; length <<= 1)
    {
        const double angle = -6.283185307179586 / static_cast<double> (length);
        const std::complex<double> unit (std::cos (angle), std::sin (angle));
        for (size_t i = 0; i < n; i += length)
        {
            std::complex<double> w (1.0, 0.0);
            for (size_t k = 0; k < length / 2; ++k)
            {
                const auto u = a[i + k], v = a[i + k + length / 2] * w;
                a[i + k] = u + v;
                a[i + k + length / 2] = u - v;
                w *= unit;
            }
        }
    }
}

inline double median (std::vector<double> values)
{
    if (values.empty())
        return 0.0;
    const auto middle = values.begin() + static_cast<long> (values.size() / 2);
    std::nth_element (values.begin(), middle, values.end());
    return *middle;
}
} // namespace measures

/** Spectral flux: for each 1024-frame Hann window, one every 256 frames, the sum over channels
    and bins of the rise of each bin's magnitude over the window before. Entry k belongs to the
    window starting at frame k x 256 (entry 0 is 0). */
inline std::vector<double> spectralFlux (const SampleData& s)
{
    using measures::fluxFrame;
    using measures::fluxHop;
    std::vector<double> window (fluxFrame);
    for (int i = 0; i < fluxFrame; ++i)
        window[static_cast<size_t> (i)] = 0.5 - 0.5 * std::cos (6.283185307179586 * i / fluxFrame);
    const int count = s.numFrames < fluxFrame ? 0 : (s.numFrames - fluxFrame) / fluxHop + 1;
    std::vector<double> flux (static_cast<size_t> (count), 0.0);
    std::vector<std::complex<double>> bins (fluxFrame);
    for (const auto& x : s.channels)
    {
        std::vector<double> previous (fluxFrame / 2 + 1, 0.0);
        for (int k = 0; k < count; ++k)
        {
            for (int i = 0; i < fluxFrame; ++i)
                bins[static_cast<size_t> (i)] =
                    window[static_cast<size_t> (i)] * x[static_cast<size_t> (k * fluxHop + i)];
            measures::fft (bins);
            double rise = 0.0;
            for (size_t b = 0; b < previous.size(); ++b)
            {
                const double magnitude = std::abs (bins[b]);
                rise += std::max (0.0, magnitude - previous[b]);
                previous[b] = magnitude;
            }
            if (k > 0)
                flux[static_cast<size_t> (k)] += rise;
        }
    }
    return flux;
}

/** The largest jump of 'flux' as a robust z-score against 'typical': its distance from the
    median of 'typical', in units of 'typical's median absolute deviation (times 1.4826, which makes
    it the standard deviation for normal data). */
inline Worst worstFluxZ (const std::vector<double>& flux, const std::vector<double>& typical)
{
    const double centre = measures::median (typical);
    std::vector<double> deviation;
    for (const double f : typical)
        deviation.push_back (std::abs (f - centre));
    const double spread = std::max (1.0e-12, 1.4826 * measures::median (deviation));
    Worst worst;
    for (size_t k = 1; k < flux.size(); ++k)
    {
        const double z = (flux[k] - centre) / spread;
        if (z > worst.value)
            worst = {z, static_cast<int> (k) * measures::fluxHop + measures::fluxFrame / 2};
    }
    return worst;
}

/** The pitch of a stretched sine sweep against the sweep's own: for each period between two rising
    zero crossings of the left channel (placed by linear interpolation; a crossing counts only once
    the signal has been below -0.05 since the last, so low-level ripple on a slow low tone adds
    none), how far its frequency lies from 'expectedHz' (given the time in seconds at the period's
    middle), in cents. The worst absolute deviation, leaving out the first and last 100 ms. */
inline Worst worstPitchCents (const SampleData& s, const std::function<double (double seconds)>& expectedHz)
{
    const auto& x = s.channels[0];
    const double edge = 0.1 * s.sampleRate;
    constexpr float armBelow = -0.05f;
    Worst worst;
    double previous = -1.0;
    bool armed = false;
    for (size_t i = 1; i < x.size(); ++i)
    {
        armed = armed || x[i] < armBelow;
        if (!(armed && x[i - 1] < 0.0f && x[i] >= 0.0f))
            continue;
        armed = false;
        const double crossing = static_cast<double> (i - 1) + x[i - 1] / (static_cast<double> (x[i - 1]) - x[i]);
        if (previous >= edge && crossing < static_cast<double> (x.size()) - edge)
        {
            const double middle = 0.5 * (previous + crossing);
            const double hz = s.sampleRate / (crossing - previous);
            const double cents = std::abs (1200.0 * std::log2 (hz / expectedHz (middle / s.sampleRate)));
            if (cents > worst.value)
                worst = {cents, static_cast<int> (middle)};
        }
        previous = crossing;
    }
    return worst;
}

} // namespace zoral::test

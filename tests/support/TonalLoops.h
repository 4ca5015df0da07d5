// SPDX-License-Identifier: GPL-3.0-or-later
// Generated loops of the material BPM SYNC meets beside drums: a pad of detuned saws, a plucked
// melody, a pad with kicks, swells rising into hits and a sine sweep. Deterministic, stereo, a
// few seconds each. Header-only and free of the test framework, so the stretch benchmark can use
// them too.
#pragma once

#include "engine/SampleData.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace zoral::test
{

enum class Material
{
    pad,         ///< detuned saws holding one chord: no attack anywhere
    pluck,       ///< a melody of plucked notes, each landing on the ringing tail of the one before
    padAndKicks, ///< the pad, quieter, with a kick on every beat at 120 BPM
    swells,      ///< saw chords swelling up from silence into a kick and a snare every 1.25 s
    sweep        ///< one sine gliding up from 20 Hz to 400 Hz, evenly in pitch (the lowest tones are the hardest)
};

/** A generated loop and the frames where its hits start (empty for material without hits). */
struct TonalLoop
{
    SampleData sample;
    std::vector<int> hits;
};

namespace tonal
{
inline constexpr double twoPi = 6.283185307179586;
inline constexpr double sweepLowHz = 20.0;
inline constexpr double sweepHighHz = 400.0;

/** A saw oscillator whose jumps are smoothed by a polynomial step (PolyBLEP), so it does not alias. */
struct Saw
{
    double phase = 0.0;
    double step = 0.0;

    float next() noexcept
    {
        double value = 2.0 * phase - 1.0;
        if (phase < step)
        {
            const double t = phase / step;
            value -= t + t - t * t - 1.0;
        }
        else if (phase > 1.0 - step)
        {
            const double t = (phase - 1.0) / step;
            value -= t * t + t + t + 1.0;
        }
        phase += step;
        if (phase >= 1.0)
            phase -= 1.0;
        return static_cast<float> (value);
    }
};

/** A chord of saws, two per note detuned by +-8 cents, left and right from different phases, through
    a gentle low-pass: 'frames' stereo frames of amplitude about 'level'. */
inline std::vector<std::vector<float>> sawChord (int frames, double sampleRate, float level)
{
    const double notes[] = {110.0, 164.81, 220.0, 277.18};
    std::vector<Saw> saws;
    for (int channel = 0; channel < 2; ++channel)
        for (const double hz : notes)
            for (const double cents : {-8.0, 8.0})
            {
                Saw saw;
                saw.step = hz * std::pow (2.0, cents / 1200.0) / sampleRate;
                saw.phase = std::fmod (0.137 * static_cast<double> (saws.size()) + 0.29 * channel, 1.0);
                saws.push_back (saw);
            }
    std::vector<std::vector<float>> out (2, std::vector<float> (static_cast<size_t> (frames)));
    const auto perChannel = saws.size() / 2;
    const float lowPass = static_cast<float> (1.0 - std::exp (-twoPi * 2500.0 / sampleRate));
    const float each = level / static_cast<float> (perChannel) * 2.0f;
    for (size_t channel = 0; channel < 2; ++channel)
    {
        float state = 0.0f;
        for (int i = 0; i < frames; ++i)
        {
            float sum = 0.0f;
            for (size_t s = 0; s < perChannel; ++s)
                sum += saws[channel * perChannel + s].next();
            state += lowPass * (each * sum - state);
            out[channel][static_cast<size_t> (i)] = state;
        }
    }
    return out;
}

/** A kick, a sine falling from 150 to 50 Hz that rises in 0.5 ms and dies away, 0.4 s long at most,
    added to every channel from 'at'. */
inline void addKick (SampleData& s, int at, float level)
{
    double phase = 0.0;
    const int length = std::min (s.numFrames - at, static_cast<int> (0.4 * s.sampleRate));
    for (int i = 0; i < length; ++i)
    {
        const double t = i / s.sampleRate;
        phase += twoPi * (50.0 + 100.0 * std::exp (-t / 0.03)) / s.sampleRate;
        const double attack = std::min (1.0, i / (0.0005 * s.sampleRate));
        const auto v = static_cast<float> (level * attack * std::exp (-t / 0.12) * std::sin (phase));
        for (auto& channel : s.channels)
            channel[static_cast<size_t> (at + i)] += v;
    }
}

/** Deterministic white noise in -1..1. */
struct Noise
{
    uint64_t state = 0x9E3779B97F4A7C15ull;
    float next() noexcept
    {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<float> (static_cast<double> (state >> 40) / 8388608.0 - 1.0);
    }
};

inline SampleData emptyStereo (double seconds, double sampleRate)
{
    SampleData s;
    s.sampleRate = sampleRate;
    s.numChannels = 2;
    s.numFrames = static_cast<int> (seconds * sampleRate);
    s.channels.assign (2, std::vector<float> (static_cast<size_t> (s.numFrames), 0.0f));
    return s;
}

/** Fades the first 50 ms in, so a loop does not start with a step. */
inline void fadeIn (SampleData& s)
{
    const int length = static_cast<int> (0.05 * s.sampleRate);
    for (auto& channel : s.channels)
        for (int i = 0; i < std::min (length, s.numFrames); ++i)
            channel[static_cast<size_t> (i)] *= static_cast<float> (i) / static_cast<float> (length);
}

inline void addPad (SampleData& s, float level)
{
    const auto chord = sawChord (s.numFrames, s.sampleRate, level);
    for (size_t c = 0; c < 2; ++c)
        for (size_t i = 0; i < chord[c].size(); ++i)
            s.channels[c][i] += chord[c][i];
}

inline TonalLoop pluckedMelody (double seconds, double sampleRate)
{
    TonalLoop loop{emptyStereo (seconds, sampleRate), {}};
    SampleData& s = loop.sample;
    const double notes[] = {220.0, 261.63, 293.66, 329.63, 392.0, 440.0, 392.0, 329.63, 293.66, 261.63, 196.0};
    const int spacing = static_cast<int> (0.3 * sampleRate);
    const int ring = static_cast<int> (1.2 * sampleRate);
    const int attack = static_cast<int> (0.0015 * sampleRate);
    int index = 0;
    for (int at = spacing / 2; at < s.numFrames; at += spacing, ++index)
    {
        loop.hits.push_back (at);
        const double hz = notes[index % 11];
        const float left = index % 2 == 0 ? 0.6f : 0.4f;
        for (int i = 0; i < ring && at + i < s.numFrames; ++i)
        {
            const double t = i / sampleRate;
            double v = 0.0;
            for (int k = 1; k <= 6; ++k)
                v += std::exp (-t * (2.5 + 2.0 * k)) * std::sin (twoPi * k * hz * t) / k;
            const double rise = i < attack ? 0.5 - 0.5 * std::cos (3.141592653589793 * i / attack) : 1.0;
            const auto value = static_cast<float> (0.5 * rise * v);
            s.channels[0][static_cast<size_t> (at + i)] += 2.0f * left * value;
            s.channels[1][static_cast<size_t> (at + i)] += 2.0f * (1.0f - left) * value;
        }
    }
    return loop;
}

inline TonalLoop swellsIntoHits (double seconds, double sampleRate)
{
    TonalLoop loop{emptyStereo (seconds, sampleRate), {}};
    SampleData& s = loop.sample;
    const auto chord = sawChord (s.numFrames, sampleRate, 0.5f);
    const auto cycle = static_cast<int> (1.25 * sampleRate);
    // Each swell rises from silence over a cycle, its level the cube of the time, and stops at the hit.
    for (int i = 0; i < s.numFrames; ++i)
    {
        const double within = static_cast<double> (i % cycle) / cycle;
        const auto gain = static_cast<float> (within * within * within);
        for (size_t c = 0; c < 2; ++c)
            s.channels[c][static_cast<size_t> (i)] = gain * chord[c][static_cast<size_t> (i)];
    }
    Noise noise;
    for (int at = cycle; at < s.numFrames; at += cycle)
    {
        loop.hits.push_back (at);
        addKick (s, at, 0.8f);
        const int snare = std::min (s.numFrames - at, static_cast<int> (0.2 * sampleRate));
        for (int i = 0; i < snare; ++i)
        {
            const auto v = static_cast<float> (0.35 * std::exp (-i / (0.05 * sampleRate))) * noise.next();
            s.channels[0][static_cast<size_t> (at + i)] += v;
            s.channels[1][static_cast<size_t> (at + i)] += 0.8f * v;
        }
    }
    return loop;
}

/** The sweep's frequency, Hz, at 'seconds' into a sweep 'length' seconds long. */
inline double sweepHz (double seconds, double length)
{
    return sweepLowHz * std::pow (sweepHighHz / sweepLowHz, seconds / length);
}

inline TonalLoop sweep (double seconds, double sampleRate)
{
    TonalLoop loop{emptyStereo (seconds, sampleRate), {}};
    SampleData& s = loop.sample;
    const double spread = std::log (sweepHighHz / sweepLowHz);
    for (int i = 0; i < s.numFrames; ++i)
    {
        const double t = i / sampleRate;
        const double phase = twoPi * sweepLowHz * seconds / spread * (std::exp (t / seconds * spread) - 1.0);
        const auto v = static_cast<float> (0.5 * std::sin (phase));
        s.channels[0][static_cast<size_t> (i)] = v;
        s.channels[1][static_cast<size_t> (i)] = v;
    }
    fadeIn (s);
    return loop;
}
} // namespace tonal

/** 'seconds' of 'material' at 'sampleRate'. */
inline TonalLoop tonalLoop (Material material, double seconds, double sampleRate)
{
    switch (material)
    {
    case Material::pad:
    {
        TonalLoop loop{tonal::emptyStereo (seconds, sampleRate), {}};
        tonal::addPad (loop.sample, 0.5f);
        tonal::fadeIn (loop.sample);
        return loop;
    }
    case Material::padAndKicks:
    {
        TonalLoop loop{tonal::emptyStereo (seconds, sampleRate), {}};
        tonal::addPad (loop.sample, 0.3f);
        tonal::fadeIn (loop.sample);
        for (int at = static_cast<int> (0.25 * sampleRate); at < loop.sample.numFrames;
             at += static_cast<int> (0.5 * sampleRate))
        {
            loop.hits.push_back (at);
            tonal::addKick (loop.sample, at, 0.8f);
        }
        return loop;
    }
    case Material::pluck:
        return tonal::pluckedMelody (seconds, sampleRate);
    case Material::swells:
        return tonal::swellsIntoHits (seconds, sampleRate);
    case Material::sweep:
        return tonal::sweep (seconds, sampleRate);
    }
    return {};
}

} // namespace zoral::test

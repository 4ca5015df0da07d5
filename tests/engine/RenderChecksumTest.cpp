// SPDX-License-Identifier: GPL-3.0-or-later
// Bit-exact guard on the voice and chop engine output: scripted performances through every mode
// of the signal path, hashed frame by frame. The checksums were recorded from the straightforward
// one-frame-at-a-time implementation; any change to the rendering that is meant to be a pure
// speed-up must leave every one of them untouched.
#include "engine/ChopEngine.h"
#include "engine/ZoralVoice.h"

#include "engine/SampleFixtures.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace zoral
{
namespace
{
using test::makeSample;

/** Every rendered value, channel by channel within a frame, in order. */
struct Rendered
{
    std::vector<float> values;

    /** FNV-1a over the bit patterns of the values. */
    std::uint64_t hash() const noexcept
    {
        std::uint64_t h = 14695981039346656037ull;
        for (float v : values)
        {
            std::uint32_t bits;
            std::memcpy (&bits, &v, sizeof bits);
            for (int byte = 0; byte < 4; ++byte)
            {
                h ^= (bits >> (8 * byte)) & 0xffu;
                h *= 1099511628211ull;
            }
        }
        return h;
    }
};

/** Deterministic noise in -0.5..0.5 mixed with a tone: reads are not trivially predictable. */
std::vector<float> toneWithNoise (int frames, double hz, double sampleRate, unsigned seed)
{
    auto x = test::sine (frames, hz, sampleRate, 0.6f);
    for (auto& v : x)
    {
        seed = seed * 1664525u + 1013904223u;
        v += 0.2f * (static_cast<float> (seed >> 8) / 16777216.0f - 0.5f);
    }
    return x;
}

std::shared_ptr<SampleData> stereoSample (double sampleRate)
{
    const int frames = static_cast<int> (sampleRate * 2.0);
    return makeSample ({toneWithNoise (frames, 331.0, sampleRate, 7u), toneWithNoise (frames, 517.0, sampleRate, 99u)},
                       sampleRate);
}

std::shared_ptr<SampleData> monoSample()
{
    return makeSample ({toneWithNoise (60000, 220.0, 48000.0, 5u)});
}

/** A feel with rate smoothing on, whose knob is a straight line: rate = 2 x (2v - 1). */
FeelSettings smoothLinearFeel (double zeroMode)
{
    auto feel = test::linearFeel();
    feel.rateSmoothMs = 2.0;
    feel.zeroMode = zeroMode;
    return feel;
}

/** One main voice at 48 kHz, driven by a script that changes its controls between renders. */
struct VoiceRun
{
    explicit VoiceRun (std::shared_ptr<SampleData> s, const FeelSettings& feel = FeelSettings{})
        : sample (std::move (s))
    {
        voice.prepare (48000.0);
        voice.setFeel (feel);
        voice.setSample (sample.get());
    }

    void render (int frames, int numChannels = 2)
    {
        for (int i = 0; i < frames; ++i)
        {
            float frame[2] = {0.0f, 0.0f};
            voice.renderFrame (frame, numChannels);
            out.values.insert (out.values.end(), frame, frame + numChannels);
        }
    }

    std::shared_ptr<SampleData> sample;
    ZoralVoice voice;
    Rendered out;
};

/** The chop engine at 48 kHz adding onto a signal that stands for the main voice's output. */
struct ChopRun
{
    explicit ChopRun (std::shared_ptr<SampleData> s) : sample (std::move (s))
    {
        engine.prepare (48000.0);
        engine.setFeel (smoothLinearFeel (0.0));
        engine.setSlicing (16, 0.5, true);
        engine.setSample (sample.get());
    }

    static float underlay (std::size_t frame, int ch) noexcept
    {
        return 0.001f * static_cast<float> ((frame * 7 + static_cast<std::size_t> (ch)) % 13);
    }

    void render (int frames, int numChannels = 2)
    {
        for (int i = 0; i < frames; ++i, ++framesDone)
        {
            float frame[2] = {underlay (framesDone, 0), underlay (framesDone, 1)};
            engine.renderFrameAdd (frame, numChannels);
            out.values.insert (out.values.end(), frame, frame + numChannels);
        }
    }

    std::shared_ptr<SampleData> sample;
    ChopEngine engine;
    std::size_t framesDone = 0;
    Rendered out;
};

// ---- scripts -----------------------------------------------------------------------------------------

/** VARISPEED on a 44.1 kHz sample inside a selection, with a free retrigger whose rate changes,
    forward and reverse, a release caught by a new note, mono frames and the silent tail. */
Rendered varispeedFreeRetrigger()
{
    VoiceRun run (stereoSample (44100.0));
    auto& v = run.voice;
    v.setSelection (0.2, 0.8);
    v.setRetrigPoint (0.3);
    v.setSpeedKnob (test::linearKnobFor (1.0));
    v.setRetrigKnob (0.7);
    v.unsyncRetrig();
    v.noteOn();
    run.render (3000);
    v.setSpeedKnob (1.0);
    run.render (2500);
    v.setRetrigRate (37.0);
    run.render (2000);
    v.setSpeedKnob (0.1);
    run.render (3000);
    v.releaseNote();
    run.render (400);
    v.noteOn();
    run.render (1500);
    run.render (700, 1);
    v.releaseAll();
    run.render (2500);
    return run.out;
}

/** VARISPEED with the retrigger locked to a quarter-beat grid at 120 BPM, the host's position
    jumping once, and a speed change mid-way. */
Rendered varispeedSyncedRetrigger()
{
    VoiceRun run (stereoSample (48000.0));
    auto& v = run.voice;
    v.setSpeedKnob (test::linearKnobFor (1.0));
    v.setRetrigPoint (0.1);
    v.clearRetrigFromKnob();
    v.setRetrigRate (8.0);
    v.noteOn();
    const double beatsPerSample = 2.0 / 48000.0;
    double beat = 3.9;
    for (int block = 0; block < 16; ++block)
    {
        if (block == 9)
            beat += 2.37;
        if (block == 5)
            v.setSpeedKnob (test::linearKnobFor (1.5));
        v.syncRetrig (0.25, beatsPerSample, beat);
        run.render (480);
        beat += 480 * beatsPerSample;
    }
    return run.out;
}

/** PITCH LOCK inside a selection, with the speed swept from forward through standstill into
    reverse and back, a retrigger for part of the way, and the lock switched off and on again. */
Rendered pitchLockSweep()
{
    VoiceRun run (stereoSample (44100.0), smoothLinearFeel (0.0));
    auto& v = run.voice;
    v.setSelection (0.1, 0.9);
    v.setPitchLock (true);
    v.setSpeedKnob (test::linearKnobFor (0.5));
    v.setRetrigPoint (0.4);
    v.noteOn();
    run.render (1500);
    for (int step = 0; step <= 24; ++step)
    {
        v.setSpeedKnob (test::linearKnobFor (0.6 - 0.05 * step));
        run.render (211);
    }
    v.setRetrigRate (6.0);
    run.render (3000);
    v.setRetrigRate (0.0);
    v.setPitchLock (false);
    run.render (700);
    v.setSpeedKnob (test::linearKnobFor (0.8));
    v.setPitchLock (true);
    run.render (2600);
    v.releaseNote();
    run.render (1000);
    return run.out;
}

/** MICRO-HOLD: the rate falls below the hold threshold, crawls, reverses, climbs out again; the
    lock takes over for a while. */
Rendered microHold()
{
    VoiceRun run (stereoSample (44100.0), smoothLinearFeel (1.0));
    auto& v = run.voice;
    v.setSpeedKnob (test::linearKnobFor (0.5));
    v.setRetrigPoint (0.5);
    v.noteOn();
    for (double rate : {0.5, 0.03, 0.0, -0.02, 0.05, 0.3, 0.01})
    {
        v.setSpeedKnob (test::linearKnobFor (rate));
        run.render (3100);
    }
    v.setPitchLock (true);
    run.render (1500);
    v.setPitchLock (false);
    run.render (2000);
    v.noteOn();
    run.render (600, 1);
    return run.out;
}

/** DRAIN with and without the lock: the varispeed path and the grains near standstill. */
Rendered drain()
{
    VoiceRun run (stereoSample (48000.0), smoothLinearFeel (0.0));
    auto& v = run.voice;
    v.setSpeedKnob (test::linearKnobFor (0.3));
    v.noteOn();
    for (double rate : {0.02, 0.0, -0.03, 0.1})
    {
        v.setSpeedKnob (test::linearKnobFor (rate));
        run.render (1700);
    }
    v.setPitchLock (true);
    for (double rate : {0.02, 0.0, -0.03, 0.1, 0.01})
    {
        v.setSpeedKnob (test::linearKnobFor (rate));
        run.render (1700);
    }
    return run.out;
}

/** Sixteen overlapping pitch-locked chops and more keys than voices, releases, reverse play, the
    lock dropped, then ONE AT A TIME and a mono stretch. */
Rendered chopStereo()
{
    ChopRun run (stereoSample (48000.0));
    auto& e = run.engine;
    e.setOverlap (true);
    e.setPitchLock (true);
    e.setSpeedKnob (test::linearKnobFor (0.9));
    for (int key = 36; key < 56; ++key)
    {
        e.noteOn (key);
        run.render (37 + 11 * (key % 5));
    }
    run.render (1500);
    for (int key = 40; key < 48; key += 2)
        e.noteOff (key);
    run.render (900);
    e.setSpeedKnob (test::linearKnobFor (-1.3));
    for (int key : {36, 41, 45, 51})
    {
        e.noteOn (key);
        run.render (300);
    }
    e.setPitchLock (false);
    run.render (1200);
    e.setOverlap (false);
    run.render (300);
    e.setSpeedKnob (test::linearKnobFor (1.0));
    for (int key : {38, 39, 50})
    {
        e.noteOn (key);
        run.render (500);
    }
    run.render (800, 1);
    e.allNotesOff();
    run.render (3000);
    return run.out;
}

/** A mono sample played through a two-channel output, VARISPEED, slices running out. */
Rendered chopMono()
{
    ChopRun run (monoSample());
    auto& e = run.engine;
    e.setOverlap (true);
    e.setSpeedKnob (test::linearKnobFor (1.7));
    for (int key : {36, 37, 44, 51, 44})
    {
        e.noteOn (key);
        run.render (1300);
    }
    run.render (4000);
    return run.out;
}

struct Script
{
    const char* name;
    Rendered (*play)();
    std::uint64_t checksum;
};

TEST (RenderChecksums, EveryModeRendersTheRecordedBits)
{
    const Script scripts[] = {
        {"varispeed, free retrigger", varispeedFreeRetrigger, 0x757f84e0e2786cb1ull},
        {"varispeed, synced retrigger", varispeedSyncedRetrigger, 0xbe6bb36a5037866bull},
        {"pitch lock, sweep through zero", pitchLockSweep, 0x6e7e19f68f28c871ull},
        {"micro-hold", microHold, 0x73a66829e4663198ull},
        {"drain", drain, 0x0b7e294df151e438ull},
        {"chop, stereo", chopStereo, 0xe2543990b2e880efull},
        {"chop, mono sample", chopMono, 0x7c7ceb6a95c2a4afull},
    };
    for (const auto& script : scripts)
    {
        SCOPED_TRACE (script.name);
        const auto rendered = script.play();
        EXPECT_EQ (rendered.hash(), script.checksum);
    }
}

} // namespace
} // namespace zoral

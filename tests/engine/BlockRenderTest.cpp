// SPDX-License-Identifier: GPL-3.0-or-later
// Bit-exact guards on the voice and chop engine output. Scripted performances through every mode
// of the signal path are hashed frame by frame; the checksums were recorded from the plain
// one-frame-at-a-time implementation, so any change meant as a pure speed-up must leave each of
// them untouched. (The two chop scripts were recorded again when chops started at the knob's
// speed instead of the one an idle voice had kept, kept pitch-locked grains inside their slice
// and let a reverse chop after a forward one sound; the pitch-locked one again when slices too
// short for a full release got a quicker one.) The block calls must give exactly the frames of the
// per-frame calls, in those scripts and in random performances that change every control at
// random moments.
#include "engine/ChopEngine.h"
#include "engine/ZoralVoice.h"

#include "engine/SampleFixtures.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

namespace zoral
{
namespace
{
using test::makeSample;

/** Every rendered value, channel by channel within a frame, in order; and the voices' state
    after every render, which the two paths must leave alike too. */
struct Rendered
{
    std::vector<float> values;
    std::vector<double> states;

    /** Everything a voice carries from one frame to the next that a getter shows. */
    void addState (const ZoralVoice& v)
    {
        for (const auto* player : {&v.getRecordPlayer(), &v.getHoldPlayer(), &v.getGrainPlayer()})
        {
            states.insert (states.end(), {player->getCurrentRate(), player->getTargetRate()});
            for (int h = 0; h < 2; ++h)
            {
                const auto& head = player->getHead (h);
                states.insert (states.end(),
                               {head.position, head.gain, head.targetGain, head.gainStep, head.active ? 1.0 : 0.0});
            }
        }
        states.insert (states.end(), {v.getEnv(), v.getGate(), v.getHoldMix(), v.getHoldTarget(), v.getHoldPhase(),
                                      v.getGrainGain(), v.getGrainCounter(), v.getPitchLockMix(), v.getRetrigCounter(),
                                      v.getBeatPosition(), static_cast<double> (v.getGridIndex()),
                                      static_cast<double> (v.getRetrigCount()), v.getDcOut (0), v.getDcOut (1)});
    }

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

/** How a run renders its frames: one renderFrame() / renderFrameAdd() call per frame, or the
    block calls over blocks of uneven sizes. */
enum class Path
{
    frameByFrame,
    blocks
};

/** Splits a render of 'frames' frames into blocks of uneven sizes, so that block boundaries fall
    everywhere: calls block (offset, size) for each. */
template <typename Block> void inBlocks (int frames, std::size_t& blockCounter, Block&& block)
{
    static constexpr int sizes[] = {1, 7, 64, 160, 333, 2, 96};
    for (int offset = 0; offset < frames;)
    {
        const int size = std::min (frames - offset, sizes[blockCounter++ % std::size (sizes)]);
        block (offset, size);
        offset += size;
    }
}

/** One main voice at 48 kHz, driven by a script that changes its controls between renders. */
struct VoiceRun
{
    explicit VoiceRun (std::shared_ptr<SampleData> s, const FeelSettings& feel = FeelSettings{},
                       Path p = Path::frameByFrame)
        : sample (std::move (s))
        , path (p)
    {
        voice.prepare (48000.0);
        voice.setFeel (feel);
        voice.setSample (sample.get());
    }

    void render (int frames, int numChannels = 2)
    {
        renderFrames (frames, numChannels);
        out.addState (voice);
    }

    void renderFrames (int frames, int numChannels)
    {
        if (path == Path::frameByFrame)
        {
            for (int i = 0; i < frames; ++i)
            {
                float frame[2] = {0.0f, 0.0f};
                voice.renderFrame (frame, numChannels);
                out.values.insert (out.values.end(), frame, frame + numChannels);
            }
            return;
        }

        inBlocks (frames, blocks,
                  [&] (int, int size)
                  {
                      // Written blocks start from garbage, added ones from silence: both must give the frames.
                      const bool adding = blocks % 2 == 0;
                      std::vector<float> left (static_cast<std::size_t> (size + 3), adding ? 0.0f : std::nanf (""));
                      std::vector<float> right (left);
                      float* channels[2] = {left.data(), right.data()};
                      if (adding)
                          voice.renderBlockAdd (channels, numChannels, 3, size);
                      else
                          voice.renderBlock (channels, numChannels, 3, size);
                      for (int i = 3; i < size + 3; ++i)
                          for (int ch = 0; ch < numChannels; ++ch)
                              out.values.push_back (channels[ch][i]);
                  });
    }

    std::shared_ptr<SampleData> sample;
    Path path;
    ZoralVoice voice;
    std::size_t blocks = 0;
    Rendered out;
};

/** The chop engine at 48 kHz adding onto a signal that stands for the main voice's output. */
struct ChopRun
{
    explicit ChopRun (std::shared_ptr<SampleData> s, Path p = Path::frameByFrame)
        : sample (std::move (s))
        , path (p)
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
        renderFrames (frames, numChannels);
        for (int v = 0; v < ChopEngine::numVoices; ++v)
            out.addState (engine.getVoice (v));
    }

    void renderFrames (int frames, int numChannels)
    {
        if (path == Path::frameByFrame)
        {
            for (int i = 0; i < frames; ++i, ++framesDone)
            {
                float frame[2] = {underlay (framesDone, 0), underlay (framesDone, 1)};
                engine.renderFrameAdd (frame, numChannels);
                out.values.insert (out.values.end(), frame, frame + numChannels);
            }
            return;
        }

        inBlocks (frames, blocks,
                  [&] (int, int size)
                  {
                      std::vector<float> left, right;
                      for (int i = 0; i < size; ++i)
                      {
                          left.push_back (underlay (framesDone + static_cast<std::size_t> (i), 0));
                          right.push_back (underlay (framesDone + static_cast<std::size_t> (i), 1));
                      }
                      float* channels[2] = {left.data(), right.data()};
                      engine.renderBlockAdd (channels, numChannels, 0, size);
                      for (int i = 0; i < size; ++i)
                          for (int ch = 0; ch < numChannels; ++ch)
                              out.values.push_back (channels[ch][i]);
                      framesDone += static_cast<std::size_t> (size);
                  });
    }

    std::shared_ptr<SampleData> sample;
    Path path;
    ChopEngine engine;
    std::size_t framesDone = 0;
    std::size_t blocks = 0;
    Rendered out;
};

// ---- scripts -----------------------------------------------------------------------------------------

/** VARISPEED on a 44.1 kHz sample inside a selection, with a free retrigger whose rate changes,
    forward and reverse, a release caught by a new note, mono frames and the silent tail. */
Rendered varispeedFreeRetrigger (Path path)
{
    VoiceRun run (stereoSample (44100.0), FeelSettings{}, path);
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
Rendered varispeedSyncedRetrigger (Path path)
{
    VoiceRun run (stereoSample (48000.0), FeelSettings{}, path);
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
Rendered pitchLockSweep (Path path)
{
    VoiceRun run (stereoSample (44100.0), smoothLinearFeel (0.0), path);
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
Rendered microHold (Path path)
{
    VoiceRun run (stereoSample (44100.0), smoothLinearFeel (1.0), path);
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
Rendered drain (Path path)
{
    VoiceRun run (stereoSample (48000.0), smoothLinearFeel (0.0), path);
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
Rendered chopStereo (Path path)
{
    ChopRun run (stereoSample (48000.0), path);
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
Rendered chopMono (Path path)
{
    ChopRun run (monoSample(), path);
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

/** Pitch-locked chops on short slices, played to their ends forward and to their starts in
    reverse, in both voice modes: every voice meets its slice edge while the lock is on. */
Rendered chopPitchLockedToTheEdges (Path path)
{
    ChopRun run (stereoSample (48000.0), path);
    auto& e = run.engine;
    e.setFeel (test::linearFeel()); // no smoothing: the rate settles at once
    e.setSlicing (64, 0.5, true);
    e.setOverlap (true);
    e.setPitchLock (true);
    e.setSpeedKnob (test::linearKnobFor (1.0));
    for (int key = 36; key < 44; ++key)
    {
        e.noteOn (key);
        run.render (150);
    }
    run.render (3000);
    e.setSpeedKnob (test::linearKnobFor (-1.3));
    for (int key : {50, 52, 53, 55})
    {
        e.noteOn (key);
        run.render (90);
    }
    run.render (2500);
    e.setOverlap (false);
    for (int key : {60, 61})
    {
        e.noteOn (key);
        run.render (1400);
    }
    return run.out;
}

/** The index of the first element in which two lists differ bit for bit, or -1. */
template <typename T> long firstDifference (const std::vector<T>& a, const std::vector<T>& b)
{
    const std::size_t n = std::min (a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i)
        if (std::memcmp (&a[i], &b[i], sizeof (T)) != 0)
            return static_cast<long> (i);
    return a.size() == b.size() ? -1 : static_cast<long> (n);
}

/** Expects 'blocks' to hold the values and the states of 'frameByFrame', bit for bit. */
void expectSameRender (const Rendered& frameByFrame, const Rendered& blocks)
{
    EXPECT_EQ (firstDifference (frameByFrame.values, blocks.values), -1) << "value, of " << frameByFrame.values.size();
    EXPECT_EQ (firstDifference (frameByFrame.states, blocks.states), -1) << "state, of " << frameByFrame.states.size();
}

struct Script
{
    const char* name;
    Rendered (*play) (Path);
    std::uint64_t checksum;
};

TEST (RenderChecksums, EveryModeRendersTheRecordedBitsFrameByFrameAndInBlocks)
{
    const Script scripts[] = {
        {"varispeed, free retrigger", varispeedFreeRetrigger, 0x757f84e0e2786cb1ull},
        {"varispeed, synced retrigger", varispeedSyncedRetrigger, 0xbe6bb36a5037866bull},
        {"pitch lock, sweep through zero", pitchLockSweep, 0x6e7e19f68f28c871ull},
        {"micro-hold", microHold, 0x73a66829e4663198ull},
        {"drain", drain, 0x0b7e294df151e438ull},
        {"chop, stereo", chopStereo, 0x31cda54f8c6566c8ull},
        {"chop, mono sample", chopMono, 0x2c4d28dcf432b5dfull},
        {"chop, pitch-locked slices to their edges", chopPitchLockedToTheEdges, 0x6615a19b30c64606ull},
    };
    for (const auto& script : scripts)
    {
        SCOPED_TRACE (script.name);
        const auto frameByFrame = script.play (Path::frameByFrame);
        EXPECT_EQ (frameByFrame.hash(), script.checksum);
        expectSameRender (frameByFrame, script.play (Path::blocks));
    }
}

// ---- random performances ---------------------------------------------------------------------------

/** Draws the next control change and render length of a random performance. */
struct Dice
{
    explicit Dice (unsigned seed)
        : engine (seed)
    {
    }

    double unit() { return std::uniform_real_distribution<double> (0.0, 1.0) (engine); }
    int upTo (int n) { return std::uniform_int_distribution<int> (0, n) (engine); }
    bool chance (double p) { return unit() < p; }

    /** A speed knob that often lands on or near standstill and the hold threshold. */
    double speedKnob()
    {
        switch (upTo (4))
        {
        case 0:
            return 0.5;
        case 1:
            return test::linearKnobFor ((unit() - 0.5) * 0.12);
        default:
            return unit();
        }
    }

    /** Render lengths from a single frame to several grain periods. */
    int frames() { return chance (0.2) ? 1 + upTo (20) : 1 + upTo (3000); }
    int channels() { return chance (0.1) ? upTo (1) : 2; }

    /** Feel values that switch the near-zero strategy, the smoothing and the window lengths. */
    FeelSettings feel()
    {
        FeelSettings f = chance (0.5) ? test::linearFeel() : FeelSettings{};
        f.zeroMode = chance (0.5) ? 1.0 : 0.0;
        f.rateSmoothMs = chance (0.3) ? 0.0 : unit() * 10.0;
        f.holdThreshold = 0.005 + unit() * 0.1;
        f.holdWindowMs = 10.0 + unit() * 100.0;
        f.stretchHopMs = 8.0 + unit() * 50.0;
        f.crossfadeMs = 0.1 + unit() * 5.0;
        return f;
    }

    std::mt19937 engine;
};

/** One random performance of the main voice: every control, the retrigger clock in all three
    states, selections, slices and sample changes, between renders of random lengths. */
Rendered randomVoicePerformance (unsigned seed, Path path)
{
    const auto first = stereoSample (44100.0);
    const auto second = monoSample();
    Dice dice (seed);
    VoiceRun run (first, dice.feel(), path);
    auto& v = run.voice;
    double beat = 0.0;
    for (int step = 0; step < 60; ++step)
    {
        switch (dice.upTo (13))
        {
        case 0:
        case 1:
            v.noteOn();
            break;
        case 2:
            v.releaseNote();
            break;
        case 3:
            v.releaseAll();
            break;
        case 4:
        case 5:
            v.setSpeedKnob (dice.speedKnob());
            break;
        case 6:
            v.setPitchLock (dice.chance (0.6));
            break;
        case 7:
            v.setRetrigKnob (dice.unit());
            v.unsyncRetrig();
            break;
        case 8:
            v.clearRetrigFromKnob();
            v.setRetrigRate (dice.chance (0.2) ? 0.0 : dice.unit() * 40.0);
            if (v.isRetrigEnabled() && dice.chance (0.5))
            {
                beat += dice.chance (0.2) ? 3.7 : 0.1;
                v.syncRetrig (dice.chance (0.5) ? 0.25 : 1.0, 2.0 / 48000.0, beat);
            }
            break;
        case 9:
            v.disableRetrig();
            break;
        case 10:
        {
            const double a = dice.unit(), b = dice.unit();
            v.setSelection (std::min (a, b), dice.chance (0.3) ? 1.0 : std::max (a, b));
            v.setRetrigPoint (dice.unit());
            break;
        }
        case 11:
            v.setFeel (dice.feel());
            break;
        case 12:
            v.playSlice (dice.upTo (90000), dice.upTo (90000));
            break;
        default:
            v.setSample (dice.chance (0.7) ? first.get() : (dice.chance (0.8) ? second.get() : nullptr));
            break;
        }
        run.render (dice.frames(), dice.channels());
    }
    return run.out;
}

/** One random performance of the chop engine: keys in and out of range, both voice modes, every
    slicing, hand-placed cuts, selections, feel and sample changes. */
Rendered randomChopPerformance (unsigned seed, Path path)
{
    const auto first = stereoSample (48000.0);
    const auto second = monoSample();
    Dice dice (seed);
    ChopRun run (first, path);
    auto& e = run.engine;
    e.setFeel (dice.feel());
    for (int step = 0; step < 80; ++step)
    {
        switch (dice.upTo (11))
        {
        case 0:
        case 1:
        case 2:
            e.noteOn (30 + dice.upTo (40));
            break;
        case 3:
        case 4:
            e.noteOff (30 + dice.upTo (40));
            break;
        case 5:
            e.allNotesOff();
            break;
        case 6:
            e.setOverlap (dice.chance (0.7));
            break;
        case 7:
            e.setSpeedKnob (dice.speedKnob());
            break;
        case 8:
            e.setPitchLock (dice.chance (0.5));
            break;
        case 9:
            e.setSlicing (chop::kSliceCounts[dice.upTo (10)], dice.unit(), dice.chance (0.5));
            if (dice.chance (0.3))
            {
                chop::SliceSet cuts;
                cuts.count = 1 + dice.upTo (20);
                for (int i = 0; i <= cuts.count; ++i)
                    cuts.bounds[i] = i * (100000 / cuts.count);
                e.setFreeSlices (cuts);
            }
            else if (dice.chance (0.3))
            {
                e.clearFreeSlices();
            }
            break;
        case 10:
        {
            const double a = dice.unit(), b = dice.unit();
            e.setSelection (std::min (a, b), std::max (a, b));
            e.setFeel (dice.feel());
            break;
        }
        default:
            e.setSample (dice.chance (0.8) ? first.get() : second.get());
            break;
        }
        run.render (dice.frames(), dice.channels());
    }
    return run.out;
}

TEST (BlockRender, RandomPerformancesGiveTheFramesOfThePerFramePath)
{
    for (unsigned seed = 1; seed <= 40; ++seed)
    {
        SCOPED_TRACE (seed);
        expectSameRender (randomVoicePerformance (seed, Path::frameByFrame),
                          randomVoicePerformance (seed, Path::blocks));
    }
    for (unsigned seed = 1; seed <= 20; ++seed)
    {
        SCOPED_TRACE (seed);
        expectSameRender (randomChopPerformance (seed, Path::frameByFrame), randomChopPerformance (seed, Path::blocks));
    }
}

} // namespace
} // namespace zoral

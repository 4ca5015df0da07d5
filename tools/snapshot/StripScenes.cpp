// SPDX-License-Identifier: GPL-3.0-or-later
// The waveform strip over the window's artwork: SCRATCH with a sample, CHOP with 8 and 64 slices,
// the drop prompt, the missing-sample message and a take recording, also with the retrigger on grid.

#include "Scenes.h"

#include "editor/Skin.h"
#include "editor/SkinPlaces.h"
#include "editor/WaveformView.h"
#include "engine/EngineConfig.h"
#include "engine/analysis/OnsetDetection.h"
#include "plugin/PluginProcessor.h"
#include "plugin/ProcessorHost.h"

#include <cmath>
#include <memory>

namespace zoral::snapshot
{
namespace
{

/** Where the window puts the strip. */
const auto stripArea = skin::geometry::rectangleOf (skin::geometry::stripBox);
/** Window pixels of artwork shown around the strip. */
constexpr int margin = 12;

constexpr double rate = 48000.0;

/** Two bars of a beat at 120 BPM: kick and snare over hats and a bass line, stereo. */
std::shared_ptr<SampleData> beat()
{
    const int frames = static_cast<int> (rate * 4.0);
    const int beatFrames = static_cast<int> (rate * 0.5);
    auto s = std::make_shared<SampleData>();
    s->sampleRate = rate;
    s->numChannels = 2;
    s->numFrames = frames;
    s->path = "/home/user/Samples/Breaks/two bar beat.wav";
    s->channels.assign (2, std::vector<float> (static_cast<size_t> (frames)));

    unsigned noise = 7u;
    const auto random = [&noise]
    {
        noise = noise * 1664525u + 1013904223u;
        return static_cast<float> (noise >> 8) / 8388608.0f - 1.0f;
    };
    for (int n = 0; n < frames; ++n)
    {
        const int b = n / beatFrames;
        const double t = (n % beatFrames) / rate;
        const double eighth = std::fmod (n / rate, 0.25);
        const bool snare = b % 2 == 1;
        const float hit = snare ? 0.7f * static_cast<float> (std::exp (-t * 18.0)) * random()
                                : 0.9f * static_cast<float> (std::exp (-t * 12.0) * std::sin (2.0 * juce::MathConstants<double>::pi * (50.0 + 90.0 * std::exp (-t * 30.0)) * t));
        const float hat = 0.18f * static_cast<float> (std::exp (-eighth * 60.0)) * random();
        const float bass = 0.12f * static_cast<float> (std::sin (2.0 * juce::MathConstants<double>::pi * 55.0 * n / rate));
        s->channels[0][static_cast<size_t> (n)] = hit + hat + bass;
        s->channels[1][static_cast<size_t> (n)] = hit - 0.6f * hat + bass;
    }
    s->onsets = chop::detectOnsets (*s);
    return s;
}

/** A processor with the strip on it, driven as the host and the window's refresh would. */
struct Stage
{
    Stage()
    {
        processor.setPlayConfigDetails (0, 2, rate, 512);
        processor.prepareToPlay (rate, 512);
        strip = std::make_unique<WaveformView> (processor);
        strip->setBounds (0, 0, stripArea.getWidth(), stripArea.getHeight());
    }

    ~Stage()
    {
        strip.reset();
        processor.stopTake();
    }

    void load (std::shared_ptr<SampleData> sample)
    {
        processor.deliverSample (std::move (sample));
        run (512);
        processor.dispatchPendingMessages();
    }

    void set (const char* id, float value) { test::setParameter (processor, id, value); }

    /** Renders 'frames' of audio, with a note-on of 'key' at the start when it is 0 or more. */
    void run (int frames, int key = -1)
    {
        juce::AudioBuffer<float> buffer (2, 512);
        for (int done = 0; done < frames; done += 512)
        {
            juce::MidiBuffer midi;
            if (key >= 0 && done == 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, key, 0.8f), 0);
            buffer.clear();
            processor.processBlock (buffer, midi);
        }
    }

    /** The strip as the window shows it: over the artwork behind it, with some around it. */
    juce::Image picture()
    {
        strip->updateSlices();
        const auto around = stripArea.expanded (margin);
        juce::Image out (juce::Image::ARGB, around.getWidth(), around.getHeight(), true);
        juce::Graphics g (out);
        g.fillAll (juce::Colour (0xFF0A0A0C));
        const auto art = skin::image ("background.png");
        if (art.isValid())
        {
            const auto scale = skin::geometry::backgroundScale;
            g.drawImage (art, 0, 0, around.getWidth(), around.getHeight(), juce::roundToInt (around.getX() * scale),
                         juce::roundToInt (around.getY() * scale), juce::roundToInt (around.getWidth() * scale),
                         juce::roundToInt (around.getHeight() * scale));
        }
        g.drawImageAt (renderComponent (*strip), margin, margin);
        return out;
    }

    ZoralAudioProcessor processor;
    std::unique_ptr<WaveformView> strip;
};

juce::Image scratch()
{
    Stage s;
    s.load (beat());
    s.set ("retrigMode", 1.0f); // HZ
    s.set ("retrig", 0.42f);
    s.set ("retrigPoint", 0.3f);
    s.set ("selStart", 0.06f);
    s.set ("selEnd", 0.94f);
    s.run (24000, 60);
    s.strip->hoveredHandle = 2;
    return s.picture();
}

juce::Image scratchOnGrid()
{
    Stage s;
    s.load (beat());
    s.set ("retrig", 6.0f / 12.0f); // SYNC 1/8
    s.set ("retrigPoint", 0.875f);
    s.set ("speed", 0.0f);          // full reverse
    s.processor.pressPlay();        // the internal beat clock: the retrigger locks to its grid
    s.run (24000);
    return s.picture();
}

/** CHOP with slice 'key' sounding ('frames' into it) and cut 2 under the pointer. */
juce::Image chopScene (float slicesKnob, float sliceMode, int key, int frames)
{
    Stage s;
    s.load (beat());
    s.set ("playMode", 1.0f);
    s.set ("chopSlices", slicesKnob);
    s.set ("chopSliceMode", sliceMode);
    s.run (512);
    s.run (frames, config::firstChopKey + key);
    s.strip->updateSlices();
    s.strip->hoveredCut = 2;
    return s.picture();
}

/** Hand-placed cuts on every other beat, a selection ending before the sample does, and the
    last slice sounding: it ends where the selection does. */
juce::Image chopFree()
{
    Stage s;
    const auto sample = beat();
    s.load (sample);
    s.set ("playMode", 1.0f);
    s.set ("selEnd", 0.8f);
    chop::SliceSet cuts;
    for (const double at : {0.0, 0.2, 0.35, 0.5, 0.65, 1.0})
        cuts.bounds[cuts.count++] = static_cast<int> (at * (sample->numFrames - 1));
    cuts.count -= 1;
    s.processor.publishFreeSlices (cuts);
    s.set ("chopSliceMode", 2.0f);
    s.run (512);
    s.run (6000, config::firstChopKey + cuts.count - 1);
    return s.picture();
}

juce::Image dropPrompt()
{
    Stage s;
    return s.picture();
}

juce::Image dropHighlight()
{
    Stage s;
    s.load (beat());
    s.strip->fileDragEnter ({"/home/user/Samples/loop.wav"}, 400, 40);
    return s.picture();
}

juce::Image missingSample()
{
    Stage s;
    s.processor.requestLoadFromPath ("/home/user/Samples/Breaks/gone for good.wav");
    s.processor.dispatchPendingMessages();
    return s.picture();
}

juce::Image loadFailed()
{
    Stage s;
    s.load (beat());
    // What a failed load leaves: the path and the reason; the sample plays on.
    s.processor.missingSamplePath = "/home/user/Downloads/not really a sample.wav";
    s.processor.statusMessage = "Unsupported format";
    return s.picture();
}

juce::Image recording()
{
    Stage s;
    s.load (beat());
    s.set ("selStart", 0.25f);
    s.processor.startTake();
    s.run (48000 * 3 + 12000, 60);
    return s.picture();
}

/** A take recording while the retrigger runs on the beat grid, its point left of the counter. */
juce::Image recordingOnGrid()
{
    Stage s;
    s.load (beat());
    s.set ("retrig", 6.0f / 12.0f); // SYNC 1/8
    s.set ("retrigPoint", 0.62f);
    s.set ("selEnd", 0.9f);
    s.processor.pressPlay(); // the internal beat clock: the retrigger locks to its grid
    s.processor.startTake();
    s.run (48000 * 2 + 24000);
    return s.picture();
}

const SceneList list{{"strip_scratch", scratch},
                     {"strip_scratch_on_grid_reverse", scratchOnGrid},
                     {"strip_chop_8", [] { return chopScene (0.4f, 0.0f, 3, 9000); }},
                     {"strip_chop_64", [] { return chopScene (1.0f, 1.0f, 40, 1024); }},
                     {"strip_chop_free", chopFree},
                     {"strip_drop_prompt", dropPrompt},
                     {"strip_drop_highlight", dropHighlight},
                     {"strip_missing_sample", missingSample},
                     {"strip_load_failed_over_sample", loadFailed},
                     {"strip_recording", recording},
                     {"strip_recording_on_grid", recordingOnGrid}};

} // namespace
} // namespace zoral::snapshot

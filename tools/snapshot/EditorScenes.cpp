// SPDX-License-Identifier: GPL-3.0-or-later
// The whole window as a user sees it: a drum loop loaded through the processor's own loader, played
// by a host at 120 BPM, in SCRATCH, in CHOP with slices sounding, with BPM SYNC stretching (also in
// CHOP), while a take records (also a long one), after the host stopped, with the CHOP voice menu
// open, and with the calibration panel open (also after COPY / PRINT).

#include "Scenes.h"

#include "editor/ZoralEditor.h"
#include "plugin/PluginProcessor.h"
#include "plugin/ProcessorHost.h"
#include "support/TestPlayHead.h"

#include <cmath>
#include <memory>

namespace zoral::snapshot
{
namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 512;

/** Two bars of a drum loop at 100 BPM with a bass line: kicks on one and three, snares on two and
    four, hats on the eighths. Written once as a 24-bit WAV file in the (temporary) home folder. */
juce::File drumLoop()
{
    const auto file = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("drum loop 100.wav");
    if (file.existsAsFile())
        return file;

    constexpr double bpm = 100.0;
    const int beat = static_cast<int> (rate * 60.0 / bpm);
    juce::AudioBuffer<float> audio (2, 8 * beat);
    audio.clear();
    juce::Random noise (1234);
    const auto add = [&] (int start, int length, auto&& voice)
    {
        for (int i = 0; i < length && start + i < audio.getNumSamples(); ++i)
        {
            const auto [left, right] = voice (i, static_cast<double> (i) / rate);
            audio.addSample (0, start + i, left);
            audio.addSample (1, start + i, right);
        }
    };
    constexpr double pi = juce::MathConstants<double>::pi;
    for (int b = 0; b < 8; ++b)
    {
        const int at = b * beat;
        if (b % 2 == 0)
            add (at, beat, [] (int, double t)
                 {
                     const auto v = static_cast<float> (0.9 * std::exp (-t * 9.0) * std::sin (2.0 * pi * (45.0 * t + 60.0 * (1.0 - std::exp (-t * 30.0)) / 30.0)));
                     return std::pair{v, v};
                 });
        else
            add (at, beat / 2, [&noise] (int, double t)
                 {
                     const auto env = static_cast<float> (std::exp (-t * 22.0));
                     return std::pair{env * (0.5f * noise.nextFloat() - 0.25f) * 1.6f, env * (0.5f * noise.nextFloat() - 0.25f) * 1.6f};
                 });
        for (int h = 0; h < 2; ++h)
            add (at + h * beat / 2, beat / 8, [&noise] (int, double t)
                 {
                     const auto env = static_cast<float> (std::exp (-t * 90.0));
                     return std::pair{env * (0.3f * noise.nextFloat() - 0.15f), env * (0.3f * noise.nextFloat() - 0.15f)};
                 });
        const double note = b < 4 ? 55.0 : 65.41;
        add (at, beat, [note] (int, double t)
             {
                 const auto v = static_cast<float> (0.18 * std::exp (-t * 2.0) * std::sin (2.0 * pi * note * t));
                 return std::pair{v, 0.8f * v};
             });
    }

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (file.createOutputStream().release(), rate, 2, 24, {}, 0));
    if (writer != nullptr)
        writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
    return file;
}

/** The instrument in a host with the drum loop loaded, and its window. */
class Session
{
public:
    Session()
    {
        // A host playing at 120 BPM, its position in beats moving on with the blocks.
        transport.playing = true;
        transport.ppq = 0.0;
        processor.setPlayHead (&transport);
        processor.setPlayConfigDetails (0, 2, rate, blockSize);
        processor.prepareToPlay (rate, blockSize);
        processor.loadSampleFile (drumLoop());
        test::pumpUntil ([this] { return processor.activeSample != nullptr; });
        editor = std::make_unique<ZoralEditor> (processor);
        editor->stopTimer();
    }

    ~Session()
    {
        editor.reset();
        processor.stopTake();
        processor.setPlayHead (nullptr);
    }

    void set (const char* id, float value) { test::setParameter (processor, id, value); }

    /** Plays 'seconds' of audio with the window refreshing every 16 ms alongside, as in a host. */
    void play (double seconds, const juce::MidiBuffer& atStart = {})
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        double sinceTick = 0.0;
        for (int done = 0; done < static_cast<int> (seconds * rate); done += blockSize)
        {
            auto midi = done == 0 ? atStart : juce::MidiBuffer();
            buffer.clear();
            processor.processBlock (buffer, midi);
            if (transport.playing)
                *transport.ppq += blockSize / rate * *transport.bpm / 60.0;
            sinceTick += blockSize / rate;
            for (; sinceTick >= 0.016; sinceTick -= 0.016)
                tick();
        }
        processor.dispatchPendingMessages();
        tick();
    }

    /** One refresh. Its step is the longest one allowed (the clock is put far back), so that the
        records turn and the meters fall by the same amount in every run. */
    void tick()
    {
        editor->lastTickMs = 0.0;
        editor->timerCallback();
    }

    juce::Image render (float scale = 1.0f) { return renderComponent (*editor, scale); }

    /** Renders the window while a take records, then stops the take and deletes its file, so that
        the runs leave no takes behind. */
    juce::Image renderRecording()
    {
        auto image = render();
        const auto take = processor.takeFile;
        processor.stopTake();
        test::pumpUntil ([this] { return !processor.takeLoadPending; });
        take.deleteFile();
        return image;
    }

    test::TestPlayHead transport;
    ZoralAudioProcessor processor;
    std::unique_ptr<ZoralEditor> editor;
};

/** SCRATCH: the record plays from the host's transport, retriggering on eighths from a quarter of
    the way in. */
juce::Image scratch (float scale)
{
    Session s;
    s.set ("retrig", 5.0f / 12.0f);
    s.set ("retrigPoint", 0.25f);
    // 36 refreshes: both records have come round to show their labels nearly upright.
    s.play (0.565);
    return s.render (scale);
}

/** CHOP: overlapping voices, two keys held. */
juce::Image chop()
{
    Session s;
    s.set ("playMode", 1.0f);
    s.set ("chopVoices", 1.0f);
    s.play (0.1);
    juce::MidiBuffer keys;
    keys.addEvent (juce::MidiMessage::noteOn (1, 37, 0.9f), 0);
    keys.addEvent (juce::MidiMessage::noteOn (1, 40, 0.9f), 200);
    s.play (0.15, keys);
    return s.render();
}

/** BPM SYNC just switched on: the 100 BPM loop is being stretched to the host's 120. */
juce::Image bpmSync()
{
    Session s;
    s.set ("bpmSync", 1.0f);
    s.processor.updateTempoSync();
    s.play (0.6);
    return s.render();
}

/** A take recording for a couple of seconds. */
juce::Image recording()
{
    Session s;
    s.play (0.5);
    s.processor.startTake();
    s.play (2.1);
    return s.renderRecording();
}

/** CHOP with more slices asked than the loop has hits, stretched by BPM SYNC: the longest readouts. */
juce::Image chopSynced()
{
    Session s;
    s.set ("playMode", 1.0f);
    s.set ("chopSlices", 0.7f); // 24 asked
    s.set ("bpmSync", 1.0f);
    s.processor.updateTempoSync();
    s.play (0.1);
    // The stretched loop in place: the tempo box shows its tempo and the host's.
    test::pumpUntil ([&s] { return !s.processor.stretchBusy.load(); });
    s.play (0.5);
    return s.render();
}

/** A take that has run for twenty minutes, with the retrigger locked to the host's beat grid. */
juce::Image longTakeOnGrid()
{
    Session s;
    s.set ("retrig", 6.0f / 12.0f); // SYNC 1/8
    s.set ("retrigPoint", 0.6f);
    s.play (0.5);
    s.processor.startTake();
    s.play (0.5);
    s.processor.takeSeconds.store (1234.5);
    s.tick();
    return s.renderRecording();
}

/** The host stopped a while ago: nothing plays, and the meters have gone dark. */
juce::Image silent()
{
    Session s;
    s.play (0.5);
    s.transport.playing = false;
    s.play (1.5);
    return s.render();
}

/** CHOP clicked in SCRATCH with overlapping voices chosen before: the voice menu, its choice ticked. */
juce::Image chopMenu()
{
    Session s;
    s.set ("chopVoices", 1.0f);
    s.play (0.2);
    // Drawn as it opens: the menu goes away by itself when no window of the program has the
    // system's focus, which is the case here.
    s.editor->onChopClicked();
    auto image = s.render();
    juce::PopupMenu::dismissAllActiveMenus();
    return image;
}

/** The developer's calibration panel below the controls, opened with a right-click on REC. */
juce::Image calibration()
{
    Session s;
    s.editor->recButton.onRightClick();
    s.play (0.4);
    s.editor->calibrationPanel.timerCallback();
    return s.render();
}

/** The calibration panel after COPY / PRINT: the status line names the exported file. */
juce::Image calibrationCopied()
{
    Session s;
    s.editor->recButton.onRightClick();
    s.play (0.4);
    s.editor->calibrationPanel.copyButton.onClick();
    s.editor->calibrationPanel.timerCallback();
    return s.render();
}

const SceneList list{
    {"window_scratch", [] { return scratch (1.0f); }},
    // As a display at 150 % shows it: one and a half times the window's size.
    {"window_scratch_at_1.5", [] { return scratch (1.5f); }},
    {"window_chop", chop},
    {"window_bpm_sync", bpmSync},
    {"window_recording", recording},
    {"window_silent", silent},
    {"window_chop_menu", chopMenu},
    {"window_calibration", calibration},
    {"window_chop_synced", chopSynced},
    {"window_recording_long_take_on_grid", longTakeOnGrid},
    {"window_calibration_copied", calibrationCopied},
};

} // namespace
} // namespace zoral::snapshot

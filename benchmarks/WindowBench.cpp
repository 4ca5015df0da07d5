// SPDX-License-Identifier: GPL-3.0-or-later
// What an open window costs the user: the real editor in a real window on the display, its own
// 16 ms refresh running, JUCE's repaints going to the screen as they do in a host, and an audio
// thread rendering 512-frame blocks at 48 kHz in real time beside it. Each run lasts 10 s of wall
// time (after a second to settle) and reports the process's CPU time over that wall time
// (getrusage), in % of one core:
//
//   core_pct    the whole process: window, refresh, audio thread, JUCE's timers
//   audio_pct   the audio thread alone (its own CPU clock)
//   window_pct  core_pct less audio_pct
//   frames      frames painted to the screen per second
//
// Scenes, each at display scales 1, 1.25, 1.5 and 2 (juce::Desktop's global scale, which scales
// the window in this process as a high-density display does):
//
//   Standstill      no sample, the playback record at standstill: nothing moves, so this is what
//                   the refresh, JUCE's timers and the message loop cost on their own
//   NoSample        no sample loaded: only the playback record turns (at +1x)
//   RecordsTurning  a sample loaded, the retrigger on at a free rate, transport stopped: both
//                   records turn, nothing sounds
//   ScratchPlaying  SCRATCH playing on the internal clock: both records, the strip's playhead and
//                   the meters move
//   ChopVoices      CHOP with 8 slices sounding at once (overlapping voices, struck again every
//                   second): the chop record, the strip's sounding slices and the meters move
//
// Scenes of a hand at work, each over RecordsTurning (or ChopVoices' CHOP set-up without its
// notes), the pointer's events sent through the window's peer at 1000 a second as a modern mouse
// sends them, with the hand's up-and-down and sub-pixel wobble:
//
//   KnobScratch     the playback record held and scratched up and down, 60 px either way, 1.5 times a
//                   second
//   FineScratch     the same with shift held
//   HandleDrag      the selection's start handle dragged across the strip and back every 2 s
//   CutDrag         CHOP, EVEN slices: a cut dragged 40 px either way and back every second
//   SliceClicks     CHOP: a slice clicked (auditioned) 10 times a second, a new one each time
//   StripHover      the pointer swept across the strip, no button held
//   HeldStill       the pointer resting on the playback record while the records turn
//
// They report besides: host_values, the parameter values sent to the host per second;
// host_changes, the project changes (updateHostDisplay) per second; and, for these scenes only,
// late_frames, the ticks per second of a 16 ms timer beside the window's refresh that came more
// than 8 ms late: the message thread was held up, and the records stutter.
//
// Three more scenes measure JUCE and the display without this window, for reference: a plain
// component of the window's size in its place, the same audio thread beside it, and a 16 ms
// timer of its own:
//
//   JuceIdle        the timer does nothing: what JUCE's window, its timers and the message loop
//                   cost with nothing drawn (compare Standstill)
//   JuceOneSquare   the timer repaints the square the playback record turns in, and the paint
//                   fills it with one colour: what JUCE's repaint of that square costs before
//                   anything is drawn in it (compare NoSample)
//   JuceTwoSquares  the same for the squares of both records (compare RecordsTurning)
//
// Goals: at scale 1, NoSample at most 3 % and the others at most 8 % of a core; at other scales no
// more above scale 1 than the ratio of physical pixels (1.56x, 2.25x and 4x).
//
// Needs a display (the virtual one under scripts/with-display.sh); without one every run is
// skipped. The figures are process CPU time, so other work on the machine moves them little, but
// a loaded machine still slows caches and memory: take them on a quiet machine and repeat them.
#include "BenchSamples.h"
#include "editor/SkinGeometry.h"
#include "editor/ZoralEditor.h"
#include "plugin/PluginProcessor.h"
#include "plugin/ProcessorHost.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

namespace juce
{
// The message loop's own step, which an application's loop repeats: it waits for the next event
// and dispatches it. (juce_events defines it; no header declares it.)
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace
{
using zoral::ZoralAudioProcessor;
using zoral::ZoralEditor;

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr int settleMs = 1000;
constexpr int measureMs = 10000;

enum class Scene
{
    standstill,
    noSample,
    recordsTurning,
    scratchPlaying,
    chopVoices,
    juceIdle,
    juceOneSquare,
    juceTwoSquares,
    knobScratch,
    fineScratch,
    handleDrag,
    cutDrag,
    sliceClicks,
    stripHover,
    heldStill
};

bool isChop (Scene scene)
{
    return scene == Scene::chopVoices || scene == Scene::cutDrag || scene == Scene::sliceClicks;
}

bool isReference (Scene scene)
{
    return scene == Scene::juceIdle || scene == Scene::juceOneSquare || scene == Scene::juceTwoSquares;
}

double seconds (const timeval& t)
{
    return static_cast<double> (t.tv_sec) + 1e-6 * static_cast<double> (t.tv_usec);
}

/** CPU time the whole process has used, user and system. */
double processCpuSeconds()
{
    rusage usage{};
    getrusage (RUSAGE_SELF, &usage);
    return seconds (usage.ru_utime) + seconds (usage.ru_stime);
}

double threadCpuSeconds()
{
    timespec t{};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double> (t.tv_sec) + 1e-9 * static_cast<double> (t.tv_nsec);
}

/** A hand's pointer: where it is at 't' seconds into the scene (window coordinates), what it holds. */
struct Hand
{
    juce::Point<float> at;
    juce::ModifierKeys held;
};
using Gesture = std::function<Hand (double t)>;

/** Runs the message loop for 'ms' as an application's loop runs it, asleep until the next event.
    (MessageManager::runDispatchLoopUntil instead looks for events every millisecond, which would
    cost more than some of the windows measured here.) With a 'move', a pointer event goes to
    'window's peer every millisecond, as a 1000 Hz mouse's do, from where 'move' puts the hand at
    that time ('start' the scene's clock); the loop dispatches what is waiting between them. */
void runMessageLoop (int ms, juce::Component* window = nullptr, const Gesture& move = {},
                     double start = juce::Time::getMillisecondCounterHiRes())
{
    if (!move)
    {
        bool done = false;
        juce::Timer::callAfterDelay (ms, [&done] { done = true; });
        while (!done)
            juce::dispatchNextMessageOnSystemQueue (false);
        return;
    }
    using clock = std::chrono::steady_clock;
    const auto end = clock::now() + std::chrono::milliseconds (ms);
    auto next = clock::now();
    while (next < end)
    {
        while (juce::dispatchNextMessageOnSystemQueue (true))
        {
        }
        if (clock::now() < next)
        {
            std::this_thread::sleep_until (next);
            continue;
        }
        const auto nowMs = juce::Time::getMillisecondCounterHiRes();
        const auto hand = move ((nowMs - start) * 0.001);
        if (auto* peer = window->getPeer())
        {
            juce::ModifierKeys::currentModifiers = hand.held;
            const auto scale = juce::Desktop::getInstance().getGlobalScaleFactor();
            peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse,
                                    peer->globalToLocal (window->localPointToGlobal (hand.at) * scale), hand.held,
                                    juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                    static_cast<juce::int64> (nowMs));
        }
        next += std::chrono::milliseconds (1);
    }
}

/** The scene's hand, 't' seconds in; none for the scenes without one. */
Gesture gestureOf (Scene scene)
{
    namespace geometry = zoral::skin::geometry;
    const auto centreOf = [] (const geometry::Box& b)
    { return juce::Point<float> (static_cast<float> (b.x + b.width / 2), static_cast<float> (b.y + b.height / 2)); };
    const auto knob = centreOf (geometry::speedKnobBox);
    const auto strip =
        juce::Point<float> (static_cast<float> (geometry::stripBox.x), static_cast<float> (geometry::stripBox.y));
    const auto left = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
    // A hand's wobble: a pixel or two up and down, a fraction of one sideways.
    const auto wobble = [] (double t)
    {
        return juce::Point<float> (0.4f * static_cast<float> (std::sin (t * 97.0)),
                                   1.5f * static_cast<float> (std::sin (t * 61.0)));
    };
    // The button goes down half a second in, when the window shows the sample, and stays down.
    const auto pressed = [left] (double t) { return t > 0.5 ? left : juce::ModifierKeys(); };
    const auto sweep = [] (double t, double from, double to, double hz)
    {
        const auto moving = std::max (0.0, t - 0.5);
        const auto phase = 0.5 - 0.5 * std::cos (juce::MathConstants<double>::twoPi * hz * moving);
        return static_cast<float> (from + (to - from) * phase);
    };
    switch (scene)
    {
    case Scene::knobScratch:
    case Scene::fineScratch:
    {
        const auto fine = scene == Scene::fineScratch;
        return [=] (double t)
        {
            const auto keys = fine ? pressed (t).withFlags (juce::ModifierKeys::shiftModifier) : pressed (t);
            return Hand{knob + wobble (t) + juce::Point<float> (0.0f, sweep (t, -60.0, 60.0, 1.5)), keys};
        };
    }
    case Scene::handleDrag:
        return [=] (double t) {
            return Hand{strip + juce::Point<float> (sweep (t, 2.0, 302.0, 0.5), 40.0f) + wobble (t), pressed (t)};
        };
    case Scene::cutDrag:
        return [=] (double t) {
            return Hand{strip + juce::Point<float> (sweep (t, 306.0, 366.0, 1.0), 40.0f) + wobble (t), pressed (t)};
        };
    case Scene::sliceClicks:
        return [=] (double t)
        {
            // Every 100 ms a press on the next of the eight slices, held for 60 ms.
            const auto click = static_cast<int> (t * 10.0);
            if (t < 0.5)
                return Hand{strip + juce::Point<float> (50.0f, 40.0f), {}};
            const auto into = t - click * 0.1;
            const auto x = 50.0f + 102.0f * static_cast<float> (click % 8);
            return Hand{strip + juce::Point<float> (x, 40.0f) + wobble (t),
                        into > 0.001 && into < 0.06 ? left : juce::ModifierKeys()};
        };
    case Scene::stripHover:
        return [=] (double t) {
            return Hand{strip + juce::Point<float> (sweep (t, 5.0, 805.0, 0.5), 40.0f) + wobble (t), {}};
        };
    case Scene::heldStill:
        return [=] (double) { return Hand{knob, {}}; };
    default:
        return {};
    }
}

/** A host's audio callback: one block every 512 / 48000 s on a thread of its own, with the MIDI a
    scene plays. Its own CPU time is kept, so it can be told apart from the window's. */
class AudioThread
{
public:
    AudioThread (ZoralAudioProcessor& p, bool strikeSlices)
        : processor (p)
        , strike (strikeSlices)
        , thread ([this] { run(); })
    {
    }

    ~AudioThread()
    {
        stop = true;
        thread.join();
    }

    /** Audio thread CPU seconds so far (updated every block). */
    double cpuSeconds() const { return cpu.load(); }

private:
    void run()
    {
        using clock = std::chrono::steady_clock;
        const auto period = std::chrono::duration<double> (blockSize / sampleRate);
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        auto next = clock::now();
        const int blocksPerStrike = static_cast<int> (sampleRate / blockSize); // about a second
        for (int block = 0; !stop; ++block)
        {
            midi.clear();
            if (strike && block % blocksPerStrike == 0)
                for (int key = 36; key < 44; ++key)
                {
                    midi.addEvent (juce::MidiMessage::noteOff (1, key), 0);
                    midi.addEvent (juce::MidiMessage::noteOn (1, key, 0.8f), 1 + key - 36);
                }
            buffer.clear();
            processor.processBlock (buffer, midi);
            cpu = threadCpuSeconds();
            next += std::chrono::duration_cast<clock::duration> (period);
            std::this_thread::sleep_until (next);
        }
    }

    ZoralAudioProcessor& processor;
    const bool strike;
    std::atomic<bool> stop{false};
    std::atomic<double> cpu{0.0};
    std::thread thread;
};

/** A transparent layer over the whole window that counts the frames painted to the screen. */
class FrameCounter : public juce::Component
{
public:
    FrameCounter() { setInterceptsMouseClicks (false, false); }
    void paint (juce::Graphics&) override { ++frames; }
    int frames = 0;
};

/** What the processor tells the host: parameter values, and changes to the project beside them. */
class HostCounter : private juce::AudioProcessorParameter::Listener, private juce::AudioProcessorListener
{
public:
    explicit HostCounter (ZoralAudioProcessor& p)
        : processor (p)
    {
        for (auto* parameter : processor.getParameters())
            parameter->addListener (this);
        processor.addListener (this);
    }
    ~HostCounter() override
    {
        processor.removeListener (this);
        for (auto* parameter : processor.getParameters())
            parameter->removeListener (this);
    }

    int values = 0;
    int changes = 0;

private:
    void parameterValueChanged (int, float) override { ++values; }
    void parameterGestureChanged (int, bool) override {}
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override { ++changes; }

    ZoralAudioProcessor& processor;
};

/** Counts the window's refresh ticks that come late: more than 8 ms after their 16 ms. */
class LateTicks : private juce::Timer
{
public:
    LateTicks() { startTimer (16); }
    int late = 0;

private:
    void timerCallback() override
    {
        const auto now = juce::Time::getMillisecondCounterHiRes();
        if (last > 0.0 && now - last > 24.0)
            ++late;
        last = now;
    }
    double last = 0.0;
};

/** The reference scenes' window: one colour, and a 16 ms timer that repaints the squares of the
    first 'squaresToRepaint' records (the playback record's, then the other's). */
class PlainWindow : public juce::Component, private juce::Timer
{
public:
    explicit PlainWindow (int squaresToRepaint)
        : squares (squaresToRepaint)
    {
        setOpaque (true);
        setSize (ZoralEditor::windowWidth, ZoralEditor::windowHeight);
        startTimer (16);
    }

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xff202024)); }

private:
    void timerCallback() override
    {
        // A knob's disc at scale 1: radius 175 about the knob's centre, plus its soft edge.
        const zoral::skin::geometry::Box boxes[] = {zoral::skin::geometry::speedKnobBox, zoral::skin::geometry::retrigKnobBox};
        for (int i = 0; i < squares; ++i)
            repaint (juce::Rectangle<int> (352, 352).withCentre ({boxes[i].x + boxes[i].width / 2, boxes[i].y + boxes[i].height / 2}));
    }

    const int squares;
};

void setUp (Scene scene, ZoralAudioProcessor& p)
{
    using zoral::test::setParameter;
    if (scene == Scene::standstill)
        setParameter (p, "speed", 0.5f); // standstill
    if (scene == Scene::noSample || scene == Scene::standstill || isReference (scene))
        return;
    p.deliverSample (std::make_shared<zoral::SampleData> (zoral::bench::makeStereoSample (10.0, sampleRate)));
    if (isChop (scene))
    {
        setParameter (p, "playMode", 1.0f);
        setParameter (p, "chopVoices", 1.0f);    // OVERLAP
        setParameter (p, "chopSliceMode", 1.0f); // EVEN: eight slices whatever the material
        return;
    }
    setParameter (p, "retrigMode", 1.0f); // HZ: both records turn
    setParameter (p, "retrig", 0.4f);
}

void BM_Window (benchmark::State& state, Scene scene)
{
    if (juce::Desktop::getInstance().getDisplays().displays.isEmpty())
    {
        state.SkipWithError ("no display");
        for (auto _ : state)
        {
        }
        return;
    }

    const auto scale = static_cast<float> (state.range (0)) / 100.0f;
    juce::Desktop::getInstance().setGlobalScaleFactor (scale);

    ZoralAudioProcessor processor;
    processor.setPlayConfigDetails (0, 2, sampleRate, blockSize);
    processor.prepareToPlay (sampleRate, blockSize);
    setUp (scene, processor);

    std::unique_ptr<juce::Component> editor;
    if (isReference (scene))
        editor = std::make_unique<PlainWindow> (scene == Scene::juceTwoSquares ? 2 : scene == Scene::juceOneSquare ? 1 : 0);
    else
        editor = std::make_unique<ZoralEditor> (processor);
    FrameCounter counter;
    editor->addAndMakeVisible (counter);
    counter.setBounds (editor->getLocalBounds());
    editor->addToDesktop (juce::ComponentPeer::windowHasTitleBar);
    editor->setVisible (true);

    {
        AudioThread audio (processor, scene == Scene::chopVoices);
        if (scene == Scene::scratchPlaying)
        {
            zoral::test::pumpUntil ([&] { return processor.activeSample != nullptr; }, 1000);
            processor.pressPlay();
        }
        const auto gesture = gestureOf (scene);
        const auto start = juce::Time::getMillisecondCounterHiRes();
        runMessageLoop (settleMs, editor.get(), gesture, start);

        HostCounter host (processor);
        // Its timer is one more wake-up for JUCE's timer thread: only the scenes of a hand have it,
        // so the others measure the window alone.
        std::optional<LateTicks> ticks;
        if (gesture)
            ticks.emplace();
        for (auto _ : state)
        {
            const auto wallStart = juce::Time::getMillisecondCounterHiRes();
            const auto cpuStart = processCpuSeconds();
            const auto audioStart = audio.cpuSeconds();
            const auto framesStart = counter.frames;
            runMessageLoop (measureMs, editor.get(), gesture, start);
            const auto wall = (juce::Time::getMillisecondCounterHiRes() - wallStart) * 0.001;
            const auto cpu = processCpuSeconds() - cpuStart;
            const auto audioCpu = audio.cpuSeconds() - audioStart;
            state.SetIterationTime (wall);
            state.counters["core_pct"] = 100.0 * cpu / wall;
            state.counters["audio_pct"] = 100.0 * audioCpu / wall;
            state.counters["window_pct"] = 100.0 * (cpu - audioCpu) / wall;
            state.counters["frames"] = (counter.frames - framesStart) / wall;
            state.counters["host_values"] = host.values / wall;
            state.counters["host_changes"] = host.changes / wall;
            if (ticks)
                state.counters["late_frames"] = ticks->late / wall;
        }
        if (gesture)
        {
            // The hand lets go where it is.
            const auto last = gesture ((juce::Time::getMillisecondCounterHiRes() - start) * 0.001);
            runMessageLoop (2, editor.get(), [last] (double) { return Hand{last.at, {}}; });
        }
    }

    editor->removeFromDesktop();
    editor.reset();
    processor.releaseResources();
    juce::Desktop::getInstance().setGlobalScaleFactor (1.0f);
}

void applyScales (benchmark::internal::Benchmark* b)
{
    for (const int percent : {100, 125, 150, 200})
        b->Arg (percent);
    b->ArgName ("scale_pct")->Iterations (1)->UseManualTime()->Unit (benchmark::kSecond);
}
} // namespace

BENCHMARK_CAPTURE (BM_Window, Standstill, Scene::standstill)->Apply (applyScales);
BENCHMARK_CAPTURE (BM_Window, NoSample, Scene::noSample)->Apply (applyScales);
BENCHMARK_CAPTURE (BM_Window, RecordsTurning, Scene::recordsTurning)->Apply (applyScales);
BENCHMARK_CAPTURE (BM_Window, ScratchPlaying, Scene::scratchPlaying)->Apply (applyScales);
BENCHMARK_CAPTURE (BM_Window, ChopVoices, Scene::chopVoices)->Apply (applyScales);
BENCHMARK_CAPTURE (BM_Window, KnobScratch, Scene::knobScratch)->Apply (applyScales);
BENCHMARK_CAPTURE (BM_Window, FineScratch, Scene::fineScratch)->Apply (applyScales);
BENCHMARK_CAPTURE (BM_Window, HandleDrag, Scene::handleDrag)->Apply (applyScales);
BENCHMARK_CAPTURE (BM_Window, CutDrag, Scene::cutDrag)->Apply (applyScales);
BENCHMARK_CAPTURE (BM_Window, SliceClicks, Scene::sliceClicks)->Apply (applyScales);
BENCHMARK_CAPTURE (BM_Window, StripHover, Scene::stripHover)->Apply (applyScales);
BENCHMARK_CAPTURE (BM_Window, HeldStill, Scene::heldStill)->Apply (applyScales);
BENCHMARK_CAPTURE (BM_Window, JuceIdle, Scene::juceIdle)->Apply (applyScales);
BENCHMARK_CAPTURE (BM_Window, JuceOneSquare, Scene::juceOneSquare)->Apply (applyScales);
BENCHMARK_CAPTURE (BM_Window, JuceTwoSquares, Scene::juceTwoSquares)->Apply (applyScales);

// JUCE runs for the whole program, on the main thread, which is also where the benchmarks run: the
// window and its timers need the message thread, and a JUCE started and stopped per run would
// reopen the display each time.
int main (int argc, char** argv)
{
    const juce::ScopedJuceInitialiser_GUI juceRuntime;
    benchmark::Initialize (&argc, argv);
    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

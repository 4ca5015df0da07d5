// SPDX-License-Identifier: GPL-3.0-or-later
// The drag chip's export of a ten-minute stereo selection at 48 kHz, which blocks the window while
// it runs: a selection exported for the first time (the file is written), and the same selection
// asked for again by the next drag or right-click (the file already written is handed out).
//
// Goal: asking again costs next to nothing (under a millisecond), whatever the first write took.
#include "BenchSamples.h"
#include "plugin/PluginProcessor.h"
#include "plugin/ProcessorHost.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>

namespace
{
using zoral::SampleData;
using zoral::ZoralAudioProcessor;

/** Selection files go to the music folder of a temporary HOME, removed again at the end. */
struct OwnHome
{
    OwnHome()
    {
        char pattern[] = "/tmp/tavo-bench-home-XXXXXX";
        if (mkdtemp (pattern) == nullptr)
            throw std::runtime_error ("cannot create a temporary HOME");
        path = pattern;
        setenv ("HOME", path.c_str(), 1);
        unsetenv ("XDG_MUSIC_DIR");
    }
    ~OwnHome() { juce::File (path).deleteRecursively(); }

    std::string path;
};
const OwnHome home;

/** A processor holding ten minutes of stereo audio, all of it but its very ends selected. */
struct Stage
{
    Stage()
    {
        processor.deliverSample (std::make_shared<SampleData> (zoral::bench::makeStereoSample (600.0, 48000.0)));
        select (0.0001f);
    }

    void select (float start) { zoral::test::setParameter (processor, "selStart", start); }

    /** The processor wants its timer and pool. Started per run: a static one would be shut down
        after the statics JUCE's shutdown uses. */
    const juce::ScopedJuceInitialiser_GUI juceRuntime;
    ZoralAudioProcessor processor;
};

void exportNewSelection (benchmark::State& state)
{
    Stage stage;
    int turn = 0;
    for (auto _ : state)
    {
        // Another frame each time: a file to write.
        state.PauseTiming();
        stage.select ((++turn % 2 == 0) ? 0.0001f : 0.0002f);
        state.ResumeTiming();

        const juce::File file = stage.processor.exportSelection();

        state.PauseTiming();
        if (!file.existsAsFile())
            throw std::runtime_error ("no selection file written");
        file.deleteFile();
        state.ResumeTiming();
    }
}
BENCHMARK (exportNewSelection)->Unit (benchmark::kMillisecond)->Iterations (6);

void exportSameSelectionAgain (benchmark::State& state)
{
    Stage stage;
    const juce::File first = stage.processor.exportSelection();
    for (auto _ : state)
    {
        const juce::File again = stage.processor.exportSelection();
        if (again != first)
            throw std::runtime_error ("the same selection was written again");
        benchmark::DoNotOptimize (again);
    }
    first.deleteFile();
}
BENCHMARK (exportSameSelectionAgain)->Unit (benchmark::kMillisecond);

} // namespace

// SPDX-License-Identifier: GPL-3.0-or-later
// Long test files and peak-memory measurement shared by the load and stretch benchmarks.
#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace zoral::bench
{

/** A stereo WAV in the temporary folder, removed again with this object. Written in chunks, so
    the writing process stays small. By default it holds a 120 BPM pattern (a decaying 60 Hz kick
    every beat, a noise hit on every eighth, over a quiet noise floor, panned a little differently
    per channel); given a loop, it holds that loop over and over. */
class TemporaryWav
{
public:
    /** Fills 'n' frames of the left and right channel from frame 'start' on. */
    using Frames = std::function<void (int start, int n, float* left, float* right)>;

    TemporaryWav (int frames, double sampleRate, int bitsPerSample)
        : TemporaryWav (frames, sampleRate, bitsPerSample, drumPattern (sampleRate))
    {
    }

    /** 'loop' (one or two channels) repeated until 'frames' are written. */
    TemporaryWav (int frames, double sampleRate, int bitsPerSample, const std::vector<std::vector<float>>& loop)
        : TemporaryWav (frames, sampleRate, bitsPerSample,
                        [&loop] (int start, int n, float* left, float* right)
                        {
                            const auto& l = loop.front();
                            const auto& r = loop.back();
                            const auto length = static_cast<int> (l.size());
                            for (int i = 0; i < n; ++i)
                            {
                                const auto at = static_cast<size_t> ((start + i) % length);
                                left[i] = l[at];
                                right[i] = r[at];
                            }
                        })
    {
    }

    TemporaryWav (int frames, double sampleRate, int bitsPerSample, const Frames& fill)
        : path (
              juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("tavo-bench", ".wav"))
    {
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (path.createOutputStream().release(), sampleRate, 2, bitsPerSample, {}, 0));
        constexpr int chunk = 65536;
        std::vector<float> left (chunk), right (chunk);
        for (int start = 0; start < frames; start += chunk)
        {
            const int n = std::min (chunk, frames - start);
            fill (start, n, left.data(), right.data());
            const float* channels[] = {left.data(), right.data()};
            writer->writeFromFloatArrays (channels, 2, n);
        }
    }

    ~TemporaryWav() { path.deleteFile(); }

    TemporaryWav (const TemporaryWav&) = delete;
    TemporaryWav& operator= (const TemporaryWav&) = delete;

    const juce::File& file() const noexcept { return path; }

private:
    static Frames drumPattern (double sampleRate)
    {
        return [sampleRate, noise = uint32_t{1}] (int start, int n, float* left, float* right) mutable
        {
            const int eighth = static_cast<int> (sampleRate * 0.25);
            for (int i = 0; i < n; ++i)
            {
                const int f = start + i;
                const int sinceEighth = f % eighth;
                const int sinceBeat = f % (2 * eighth);
                noise = noise * 1664525u + 1013904223u;
                const float white = static_cast<float> (noise >> 8) / 8388608.0f - 1.0f;
                const float kick = std::exp (-sinceBeat / 2600.0f) *
                                   std::sin (6.2831853f * 60.0f * sinceBeat / static_cast<float> (sampleRate));
                const float hit = std::exp (-sinceEighth / 900.0f) * white;
                left[i] = 0.6f * kick + 0.3f * hit + 0.003f * white;
                right[i] = 0.5f * kick + 0.4f * hit + 0.003f * white;
            }
        };
    }

    juce::File path;
};

/** A value of this process's /proc/self/status in kB ("VmRSS:", "VmHWM:"), or -1. */
inline long statusKilobytes (const char* key)
{
    std::ifstream status ("/proc/self/status");
    std::string line;
    while (std::getline (status, line))
        if (line.rfind (key, 0) == 0)
            return std::stol (line.substr (std::string (key).size()));
    return -1;
}

/** Lets VmHWM measure the peak of what follows instead of the whole process so far: resets it to
    the current resident size. */
inline void resetPeakResident()
{
    std::ofstream ("/proc/self/clear_refs") << "5";
}

/** What measureInChild found: whether the work succeeded, its wall time and the peak resident
    memory it added, plus up to four figures the work reports itself. */
struct ChildMeasurement
{
    bool ok = false;
    double seconds = 0.0;
    double peakAddedBytes = 0.0;
    double figures[4] = {};
};

/** Runs 'prepare' and then 'work' in a forked child: the peak resident size is reset after
    'prepare', so that peakAddedBytes is what 'work' alone added to it. 'work' returns whether it
    succeeded and may fill the four figures. Call it before this process holds large buffers that
    the child would inherit. */
inline ChildMeasurement measureInChild (const std::function<void()>& prepare,
                                        const std::function<bool (double* figures)>& work)
{
    int fds[2];
    if (pipe (fds) != 0)
        return {};
    const pid_t child = fork();
    if (child == 0)
    {
        close (fds[0]);
        prepare();
        ChildMeasurement m;
        resetPeakResident();
        const long before = statusKilobytes ("VmRSS:");
        const auto start = juce::Time::getMillisecondCounterHiRes();
        m.ok = work (m.figures);
        m.seconds = (juce::Time::getMillisecondCounterHiRes() - start) / 1000.0;
        m.peakAddedBytes = 1024.0 * static_cast<double> (statusKilobytes ("VmHWM:") - before);
        [[maybe_unused]] const auto written = write (fds[1], &m, sizeof (m));
        _exit (0);
    }
    close (fds[1]);
    ChildMeasurement m;
    if (read (fds[0], &m, sizeof (m)) != static_cast<ssize_t> (sizeof (m)))
        m = {};
    close (fds[0]);
    waitpid (child, nullptr, 0);
    return m;
}

} // namespace zoral::bench

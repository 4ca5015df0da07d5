// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <optional>
#include <utility>
#include <vector>

namespace zoral::test
{

/** A host's play head as a test sets it: what getPosition reports, whether the host accepts
    transport control, and every transportPlay request it received. */
class TestPlayHead : public juce::AudioPlayHead
{
public:
    /** No position at all while false (as a host that reports nothing). */
    bool hasPosition = true;
    std::optional<double> bpm = 120.0;
    bool playing = false;
    std::optional<double> ppq;
    /** A loop (cycle) the host plays, start and end in quarter notes. */
    std::optional<std::pair<double, double>> loop;
    bool controllable = false;
    std::vector<bool> playRequests;

    juce::Optional<PositionInfo> getPosition() const override
    {
        if (!hasPosition)
            return {};
        PositionInfo info;
        if (bpm)
            info.setBpm (*bpm);
        info.setIsPlaying (playing);
        if (ppq)
            info.setPpqPosition (*ppq);
        if (loop)
        {
            info.setIsLooping (true);
            info.setLoopPoints (LoopPoints{loop->first, loop->second});
        }
        return info;
    }

    bool canControlTransport() override { return controllable; }
    void transportPlay (bool shouldStartPlaying) override { playRequests.push_back (shouldStartPlaying); }
};

} // namespace zoral::test

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/SampleFixtures.h"
#include "engine/ZoralVoice.h"

#include <memory>
#include <utility>

namespace zoral::test
{

/** A prepared voice on a sample it keeps alive, with helpers to render frames. */
struct VoiceRig
{
    explicit VoiceRig (std::shared_ptr<SampleData> s, const FeelSettings& feel = linearFeel(),
                       double hostRate = 48000.0)
        : sample (std::move (s))
    {
        voice.setFeel (feel);
        voice.prepare (hostRate);
        voice.setSample (sample.get());
    }

    /** Renders one stereo frame; returns channel 0. */
    float frame()
    {
        voice.renderFrame (out, 2);
        return out[0];
    }

    /** Renders 'frames' frames; returns channel 0 of the last. */
    float run (int frames)
    {
        float last = 0.0f;
        for (int i = 0; i < frames; ++i)
            last = frame();
        return last;
    }

    std::shared_ptr<SampleData> sample;
    ZoralVoice voice;
    float out[2] = {0.0f, 0.0f};
};

} // namespace zoral::test

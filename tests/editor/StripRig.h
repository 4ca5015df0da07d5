// SPDX-License-Identifier: GPL-3.0-or-later
// A waveform strip at the window's size over a processor driven as a host drives it, with the
// strip's file actions recorded instead of handed to the system.
#pragma once

#include "editor/EditorFixtures.h"
#include "editor/SkinGeometry.h"
#include "editor/WaveformView.h"
#include "plugin/ProcessorRig.h"
#include "support/SliceFixtures.h"

#include <memory>
#include <vector>

namespace zoral::test
{

/** The strip's size in the window. */
constexpr int stripWidth = skin::geometry::stripBox.width;
constexpr int stripHeight = skin::geometry::stripBox.height;

/** A silent mono sample of 817 x framesPerPixel + 1 frames: frame k x framesPerPixel is drawn
    exactly at pixel column k, so cuts and slices land where a test wants them. */
inline std::shared_ptr<SampleData> alignedSample (int framesPerPixel = 100, float value = 0.0f)
{
    auto s = makeSample ({constant ((stripWidth - 1) * framesPerPixel + 1, value)});
    s->path = "/samples/aligned.wav";
    return s;
}

struct StripRig
{
    StripRig()
    {
        strip.setBounds (0, 0, stripWidth, stripHeight);
        strip.dragOut = [this] (const juce::File& f, juce::Component& source)
        {
            EXPECT_EQ (&source, &strip);
            dragged.push_back (f);
        };
        strip.reveal = [this] (const juce::File& f, juce::Component&) { revealed.push_back (f); };
    }

    ZoralAudioProcessor& processor() { return rig.processor; }

    /** Delivers 'sample' as a finished load does, lets the audio thread take it over and the strip
        receive the change message, then does what the window's refresh does for a new sample. */
    void show (std::shared_ptr<SampleData> sample)
    {
        rig.load (std::move (sample));
        rig.block (64);
        heard();
    }

    /** The processor's pending change message reaches the strip; the refresh recomputes the cuts. */
    void heard()
    {
        processor().dispatchPendingMessages();
        strip.updateSlices();
    }

    /** Sets a parameter as the host would, runs a block so the audio thread sees it, and updates
        the cuts as the window's refresh does after such a change. */
    void set (const char* id, float value)
    {
        rig.set (id, value);
        rig.block (64);
        strip.updateSlices();
    }

    void chopMode() { set ("playMode", 1.0f); }

    /** Hand-placed cuts at these pixel columns of an alignedSample (framesPerPixel frames each),
        in FREE slicing. */
    void freeCutsAtColumns (std::initializer_list<int> columns, int framesPerPixel = 100)
    {
        std::vector<int> cuts;
        for (const int x : columns)
            cuts.push_back (x * framesPerPixel);
        processor().publishFreeSlices (sliceSet (cuts));
        set ("chopSliceMode", 2.0f);
    }

    ProcessorRig rig;
    WaveformView strip{rig.processor};
    Pointer pointer{strip};
    std::vector<juce::File> dragged;
    std::vector<juce::File> revealed;
};

} // namespace zoral::test

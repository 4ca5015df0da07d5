// SPDX-License-Identifier: GPL-3.0-or-later
// The record knobs: each at a few values, skinned as the window installs them and on their own
// procedural record, as a knob draws itself without skin images.

#include "Scenes.h"

#include "editor/Skin.h"
#include "editor/SkinGeometry.h"
#include "editor/ZoralEditor.h"
#include "editor/ZoralKnob.h"
#include "plugin/PluginProcessor.h"

namespace zoral::snapshot
{
namespace
{
constexpr int knobSize = skin::geometry::speedKnobBox.width; // as the window places them

struct KnobSpec
{
    const char* parameterId;
    ZoralKnob::Mode mode;
    juce::Colour colour;
    const char* label;
    int seed;
    ZoralKnob::Skin (*skin)(); ///< the window's own
    int detents;
    float marker;
};

const KnobSpec speedKnob{"speed", ZoralKnob::Mode::bipolar, skin::pink, "PLAYBACK SPEED", 7, ZoralEditor::speedRecordSkin, 0, 0.72f};
const KnobSpec retrigKnob{"retrig", ZoralKnob::Mode::unipolar, skin::cyan, "RETRIGGER SPEED", 42, ZoralEditor::retrigRecordSkin, 13, -1.0f};
const KnobSpec chopKnob{"chopSlices", ZoralKnob::Mode::unipolar, skin::cyan, "CHOP SLICES", 42, ZoralEditor::chopRecordSkin, 11, -1.0f};

/** One knob drawn at each of 'values', side by side, turned a little further each time. */
juce::Image knobRow (const KnobSpec& spec, bool skinned, std::initializer_list<float> values)
{
    ZoralAudioProcessor processor;
    auto& parameter = *processor.apvts.getParameter (spec.parameterId);
    ZoralKnob knob (parameter, spec.mode, spec.colour, spec.label, spec.seed);
    if (skinned)
        knob.setSkin (spec.skin());
    knob.detents = spec.detents;
    knob.marker = spec.marker;
    knob.setBounds (0, 0, knobSize, knobSize);

    juce::Image sheet (juce::Image::ARGB, knobSize * static_cast<int> (values.size()), knobSize, true);
    juce::Graphics g (sheet);
    g.fillAll (juce::Colour (0xFF0A0A0C));
    int x = 0;
    for (const auto v : values)
    {
        parameter.setValueNotifyingHost (v);
        knob.spinSpeed = 0.5556;
        knob.advanceSpin (0.37);
        g.drawImageAt (renderComponent (knob), x, 0);
        x += knobSize;
    }
    return sheet;
}

const SceneList list{
    {"knob_speed_skinned", [] { return knobRow (speedKnob, true, {0.5f, 0.72f, 0.2f, 1.0f}); }},
    {"knob_retrig_skinned", [] { return knobRow (retrigKnob, true, {0.0f, 0.4f, 1.0f}); }},
    {"knob_chop_skinned", [] { return knobRow (chopKnob, true, {0.0f, 0.4f, 0.8f}); }},
    {"knob_speed_fallback", [] { return knobRow (speedKnob, false, {0.5f, 0.72f, 0.2f}); }},
    {"knob_retrig_fallback", [] { return knobRow (retrigKnob, false, {0.0f, 0.4f, 1.0f}); }},
};

} // namespace
} // namespace zoral::snapshot

// SPDX-License-Identifier: GPL-3.0-or-later
// What the window says: the chop record's own label, and what hovering a control tells, in each mode
// the window can be in.

#include "editor/EditorRig.h"
#include "editor/Skin.h"
#include "editor/SkinGeometry.h"
#include "support/NamedCases.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace zoral::test
{
namespace
{
namespace geometry = skin::geometry;

//==================================================================================================
// The chop record

/** How a record's label image shows on a knob of the window's size whose record is turned by
    'angle' (radians, clockwise), drawn by JUCE's own resampling. */
juce::Image labelOnKnob (const juce::Image& label, juce::Rectangle<int> knob, float angle)
{
    const auto half = static_cast<float> (knob.getWidth()) * 0.5f;
    const auto recordRadius = static_cast<float> (geometry::knobRecordRadiusUnits / geometry::knobHalfWidthUnits) * half;
    const auto scale = 2.0f * recordRadius / static_cast<float> (geometry::recordFill) / static_cast<float> (label.getWidth());
    const auto middle = static_cast<float> (label.getWidth()) * 0.5f;

    juce::Image out (juce::Image::ARGB, knob.getWidth(), knob.getHeight(), true);
    juce::Graphics g (out);
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    g.drawImageTransformed (label, juce::AffineTransform::translation (-middle, -middle)
                                       .scaled (scale)
                                       .rotated (angle)
                                       .translated (half, static_cast<float> (knob.getHeight()) * 0.5f));
    return out;
}

int distance (juce::Colour a, juce::Colour b)
{
    return std::abs (a.getRed() - b.getRed()) + std::abs (a.getGreen() - b.getGreen()) + std::abs (a.getBlue() - b.getBlue());
}

TEST (ZoralEditorChopRecord, CarriesItsOwnLabelTurningWithTheRecord)
{
    EditorRig r;
    auto& e = r.window();
    r.hostSets ("playMode", 1.0f);
    ASSERT_TRUE (e.chopKnob.isVisible());
    const auto chopLabel = skin::image ("label_chop.png");
    const auto retrigLabel = skin::image ("label_retrig.png");
    ASSERT_TRUE (chopLabel.isValid());

    // Upright, part way round, and upside down as every label is half the time.
    for (const double angle : {0.0, 1.3, juce::MathConstants<double>::pi})
    {
        SCOPED_TRACE (angle);
        e.chopKnob.spinSpeed = (angle - e.chopKnob.getSpinAngle()) / juce::MathConstants<double>::twoPi;
        e.chopKnob.advanceSpin (1.0);
        const auto shown = render (e.chopKnob);
        const auto asChop = labelOnKnob (chopLabel, e.chopKnob.getLocalBounds(), static_cast<float> (angle));
        const auto asRetrig = labelOnKnob (retrigLabel, e.chopKnob.getLocalBounds(), static_cast<float> (angle));

        // Where the two labels differ (their titles), the record shows the chop label's pixels.
        double fromChop = 0.0;
        double fromRetrig = 0.0;
        int pixels = 0;
        for (int y = 0; y < shown.getHeight(); ++y)
            for (int x = 0; x < shown.getWidth(); ++x)
                if (distance (asChop.getPixelAt (x, y), asRetrig.getPixelAt (x, y)) > 150)
                {
                    fromChop += distance (shown.getPixelAt (x, y), asChop.getPixelAt (x, y));
                    fromRetrig += distance (shown.getPixelAt (x, y), asRetrig.getPixelAt (x, y));
                    ++pixels;
                }
        ASSERT_GT (pixels, 100);
        // (The knob resamples the art twice, once to its size and once turned, so even the right
        // label differs a little at the letters' edges.)
        EXPECT_LT (fromChop, 0.4 * fromRetrig) << fromChop / pixels << " against " << fromRetrig / pixels << " a pixel";
    }
}

//==================================================================================================
// Tooltips

/** The modes a tooltip can depend on. */
enum class Mode
{
    scratchHostTempo, ///< SCRATCH, SYNC, with the host's tempo
    scratchOwnTempo,  ///< SCRATCH without a host tempo
    scratchHz,
    chop,
    bpmSync,
    bpmSyncChop
};

void enter (EditorRig& r, Mode mode)
{
    if (mode == Mode::scratchOwnTempo)
        r.rig.playHead.bpm.reset();
    if (mode == Mode::scratchHz)
        r.rig.set ("retrigMode", 1.0f);
    if (mode == Mode::chop || mode == Mode::bpmSyncChop)
        r.rig.set ("playMode", 1.0f);
    if (mode == Mode::bpmSync || mode == Mode::bpmSyncChop)
        r.rig.set ("bpmSync", 1.0f);
    r.block();
    r.tick();
}

/** What the window's tooltip shows while the pointer rests on 'c': the text of the tooltip client
    JUCE asks (none for a component that is not one). */
juce::String tipOf (juce::Component& c)
{
    auto* client = dynamic_cast<juce::TooltipClient*> (&c);
    return client != nullptr ? client->getTooltip() : juce::String();
}

enum class Control
{
    strip,
    tempoBox,
    speedRecord,
    retrigRecord,
    chopRecord
};

juce::Component& controlOf (ZoralEditor& e, Control control)
{
    switch (control)
    {
        case Control::strip: return e.waveform;
        case Control::tempoBox: return e.tempoBox;
        case Control::speedRecord: return e.speedKnob;
        case Control::retrigRecord: return e.retrigKnob;
        case Control::chopRecord: return e.chopKnob;
    }
    return e.waveform;
}

struct TipCase
{
    const char* name;
    Mode mode;
    Control control;
    std::vector<const char*> says;
    std::vector<const char*> neverSays;
};

using ZoralEditorTooltips = NamedCaseTest<TipCase>;

TEST_P (ZoralEditorTooltips, DescribeTheModeTheWindowIsIn)
{
    const auto& c = GetParam();
    EditorRig r;
    auto& e = r.window();
    enter (r, c.mode);
    auto& control = controlOf (e, c.control);
    ASSERT_TRUE (control.isVisible());

    const auto tip = tipOf (control);
    for (const auto* words : c.says)
        EXPECT_TRUE (tip.containsIgnoreCase (words)) << words << " missing from: " << tip;
    for (const auto* words : c.neverSays)
        EXPECT_FALSE (tip.containsIgnoreCase (words)) << words << " in: " << tip;

    // The tempo box invites a double-click exactly where one opens it for typing.
    if (c.control == Control::tempoBox)
    {
        EXPECT_EQ (tip.containsIgnoreCase ("double-click"), e.tempoBox.isEditableOnDoubleClick()) << tip;
    }
}

const std::vector<const char*> dragShiftAndDoubleClick{"drag up or down", "shift-drag", "double-click"};

std::vector<const char*> with (std::vector<const char*> words, const char* more)
{
    words.push_back (more);
    return words;
}

INSTANTIATE_TEST_SUITE_P (
    Cases, ZoralEditorTooltips,
    testing::Values (
        TipCase{"stripInScratch", Mode::scratchHostTempo, Control::strip, {"SCRATCH", "point"}, {"CHOP", "slice"}},
        TipCase{"stripInChop", Mode::chop, Control::strip, {"CHOP", "slice"}, {"SCRATCH"}},
        TipCase{"tempoBoxWithoutHostTempo", Mode::scratchOwnTempo, Control::tempoBox, {"double-click to type"}, {}},
        TipCase{"tempoBoxWithHostTempo", Mode::scratchHostTempo, Control::tempoBox, {"DAW"}, {"double-click", "type"}},
        TipCase{"tempoBoxInChop", Mode::chop, Control::tempoBox, {"keys"}, {"double-click", "type"}},
        TipCase{"tempoBoxWithBpmSync", Mode::bpmSync, Control::tempoBox, {"BPM SYNC", "double-click"}, {}},
        TipCase{"tempoBoxWithBpmSyncInChop", Mode::bpmSyncChop, Control::tempoBox, {"BPM SYNC", "double-click"}, {"keys"}},
        TipCase{"speedRecord", Mode::scratchHostTempo, Control::speedRecord, with (dragShiftAndDoubleClick, "+1x"), {}},
        TipCase{"retrigRecordInSync", Mode::scratchHostTempo, Control::retrigRecord,
                with (dragShiftAndDoubleClick, "note lengths"), {"Hz"}},
        TipCase{"retrigRecordInHz", Mode::scratchHz, Control::retrigRecord, with (dragShiftAndDoubleClick, "Hz"),
                {"note lengths"}},
        TipCase{"chopRecord", Mode::chop, Control::chopRecord, with (dragShiftAndDoubleClick, "8 slices"), {}}),
    CaseName{});

TEST (ZoralEditorTooltips, FollowTheModeBackAndForth)
{
    EditorRig r;
    auto& e = r.window();
    const auto stripTip = [&e] { return tipOf (e.waveform); };
    const auto scratch = stripTip();
    r.hostSets ("playMode", 1.0f);
    const auto chop = stripTip();
    r.hostSets ("playMode", 0.0f);
    EXPECT_NE (scratch, chop);
    EXPECT_EQ (stripTip(), scratch);
}

} // namespace
} // namespace zoral::test

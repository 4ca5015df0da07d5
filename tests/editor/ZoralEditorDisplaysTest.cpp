// SPDX-License-Identifier: GPL-3.0-or-later
// The window on displays unlike the tests' usual one. What the window asks its peer to draw is
// checked, not what the screen shows: a server may expose the part of a window that a resize
// uncovers, but one without the shared-memory extension (a remote desktop's) was seen not to, and
// there only what the window asks for is ever drawn.

#include "editor/EditorRig.h"

#include <gtest/gtest.h>

namespace zoral::test
{
namespace
{

/** A see-through layer over the whole window that notes every area the window's peer draws. */
class PaintedArea : public juce::Component
{
public:
    explicit PaintedArea (juce::Component& window)
    {
        setInterceptsMouseClicks (false, false);
        setBounds (window.getLocalBounds());
        window.addAndMakeVisible (this);
    }

    void paint (juce::Graphics& g) override { painted.add (g.getClipBounds()); }

    juce::RectangleList<int> painted;
};

const ScaleChange growingChanges[] = {
    {"From125To150", 1.25f, 1.5f},
    {"From100To200", 1.0f, 2.0f},
    {"From100To110", 1.0f, 1.1f},
};

using ZoralEditorOnAnotherScale = testing::TestWithParam<ScaleChange>;

// The window goes to a display of a larger scale while it is open: every pixel of it is drawn
// again, the part the window grew by included.
TEST_P (ZoralEditorOnAnotherScale, AWindowGrownByTheScaleIsDrawnWhole)
{
    const auto& change = GetParam();
    const DisplayScale display (change.from);
    EditorRig r;
    r.window().setTopLeftPosition (0, 0);
    r.pointer().move (1.0f, 1.0f); // puts the window on the screen
    PaintedArea layer (r.window());
    const auto settle = [] { juce::MessageManager::getInstance()->runDispatchLoopUntil (300); };
    settle();

    layer.painted.clear();
    juce::Desktop::getInstance().setGlobalScaleFactor (change.to);
    settle();

    ASSERT_EQ (r.window().getBounds().getWidth(), ZoralEditor::windowWidth);
    ASSERT_EQ (r.window().getBounds().getHeight(), ZoralEditor::windowHeight);
    juce::RectangleList<int> undrawn (r.window().getLocalBounds());
    undrawn.subtract (layer.painted);
    EXPECT_TRUE (undrawn.isEmpty()) << "left undrawn: " << undrawn.getBounds().toString();
}

INSTANTIATE_TEST_SUITE_P (Changes, ZoralEditorOnAnotherScale, testing::ValuesIn (growingChanges),
                          [] (const testing::TestParamInfo<ScaleChange>& row) { return std::string (row.param.name); });

} // namespace
} // namespace zoral::test

// SPDX-License-Identifier: GPL-3.0-or-later
// The window on displays unlike the tests' usual one. What the window asks its peer to draw is
// checked, not what the screen shows. These cases run once more on a display without the
// shared-memory extension (tests/CMakeLists.txt), where the server draws nothing of a window again
// on its own: there a part the window does not ask for stays as the screen left it.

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
    // Waits (at most three seconds) until the window has drawn all of itself since the last
    // clear; what it left undrawn.
    const auto undrawnAfterWaiting = [&]
    {
        juce::RectangleList<int> undrawn;
        for (int wait = 0; wait < 150; ++wait)
        {
            juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
            undrawn = juce::RectangleList<int> (r.window().getLocalBounds());
            undrawn.subtract (layer.painted);
            if (undrawn.isEmpty())
                break;
        }
        return undrawn;
    };
    ASSERT_TRUE (undrawnAfterWaiting().isEmpty()) << "the window never drew itself";

    layer.painted.clear();
    juce::Desktop::getInstance().setGlobalScaleFactor (change.to);
    const auto undrawn = undrawnAfterWaiting();
    ASSERT_EQ (r.window().getWidth(), ZoralEditor::windowWidth);
    ASSERT_EQ (r.window().getHeight(), ZoralEditor::windowHeight);
    EXPECT_TRUE (undrawn.isEmpty()) << "left undrawn, within " << undrawn.getBounds().toString();
}

INSTANTIATE_TEST_SUITE_P (Changes, ZoralEditorOnAnotherScale, testing::ValuesIn (growingChanges),
                          [] (const testing::TestParamInfo<ScaleChange>& row) { return std::string (row.param.name); });

} // namespace
} // namespace zoral::test

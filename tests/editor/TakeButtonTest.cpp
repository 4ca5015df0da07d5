// SPDX-License-Identifier: GPL-3.0-or-later
// The REC button: its click, its right-click and the take dragged out of it, with a real pointer
// over a button in its own window.

#include "editor/EditorFixtures.h"
#include "editor/TakeButton.h"
#include "support/SignalFixtures.h"

#include <gtest/gtest.h>

#include <vector>

namespace zoral::test
{
namespace
{

/** A REC button at the window's size whose clicks, right-clicks and drag-outs are counted, with
    a take file on disk for it to drag. */
struct RecRig
{
    RecRig()
    {
        take = freshFixtureFolder ("take-button").getChildFile ("TAVO take 2024-01-01 12.00.00.wav");
        take.replaceWithText ("RIFF");
        file = take;
        button.setBounds (0, 0, 53, 29);
        button.onClick = [this] { ++clicks; };
        button.getTakeFile = [this] { return file; };
        button.onRightClick = [this] { ++rightClicks; };
        button.dragOut = [this] (const juce::File& f, juce::Component& source)
        {
            EXPECT_EQ (&source, &button);
            dragged.push_back (f);
        };
    }

    juce::File take;
    juce::File file; ///< what the editor hands out: the last take, or nothing while recording
    TakeButton button;
    int clicks = 0;
    int rightClicks = 0;
    std::vector<juce::File> dragged;
};

TEST (TakeButton, DragOfEightPixelsDragsTheTakeFileItself)
{
    RecRig r;
    Pointer pointer (r.button);
    pointer.press (20.0f, 14.0f);
    pointer.drag (27.0f, 14.0f); // 7 px: nothing yet
    EXPECT_TRUE (r.dragged.empty());
    pointer.drag (28.0f, 14.0f);
    pointer.drag (40.0f, 20.0f); // every drag event past the distance asks again
    pointer.release (40.0f, 20.0f);

    ASSERT_EQ (r.dragged.size(), 2u);
    EXPECT_EQ (r.dragged[0].getFullPathName(), r.take.getFullPathName()); // no copy
    EXPECT_EQ (r.dragged[1], r.take);
}

TEST (TakeButton, NothingToDragDragsNothing)
{
    struct
    {
        const char* name;
        bool unset;
        juce::File file;
    } const cases[] = {// What the window hands out before the first take and while one records
                       // (ZoralEditorRec drives that through the window's own callback).
                       {"an empty file", false, juce::File()},
                       {"the take was deleted", false, juce::File ("/nowhere/TAVO take.wav")},
                       {"no file callback", true, juce::File()}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        RecRig r;
        r.file = c.file;
        if (c.unset)
            r.button.getTakeFile = nullptr;
        Pointer pointer (r.button);
        pointer.press (20.0f, 14.0f);
        pointer.drag (45.0f, 14.0f);
        pointer.release (45.0f, 14.0f);
        EXPECT_TRUE (r.dragged.empty());
    }
}

// Only a short drag clicks. Once the take is dragged out the press belongs to that drag: the
// release ends it (where the system still tells the window of the release, as X11 does), also when
// the player brings the take back and lets go over REC, and it starts or stops no take.
TEST (TakeButton, ADragOfSevenPixelsIsStillAClickAndEightDragTheTake)
{
    struct
    {
        const char* name;
        std::vector<juce::Point<float>> path; ///< from a press at (20, 14); released at the end
        bool dragsOut;
    } const cases[] = {{"6.4 px", {{25.0f, 18.0f}}, false},
                       {"7 px", {{27.0f, 14.0f}}, false},
                       {"7.4 px, rounded to 7", {{25.0f, 19.5f}}, false},
                       {"8 px", {{28.0f, 14.0f}}, true},
                       {"out of the button and back", {{28.0f, 14.0f}, {120.0f, 60.0f}, {20.0f, 14.0f}}, true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        RecRig r;
        WindowPointer pointer (r.button);
        pointer.press (20.0f, 14.0f);
        for (const auto& to : c.path)
            pointer.drag (to.x, to.y);
        pointer.release (c.path.back().x, c.path.back().y);
        EXPECT_EQ (r.dragged.empty(), !c.dragsOut);
        EXPECT_EQ (r.clicks, c.dragsOut ? 0 : 1) << "a release on the button starts or stops a take";
        EXPECT_FALSE (r.button.isDown());
    }
}

TEST (TakeButton, RightClickGoesToTheEditorAndNeverClicks)
{
    RecRig r;
    WindowPointer pointer (r.button);
    pointer.click (20.0f, 14.0f, Pointer::right());
    EXPECT_EQ (r.rightClicks, 1);

    // A right-button press that wobbles a pixel or two before it lets go.
    pointer.press (20.0f, 14.0f, Pointer::right());
    pointer.drag (21.0f, 15.0f);
    pointer.drag (22.0f, 15.0f);
    pointer.release (22.0f, 15.0f);
    EXPECT_EQ (r.rightClicks, 2);

    EXPECT_EQ (r.clicks, 0);
    EXPECT_TRUE (r.dragged.empty());
    EXPECT_FALSE (r.button.isDown());
}

TEST (TakeButton, RightClickWithoutCallbackDoesNothing)
{
    RecRig r;
    r.button.onRightClick = nullptr;
    WindowPointer pointer (r.button);
    pointer.click (20.0f, 14.0f, Pointer::right());
    EXPECT_EQ (r.clicks, 0);
}

} // namespace
} // namespace zoral::test

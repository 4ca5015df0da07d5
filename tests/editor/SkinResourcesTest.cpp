// SPDX-License-Identifier: GPL-3.0-or-later
// The embedded skin: every image the window draws is there, at the size and kind it is drawn for.

#include "editor/Skin.h"
#include "editor/SkinGeometry.h"

#include <gtest/gtest.h>

namespace zoral::skin
{
namespace
{

struct ImageCase
{
    const char* file;
    int width;
    int height;
    bool alpha;
};

constexpr ImageCase kImages[] = {
    {"background.png", geometry::backgroundWidth, geometry::backgroundHeight, false},
    {"btn_amber.png", 486, 230, true},
    {"btn_blue.png", 490, 230, true},
    {"btn_cyan.png", 489, 234, true},
    {"btn_off.png", 489, 223, true},
    {"btn_pink.png", 486, 228, true},
    {"btn_readout.png", 489, 223, true},
    {"knob_cyan.png", 220, 220, true},
    {"knob_pink.png", 220, 220, true},
    {"label_retrig.png", 760, 760, true},
    {"label_speed.png", 760, 760, true},
    {"record_retrig.png", 760, 760, true},
    {"record_speed.png", 760, 760, true},
    {"ring_retrig.png", 800, 800, true},
    {"ring_speed.png", 800, 800, true},
};

TEST (SkinImages, EveryImageDecodesAtItsSizeAndKind)
{
    for (const auto& c : kImages)
    {
        SCOPED_TRACE (c.file);
        const auto img = image (c.file);
        ASSERT_TRUE (img.isValid());
        EXPECT_EQ (img.getWidth(), c.width);
        EXPECT_EQ (img.getHeight(), c.height);
        EXPECT_EQ (img.hasAlphaChannel(), c.alpha);
    }
}

TEST (SkinImages, NameWithoutResourceIsNull)
{
    EXPECT_FALSE (image ("nothing.png").isValid());
    EXPECT_FALSE (image ("").isValid());
}

} // namespace
} // namespace zoral::skin

// SPDX-License-Identifier: GPL-3.0-or-later
// The embedded skin: every image the window draws is there, at the size and kind it is drawn for.

#include "editor/Skin.h"
#include "editor/SkinGeometry.h"
#include "support/NamedCases.h"

#include <TavoSkin.h>
#include <gtest/gtest.h>

#include <cstring>

namespace zoral::skin
{
namespace
{
using test::CaseName;
using test::NamedCaseTest;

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
    {"label_chop.png", 760, 760, true},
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

// ---- The TavoSkin index ------------------------------------------------------------------------

TEST (SkinIndex, ListsEveryImageInFileOrderWithItsResourceName)
{
    ASSERT_EQ (TavoSkin::namedResourceListSize, static_cast<int> (std::size (kImages)));
    for (int i = 0; i < TavoSkin::namedResourceListSize; ++i)
    {
        const juce::String file (kImages[i].file);
        SCOPED_TRACE (file);
        EXPECT_EQ (juce::String (TavoSkin::originalFilenames[i]), file);
        EXPECT_EQ (juce::String (TavoSkin::namedResourceList[i]), file.replaceCharacter ('.', '_'));
        EXPECT_STREQ (TavoSkin::getNamedResourceOriginalFilename (TavoSkin::namedResourceList[i]), kImages[i].file);
    }
}

TEST (SkinIndex, EachNameFindsItsOwnPngBytesFollowedByAZeroByte)
{
    const char* seen[std::size (kImages)] = {};
    for (int i = 0; i < TavoSkin::namedResourceListSize; ++i)
    {
        SCOPED_TRACE (TavoSkin::namedResourceList[i]);
        int size = -1;
        const auto* data = TavoSkin::getNamedResource (TavoSkin::namedResourceList[i], size);
        ASSERT_NE (data, nullptr);
        ASSERT_GT (size, 20);
        // A whole PNG file: its signature first and its end chunk (IEND and its CRC) last, so the
        // size counts the file's bytes and no more.
        EXPECT_EQ (std::memcmp (data, "\x89PNG\r\n\x1a\n", 8), 0);
        EXPECT_EQ (std::memcmp (data + size - 12, "\0\0\0\0IEND\xae\x42\x60\x82", 12), 0);
        EXPECT_EQ (data[size], 0);
        for (int j = 0; j < i; ++j)
            EXPECT_NE (data, seen[j]); // no two names share a hash, so none finds another's data
        seen[i] = data;
    }
}

struct LookupCase
{
    const char* name;
    const char* resourceName;
};

using SkinIndexMisses = NamedCaseTest<LookupCase>;

TEST_P (SkinIndexMisses, NamesThatAreNotResourcesFindNothing)
{
    int size = 123;
    EXPECT_EQ (TavoSkin::getNamedResource (GetParam().resourceName, size), nullptr);
    EXPECT_EQ (size, 0);
    EXPECT_EQ (TavoSkin::getNamedResourceOriginalFilename (GetParam().resourceName), nullptr);
}

INSTANTIATE_TEST_SUITE_P (Cases, SkinIndexMisses,
                          testing::Values (LookupCase{"null", nullptr}, LookupCase{"empty", ""},
                                           LookupCase{"fileName", "btn_off.png"}, LookupCase{"otherCase", "BTN_OFF_PNG"},
                                           LookupCase{"prefix", "btn_off"}, LookupCase{"longer", "btn_off_png_"},
                                           LookupCase{"highBytes", "btn_\xc3\xb6" "ff_png"}),
                          CaseName{});

TEST (SkinIndex, LookupGoesByTheNameHashAlone)
{
    // "ff" and "gG" add the same to the name's hash (31 x 'f' + 'f' = 31 x 'g' + 'G'): the index
    // matches hashes without comparing names, so this stranger finds btn_off's bytes. Only the skin's
    // own image function calls it, always with a name made from a real file name.
    int size = 0;
    int offSize = 0;
    EXPECT_EQ (TavoSkin::getNamedResource ("btn_ogG_png", size), TavoSkin::getNamedResource ("btn_off_png", offSize));
    EXPECT_EQ (size, offSize);
    // The original file name is found by comparing names.
    EXPECT_EQ (TavoSkin::getNamedResourceOriginalFilename ("btn_ogG_png"), nullptr);
}

TEST (SkinImages, NameWithoutResourceIsNull)
{
    EXPECT_FALSE (image ("nothing.png").isValid());
    EXPECT_FALSE (image ("").isValid());
}

} // namespace
} // namespace zoral::skin

// SPDX-License-Identifier: GPL-3.0-or-later
// The skin's drawing: the typeface stand-in, the three-slice button images, button states and texts,
// popup menus and the skinned sliders, read back as pixels.

#include "SkinTestSupport.h"

#include "editor/Skin.h"
#include "editor/SkinLookAndFeel.h"
#include "support/NamedCases.h"

namespace zoral::skin
{
namespace
{
using test::CaseName;
using test::NamedCaseTest;
using test::channelDistance;

/** The sum of alpha of every pixel: how much ink a drawing left. */
double ink (const juce::Image& image)
{
    // Alpha is read as 0..1, so each fully opaque pixel adds 1 and a canvas with nothing drawn
    // sums to exactly 0.0; the null-input test relies on that to compare with EXPECT_EQ.
    double sum = 0.0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            sum += image.getPixelAt (x, y).getFloatAlpha();
    return sum;
}

/** The brightest red channel of an image drawn over black. */
int brightest (const juce::Image& image)
{
    // Starting at 0 means an all-black canvas gives 0; only the red channel is read, which for
    // white or grey text over black tracks how bright the text is.
    int best = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            best = juce::jmax (best, static_cast<int> (image.getPixelAt (x, y).getRed()));
    return best;
}

/** Premultiplied channels of a pixel, 0..1. */
struct Premultiplied
{
    // Each colour channel is already multiplied by alpha, so layers composite with plain sums and
    // a fully transparent pixel is all zeros.
    float a, r, g, b;
    static Premultiplied of (juce::Colour c)
    {
        const auto alpha = c.getFloatAlpha();
        // Example: red at half alpha becomes {0.5, 0.5, 0, 0}.
        return {alpha, c.getFloatRed() * alpha, c.getFloatGreen() * alpha, c.getFloatBlue() * alpha};
    }
    /** 'top' at 'opacity' over this. */
    Premultiplied under (Premultiplied top, float opacity) const
    {
        // Standard source-over: the layer covers top.a x opacity and the rest shows through; an
        // opaque top at 0.25 keeps 0.75 of what lies below.
        const auto keep = 1.0f - top.a * opacity;
        return {top.a * opacity + a * keep, top.r * opacity + r * keep, top.g * opacity + g * keep, top.b * opacity + b * keep};
    }
};

// The default tolerance is three 8-bit steps, which covers rounding from drawing and from
// snapshots.
void expectNear (Premultiplied actual, Premultiplied expected, float tolerance = 3.0f / 255.0f)
{
    EXPECT_NEAR (actual.a, expected.a, tolerance);
    EXPECT_NEAR (actual.r, expected.r, tolerance);
    EXPECT_NEAR (actual.g, expected.g, tolerance);
    EXPECT_NEAR (actual.b, expected.b, tolerance);
}

//==================================================================================================
// Typeface

TEST (SkinFont, BoldAndPlainBothRenderAndDifferAtEveryWindowSize)
{
    const auto name = font (14.0f, true).getTypefacePtr()->getName();
    EXPECT_TRUE (name == "Avenir Next" || name == "Inter") << name; // setup installs Inter where Avenir Next is missing

    // Half-pixel heights are included so that fractional sizes are checked as well as whole ones.
    for (const auto height : {11.0f, 11.5f, 12.0f, 12.5f, 13.0f, 14.0f, 14.5f, 15.5f, 16.0f})
    {
        SCOPED_TRACE (height);
        // Each call draws the same caption in white on a fresh transparent image and returns its
        // ink, so the plain and bold sums can be compared directly.
        const auto render = [height] (bool bold)
        {
            juce::Image image (juce::Image::ARGB, 200, 30, true);
            juce::Graphics g (image);
            g.setFont (font (height, bold));
            g.setColour (juce::Colours::white);
            g.drawText ("PLAYBACK SPEED", image.getBounds(), juce::Justification::centredLeft, false);
            return ink (image);
        };
        const auto plain = render (false);
        const auto bold = render (true);
        // Above 20 means the plain face really drew glyphs; bold must then leave at least 8% more
        // ink than plain at the same height.
        EXPECT_GT (plain, 20.0);
        EXPECT_GT (bold, plain * 1.08);
    }
}

//==================================================================================================
// Three-slice button images

/** A button picture whose left cap (70 columns, or less on a narrow picture), middle and right cap
    are red, green and blue, so that where each lands can be read off. */
juce::Image slicedPicture (int width, int cap)
{
    // All pictures are 230 rows tall; the image starts cleared to transparent and the three clears
    // cover every column.
    juce::Image image (juce::Image::ARGB, width, 230, true);
    image.clear ({0, 0, cap, 230}, juce::Colours::red);
    // Green is given with full alpha so that sliceAt sees the middle as opaque.
    image.clear ({cap, 0, width - 2 * cap, 230}, juce::Colour (0xFF00FF00));
    image.clear ({width - cap, 0, cap, 230}, juce::Colours::blue);
    return image;
}

enum class Slice
{
    none,
    left,
    middle,
    right
};

// Classifies a canvas pixel by its dominant channel, so the test can read which part of the
// picture landed there.
Slice sliceAt (const juce::Image& image, int x, int y)
{
    const auto c = image.getPixelAt (x, y);
    // Pixels under half alpha count as empty, so faint anti-aliased edges are not mistaken for a
    // slice.
    if (c.getAlpha() < 128)
        return Slice::none;
    if (c.getRed() > c.getGreen() && c.getRed() > c.getBlue())
        return Slice::left;
    // When red does not win, green over blue means the middle and anything else means the right
    // cap.
    return c.getGreen() > c.getBlue() ? Slice::middle : Slice::right;
}

struct SliceCase
{
    const char* name;
    int imageWidth;
    int capColumns; // of the picture
    juce::Rectangle<float> area;
    // All are canvas pixel positions: the outer columns of the drawing, the last left-cap column,
    // the first right-cap column, and the top and bottom rows.
    int firstColumn, lastLeftColumn, firstRightColumn, lastColumn, firstRow, lastRow;
};

using SkinButtonImage = NamedCaseTest<SliceCase>;

TEST_P (SkinButtonImage, CapsKeepTheirWidthAndTheGlowMarginGrowsTheArea)
{
    const auto& c = GetParam();
    // At 160 x 60 the canvas has room for the 112 x 27 area plus the glow margin on every side, so
    // empty probes just outside it can be read.
    juce::Image canvas (juce::Image::ARGB, 160, 60, true);
    {
        juce::Graphics g (canvas);
        drawButtonImage (g, slicedPicture (c.imageWidth, c.capColumns), c.area, 1.0f);
    }
    // Row 23 falls in the middle of the drawn span 6.3 .. 40.7, away from the top and bottom
    // edges.
    const auto y = 23;
    EXPECT_EQ (sliceAt (canvas, c.firstColumn - 1, y), Slice::none);
    EXPECT_EQ (sliceAt (canvas, c.firstColumn, y), Slice::left);
    EXPECT_EQ (sliceAt (canvas, c.lastLeftColumn, y), Slice::left);
    // Probes step two columns past each cap boundary, so a blended boundary column does not decide
    // the result.
    EXPECT_EQ (sliceAt (canvas, c.lastLeftColumn + 2, y), Slice::middle);
    EXPECT_EQ (sliceAt (canvas, c.firstRightColumn - 2, y), Slice::middle);
    EXPECT_EQ (sliceAt (canvas, c.firstRightColumn, y), Slice::right);
    EXPECT_EQ (sliceAt (canvas, c.lastColumn, y), Slice::right);
    EXPECT_EQ (sliceAt (canvas, c.lastColumn + 1, y), Slice::none);
    // Column 70 lies inside the middle slice in both cases, so the vertical extent is read from
    // the middle picture.
    EXPECT_EQ (sliceAt (canvas, 70, c.firstRow - 1), Slice::none);
    EXPECT_EQ (sliceAt (canvas, 70, c.firstRow), Slice::middle);
    EXPECT_EQ (sliceAt (canvas, 70, c.lastRow), Slice::middle);
    EXPECT_EQ (sliceAt (canvas, 70, c.lastRow + 1), Slice::none);
}

// A 27 px button: glow 24 x 27 / 175 = 3.7 px, so the picture spans 16.3 .. 135.7 and 6.3 .. 40.7;
// 70 cap columns are drawn 10.8 px wide (left cap to 27.1, right cap from 124.9).
INSTANTIATE_TEST_SUITE_P (
    Cases, SkinButtonImage,
    testing::Values (SliceCase{"wideImageCapsOfSeventyColumns", 486, 70, {20.0f, 10.0f, 112.0f, 27.0f}, 16, 26, 125, 135, 6, 40},
                     // 100 columns: caps of 100 / 2 - 1 = 49 columns, 7.56 px
                     SliceCase{"narrowImageHalfLessOne", 100, 49, {20.0f, 10.0f, 112.0f, 27.0f}, 16, 22, 129, 135, 6, 40}),
    CaseName{});

// An area only 4 px wide is narrower than two caps; the whole picture is still drawn, squeezed, in
// left, middle, right order.
TEST (SkinButtonImageSqueezed, NarrowerThanItsCapsDrawsTheWholePictureSqueezed)
{
    juce::Image canvas (juce::Image::ARGB, 60, 60, true);
    {
        juce::Graphics g (canvas);
        drawButtonImage (g, slicedPicture (486, 70), {20.0f, 10.0f, 4.0f, 27.0f}, 1.0f); // spans 16.3 .. 27.7
    }
    // With the span 16.3 .. 27.7, column 17 is the left cap, 22 the middle, 27 the right cap, and
    // 29 lies past the end.
    EXPECT_EQ (sliceAt (canvas, 17, 23), Slice::left);
    EXPECT_EQ (sliceAt (canvas, 22, 23), Slice::middle);
    EXPECT_EQ (sliceAt (canvas, 27, 23), Slice::right);
    EXPECT_EQ (sliceAt (canvas, 29, 23), Slice::none);
}

TEST (SkinButtonImageSqueezed, NullImageEmptyAreaAndOpacity)
{
    juce::Image canvas (juce::Image::ARGB, 160, 60, true);
    juce::Graphics g (canvas);
    // A null image, then a zero-width area, then a zero-height area: each must draw nothing at
    // all.
    drawButtonImage (g, {}, {20.0f, 10.0f, 112.0f, 27.0f}, 1.0f);
    drawButtonImage (g, slicedPicture (486, 70), {20.0f, 10.0f, 0.0f, 27.0f}, 1.0f);
    drawButtonImage (g, slicedPicture (486, 70), {20.0f, 10.0f, 112.0f, 0.0f}, 1.0f);
    EXPECT_EQ (ink (canvas), 0.0);

    // At 0.25 opacity the opaque middle gives 255 x 0.25 = 63.75, about 64 in alpha, allowing 2
    // for rounding.
    drawButtonImage (g, slicedPicture (486, 70), {20.0f, 10.0f, 112.0f, 27.0f}, 0.25f);
    EXPECT_NEAR (canvas.getPixelAt (70, 23).getAlpha(), 64, 2);
}

//==================================================================================================
// Buttons through the look-and-feel

struct ButtonRig
{
    // The "skinOn" property names the colour word that chooses the button's lit picture; the
    // look-and-feel is attached before the property is set.
    explicit ButtonRig (const char* word)
    {
        button.setLookAndFeel (&lookAndFeel);
        button.getProperties().set ("skinOn", word);
        // 112 x 29 matches the canvas of pictureCentre, so both sample the same spot at (56, 14).
        button.setBounds (0, 0, 112, 29);
    }
    // The look-and-feel is detached before the members are destroyed, so the button no longer
    // refers to it.
    ~ButtonRig() { button.setLookAndFeel (nullptr); }

    // The snapshot paints the button through the skin look-and-feel; the centre pixel is read in
    // premultiplied form so it can be compared with composed expectations.
    Premultiplied centre() { return Premultiplied::of (button.createComponentSnapshot (button.getLocalBounds()).getPixelAt (56, 14)); }

    // Declared before the button, so it is constructed first and destroyed last.
    SkinLookAndFeel lookAndFeel;
    juce::TextButton button; // no text: the centre shows the images alone
};

/** The centre of a skin button image as the look-and-feel places it on a 112 x 29 button. */
Premultiplied pictureCentre (const char* file)
{
    juce::Image canvas (juce::Image::ARGB, 112, 29, true);
    {
        juce::Graphics g (canvas);
        // Reducing by 2.5 on each side gives a 107 x 24 area at (2.5, 2.5) for the picture.
        drawButtonImage (g, image (file), juce::Rectangle<float> (112.0f, 29.0f).reduced (2.5f), 1.0f);
    }
    return Premultiplied::of (canvas.getPixelAt (56, 14));
}

struct StateCase
{
    const char* name;
    bool toggled;
    juce::Button::ButtonState state;
    bool enabled;
    float offOpacity, litOpacity; // what shows: the off picture, then the lit one over it
    // When set, black is expected over the composed pictures.
    bool darkened;
};

using SkinButtonStates = NamedCaseTest<StateCase>;

TEST_P (SkinButtonStates, CentreShowsTheRightPicturesAtTheRightOpacity)
{
    const auto& c = GetParam();
    // The word "pink" makes btn_pink.png the lit picture, which the expected value composes.
    ButtonRig rig ("pink");
    rig.button.setToggleState (c.toggled, juce::dontSendNotification);
    rig.button.setEnabled (c.enabled);
    rig.button.setState (c.state);

    // Built up from transparency: first the off picture at offOpacity, then the pink one at
    // litOpacity over it. For hover that is the off picture at full strength with pink at 0.25
    // above.
    auto expected = Premultiplied{}.under (pictureCentre ("btn_off.png"), c.offOpacity).under (pictureCentre ("btn_pink.png"), c.litOpacity);
    if (c.darkened)
        expected = expected.under (Premultiplied::of (juce::Colours::black), 0x73 / 255.0f);
    expectNear (rig.centre(), expected);
}

INSTANTIATE_TEST_SUITE_P (
    Cases, SkinButtonStates,
    testing::Values (StateCase{"offShowsTheOffPictureAlone", false, juce::Button::buttonNormal, true, 1.0f, 0.0f, false},
                     StateCase{"hoverAddsTheColourAtAQuarter", false, juce::Button::buttonOver, true, 1.0f, 0.25f, false},
                     StateCase{"pressAddsTheColourAt045", false, juce::Button::buttonDown, true, 1.0f, 0.45f, false},
                     StateCase{"onShowsTheColourAlone", true, juce::Button::buttonNormal, true, 0.0f, 1.0f, false},
                     StateCase{"onAndPressedAt085", true, juce::Button::buttonDown, true, 0.0f, 0.85f, false},
                     StateCase{"disabledIsDarkened", false, juce::Button::buttonNormal, false, 1.0f, 0.0f, true}),
    CaseName{});

TEST (SkinButtons, UnknownWordDrawsOnlyTheOffPictureOrNothing)
{
    ButtonRig rig ("gold");
    // With a word that has no picture, the untoggled button still shows the off picture.
    expectNear (rig.centre(), pictureCentre ("btn_off.png"));
    rig.button.setToggleState (true, juce::dontSendNotification);
    // Toggled on, the off picture is hidden and no lit picture exists, so the centre is fully
    // transparent.
    expectNear (rig.centre(), Premultiplied{});
}

struct TextCase
{
    const char* name;
    bool toggled;
    bool enabled;
    // Expected brightest red channel of the caption over black, 0..255.
    int brightness;
};

using SkinButtonText = NamedCaseTest<TextCase>;

TEST_P (SkinButtonText, CaptionBrightness)
{
    const auto& c = GetParam();
    SkinLookAndFeel lookAndFeel;
    juce::TextButton button ("PITCH LOCK");
    button.setBounds (0, 0, 89, 29);
    button.setToggleState (c.toggled, juce::dontSendNotification);
    button.setEnabled (c.enabled);
    juce::Image canvas (juce::Image::ARGB, 89, 29, true);
    juce::Graphics g (canvas);
    g.fillAll (juce::Colours::black);
    // drawButtonText is called on the look-and-feel directly, without attaching it, to isolate the
    // caption colour from the button images.
    lookAndFeel.drawButtonText (g, button, false, false);
    // Six steps of slack allow for anti-aliasing on the brightest glyph pixels.
    EXPECT_NEAR (brightest (canvas), c.brightness, 6);
}

INSTANTIATE_TEST_SUITE_P (Cases, SkinButtonText,
                          testing::Values (TextCase{"on", true, true, 0xF7}, TextCase{"off", false, true, 0x99},
                                           TextCase{"disabled", false, false, 0x4C}),
                          CaseName{});

TEST (SkinButtonTextSize, CaptionGrowsWithTheButtonUpTo16Pixels)
{
    SkinLookAndFeel lookAndFeel;
    // "HH" has no ascenders or descenders, so the height of its ink is the cap height at that
    // button height.
    const auto capHeight = [&] (int buttonHeight)
    {
        juce::TextButton button ("HH");
        button.setBounds (0, 0, 120, buttonHeight);
        juce::Image canvas (juce::Image::ARGB, 120, buttonHeight, true);
        juce::Graphics g (canvas);
        g.fillAll (juce::Colours::black);
        lookAndFeel.drawButtonText (g, button, false, false);
        return test::inkBounds (canvas).getHeight();
    };
    // A 29 px button must give a smaller caption than a 40 px one.
    EXPECT_LT (capHeight (29), capHeight (40));
    EXPECT_EQ (capHeight (40), capHeight (80)); // 0.44 x 40 is past 16 already
}

//==================================================================================================
// Popup menus

juce::Image drawItem (SkinLookAndFeel& lnf, bool active, bool highlighted, bool ticked, bool hasSubMenu = false)
{
    juce::Image canvas (juce::Image::ARGB, 200, 34, true);
    juce::Graphics g (canvas);
    // The item is not a separator and has no shortcut text, no icon and no explicit text colour.
    lnf.drawPopupMenuItem (g, canvas.getBounds(), false, active, highlighted, ticked, hasSubMenu, "Loose scratch", {},
                           nullptr, nullptr);
    return canvas;
}

TEST (SkinPopupMenu, TickedItemShowsAPinkDotWithAHalo)
{
    SkinLookAndFeel lnf;
    const auto ticked = drawItem (lnf, true, false, true);
    // (20, 17) is the dot's centre on the 34-pixel-high item; it must be pink within 3 per
    // channel.
    EXPECT_LE (channelDistance (ticked.getPixelAt (20, 17), pink), 3);
    // The halo pixel is compared for alpha and for pink hue separately, with withAlpha(1.0f)
    // removing transparency before the colour check.
    const auto halo = ticked.getPixelAt (20, 17 + 7); // outside the dot, inside the halo
    EXPECT_NEAR (halo.getAlpha(), 0x59, 4);
    EXPECT_LE (channelDistance (halo.withAlpha (1.0f), pink), 3);

    const auto plain = drawItem (lnf, true, false, false);
    // An unticked item still has a faint mark at the dot's centre, but nothing 7 px below it.
    EXPECT_NEAR (plain.getPixelAt (20, 17).getAlpha(), 0x2E, 3);
    EXPECT_EQ (plain.getPixelAt (20, 24).getAlpha(), 0);
}

TEST (SkinPopupMenu, InactiveTextIsDimmed)
{
    SkinLookAndFeel lnf;
    // Only columns from 40 onward are scanned, to skip the dot and measure the text alone.
    const auto brightestAlpha = [] (const juce::Image& image)
    {
        int best = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 40; x < image.getWidth(); ++x) // right of the dot: the text
                best = juce::jmax (best, static_cast<int> (image.getPixelAt (x, y).getAlpha()));
        return best;
    };
    EXPECT_NEAR (brightestAlpha (drawItem (lnf, true, false, false)), 0xF2, 4);
    // An inactive item's text is expected at about 0x66 alpha, against about 0xF2 for an active
    // one.
    EXPECT_NEAR (brightestAlpha (drawItem (lnf, false, false, false)), 0x66, 4);
}

TEST (SkinPopupMenu, HighlightRunsFromPinkToCyan)
{
    SkinLookAndFeel lnf;
    const auto item = drawItem (lnf, true, true, false);
    const auto left = item.getPixelAt (10, 10);
    const auto right = item.getPixelAt (188, 10);
    // Red over blue at the left and blue over red at the right shows a pink-to-cyan gradient.
    EXPECT_GT (left.getRed(), left.getBlue());
    EXPECT_GT (right.getBlue(), right.getRed());
    // An inactive item is never highlighted.
    EXPECT_EQ (drawItem (lnf, false, true, false).getPixelAt (10, 10).getAlpha(), 0);
}

TEST (SkinPopupMenu, ItemsWithASubMenuAreLeftToJuce)
{
    SkinLookAndFeel lnf;
    // Even though the item is ticked, a submenu item must have no pink pixels, because the base
    // class draws it.
    EXPECT_EQ (test::countNear (drawItem (lnf, true, false, true, true), pink, 20), 0);
}

/** The skin with JUCE's own item size at hand: JUCE measures an item in the look-and-feel's popup
    font, so the skin's size is compared with JUCE's for the skin's font. */
struct SkinWithJucesItemSize : SkinLookAndFeel
{
    void jucesItemSize (const juce::String& text, bool isSeparator, int standard, int& w, int& h)
    {
        // The call is qualified with the base class so JUCE's version runs rather than the skin's
        // override, giving the baseline to compare with.
        LookAndFeel_V4::getIdealPopupMenuItemSize (text, isSeparator, standard, w, h);
    }
};

TEST (SkinPopupMenu, ItemsAreAtLeast34HighAnd40WiderSeparatorsUnchanged)
{
    SkinWithJucesItemSize lnf;
    // -1 and 0 cover non-positive standard heights; 20 and 40 lie below and above 34.
    for (const auto standard : {-1, 0, 20, 40})
    {
        SCOPED_TRACE (standard);
        int w = 0, h = 0, baseW = 0, baseH = 0;
        lnf.getIdealPopupMenuItemSize ("Reveal export", false, standard, w, h);
        lnf.jucesItemSize ("Reveal export", false, standard, baseW, baseH);
        // Text items grow to at least 34 high and exactly 40 wider than JUCE's size.
        EXPECT_EQ (h, juce::jmax (34, baseH));
        EXPECT_EQ (w, baseW + 40);
        lnf.getIdealPopupMenuItemSize ({}, true, standard, w, h);
        lnf.jucesItemSize ({}, true, standard, baseW, baseH);
        // Separators keep JUCE's size in both directions.
        EXPECT_EQ (h, baseH);
        EXPECT_EQ (w, baseW);
    }
    EXPECT_EQ (lnf.getPopupMenuBorderSize(), 6);
}

TEST (SkinPopupMenu, BackgroundHasAPinkToCyanTopLineAndRoundCorners)
{
    SkinLookAndFeel lnf;
    juce::Image canvas (juce::Image::ARGB, 220, 120, true);
    {
        juce::Graphics g (canvas);
        lnf.drawPopupMenuBackground (g, 220, 120);
    }
    // The top-left corner pixel is transparent because the corners are rounded.
    EXPECT_EQ (canvas.getPixelAt (0, 0).getAlpha(), 0);
    // Row 1 holds the top line; columns 14 and 205 sit inside the rounded corners at each end.
    const auto left = canvas.getPixelAt (14, 1);
    const auto right = canvas.getPixelAt (205, 1);
    EXPECT_GT (left.getRed(), left.getBlue());
    EXPECT_GT (right.getBlue(), right.getRed());
    // The body at the centre is nearly opaque.
    EXPECT_GT (canvas.getPixelAt (110, 60).getAlpha(), 0xE0);
}

TEST (SkinPopupMenu, SectionHeaderIsAmberAtTheBottomLeft)
{
    SkinLookAndFeel lnf;
    juce::Image canvas (juce::Image::ARGB, 200, 30, true);
    {
        juce::Graphics g (canvas);
        lnf.drawPopupMenuSectionHeader (g, canvas.getBounds(), "PROFILES");
    }
    const auto text = test::inkBounds (canvas);
    // The header text starts at least 14 px in, ends before column 100 and reaches row 26 or lower
    // on a 30-pixel-high item.
    EXPECT_GE (text.getX(), 14);
    EXPECT_LT (text.getRight(), 100);
    EXPECT_GE (text.getBottom(), 26);
    // More than five pixels must be close to amber at 0xE6 alpha, so the colour is checked as well
    // as the position.
    EXPECT_GT (test::countNear (canvas, amber.withAlpha (static_cast<juce::uint8> (0xE6)), 12), 5);
}

//==================================================================================================
// Sliders

struct SliderRig
{
    // NoTextBox leaves the whole bounds for the track; the property is set only when a word is
    // given, so nullptr gives an unskinned slider.
    SliderRig (juce::Slider::SliderStyle style, const char* property, const char* word, int width, int height)
        : slider (style, juce::Slider::NoTextBox)
    {
        slider.setLookAndFeel (&lookAndFeel);
        if (word != nullptr)
            slider.getProperties().set (property, word);
        // A 0..1 range makes the value the thumb's fraction of the width.
        slider.setRange (0.0, 1.0);
        slider.setBounds (0, 0, width, height);
    }
    ~SliderRig() { slider.setLookAndFeel (nullptr); }

    juce::Image draw (double value)
    {
        // dontSendNotification sets the value without notifying listeners; the snapshot then draws
        // it through the look-and-feel.
        slider.setValue (value, juce::dontSendNotification);
        return slider.createComponentSnapshot (slider.getLocalBounds());
    }

    SkinLookAndFeel lookAndFeel;
    juce::Slider slider;
};

struct FillCase
{
    const char* name;
    const char* word;
    double value;
    bool filled;
    juce::Colour accent;
};

using SkinLinearSlider = NamedCaseTest<FillCase>;

TEST_P (SkinLinearSlider, FillBarOnlyPastHalfAPixel)
{
    const auto& c = GetParam();
    SliderRig rig (juce::Slider::LinearHorizontal, "skinSlider", c.word, 300, 24);
    const auto image = rig.draw (c.value);
    // Just left of the thumb's glow, where the bar ends in its full accent.
    const auto probe = image.getPixelAt (juce::roundToInt (300.0 * c.value * 0.8), 12);
    if (c.filled)
        EXPECT_LE (channelDistance (probe.withAlpha (1.0f), c.accent), 70) << probe.toString();
    else
        EXPECT_GT (channelDistance (image.getPixelAt (200, 12).withAlpha (1.0f), c.accent), 150);
}

INSTANTIATE_TEST_SUITE_P (Cases, SkinLinearSlider,
                          testing::Values (FillCase{"atMinimumNoBar", "pink", 0.0, false, pink},
                                           FillCase{"pinkBar", "pink", 0.7, true, pink},
                                           FillCase{"anyOtherWordIsCyan", "retrig", 0.7, true, cyan}),
                          CaseName{});

TEST (SkinSliders, UnskinnedAndVerticalSlidersAreJuces)
{
    for (const auto style : {juce::Slider::LinearHorizontal, juce::Slider::LinearVertical})
    {
        // The horizontal slider has no property, and the vertical one is linear but vertical;
        // neither may show the skin's pink or cyan.
        SliderRig skinned (style, "skinSlider", style == juce::Slider::LinearHorizontal ? nullptr : "pink", 300, 300);
        const auto image = skinned.draw (0.7);
        EXPECT_EQ (test::countNear (image, pink, 40), 0);
        EXPECT_EQ (test::countNear (image, cyan, 40), 0);
    }
}

TEST (SkinSliders, RotaryDrawsTheKnobPictureWithAWhitePointerAndDarkensWhenDisabled)
{
    // A 59 x 59 rotary slider with the pink knob picture.
    SliderRig rig (juce::Slider::RotaryHorizontalVerticalDrag, "skinKnob", "pink", 59, 59);
    const auto enabled = rig.draw (0.5); // the pointer straight up
    // (29, 33) lies 4 px below the centre, on the knob picture and clear of the upward pointer.
    const auto knobCentre = Premultiplied::of (enabled.getPixelAt (29, 33));
    EXPECT_GT (knobCentre.a, 0.9f);
    // The pointer runs from 0.3 R to 0.82 R above the centre (R = 29.5 x 0.7727 = 22.8).
    EXPECT_GT (enabled.getPixelAt (29, 29 - 13).getBrightness(), 0.85f);

    rig.slider.setEnabled (false);
    const auto disabled = Premultiplied::of (rig.draw (0.5).getPixelAt (29, 33));
    // Disabled is expected as black at 0x8C / 255, about 0.55, over the enabled knob centre, with
    // 4 steps of tolerance.
    expectNear (disabled, knobCentre.under (Premultiplied::of (juce::Colours::black), 0x8C / 255.0f), 4.0f / 255.0f);
}

TEST (SkinSliders, RotaryWithoutAKnobPictureIsJuces)
{
    SliderRig skinned (juce::Slider::RotaryHorizontalVerticalDrag, "skinKnob", "pink", 59, 59);
    SliderRig unknown (juce::Slider::RotaryHorizontalVerticalDrag, "skinKnob", "gold", 59, 59);
    SliderRig plain (juce::Slider::RotaryHorizontalVerticalDrag, "skinKnob", nullptr, 59, 59);
    const auto juceDrawing = plain.draw (0.3);
    // A slider with a knob picture must differ from JUCE's own drawing at the centre.
    EXPECT_NE (skinned.draw (0.3).getPixelAt (29, 33), juceDrawing.getPixelAt (29, 33));
    const auto fallback = unknown.draw (0.3);
    // The unknown word must match JUCE's drawing on every fourth pixel in both directions, 15 x 15
    // samples.
    for (int y = 0; y < 59; y += 4)
        for (int x = 0; x < 59; x += 4)
            EXPECT_EQ (fallback.getPixelAt (x, y), juceDrawing.getPixelAt (x, y));
}

TEST (SkinSliders, SkinnedTextBoxUsesTheSkinFontRightAligned)
{
    SkinLookAndFeel lnf;
    juce::Slider skinned;
    // The only difference between the two sliders is that this one has the skinSlider property.
    skinned.getProperties().set ("skinSlider", "");
    // createSliderTextBox returns a new Label, which the unique_ptr owns and deletes.
    std::unique_ptr<juce::Label> box (lnf.createSliderTextBox (skinned));
    EXPECT_FLOAT_EQ (box->getFont().getHeight(), 13.0f);
    EXPECT_TRUE (box->getFont().isBold());
    EXPECT_EQ (box->getJustificationType(), juce::Justification::centredRight);

    juce::Slider plain;
    std::unique_ptr<juce::Label> plainBox (lnf.createSliderTextBox (plain));
    // Without the property the text box keeps a justification other than the skin's centred-right.
    EXPECT_NE (plainBox->getJustificationType(), juce::Justification::centredRight);
}

} // namespace
} // namespace zoral::skin

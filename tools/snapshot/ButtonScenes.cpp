// SPDX-License-Identifier: GPL-3.0-or-later
// The skinned buttons in their states, a popup menu and the skinned sliders, all drawn through the
// window's look-and-feel.

#include "Scenes.h"

#include "editor/Skin.h"
#include "editor/SkinLookAndFeel.h"

namespace zoral::snapshot
{
namespace
{
// Every scene fills this near-black first, so the skin's transparent and soft-edged pixels show
// against the same dark ground each time.
const juce::Colour backdrop (0xFF101014);

juce::Image buttonImages()
{
    // The order of this array sets the rows from top to bottom.
    const char* names[] = {"btn_off.png", "btn_pink.png", "btn_cyan.png", "btn_blue.png", "btn_amber.png", "btn_readout.png"};
    // The height is six rows at a 40 px pitch plus a 10 px top margin, 250 in all. The last button
    // starts at y = 210 and ends at 237.
    juce::Image out (juce::Image::ARGB, 140, 40 * 6 + 10, true);
    juce::Graphics g (out);
    g.fillAll (backdrop);
    float y = 10.0f;
    for (const auto* n : names)
    {
        skin::drawButtonImage (g, skin::image (n), {10.0f, y, 112.0f, 27.0f}, 1.0f);
        y += 40.0f;
    }
    return out;
}

/** A row per colour word, a column per state: off, hover, pressed, on, on and pressed, disabled. */
juce::Image buttonStates()
{
    // Declared before the sheet and the buttons, so it is destroyed after both of them.
    skin::SkinLookAndFeel lookAndFeel;
    const char* words[] = {"pink", "cyan", "blue", "amber"};
    constexpr int columns = 6;
    constexpr int cellWidth = 120;
    constexpr int cellHeight = 44;

    juce::Component sheet;
    sheet.setLookAndFeel (&lookAndFeel);
    // That is 6 × 120 + 10 = 730 wide and 4 × 44 + 10 = 186 tall. The extra 10 is the left and top
    // margin that each cell's position adds.
    sheet.setSize (columns * cellWidth + 10, 4 * cellHeight + 10);
    std::vector<std::unique_ptr<juce::TextButton>> buttons;
    int row = 0;
    for (const auto* word : words)
    {
        for (int column = 0; column < columns; ++column)
        {
            // The vector owns the buttons and keeps them alive while the sheet shows them as
            // children. The reference is to the button just created.
            auto& b = *buttons.emplace_back (std::make_unique<juce::TextButton> (juce::String (word).toUpperCase()));
            b.getProperties().set (skin::buttonSkinProperty, word);
            b.setBounds (10 + column * cellWidth, 10 + row * cellHeight, 112, 29);
            // Columns 3 and 4 are on and column 5 is disabled. No notification is sent, so no
            // click or state callbacks run.
            b.setToggleState (column == 3 || column == 4, juce::dontSendNotification);
            b.setEnabled (column != 5);
            sheet.addAndMakeVisible (b);
            // Hover and press are forced with setState rather than by a mouse. Column 4 combines
            // the toggled-on state with buttonDown.
            if (column == 1)
                b.setState (juce::Button::buttonOver);
            if (column == 2 || column == 4)
                b.setState (juce::Button::buttonDown);
        }
        ++row;
    }

    juce::Image out (juce::Image::ARGB, sheet.getWidth(), sheet.getHeight(), true);
    juce::Graphics g (out);
    g.fillAll (backdrop);
    sheet.paintEntireComponent (g, true);
    // Detached before the look-and-feel goes out of scope, so the sheet no longer refers to it
    // when either is destroyed.
    sheet.setLookAndFeel (nullptr);
    return out;
}

/** A menu as the skin draws it: header, ticked, highlighted, plain and inactive items, a separator
    and an item with a shortcut, at the sizes the look-and-feel asks for. */
juce::Image popupMenu()
{
    skin::SkinLookAndFeel lnf;
    struct Item
    {
        const char* text;
        bool header, separator, active, highlighted, ticked;
        const char* shortcut;
    };
    const Item items[] = {
        {"PROFILES", true, false, true, false, false, ""},
        {"Factory feel", false, false, true, false, true, ""},
        {"Loose scratch", false, false, true, true, false, ""},
        {"Tight scratch", false, false, true, false, false, ""},
        {"", false, true, true, false, false, ""},
        {"Reveal export", false, false, true, false, false, "Ctrl+R"},
        {"Nothing exported yet", false, false, false, false, false, ""},
    };

    // This is the sizing pass. Each item's ideal size comes from the look-and-feel; the width is
    // the widest item and the height is the sum of all rows. The per-row heights are kept so that
    // the drawing pass uses exactly the same rows.
    const auto border = lnf.getPopupMenuBorderSize();
    int width = 0;
    int height = 0;
    std::vector<int> heights;
    for (const auto& item : items)
    {
        int w = 0;
        int h = 0;
        lnf.getIdealPopupMenuItemSize (item.text, item.separator, -1, w, h);
        width = juce::jmax (width, w);
        heights.push_back (h);
        height += h;
    }
    // The border is added on both sides, matching the inset the rows start at below.
    width += 2 * border;
    height += 2 * border;

    // A 20 px margin on every side, so 40 is added to each dimension and the origin is shifted by
    // 20.
    juce::Image out (juce::Image::ARGB, width + 40, height + 40, true);
    juce::Graphics g (out);
    g.fillAll (backdrop);
    g.setOrigin (20, 20);
    lnf.drawPopupMenuBackground (g, width, height);
    int y = border;
    for (size_t i = 0; i < std::size (items); ++i)
    {
        const auto& item = items[i];
        // Each row is inset by the border on the left and right, with its own height from the
        // sizing pass.
        const juce::Rectangle<int> area (border, y, width - 2 * border, heights[i]);
        if (item.header)
            lnf.drawPopupMenuSectionHeader (g, area, item.text);
        else
            lnf.drawPopupMenuItem (g, area, item.separator, item.active, item.highlighted, item.ticked, false, item.text,
                                   item.shortcut, nullptr, nullptr);
        y += heights[i];
    }
    return out;
}

/** The calibration panel's horizontal sliders (pink and cyan, at a few positions, with text boxes)
    and the window's small rotaries (enabled and disabled). */
juce::Image sliders()
{
    skin::SkinLookAndFeel lnf;
    juce::Component sheet;
    sheet.setLookAndFeel (&lnf);
    sheet.setSize (420, 260);
    std::vector<std::unique_ptr<juce::Slider>> all;

    const float positions[] = {0.0f, 0.3f, 1.0f};
    int y = 10;
    // Two colours at three positions give six sliders at a 28 px pitch from y = 10. The last one
    // ends at 174, and y finishes at 178.
    for (const auto* word : {"pink", "cyan"})
    {
        for (const auto p : positions)
        {
            auto& s = *all.emplace_back (std::make_unique<juce::Slider> (juce::Slider::LinearHorizontal, juce::Slider::TextBoxRight));
            s.getProperties().set (skin::sliderSkinProperty, word);
            s.setRange (0.0, 100.0, 0.1);
            s.setValue (100.0 * p, juce::dontSendNotification);
            s.setTextBoxStyle (juce::Slider::TextBoxRight, false, 60, 20);
            s.setBounds (10, y, 400, 24);
            sheet.addAndMakeVisible (s);
            y += 28;
        }
    }

    // The rotaries sit at x = 10, 90 and 170, from y + 10 = 188 down to 247 inside the 260 px
    // sheet. The first shows 0.75 and the others 0.3; x < 150 enables the first two and disables
    // the cyan at 170.
    int x = 10;
    for (const auto* word : {"pink", "cyan", "cyan"})
    {
        auto& s = *all.emplace_back (std::make_unique<juce::Slider> (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox));
        s.getProperties().set (skin::knobSkinProperty, word);
        s.setValue (x == 10 ? 0.75 : 0.3, juce::dontSendNotification);
        s.setBounds (x, y + 10, 59, 59);
        s.setEnabled (x < 150);
        sheet.addAndMakeVisible (s);
        x += 80;
    }

    juce::Image out (juce::Image::ARGB, sheet.getWidth(), sheet.getHeight(), true);
    juce::Graphics g (out);
    g.fillAll (backdrop);
    sheet.paintEntireComponent (g, true);
    // Every slider and then the sheet is detached before the local look-and-feel is destroyed.
    for (auto& s : all)
        s->setLookAndFeel (nullptr);
    sheet.setLookAndFeel (nullptr);
    return out;
}

// The scene names paired with the functions that render them.
const SceneList list{
    {"buttons_images", buttonImages},
    {"buttons_states", buttonStates},
    {"popup_menu", popupMenu},
    {"sliders", sliders},
};

} // namespace
} // namespace zoral::snapshot

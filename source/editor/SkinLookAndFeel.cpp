// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/SkinLookAndFeel.h"

#include "editor/FittedText.h"
#include "editor/HostKeys.h"
#include "editor/Skin.h"
#include "editor/SkinGeometry.h"

namespace zoral::skin
{
namespace
{

// Reads a component's named property as text; a component without that property gives an empty
// string, which every caller below takes to mean "not skinned, draw as LookAndFeel_V4 does".
juce::String property (const juce::Component& c, const juce::Identifier& name)
{
    return c.getProperties()[name].toString();
}

juce::Image skinImage (const juce::String& fileName)
{
    return image (fileName.toRawUTF8());
}

juce::Colour whiteAlpha (juce::uint8 alpha)
{
    return juce::Colours::white.withAlpha (alpha);
}

/** A linear gradient across a rectangle: left to right, or top to bottom. */
juce::ColourGradient gradient (juce::Colour from, juce::Point<float> start, juce::Colour to, juce::Point<float> end)
{
    return juce::ColourGradient (from, start, to, end, false);
}

/** A radial gradient from 'inner' at 'centre' to 'outer' at 'radius' from it. */
juce::ColourGradient radial (juce::Colour inner, juce::Point<float> centre, juce::Colour outer, float radius)
{
    // JUCE takes a radial gradient's radius as the distance between its two points, so the second
    // point sits 'radius' to the right of the centre: e.g. centre (10, 10) and radius 18 end the
    // gradient at (28, 10).
    return juce::ColourGradient (inner, centre, outer, centre.translated (radius, 0.0f), true);
}

juce::Rectangle<float> circle (juce::Point<float> centre, float radius)
{
    // The square bounding box of a circle, for fillEllipse: centre (10, 10) and radius 4.5 give x
    // = y = 5.5 and a side of 9.
    return {centre.x - radius, centre.y - radius, 2.0f * radius, 2.0f * radius};
}
} // namespace

SkinLookAndFeel::SkinLookAndFeel()
{
    // Tooltips, text editors (among them the slider value boxes while typed in), the caret and
    // popup menus take the skin's dark panels with cyan accents.
    setColour (juce::TooltipWindow::backgroundColourId, juce::Colour (0xF00C0C10));
    setColour (juce::TooltipWindow::textColourId, whiteAlpha (0xD9));
    setColour (juce::TooltipWindow::outlineColourId, cyan.withAlpha (static_cast<juce::uint8> (0x73)));
    setColour (juce::TextEditor::backgroundColourId, juce::Colour (0xFF0C0C10));
    setColour (juce::TextEditor::textColourId, juce::Colours::white);
    setColour (juce::TextEditor::highlightColourId, cyan.withAlpha (static_cast<juce::uint8> (0x66)));
    setColour (juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
    setColour (juce::TextEditor::focusedOutlineColourId, cyan.withAlpha (static_cast<juce::uint8> (0x80)));
    setColour (juce::CaretComponent::caretColourId, cyan);
    setColour (juce::PopupMenu::backgroundColourId, juce::Colour (0xF00C0C10));
}

SkinLookAndFeel::~SkinLookAndFeel() = default;

void SkinLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                                            bool highlighted, bool down)
{
    // The property's word names the lit image, btn_<word>.png; an empty word leaves the button to
    // JUCE entirely.
    const auto word = property (button, buttonSkinProperty);
    if (word.isEmpty())
    {
        LookAndFeel_V4::drawButtonBackground (g, button, backgroundColour, highlighted, down);
        return;
    }

    // Inset by 2.5 px on every side, so the image and the disabled shade sit a little inside the
    // component's bounds.
    const auto area = button.getLocalBounds().toFloat().reduced (2.5f);
    const auto lit = skinImage ("btn_" + word + ".png");
    // A toggled-on button shows its lit image, dimmed to 0.85 while held down. An off button shows
    // btn_off.png, with the lit image over it at 0.25 on hover and 0.45 while pressed.
    if (button.getToggleState())
    {
        drawButtonImage (g, lit, area, down ? 0.85f : 1.0f);
    }
    else
    {
        drawButtonImage (g, image ("btn_off.png"), area, 1.0f);
        if (highlighted || down)
            drawButtonImage (g, lit, area, down ? 0.45f : 0.25f);
    }

    if (!button.isEnabled())
    {
        g.setColour (juce::Colours::black.withAlpha (static_cast<juce::uint8> (0x73)));
        // The shade's corner is the same fraction of the height as the images' corners: a 29 px
        // button's area is 24 px high, so the radius is 0.22 x 24 = 5.28 px.
        g.fillRoundedRectangle (area, static_cast<float> (geometry::buttonCornerFraction) * area.getHeight());
    }
}

void SkinLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    // The highlight and down flags are ignored; only the toggle state and enabled state change how
    // the caption looks.
    skin::drawButtonText (g, button.getButtonText(), button.getLocalBounds(), button.getToggleState(), button.isEnabled());
}

void SkinLookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    const auto w = static_cast<float> (width);
    const auto h = static_cast<float> (height);
    // The panel is inset by half a pixel and is one pixel smaller overall; jmax keeps its size
    // from going negative for a menu under one pixel across.
    const juce::Rectangle<float> panel (0.5f, 0.5f, juce::jmax (w - 1.0f, 0.0f), juce::jmax (h - 1.0f, 0.0f));

    g.setGradientFill (gradient (juce::Colour (0xF51C1D23), {0.0f, 0.0f}, juce::Colour (0xF50A0A0D), {0.0f, h}));
    g.fillRoundedRectangle (panel, 9.0f);
    g.setGradientFill (gradient (juce::Colour (0x8CC9CCD6), {0.0f, 0.0f}, juce::Colour (0xFF2E2F36), {0.0f, h}));
    g.drawRoundedRectangle (panel, 9.0f, 1.5f);
    // The accent line runs 10 px in from each side, 1.2 px high, just under the top edge, fading
    // from pink at the left to cyan at the right.
    g.setGradientFill (gradient (pink, {10.0f, 1.5f}, cyan, {w - 10.0f, 1.5f}));
    g.fillRect (juce::Rectangle<float> (10.0f, 1.0f, w - 20.0f, 1.2f));
}

void SkinLookAndFeel::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator,
                                         bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu,
                                         const juce::String& text, const juce::String& shortcutKeyText,
                                         const juce::Drawable* icon, const juce::Colour* textColour)
{
    // Only plain text items are skinned; separators, submenu items, items with icons and items
    // with their own text colour are left to JUCE.
    if (isSeparator || hasSubMenu || icon != nullptr || textColour != nullptr)
    {
        LookAndFeel_V4::drawPopupMenuItem (g, area, isSeparator, isActive, isHighlighted, isTicked, hasSubMenu,
                                           text, shortcutKeyText, icon, textColour);
        return;
    }

    // Inset by 6 px across and 3 px down, so highlighted items do not touch one another or the
    // panel's edge.
    const auto r = area.toFloat().reduced (6.0f, 3.0f);
    const auto cy = r.getCentreY();

    if (isActive && isHighlighted)
    {
        g.setGradientFill (gradient (pink.withAlpha (static_cast<juce::uint8> (0x73)), {r.getX(), cy},
                                     cyan.withAlpha (static_cast<juce::uint8> (0x40)), {r.getRight(), cy}));
        g.fillRoundedRectangle (r, 6.0f);
        g.setColour (whiteAlpha (0x40));
        g.drawRoundedRectangle (r.getX() + 0.5f, r.getY() + 0.5f, r.getWidth() - 1.0f, r.getHeight() - 1.0f, 6.0f, 1.0f);
    }

    const juce::Point<float> dot (r.getX() + 14.0f, cy);
    // Every item gets a dot 14 px in from the left. It is pink when ticked, with a wider
    // translucent pink glow behind it, and faint white otherwise.
    g.setColour (isTicked ? pink : whiteAlpha (0x2E));
    g.fillEllipse (circle (dot, 4.5f));
    if (isTicked)
    {
        g.setColour (pink.withAlpha (static_cast<juce::uint8> (0x59)));
        g.fillEllipse (circle (dot, 8.5f));
    }

    // Text starts 30 px in, past the dot, and keeps 10 px clear at the right: r 200 px wide gives
    // a text width of 160. Both jmax calls keep the width at zero when r is narrow.
    const juce::Rectangle<int> textArea (juce::roundToInt (r.getX() + 30.0f), juce::roundToInt (r.getY()),
                                         juce::roundToInt (juce::jmax (juce::jmax (r.getWidth() - 30.0f, 0.0f) - 10.0f, 0.0f)),
                                         juce::roundToInt (r.getHeight()));
    g.setColour (whiteAlpha (isActive ? 0xF2 : 0x66));
    drawFittedText (g, text, font (14.0f, true), textArea.toFloat(), juce::Justification::centredLeft);

    // The shortcut is drawn in the same area as the item text, right-justified and smaller, so the
    // two sit at opposite ends of the area.
    if (shortcutKeyText.isNotEmpty())
    {
        g.setColour (whiteAlpha (0x80));
        drawFittedText (g, shortcutKeyText, font (12.0f, false), textArea.toFloat(), juce::Justification::centredRight);
    }
}

void SkinLookAndFeel::drawPopupMenuSectionHeader (juce::Graphics& g, const juce::Rectangle<int>& area,
                                                  const juce::String& sectionName)
{
    g.setColour (amber.withAlpha (static_cast<juce::uint8> (0xE6)));
    // Inset by 14 px on each side, and set bottom-left so the header sits just above the items
    // that follow it.
    drawFittedText (g, sectionName, font (11.0f, true),
                    juce::Rectangle<int> (area.getX() + 14, area.getY(), juce::jmax (area.getWidth() - 28, 0), area.getHeight())
                        .toFloat(),
                    juce::Justification::bottomLeft);
}

juce::Font SkinLookAndFeel::getPopupMenuFont()
{
    return font (14.0f, true);
}

void SkinLookAndFeel::getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                                 int& idealWidth, int& idealHeight)
{
    // JUCE's size comes first and is then enlarged: a base of 120 x 24 becomes 160 x 34. The extra
    // 40 px of width covers the dot's 30 px column and the 10 px right margin.
    LookAndFeel_V4::getIdealPopupMenuItemSize (text, isSeparator, standardMenuItemHeight, idealWidth, idealHeight);
    if (isSeparator)
        return;
    idealHeight = juce::jmax (idealHeight, 34);
    idealWidth += 40;
}

int SkinLookAndFeel::getPopupMenuBorderSize()
{
    return 6;
}

void SkinLookAndFeel::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                        float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle style,
                                        juce::Slider& slider)
{
    const auto word = property (slider, sliderSkinProperty);
    // Only LinearHorizontal sliders carrying the property are skinned. Any other style, or a
    // slider without the word, goes to JUCE.
    if (style != juce::Slider::LinearHorizontal || word.isEmpty())
    {
        LookAndFeel_V4::drawLinearSlider (g, x, y, width, height, sliderPos, minSliderPos, maxSliderPos, style, slider);
        return;
    }

    const auto accent = accentFor (word);
    const auto left = static_cast<float> (x);
    const auto w = static_cast<float> (width);
    const auto h = static_cast<float> (height);
    const auto cy = static_cast<float> (y) + h / 2.0f;
    // The thumb's radius is 0.42 of the height, capped at 9: 20 px gives 8.4, and 30 px gives
    // 12.6, which is capped to 9.
    const auto radius = juce::jmin (0.42f * h, 9.0f);

    // The recessed track: a faint lip, the slot, and its floor.
    g.setColour (whiteAlpha (0x12));
    // The three fills are painted outer to inner, each over the last, so the slot and its floor
    // show as steps down from the lip.
    g.fillRoundedRectangle (left - 1.5f, cy - 3.5f, juce::jmax (w + 3.0f, 0.0f), 9.0f, 4.5f);
    g.setColour (juce::Colour (0xFF040405));
    g.fillRoundedRectangle (left - 1.0f, cy - 4.0f, juce::jmax (w + 2.0f, 0.0f), 8.0f, 4.0f);
    g.setColour (juce::Colour (0xFF1A1A20));
    g.fillRoundedRectangle (left + 0.5f, cy - 2.5f, juce::jmax (w - 1.0f, 0.0f), 5.0f, 3.0f);

    // The fill is clamped to the track: a position left of it gives 0, and one past it gives the
    // full width. Lengths of half a pixel or less draw nothing, so a slider at its minimum shows
    // no sliver.
    const auto fillLength = juce::jlimit (left, left + w, sliderPos) - left;
    if (fillLength > 0.5f)
    {
        g.setColour (accent.withAlpha (static_cast<juce::uint8> (0x29)));
        g.fillRoundedRectangle (left, cy - 6.0f, fillLength, 12.0f, 6.0f);
        g.setGradientFill (gradient (accent.darker (0.6f), {left, cy}, accent, {left + fillLength, cy}));
        g.fillRoundedRectangle (left, cy - 2.5f, fillLength, 5.0f, 3.0f);
        g.setColour (whiteAlpha (0x59));
        g.fillRect (juce::Rectangle<float> (left + 2.0f, cy - 1.5f, juce::jmax (fillLength - 4.0f, 0.0f), 1.0f));
    }

    const juce::Point<float> thumb (sliderPos, cy);
    // The thumb is built from the back forward: an accent glow fading out at twice the radius, a
    // dark ring one pixel wider than the body, the metal body, an accent rim and a small highlight
    // up and to the left.
    g.setGradientFill (radial (accent.withAlpha (static_cast<juce::uint8> (0x73)), thumb, accent.withAlpha (0.0f), 2.0f * radius));
    g.fillEllipse (circle (thumb, 2.0f * radius));
    g.setColour (juce::Colour (0xFF050506));
    g.fillEllipse (circle (thumb, radius + 1.0f));

    // The body's gradient is radial, brightest above and left of the centre. Its radius is the
    // distance between the two points, about 1.86 x radius: 16.75 px for a radius of 9.
    juce::ColourGradient body (juce::Colour (0xFFF4F5F8), {sliderPos - 0.45f * radius, cy - 0.6f * radius},
                               juce::Colour (0xFF4A4C55), {sliderPos + 0.5f * radius, cy + radius}, true);
    body.addColour (0.55, juce::Colour (0xFFA9ACB6));
    g.setGradientFill (body);
    g.fillEllipse (circle (thumb, radius));

    g.setColour (accent);
    g.drawEllipse (sliderPos - radius + 0.6f, cy - radius + 0.6f, 2.0f * radius - 1.2f, 2.0f * radius - 1.2f, 1.6f);
    g.setColour (whiteAlpha (0xD9));
    g.fillEllipse (juce::Rectangle<float> (0.55f * radius, 0.4f * radius)
                       .withCentre ({sliderPos - 0.3f * radius, cy - 0.35f * radius}));
}

void SkinLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                        float startAngle, float endAngle, juce::Slider& slider)
{
    const auto word = property (slider, knobSkinProperty);
    // The slider needs both the property and a loadable knob_<word>.png; if either is missing,
    // JUCE draws it.
    const auto knob = word.isEmpty() ? juce::Image() : skinImage ("knob_" + word + ".png");
    if (!knob.isValid())
    {
        LookAndFeel_V4::drawRotarySlider (g, x, y, width, height, sliderPos, startAngle, endAngle, slider);
        return;
    }

    const auto area = juce::Rectangle<int> (x, y, width, height).toFloat();
    // The pointer's angle is interpolated between the rotary's start and end: a start of -2.4, an
    // end of 2.4 and a position of 0.5 give 0. The returned rectangle is the knob body, so the
    // disabled shade darkens the body and not the glow around it.
    const auto body = drawSmallKnob (g, knob, area, startAngle + sliderPos * (endAngle - startAngle), accentFor (word));

    if (!slider.isEnabled())
    {
        g.setColour (juce::Colours::black.withAlpha (static_cast<juce::uint8> (0x8C)));
        g.fillEllipse (body);
    }
}

namespace
{
/** A slider's value box as JUCE makes one, holding the keyboard only while it is typed in. The
    slider already hears the wheel over its box (passed on as well, it would turn twice), and
    screen readers read the slider, not its box. */
class SliderValueBox : public TypingBox
{
public:
    // Empty on purpose, so the wheel reaches only the slider and turns it once.
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override {}

    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override
    {
        // Screen readers skip the box and read the slider instead.
        return createIgnoredAccessibilityHandler (*this);
    }
};
} // namespace

juce::Label* SkinLookAndFeel::createSliderTextBox (juce::Slider& slider)
{
    // JUCE's box, set up as JUCE sets it up, moved into one that leaves the keys to the host.
    const std::unique_ptr<juce::Label> made (LookAndFeel_V4::createSliderTextBox (slider));
    // The new box is handed back to JUCE, and the slider owns it from then on.
    auto* label = new SliderValueBox();
    label->setJustificationType (made->getJustificationType());
    label->setKeyboardType (juce::TextInputTarget::decimalKeyboard);
    const int colourIds[] = {juce::Label::textColourId,           juce::Label::backgroundColourId,
                             juce::Label::outlineColourId,        juce::TextEditor::textColourId,
                             juce::TextEditor::backgroundColourId, juce::TextEditor::outlineColourId,
                             juce::TextEditor::highlightColourId};
    // Only colours JUCE set explicitly are copied, so any colour left unset still falls back to
    // this look-and-feel's defaults.
    for (const int id : colourIds)
        if (made->isColourSpecified (id))
            label->setColour (id, made->findColour (id));

    // Only the property's presence is tested, not its value.
    if (slider.getProperties().contains (sliderSkinProperty))
    {
        label->setFont (font (13.0f, true));
        label->setJustificationType (juce::Justification::centredRight);
    }
    return label;
}

void SkinLookAndFeel::drawLabel (juce::Graphics& g, juce::Label& label)
{
    // The background is filled in every case, even while the label is being edited.
    g.fillAll (label.findColour (juce::Label::backgroundColourId));

    // A disabled label's text and outline are drawn at half their alpha.
    const auto alpha = label.isEnabled() ? 1.0f : 0.5f;
    if (!label.isBeingEdited())
    {
        g.setColour (label.findColour (juce::Label::textColourId).withMultipliedAlpha (alpha));
        const auto textArea = getLabelBorderSize (label).subtractedFrom (label.getLocalBounds());
        // Any value of the property other than "middle", or no property at all, cuts the text at
        // its end.
        const auto cut = property (label, textCutProperty) == "middle" ? Cut::middle : Cut::end;
        drawFittedText (g, label.getText(), getLabelFont (label), textArea.toFloat(), label.getJustificationType(), cut);
        g.setColour (label.findColour (juce::Label::outlineColourId).withMultipliedAlpha (alpha));
    }
    else if (label.isEnabled())
    {
        g.setColour (label.findColour (juce::Label::outlineColourId));
    }
    // The outline is drawn in every case, in the colour set by whichever branch ran above.
    g.drawRect (label.getLocalBounds());
}

} // namespace zoral::skin

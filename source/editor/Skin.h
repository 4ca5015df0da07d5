// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "editor/DevicePixels.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

/** The skin's shared pieces: colours, the one font, the embedded images, and the drawing of the
    skinned controls that the look-and-feel, the window and the artwork preview share. Message
    thread only, like everything that draws. */
namespace zoral::skin
{

inline const juce::Colour pink{0xFFFF3FA4};
inline const juce::Colour cyan{0xFF38D8FF};
inline const juce::Colour amber{0xFFF0B040};

/** Component properties that choose the skinned drawing, each holding a colour word: on a button
    the image it lights with ("btn_<word>.png"), on a rotary slider its knob image
    ("knob_<word>.png"), on a horizontal slider its accent. Without one, JUCE's drawing applies. */
inline const juce::Identifier buttonSkinProperty{"skinOn"};
inline const juce::Identifier knobSkinProperty{"skinKnob"};
inline const juce::Identifier sliderSkinProperty{"skinSlider"};
/** A label whose text, when too long for it, is better cut in the middle than at the end (a line
    that ends in a path) carries this property with the word "middle". */
inline const juce::Identifier textCutProperty{"skinTextCut"};

/** The editor's typeface at 'height' pixels: "Avenir Next" in "Demi Bold" or "Medium" where the
    system has it. Elsewhere (Linux, most Windows machines) the same two weights of Inter, which
    setup installs, stand in for it; without either, the default sans-serif in bold or plain. */
juce::Font font (float height, bool bold);

/** The monospaced face of readouts whose columns must line up, at 'height' pixels: "Menlo" where
    the system has it, otherwise JetBrains Mono or DejaVu Sans Mono (setup installs both), otherwise
    the default monospaced face. */
juce::Font monospacedFont (float height);

/** The accent a skinned control's colour word selects: pink for "pink", cyan for any other word. */
juce::Colour accentFor (const juce::String& word);

/** The embedded skin image named by its file name ("btn_off.png"), decoded once through JUCE's
    image cache; a null image when the skin has no such file. */
juce::Image image (const char* fileName);

/** A copy of 'record' (a record image) with 'label' (a label image of the same size, transparent
    around the label) printed over the label it carries, as the artwork prints a record's own label.
    'record' itself when either image is null or their sizes differ. */
juce::Image recordWithLabel (const juce::Image& record, const juce::Image& label);

/** Draws a button image in three horizontal slices (left cap, stretched middle, right cap) so that
    the rounded ends keep their shape at any width. Images are drawn for a body height of 175 px
    with a 24 px glow margin, which grows 'area' on every side. Nothing for a null image or an
    empty area. */
void drawButtonImage (juce::Graphics& g, const juce::Image& image, juce::Rectangle<float> area, float opacity);

/** A skinned button's text, bold and centred in 'button' (the button's bounds) less 6 px at each
    side and 2 px above and below, fitted there (FittedText.h): bright over a drop shadow when
    'on', dimmer when off, dimmer still when disabled. */
void drawButtonText (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> button, bool on, bool enabled);

/** A skinned small rotary: the knob image with its body centred in 'area' at
    geometry::smallKnobRadiusFraction of the area's half size, and the pointer in 'accent' at
    'angle' (radians, 0 at twelve o'clock, clockwise). Returns the body's circle, as bounds. */
juce::Rectangle<float> drawSmallKnob (juce::Graphics& g, const juce::Image& knob, juce::Rectangle<float> area,
                                      float angle, juce::Colour accent);

/** Fully lit LED segments, each drawn once for the screen's pixels, so that a meter's repaint copies
    them instead of filling three circles per segment again. Message thread only. */
class LedSegmentPictures
{
public:
    /** Draws the segment whose three circles 'drawCircles' fills (in window pixels, about 'centre',
        'reach' at the most from it) through 'g': from its picture, drawn first if there is none
        for these pixels. 'colour' tells segments at one place apart. */
    void draw (juce::Graphics& g, juce::Point<float> centre, float reach, juce::Colour colour,
               const std::function<void (juce::Graphics&)>& drawCircles);

private:
    struct Picture
    {
        juce::Point<float> centre;
        juce::uint32 colour = 0;
        device::PicturePlace place; ///< where it was made for
        juce::Image image;
    };
    std::vector<Picture> pictures;
};

/** One LED meter of the window, its 17 segments on the column 'columnArtX' (background pixels) lit
    from the bottom up to 'level' (0..1); the last lit segment shows at the strength of its
    fraction, the top three whiter than 'accent'. Drawn in window pixels; with 'pictures', the
    fully lit segments are copied from there. */
void drawLedMeter (juce::Graphics& g, float level, juce::Colour accent, double columnArtX, LedSegmentPictures* pictures = nullptr);

/** The window rows (top, bottom) that a meter going from level 'from' to level 'to' changes: the
    segments whose strength differs, with their glow. Empty when no segment's strength differs. */
juce::Range<float> ledMeterRowsChanged (float from, float to);

} // namespace zoral::skin

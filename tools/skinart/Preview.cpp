// SPDX-License-Identifier: GPL-3.0-or-later
// A picture of the window put together from freshly drawn skin images, placed and drawn the way the
// window and the look-and-feel draw them (the record knobs, small knobs, button texts and meters by
// the editor's own drawing), so the artwork can be judged as a whole before it is committed and
// before the window itself exists.

#include "Preview.h"

#include "art/SkinArt.h"

#include "editor/Skin.h"
#include "editor/SkinPlaces.h"
#include "editor/ZoralKnob.h"

#include <cmath>
#include <map>

namespace zoral::skinart
{

namespace
{
namespace geometry = zoral::skin::geometry;

// Used only by paintSmallKnob to set the ends of a small knob's travel.
constexpr float pi = juce::MathConstants<float>::pi;

using Images = std::map<juce::String, juce::Image>;

// Everything one record knob in the preview needs. 'record', 'label' and 'ring' are file names
// used as keys into Images, so a name that was not drawn makes images.at throw. 'spin' is in
// radians.
struct RecordKnob
{
    geometry::Box box;
    const char* record;
    const char* label;
    const char* ring;
    double ringFill;
    juce::Colour accent;
    ZoralKnob::Mode mode;
    const char* title;
    int seed;
    float value;
    double spin;
    int detents;
    float marker;
};

/** The window's own record knob, skinned with the fresh images, painted in its place. */
void paintRecordKnob (juce::Graphics& g, const Images& images, const RecordKnob& spec)
{
    // A stand-alone parameter from 0 to 1 whose default is spec.value, so the knob shows that
    // position with no processor behind it. Both objects are locals, so the knob is destroyed
    // before the parameter it was built on.
    juce::AudioParameterFloat parameter (juce::ParameterID {"preview", 1}, "preview", 0.0f, 1.0f, spec.value);
    ZoralKnob knob (parameter, spec.mode, spec.accent, spec.title, spec.seed);
    knob.setSkin (ZoralKnob::Skin::fromImages (images.at (spec.record), images.at (spec.label), images.at (spec.ring),
                                               spec.ringFill, spec.accent));
    knob.detents = spec.detents;
    knob.marker = spec.marker;
    knob.spinSpeed = 1.0;
    // The spin is given in radians and divided by two pi here, with spinSpeed fixed at 1 just
    // before. So 0.35 hands over about 0.056.
    knob.advanceSpin (spec.spin / juce::MathConstants<double>::twoPi);
    knob.setBounds (geometry::rectangleOf (spec.box));

    // The saved state keeps the origin shift from leaking into later drawing. The knob paints at
    // its own origin, so the origin moves to the knob's place first.
    juce::Graphics::ScopedSaveState state (g);
    g.setOrigin (knob.getPosition());
    knob.paintEntireComponent (g, true);
}

/** A small rotary drawn as the look-and-feel draws it, at a position 0..1 of its travel. */
void paintSmallKnob (juce::Graphics& g, const juce::Image& image, geometry::Box box, juce::Colour accent, float position)
{
    // The travel runs from 1.2 pi to 2.8 pi, 1.6 pi in all, the same 144 degrees either side of
    // twelve o'clock that the background's tick marks span. Position 0.5 gives 2 pi, straight up.
    const auto start = pi * 1.2f;
    const auto end = pi * 2.8f;
    zoral::skin::drawSmallKnob (g, image, geometry::rectangleOf (box).toFloat(), start + position * (end - start), accent);
}

/** A skinned text button as the look-and-feel draws it: body, then its text (the look-and-feel's own). */
void paintButton (juce::Graphics& g, const Images& images, geometry::Box box, const char* word, const char* text, bool on,
                  bool hovered = false)
{
    const auto bounds = geometry::rectangleOf (box).toFloat();
    // The body is the box less 2.5 px on each side, the same inset the background's button seats
    // are drawn around.
    const auto area = bounds.reduced (2.5f);
    // The lit image's name comes from 'word', so "pink" looks up "btn_pink.png".
    const auto& lit = images.at (juce::String ("btn_") + word + ".png");
    if (on)
        zoral::skin::drawButtonImage (g, lit, area, 1.0f);
    else
    {
        zoral::skin::drawButtonImage (g, images.at ("btn_off.png"), area, 1.0f);
        // A hovered button that is off shows its lit image at a quarter of full opacity over the
        // unlit body.
        if (hovered)
            zoral::skin::drawButtonImage (g, lit, area, 0.25f);
    }
    // The text takes the whole box, not the inset body.
    zoral::skin::drawButtonText (g, text, geometry::rectangleOf (box), on, true);
}

/** A made-up waveform in the strip, coloured as the strip colours its peaks. */
void paintWaveform (juce::Graphics& g)
{
    const auto strip = geometry::stripBox;
    const auto mid = static_cast<float> (strip.height) * 0.5f;
    const auto amp = mid - 2.0f;
    juce::Random random (5);
    for (int i = 0; i < strip.width; ++i)
    {
        const auto t = static_cast<float> (i) / static_cast<float> (strip.width - 1);
        // 'beat' is the fraction of t times 16, giving sixteen beats across the strip, one per
        // grid division of the background. The envelope falls from 0.95 at each beat's start to
        // about 0.255 just before the next.
        const auto beat = std::fmod (t * 16.0f, 1.0f);
        const auto envelope = 0.25f + 0.7f * std::exp (-beat * 5.0f);
        // Each peak is between 0.55 and 1.0 of the envelope, set apart above and below the centre
        // line.
        const auto hi = envelope * (0.55f + 0.45f * random.nextFloat());
        const auto lo = -envelope * (0.55f + 0.45f * random.nextFloat());
        g.setColour (zoral::skin::pink.interpolatedWith (zoral::skin::cyan, t).withAlpha (juce::uint8 (0xE6)));
        const auto top = mid - hi * amp;
        // The bottom is kept at least one pixel below the top, so every column draws something.
        const auto bottom = std::max (top + 1.0f, mid - lo * amp);
        g.fillRect (static_cast<float> (strip.x + i), static_cast<float> (strip.y) + top, 1.0f, bottom - top);
    }
    // The playhead sits a quarter of the way along the strip, with a triangle 12 px wide and 8
    // deep hanging from the strip's top edge.
    const auto px = static_cast<float> (strip.x) + 0.25f * static_cast<float> (strip.width - 1);
    g.setColour (zoral::skin::cyan);
    g.drawLine (px, static_cast<float> (strip.y), px, static_cast<float> (strip.y + strip.height), 1.5f);
    juce::Path marker;
    marker.addTriangle (px - 6.0f, static_cast<float> (strip.y), px + 6.0f, static_cast<float> (strip.y), px, static_cast<float> (strip.y) + 8.0f);
    g.fillPath (marker);
}

void text (juce::Graphics& g, const juce::String& s, juce::Rectangle<int> area, float height, bool bold, juce::Colour colour,
           juce::Justification justification)
{
    g.setFont (zoral::skin::font (height, bold));
    g.setColour (colour);
    g.drawText (s, area, justification, true);
}

} // namespace

juce::Image renderPreview (float scale)
{
    Images images;
    // Every skin image is drawn afresh here, keyed by its file name, rather than read from disk.
    for (const auto& image : skinImages())
        images[image.fileName] = image.draw();

    const auto width = geometry::windowWidth;
    const auto height = geometry::windowHeight;
    // The image size is the window size times 'scale', rounded. The transform then lets everything
    // below be placed in window pixels.
    juce::Image out (juce::Image::RGB, juce::roundToInt (static_cast<float> (width) * scale),
                     juce::roundToInt (static_cast<float> (height) * scale), true, juce::SoftwareImageType());
    juce::Graphics g (out);
    g.addTransform (juce::AffineTransform::scale (scale));

    g.fillAll (juce::Colour (0xFF0A0A0C));
    // The background is drawn larger than the window (1.5 times, by BackgroundArt), so
    // high-quality resampling is set before it is stretched down to the window.
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    g.drawImage (images.at ("background.png"), juce::Rectangle<float> (0.0f, 0.0f, static_cast<float> (width), static_cast<float> (height)),
                 juce::RectanglePlacement::stretchToFit);
    // The tempo plate's place is in art pixels and is scaled into window pixels.
    zoral::skin::drawButtonImage (g, images.at ("btn_readout.png"), geometry::tempoPlateArt() * geometry::windowPixelsPerArtPixel, 1.0f);
    zoral::skin::drawLedMeter (g, 0.78f, zoral::skin::pink, geometry::meterLeftArtX);
    zoral::skin::drawLedMeter (g, 0.64f, zoral::skin::cyan, geometry::meterRightArtX);

    paintWaveform (g);
    // The retrigger knob has 13 detents, so 12 steps; its value of 7/12 sits on the eighth detent.
    paintRecordKnob (g, images, {geometry::speedKnobBox, "record_speed.png", "label_speed.png", "ring_speed.png", geometry::ringFillSpeed,
                                 zoral::skin::pink, ZoralKnob::Mode::bipolar, "PLAYBACK SPEED", 7, 0.71f, 0.35, 0, 0.66f});
    paintRecordKnob (g, images, {geometry::retrigKnobBox, "record_retrig.png", "label_retrig.png", "ring_retrig.png", geometry::ringFillRetrig,
                                 zoral::skin::cyan, ZoralKnob::Mode::unipolar, "RETRIGGER SPEED", 42, 7.0f / 12.0f, 5.4, 13, -1.0f});

    const auto white = [] (float alpha) { return juce::Colours::white.withAlpha (alpha); };
    // Sample texts at fixed window coordinates, standing in for the editor's live readouts.
    text (g, "PLAYBACK SPEED", {127, 589, 288, 19}, 15.5f, true, white (0.92f), juce::Justification::centredBottom);
    text (g, "+1.00x   (engine 1.000x)", {127, 608, 288, 20}, 12.5f, false, white (0.62f), juce::Justification::centredTop);
    text (g, "RETRIGGER SPEED", {600, 589, 239, 19}, 15.5f, true, white (0.92f), juce::Justification::centredBottom);
    text (g, "1/16   (125 ms, on grid)", {600, 608, 239, 20}, 12.5f, false, white (0.62f), juce::Justification::centredTop);
    text (g, "INTERNAL CLOCK", {656, 141, 233, 19}, 11.5f, true, juce::Colour (0xCC38D8FF), juce::Justification::centredRight);

    // The buttons show every state the look-and-feel draws: lit, unlit, and unlit but hovered
    // (CHOP).
    paintButton (g, images, geometry::playButtonBox, "blue", "PAUSE", true);
    paintButton (g, images, geometry::chopButtonBox, "pink", "CHOP", false, true);
    paintButton (g, images, geometry::recButtonBox, "pink", "REC", false);
    paintButton (g, images, geometry::varispeedButtonBox, "pink", "VARISPEED", true);
    paintButton (g, images, geometry::pitchLockButtonBox, "pink", "PITCH LOCK", false);
    paintButton (g, images, geometry::bpmSyncButtonBox, "pink", "BPM SYNC", false);
    paintButton (g, images, geometry::syncButtonBox, "cyan", "SYNC", true);
    paintButton (g, images, geometry::hzButtonBox, "cyan", "HZ", false);
    text (g, "120.0 BPM", {742, 633, 92, 29}, 14.5f, true, juce::Colour (0xD9FFFFFF), juce::Justification::centred);

    paintSmallKnob (g, images.at ("knob_pink.png"), geometry::volumeKnobBox, zoral::skin::pink, 0.72f);
    paintSmallKnob (g, images.at ("knob_cyan.png"), geometry::pointKnobBox, zoral::skin::cyan, 0.25f);
    paintSmallKnob (g, images.at ("knob_cyan.png"), geometry::tempoKnobBox, zoral::skin::cyan, 0.5f);
    return out;
}

} // namespace zoral::skinart

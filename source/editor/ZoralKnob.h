// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "editor/DevicePixels.h"
#include "editor/TurnedDisc.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

namespace zoral
{

/** The large record-shaped rotary: one automatable parameter shown as a lit arc around a spinning
    record, set by vertical drags (shift for fine), the wheel and double clicks, each as a host
    gesture. It knows nothing of audio: the editor's refresh tells it how fast the record spins
    (spinSpeed, advanceSpin), where the reference marker sits and how many detents the parameter
    has, and repaints it through repaintIfChanged.

    Angles are JUCE's: radians, 0 at twelve o'clock, clockwise; the travel runs from -140 to +140
    degrees. The parameter is always used in its normalised range 0..1.

    Message thread only. */
class ZoralKnob : public juce::Component, public juce::SettableTooltipClient
{
public:
    /** How the lit arc runs: from the centre (bipolar) or from the start of travel (unipolar). */
    enum class Mode
    {
        bipolar = 0,
        unipolar = 1
    };

    /** The artwork of a skinned knob and the design geometry it is drawn by. */
    struct Skin
    {
        juce::Image recordImage; ///< the record disc, turned with the spin
        juce::Image labelImage;  ///< kept with the skin; the record image already carries its label
        juce::Image ringImage;   ///< the glowing ring, revealed along the value arc
        float halfWidthUnits = 318.0f;    ///< the knob's half width in design units
        float recordRadiusUnits = 262.0f; ///< the disc's radius in design units
        float ringRadiusUnits = 280.0f;   ///< the ring's centre line (and ticks and pointer) in design units
        float recordFill = 1.0f;   ///< the disc's radius over the record image's half width
        float ringFill = 0.87f;    ///< the ring's centre line over the ring image's half width
        juce::Colour accent;       ///< the selected detent tick and the pointer's glow

        /** A skin of these images laid out by the skin geometry: its design units and record fill,
            with the ring's centre line at 'ringFill' of the ring image's half width. */
        static Skin fromImages (juce::Image record, juce::Image label, juce::Image ring, double ringFill,
                                juce::Colour accent);
        /** The same with the skin's own images of these file names. */
        static Skin fromFiles (const char* record, const char* label, const char* ring, double ringFill,
                               juce::Colour accent);
    };

    /** A mark on the record, in record units (1 = the disc's radius) about its centre. */
    struct Scratch
    {
        juce::Path curve;
        float alpha = 0.1f;   ///< opacity of the white stroke
        float width = 0.002f; ///< stroke width in record units
    };

    ZoralKnob (juce::RangedAudioParameter& parameter, Mode mode, juce::Colour colour, juce::String label, int seed);
    /** Ends a drag gesture still open, so the host is never left with a parameter held. */
    ~ZoralKnob() override;

    /** Every press holds the record: a drag, one host gesture until the release. */
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    /** A wheel step; in the middle of a drag it joins the drag's gesture and the drag goes on from
        the new value. A reversed wheel turns the other way; a smooth one (a trackpad) moves a step
        for each notch's worth its deltas add up to. */
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    /** Titled with the knob's label; the value is the parameter's text, settable as one gesture. */
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;
    void paint (juce::Graphics&) override;
    void resized() override;

    /** Installs artwork and generates the record's scratches from the seed. A skin without a record
        image leaves the knob on its own procedural record. */
    void setSkin (Skin newSkin);
    /** Turns the record by spinSpeed over 'dt' seconds; a speed below 1e-9 rev/s leaves it still. */
    void advanceSpin (double dt);
    /** Repaints only when the angle, value, detents or marker moved since the last repaint; when
        only the angle moved, only the turning disc (see discArea). */
    void repaintIfChanged();
    /** What a turn of the record repaints: the square round the disc. */
    juce::Rectangle<int> discArea() const;
    /** Whole pixels (knob coordinates) that every paint covers with opaque record, whatever the
        angle: what lies under them is never seen. A few bands across the record's opaque middle;
        empty until the record has been drawn. */
    juce::RectangleList<int> coveredArea() const;

    /** Builds the procedural record for the current size (the fallback when there is no skin). */
    void buildRecordImage();

    // ---- Written by the editor ---------------------------------------------------------------------
    std::function<void (float)> onDrag; ///< after every drag step, with the value read back
    double spinSpeed = 0.0;             ///< record rotation, revolutions per second
    float pixelsPerRange = 320.0f;      ///< vertical drag pixels for the whole range (at least 10 used)
    float fineMultiplier = 0.08f;       ///< drag factor while shift is held
    float doubleClickValue = -1.0f;     ///< value a double click sets; negative: the parameter's default
    float marker = -1.0f;               ///< knob position of the reference marker; negative: none
    int detents = 0;                    ///< 2 or more quantises the value and draws ticks

    // ---- Read-only views -----------------------------------------------------------------------------
    double getSpinAngle() const noexcept { return spinAngle; }
    bool isSkinned() const noexcept { return hasSkin; }
    const std::vector<Scratch>& getScratches() const noexcept { return scratches; }
    const juce::Image& getFallbackRecord() const noexcept { return fallbackRecord; }

private:
    void setQuantisedValue (float v);
    /** setQuantisedValue as a host gesture of its own, or inside the open drag's. */
    void setValueAsGesture (float v);
    /** One wheel notch: a detent, else 0.02 (0.002 fine). */
    float wheelStep (bool fine) const;
    /** The steps a wheel event makes, signed: one for each notch of a stepped wheel, as many as
        the smooth deltas have added up to (the rest is kept for the next event). */
    int wheelNotches (const juce::MouseWheelDetails&);
    float value() const;
    void paintSkinned (juce::Graphics&);
    void paintFallback (juce::Graphics&);
    float discRadius() const;
    void drawRecord (juce::Graphics&, const device::Mapping&, juce::Point<float> centre, float recordRadius);
    static float pointerGlowRadius (float k);
    /** The pointer at 'pointer' (its shadow, its glow when 'glowing', its white dot) drawn through 'g'. */
    void paintPointer (juce::Graphics&, juce::Point<float> pointer, float k, bool glowing) const;
    /** The same from a picture made for the screen's pixels. */
    void drawPointer (juce::Graphics&, const device::Mapping&, juce::Point<float> pointer, float k, bool glowing);
    /** A tick or the marker: 'line' drawn 'thickness' wide in 'tint'; on the screen's pixels
        from the picture kept in its slot of tickPictures. */
    void drawTick (juce::Graphics&, const device::Mapping&, size_t slot, juce::Line<float> line, float thickness,
                   juce::Colour tint);
    /** The ring lit through 'band' (component coordinates), from angle 'from' to 'to'. */
    void drawLitRing (juce::Graphics&, const device::Mapping&, juce::Point<float> centre, float ringRadius,
                      const juce::Path& band, float from, float to);
    void prepareRing (const device::Mapping&, juce::Point<float> centre, float ringRadius);
    void drawRingEnd (juce::Graphics&, const device::Mapping&, juce::Point<float> centre, float ringRadius,
                      float halfBand, float endAngle, bool beyondClockwise);

    Skin skin;
    bool hasSkin = false;
    std::vector<Scratch> scratches;
    float lastPaintedAngle = -1.0f;
    float lastPaintedValue = -1.0f;
    float lastPaintedDetents = -1.0f;
    float lastPaintedMarker = -2.0f;

    juce::RangedAudioParameter& parameter;
    const Mode mode;
    const juce::Colour colour;
    const juce::String label;
    const int seed;

    juce::Image fallbackRecord;

    // The record with its scratches and the ring, each drawn once at the size it appears on the
    // screen and placed on the screen's own pixels. A frame then turns one small image and copies
    // it and the ring, instead of resampling the full-size artwork and stroking every scratch sixty
    // times a second. Rebuilt when the skin, the knob's size, the display scale or the knob's
    // place between the screen's pixels changes.
    TurnedDisc record;
    float recordCacheDiameter = 0.0f; ///< device pixels the record was drawn at
    float recordCacheScale = 0.0f;    ///< device pixels per knob pixel it was drawn for
    // The ring's caches do not depend on where the paint's pixels start, only on the ring's size
    // and its place between whole pixels, so a repaint of another shape keeps them.
    juce::Image ringCache;
    juce::Rectangle<float> ringCacheArea;  ///< where the ring lies in the cache, device pixels from its corner
    juce::Rectangle<int> ringCacheBounds;  ///< the whole device pixels the cache covers on this paint
    /** The ring as lit now: the cache through the band from litFrom to litTo, drawn on every turn
        of the record without building the band's clip again. */
    device::SparseImage litRing;
    float litFrom = 0.0f;
    float litTo = 0.0f;
    /** What the pointer's picture shows: its centre (component coordinates) and its glow. */
    struct PointerShown
    {
        juce::Point<float> at;
        bool glowing = false;
        bool operator== (const PointerShown& o) const { return at == o.at && glowing == o.glowing; }
    };
    device::KeptPicture<PointerShown> pointerPicture;
    /** What a tick's or the marker's picture shows: its line (component coordinates), width and
        colour. */
    struct TickShown
    {
        juce::Line<float> line;
        float thickness = 0.0f;
        juce::Colour tint;
        bool operator== (const TickShown& o) const { return line == o.line && thickness == o.thickness && tint == o.tint; }
    };
    /** Each tick and the marker as drawTick last drew it: a repaint of the turning record reaches
        the ticks round it on every frame, and a line costs JUCE an edge table each time. Slot 0
        holds the marker, slot 1 + i detent i (or the centre tick). */
    std::vector<device::KeptPicture<TickShown>> tickPictures;
    /** The lit ring's rounded ends, where it ends without the pointer over it: beyond its start
        (counterclockwise) and, on a bipolar knob lit to the left, beyond its end at the centre. */
    struct RingEnd
    {
        juce::Image image;
        juce::Point<int> position; ///< device pixels from the ring cache's corner
    };
    RingEnd ringEnds[2];
    double spinAngle = 0.0;
    float dragStartValue = 0.0f;
    int dragStartY = 0;
    float dragScale = 1.0f; ///< screen pixels per knob pixel when the drag was last anchored
    bool dragging = false;
    bool fineDrag = false;
    float smoothWheel = 0.0f; ///< smooth wheel deltas not yet turned into a step

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZoralKnob)
};

} // namespace zoral

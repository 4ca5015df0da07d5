// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Proportions that the skin artwork and the drawing code must agree on. The artwork program draws
// the images to these numbers and the look-and-feel and the knobs draw the images by them, so a
// change here changes both sides at once.

namespace zoral::skin::geometry
{

// ---- Pixel sizes of the sixteen images (width x height) -----------------------------------------
inline constexpr int backgroundWidth = 1448; ///< the window art at 1.5x of 965 x 724 (RGB)
inline constexpr int backgroundHeight = 1086;
inline constexpr double backgroundScale = 1.5; ///< background pixels per window pixel
inline constexpr int windowWidth = 965;
inline constexpr int windowHeight = 724;
/** Window pixels per background pixel as the window draws what it places on the art's numbers
    (the meters, the tempo plate): in float, 965 / 1448, a little under 1 / backgroundScale. */
inline constexpr float windowPixelsPerArtPixel = static_cast<float> (windowWidth) / static_cast<float> (backgroundWidth);
inline constexpr int recordImageSize = 760; ///< record_*.png and label_*.png (square)
inline constexpr int ringImageSize = 800;   ///< ring_*.png (square)
inline constexpr int smallKnobImageSize = 220; ///< knob_*.png (square)

struct ImageSize
{
    int width;
    int height;
};
/** btn_*.png: each drawn at its own size; the three-slice drawing makes them all fit any button. */
inline constexpr ImageSize buttonAmberSize {486, 230};
inline constexpr ImageSize buttonBlueSize {490, 230};
inline constexpr ImageSize buttonCyanSize {489, 234};
inline constexpr ImageSize buttonOffSize {489, 223};
inline constexpr ImageSize buttonPinkSize {486, 228};
inline constexpr ImageSize buttonReadoutSize {489, 223};

// ---- Record knob ---------------------------------------------------------------------------------
/** The record disc's radius as a fraction of the record image's half width (alpha edge). */
inline constexpr double recordFill = 0.99677;
/** The lit ring's centre line as a fraction of the ring image's half width. */
inline constexpr double ringFillSpeed = 0.86774;
inline constexpr double ringFillRetrig = 0.88871;
/** Knob geometry in design units: the component's half width, the disc and the ring radius. */
inline constexpr double knobHalfWidthUnits = 318.0;
inline constexpr double knobRecordRadiusUnits = 262.0;
inline constexpr double knobRingRadiusUnits = 280.0;

// ---- Small rotary knobs --------------------------------------------------------------------------
/** The knob body's diameter as a fraction of the knob image's width. */
inline constexpr double smallKnobBodyFill = 0.96583;
/** The knob body's radius as a fraction of the rotary's half size: room is left around it for the
    pointer's glow, and the background's seat and marks go round it. */
inline constexpr double smallKnobRadiusFraction = 0.77272725;

// ---- Buttons (three-slice images) ----------------------------------------------------------------
/** Button images are drawn for a button body of this height ... */
inline constexpr double buttonDesignHeight = 175.0;
/** ... with this much glow around the body on every side, in image pixels. */
inline constexpr double buttonGlowMargin = 24.0;
/** The left and right caps are at most this many source columns wide. */
inline constexpr int buttonMaxCapColumns = 70;
/** The body's corner radius as a fraction of its height: the rounded end and the glow margin fit
    in a cap (24 + 0.22 x 175 = 62.5 columns), and the disabled overlay uses the same corner. */
inline constexpr double buttonCornerFraction = 0.22;

// ---- Where the window places what the background frames (window pixels) -------------------------
// The background is painted around these places: a display well under the strip, a platter under
// each record knob, sockets for the buttons and small knobs, a plate seat for the tempo box and LED
// sockets for the meters. The window lays its components out on the same numbers.

struct Box
{
    int x;
    int y;
    int width;
    int height;
};

inline constexpr Box stripBox {75, 77, 818, 83};
inline constexpr Box speedKnobBox {45, 164, 424, 424};
inline constexpr Box retrigKnobBox {493, 163, 424, 424}; ///< also the chop-slices knob
inline constexpr Box volumeKnobBox {48, 603, 59, 59};
inline constexpr Box pointKnobBox {528, 603, 59, 59}; ///< retrigger point, or chop sensitivity
inline constexpr Box tempoKnobBox {858, 603, 59, 59};
inline constexpr Box playButtonBox {455, 25, 112, 27};
inline constexpr Box chopButtonBox {705, 25, 107, 27};
inline constexpr Box recButtonBox {838, 24, 53, 29};
inline constexpr Box varispeedButtonBox {131, 633, 89, 29};
inline constexpr Box pitchLockButtonBox {226, 633, 89, 29};
inline constexpr Box bpmSyncButtonBox {321, 633, 89, 29};
inline constexpr Box syncButtonBox {604, 633, 61, 29}; ///< also TRANSIENT
inline constexpr Box hzButtonBox {667, 633, 60, 29};   ///< also EVEN
inline constexpr Box speedTitleBox {127, 589, 288, 39}; ///< title and readout lines under the speed knob
inline constexpr Box retrigTitleBox {600, 589, 239, 39}; ///< title and readout lines under the retrigger knob

/** The tempo box's readout plate, in background pixels (the window draws btn_readout.png there). */
inline constexpr double tempoPlateArtX = 1114.0;
inline constexpr double tempoPlateArtY = 950.0;
inline constexpr double tempoPlateArtWidth = 138.0;
inline constexpr double tempoPlateArtHeight = 44.0;

/** The two LED meters, in background pixels: 17 segments each, segment i (0 at the bottom) centred
    at y = meterBottomArtY - i x meterStepArt on the meter's column. */
inline constexpr int meterSegments = 17;
inline constexpr double meterLeftArtX = 712.7;
inline constexpr double meterRightArtX = 732.7;
inline constexpr double meterStepArt = 16.46;
inline constexpr double meterTopArtY = 453.3; ///< centre of the top segment
inline constexpr double meterBottomArtY = meterTopArtY + (meterSegments - 1) * meterStepArt;
inline constexpr double meterDotArtDiameter = 8.928;
inline constexpr double meterCoreArtDiameter = 3.72; ///< the white core of a lit segment
inline constexpr double meterGlowArtRadius = 14.88;

} // namespace zoral::skin::geometry

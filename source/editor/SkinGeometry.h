// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Proportions that the skin artwork and the drawing code must agree on. The artwork program draws
// the images to these numbers and the look-and-feel and the knobs draw the images by them, so a
// change here changes both sides at once.

namespace zoral::skin::geometry
{

// ---- Pixel sizes of the fifteen images (width x height) -----------------------------------------
inline constexpr int backgroundWidth = 1448; ///< the window art at 1.5x of 965 x 724 (RGB)
inline constexpr int backgroundHeight = 1086;
inline constexpr double backgroundScale = 1.5; ///< background pixels per window pixel
inline constexpr int windowWidth = 965;
inline constexpr int windowHeight = 724;
inline constexpr int recordImageSize = 760; ///< record_*.png and label_*.png (square)
inline constexpr int ringImageSize = 800;   ///< ring_*.png (square)
inline constexpr int smallKnobImageSize = 220; ///< knob_*.png (square)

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

// ---- Buttons (three-slice images) ----------------------------------------------------------------
/** Button images are drawn for a button body of this height ... */
inline constexpr double buttonDesignHeight = 175.0;
/** ... with this much glow around the body on every side, in image pixels. */
inline constexpr double buttonGlowMargin = 24.0;
/** The left and right caps are at most this many source columns wide. */
inline constexpr int buttonMaxCapColumns = 70;

} // namespace zoral::skin::geometry

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace zoral::config
{
/** Voices of the chop engine. */
inline constexpr int chopVoices = 16;
/** Lowest MIDI key that plays a slice (key 36 plays slice 0). */
inline constexpr int firstChopKey = 36;
/** Most slices a slice set holds. */
inline constexpr int maxSlices = 64;
/** Most onsets kept per sample. */
inline constexpr int maxOnsets = 512;
/** Slots of the ring through which the audio thread retires replaced samples (holds one less). */
inline constexpr int retireRingSlots = 16;
/** Fewest and most frames a loaded sample may have. */
inline constexpr int minSampleFrames = 2;
inline constexpr int maxSampleFrames = 30000000;

static_assert (retireRingSlots >= 2, "a ring needs one free slot to tell full from empty");
static_assert (chopVoices <= 64, "the sounding-slice mask and voice scans assume at most 64 voices");
} // namespace zoral::config

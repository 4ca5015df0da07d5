// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What hovering tells about the record knobs, and about the controls whose use changes with the
// mode the window is in (the refresh swaps their tooltips as the mode changes). The other controls'
// tooltips stand in the window's layout table.

namespace zoral::tooltips
{

inline constexpr const char* speedRecord =
    "PLAYBACK SPEED: drag up or down to scratch, from full reverse to full forward; shift-drag for fine moves. "
    "Double-click: back to +1x";
inline constexpr const char* retrigRecordSync =
    "RETRIGGER SPEED: drag up or down to choose how often the record jumps back to the point, in note lengths on "
    "the tempo; shift-drag for fine moves. Double-click: off";
inline constexpr const char* retrigRecordHz =
    "RETRIGGER SPEED: drag up or down to choose how often the record jumps back to the point, at a free rate in Hz; "
    "shift-drag for fine moves. Double-click: off";
inline constexpr const char* chopRecord =
    "CHOP SLICES: drag up or down to choose how many slices to cut, 2 to 64; shift-drag for fine moves. "
    "Double-click: 8 slices";

inline constexpr const char* stripScratch =
    "SCRATCH: click or drag to set the point the record jumps back to. Drag the pink handles to select a part, then "
    "drag the chip into your DAW. Drop an audio file here to load it";
inline constexpr const char* stripChop =
    "CHOP: click a slice to hear it, drag a cut to move it, double-click a cut to remove it or an empty spot to add one";

/** The tempo box: the tempo without a host, the host's tempo, the keys of the slices in CHOP, or the
    sample's tempo and the one it is stretched to with BPM SYNC on. */
inline constexpr const char* tempoTyped = "Tempo used when the host reports none (double-click to type, or turn TEMPO)";
inline constexpr const char* tempoHost = "The DAW's tempo, in use while the DAW reports one: change it in the DAW";
inline constexpr const char* tempoKeys = "CHOP: the MIDI keys that play the slices, the first slice on C1";
inline constexpr const char* tempoSynced =
    "BPM SYNC: the sample's own tempo > the tempo it is stretched to. Double-click to correct the sample's tempo "
    "(type 0 to have it found again)";

} // namespace zoral::tooltips

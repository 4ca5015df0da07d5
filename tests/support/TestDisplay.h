// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace zoral::test
{
/** Makes the X display ready for real windows (a component on the desktop, a plug-in's editor
    attached to a host window). A bare virtual display has no window manager, so the properties one
    announces (WM_PROTOCOLS and the like) are not yet names the server knows; JUCE, when it is not a
    standalone application, leaves Xlib's default error handling in place, and the first window it
    makes would end the process on an unknown name. JUCE looks the names up once, when it first opens
    the display, so this runs before that (the test main calls it). Creates those names once; false
    when there is no display to open. */
bool prepareDisplayForWindows();
} // namespace zoral::test

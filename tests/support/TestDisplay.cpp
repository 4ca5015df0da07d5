// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/TestDisplay.h"

#include <X11/Xlib.h>

namespace zoral::test
{

bool prepareDisplayForWindows()
{
    static Display* const display = XOpenDisplay (nullptr);
    static const bool ready = []
    {
        if (display == nullptr)
            return false;
        // Names are the server's, not the connection's: once created here, every client finds them.
        const char* names[] = {"WM_PROTOCOLS",  "WM_TAKE_FOCUS",         "WM_DELETE_WINDOW",       "_NET_WM_PING",
                               "WM_CHANGE_STATE", "WM_STATE",            "_NET_WM_WINDOW_TYPE",    "_NET_WM_STATE",
                               "_NET_WM_STATE_HIDDEN", "_NET_WM_WINDOW_TYPE_NORMAL", "_NET_WM_WINDOW_TYPE_COMBO"};
        for (const auto* name : names)
            XInternAtom (display, name, False);
        XSync (display, False);
        // Kept open for the whole run: a virtual display resets, forgetting every name, when its
        // last client leaves, which would be this one if it closed before JUCE connects.
        return true;
    }();
    return ready;
}

} // namespace zoral::test

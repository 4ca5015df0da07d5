// SPDX-License-Identifier: GPL-3.0-or-later
// Makes a bare X server (the virtual display the window and host tests run on) look like a
// desktop's to JUCE's windows, the plug-in's own included, and lets X errors pass as a JUCE
// application does.
//
// A desktop's window manager interns the WM_ and _NET_WM_ atoms when it starts. JUCE looks several
// of them up without creating them and then sets window properties with whatever it found; on a
// server without a window manager it finds none and sets a property named by atom 0. The server
// refuses that, and outside a JUCE application (only there does JUCE install an X error handler
// that lets such errors pass) Xlib's own handler ends the program as soon as a test opens a
// window. So the atoms are interned here, before JUCE connects (at static initialisation, before
// main), over a connection that stays open for the whole run: an X server that loses its last
// client resets and forgets its atoms.
//
// The tests run side by side on one display, each opening and closing windows of its own. A
// request that names a window which has just gone (JUCE walks window trees while it finds what is
// under the pointer or holds the focus) then fails with BadWindow; a JUCE application lets that
// pass, and so do the tests, instead of Xlib ending the program.

#include <dlfcn.h>

#include <cstdlib>
#include <initializer_list>

namespace
{
using Display = struct _XDisplay;
using Atom = unsigned long;
struct XErrorEvent;
using ErrorHandler = int (*) (Display*, XErrorEvent*);

int letErrorPass (Display*, XErrorEvent*)
{
    return 0;
}

struct DisplayAtoms
{
    DisplayAtoms()
    {
        if (std::getenv ("DISPLAY") == nullptr)
            return;
        void* x11 = dlopen ("libX11.so.6", RTLD_LAZY | RTLD_LOCAL);
        if (x11 == nullptr)
            return;
        const auto openDisplay = reinterpret_cast<Display* (*) (const char*)> (dlsym (x11, "XOpenDisplay"));
        const auto internAtom = reinterpret_cast<Atom (*) (Display*, const char*, int)> (dlsym (x11, "XInternAtom"));
        if (const auto setErrorHandler =
                reinterpret_cast<ErrorHandler (*) (ErrorHandler)> (dlsym (x11, "XSetErrorHandler")))
            setErrorHandler (letErrorPass);
        if (openDisplay == nullptr || internAtom == nullptr || (connection = openDisplay (nullptr)) == nullptr)
            return;
        for (const char* name : {"WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING", "WM_CHANGE_STATE",
                                 "WM_STATE", "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_NORMAL", "_NET_WM_STATE",
                                 "_NET_WM_STATE_HIDDEN"})
            internAtom (connection, name, 0);
    }

    Display* connection = nullptr; ///< kept open (and so reachable) until the process ends
};

const DisplayAtoms atoms;
} // namespace

// SPDX-License-Identifier: GPL-3.0-or-later
// Runs the built standalone application as a user does: started on the display with a settings
// file in the (test) home folder, its window closed as a window manager closes it, and the settings
// file it leaves read back.

#include "host/TavoStandalonePath.h"
#include "support/NamedCases.h"
#include "support/TestHome.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <csignal>
#include <cstring>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace
{
using namespace std::chrono_literals;

const char* const kAppName = "Morvenza TAVO";

juce::File settingsFile()
{
    return juce::File (zoral::test::testHome()).getChildFile (".config").getChildFile (juce::String (kAppName) + ".settings");
}

juce::PropertiesFile::Options settingsOptions()
{
    juce::PropertiesFile::Options options;
    options.applicationName = kAppName;
    options.filenameSuffix = ".settings";
    return options;
}

/** A state block as the processor saves it: a sample path and one parameter. */
juce::String stateText (const juce::String& samplePath, double speed)
{
    juce::XmlElement root ("ZORAL");
    root.setAttribute ("samplePath", samplePath);
    auto* param = root.createNewChildElement ("PARAM");
    param->setAttribute ("id", "speed");
    param->setAttribute ("value", speed);
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (root, block);
    return block.toBase64Encoding();
}

/** The saved state in the settings file, or null when there is none that reads. */
std::unique_ptr<juce::XmlElement> savedState()
{
    juce::PropertiesFile settings (settingsFile(), settingsOptions());
    juce::MemoryBlock block;
    if (!block.fromBase64Encoding (settings.getValue ("filterState")) || block.getSize() == 0)
        return nullptr;
    return juce::AudioProcessor::getXmlFromBinary (block.getData(), static_cast<int> (block.getSize()));
}

/** One run of the standalone application, with the display's connection that finds and closes
    its window. */
class AppRun
{
public:
    AppRun()
    {
        // A window can go between listing it and reading it; Xlib's default answer to that error
        // ends the test program.
        XSetErrorHandler ([] (Display*, XErrorEvent*) { return 0; });
        display = XOpenDisplay (nullptr);
        char* argv[] = {const_cast<char*> (zoral::test::standaloneApp), nullptr};
        started = posix_spawn (&pid, zoral::test::standaloneApp, nullptr, nullptr, argv, environ) == 0;
    }

    ~AppRun()
    {
        if (started && !exited)
        {
            kill (pid, SIGKILL);
            waitpid (pid, nullptr, 0);
        }
        if (display != nullptr)
            XCloseDisplay (display);
    }

    bool isReady() const { return display != nullptr && started; }

    /** Waits for the application's window; false when the application ended first or none came. */
    bool waitForWindow()
    {
        for (auto until = std::chrono::steady_clock::now() + 30s; std::chrono::steady_clock::now() < until;)
        {
            if (hasEnded())
                return false;
            window = findWindow();
            if (window != 0)
                return true;
            std::this_thread::sleep_for (50ms);
        }
        return false;
    }

    /** Asks the window to close as a window manager does, and waits for the application to end;
        its exit status, or -1 when it did not end normally. */
    int closeAndWait()
    {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = XInternAtom (display, "WM_PROTOCOLS", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = static_cast<long> (XInternAtom (display, "WM_DELETE_WINDOW", False));
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent (display, window, False, NoEventMask, &event);
        XFlush (display);

        for (auto until = std::chrono::steady_clock::now() + 30s; std::chrono::steady_clock::now() < until;)
        {
            if (hasEnded())
                return WIFEXITED (status) ? WEXITSTATUS (status) : -1;
            std::this_thread::sleep_for (50ms);
        }
        return -1;
    }

    /** How the application ended, for a failure message. */
    std::string ending() const
    {
        if (!exited)
            return "still running";
        if (WIFSIGNALED (status))
            return "ended by signal " + std::to_string (WTERMSIG (status));
        return "exited with status " + std::to_string (WEXITSTATUS (status));
    }

private:
    bool hasEnded()
    {
        if (!exited && waitpid (pid, &status, WNOHANG) == pid)
            exited = true;
        return exited;
    }

    /** The shown top-level window of this process named after the application. JUCE makes and
        destroys a window or two while it builds its document window (each change of the title
        bar's buttons makes the window again), so a close sent to a window not yet shown can go
        to one that is about to be destroyed, and the application never sees it. */
    Window findWindow() const
    {
        const Atom pidAtom = XInternAtom (display, "_NET_WM_PID", False);
        Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        Window found = 0;
        if (XQueryTree (display, DefaultRootWindow (display), &root, &parent, &children, &count) == 0)
            return 0;
        for (unsigned int i = 0; i < count && found == 0; ++i)
        {
            Atom type = 0;
            int format = 0;
            unsigned long items = 0, after = 0;
            unsigned char* data = nullptr;
            if (XGetWindowProperty (display, children[i], pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &items,
                                    &after, &data) == Success &&
                data != nullptr)
            {
                bool ours = items == 1 && static_cast<pid_t> (*reinterpret_cast<unsigned long*> (data)) == pid;
                XFree (data);
                XWindowAttributes attributes{};
                ours = ours && XGetWindowAttributes (display, children[i], &attributes) != 0 &&
                       attributes.map_state == IsViewable;
                XTextProperty name{};
                if (ours && XGetWMName (display, children[i], &name) != 0 && name.value != nullptr)
                {
                    if (std::strcmp (reinterpret_cast<const char*> (name.value), kAppName) == 0)
                        found = children[i];
                    XFree (name.value);
                }
            }
        }
        if (children != nullptr)
            XFree (children);
        return found;
    }

    Display* display = nullptr;
    pid_t pid = 0;
    bool started = false;
    bool exited = false;
    int status = 0;
    Window window = 0;
};

struct SettingsCase
{
    std::string name;
    /** The saved state in the settings file before the start; "-" writes the file without one. */
    juce::String savedValue;
    /** The sample path of the state saved on closing: the one kept, or empty for the defaults. */
    juce::String keptPath;
};

using StandaloneSettings = zoral::test::NamedCaseTest<SettingsCase>;

// A user's settings file as the application left it comes back whole; one damaged beyond reading
// (here the byte count before the encoded state, which JUCE's reader allocates first) starts the
// application with its defaults, where it used to end the start with an uncaught exception, on
// every start.
TEST_P (StandaloneSettings, StartsClosesAndSavesItsState)
{
    const auto& row = GetParam();
    settingsFile().deleteFile();
    {
        juce::PropertiesFile settings (settingsFile(), settingsOptions());
        if (row.savedValue != "-")
            settings.setValue ("filterState", row.savedValue);
        ASSERT_TRUE (settings.save());
    }

    AppRun app;
    ASSERT_TRUE (app.isReady());
    ASSERT_TRUE (app.waitForWindow()) << app.ending();
    ASSERT_EQ (app.closeAndWait(), 0) << app.ending();

    const auto state = savedState();
    ASSERT_NE (state, nullptr);
    EXPECT_EQ (state->getStringAttribute ("samplePath"), row.keptPath);
    const auto* speed = state->getChildByAttribute ("id", "speed");
    ASSERT_NE (speed, nullptr);
    if (row.keptPath.isNotEmpty())
    {
        EXPECT_DOUBLE_EQ (speed->getDoubleAttribute ("value"), 0.25);
    }
}

// The sample named is not there: the application starts without it and keeps its path.
const juce::String kMissingSample = "/nonexistent/loop.wav";
const juce::String kSaved = stateText (kMissingSample, 0.25);
const juce::String kEncoded = kSaved.fromFirstOccurrenceOf (".", false, false);

INSTANTIATE_TEST_SUITE_P (
    Files, StandaloneSettings,
    testing::Values (SettingsCase{"none", "-", ""}, SettingsCase{"saved", kSaved, kMissingSample},
                     SettingsCase{"negativeCount", "-5." + kEncoded, ""},
                     SettingsCase{"countBeyondInt", "3000000000." + kEncoded, ""}),
    zoral::test::CaseName{});
} // namespace

// SPDX-License-Identifier: GPL-3.0-or-later
// Test main: isolates the user folders and keeps a JUCE message manager alive for the run.

#include "support/TestHome.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <cstdlib>
#include <filesystem>

int main (int argc, char** argv)
{
    const auto& home = zoral::test::testHome();
    setenv ("HOME", home.c_str(), 1);
    unsetenv ("XDG_CONFIG_HOME");
    unsetenv ("XDG_MUSIC_DIR");

    testing::InitGoogleTest (&argc, argv);
    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juce;
        result = RUN_ALL_TESTS();
    }
    std::error_code ignored;
    std::filesystem::remove_all (home, ignored);
    return result;
}

// SPDX-License-Identifier: GPL-3.0-or-later
// Renders every registered scene to <folder>/<name>.png, so that anyone can look at the window and
// its parts without building a host. Runs without a display for components that never go on screen;
// scenes that need one (popup menus) say so.
//
//   tavo_snapshot <folder> [name-filter]

#include "PngFile.h"
#include "Scenes.h"

#include <cstdio>
#include <cstdlib>

namespace zoral::snapshot
{
std::vector<Scene>& scenes()
{
    static std::vector<Scene> list;
    return list;
}
} // namespace zoral::snapshot

int main (int argc, char** argv)
{
    if (argc < 2)
    {
        std::fprintf (stderr, "usage: %s <folder> [name-filter]\n", argv[0]);
        return 2;
    }

    // Keep the renders away from the user's folders: the processor reads and may write there.
    const auto home = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("tavo-snapshot-home");
    home.createDirectory();
    setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);

    juce::ScopedJuceInitialiser_GUI juce;
    const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);
    folder.createDirectory();
    const juce::String filter = argc > 2 ? argv[2] : "";

    int failures = 0;
    for (const auto& scene : zoral::snapshot::scenes())
    {
        if (filter.isNotEmpty() && !scene.name.contains (filter))
            continue;
        const auto file = folder.getChildFile (scene.name + ".png");
        if (!zoral::tools::writePng (scene.render(), file))
        {
            ++failures;
            continue;
        }
        std::printf ("%s\n", file.getFullPathName().toRawUTF8());
    }
    return failures == 0 ? 0 : 1;
}

// SPDX-License-Identifier: GPL-3.0-or-later
// Draws the skin's sixteen images into a folder (resources/skin/ holds the committed ones):
//
//   tavo_skinart <folder> [--preview]
//
// With --preview it also writes <folder>/preview/window.png and window@2x.png, the whole window put
// together from the images, to judge them by. (The preview goes into a subfolder so that it never
// joins the embedded skin when the folder is resources/skin.)

#include "PngFile.h"
#include "Preview.h"

#include "art/ArtText.h"
#include "art/SkinArt.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdio>
#include <cstring>

namespace
{
/** Writes 'image' to 'file' and lists it with its size. */
bool writePng (const juce::Image& image, const juce::File& file)
{
    if (!zoral::tools::writePng (image, file))
        return false;
    std::printf ("%-60s %9lld bytes\n", file.getFullPathName().toRawUTF8(), static_cast<long long> (file.getSize()));
    return true;
}
} // namespace

int main (int argc, char** argv)
{
    const auto preview = argc == 3 && std::strcmp (argv[2], "--preview") == 0;
    if (argc < 2 || (argc == 3 && !preview) || argc > 3)
    {
        std::fprintf (stderr, "usage: %s <folder> [--preview]\n", argv[0]);
        return 2;
    }

    juce::ScopedJuceInitialiser_GUI juce;
    if (!zoral::skinart::interIsInstalled())
    {
        std::fprintf (stderr, "The Inter typeface is missing (Debian package fonts-inter; scripts/setup.sh installs it).\n");
        return 1;
    }

    const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);
    folder.createDirectory();
    auto ok = true;
    for (const auto& image : zoral::skinart::skinImages())
        ok = writePng (image.draw(), folder.getChildFile (image.fileName)) && ok;

    if (preview)
    {
        const auto previews = folder.getChildFile ("preview");
        previews.createDirectory();
        ok = writePng (zoral::skinart::renderPreview (1.0f), previews.getChildFile ("window.png")) && ok;
        ok = writePng (zoral::skinart::renderPreview (2.0f), previews.getChildFile ("window@2x.png")) && ok;
    }
    return ok ? 0 : 1;
}

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Writing the drawing programs' pictures.

#include <juce_graphics/juce_graphics.h>

#include <cstdio>

namespace zoral::tools
{

/** Writes 'image' to 'file' as a PNG, replacing what was there; on failure (a null image, a file
    that cannot be written) says so on stderr and returns false. */
inline bool writePng (const juce::Image& image, const juce::File& file)
{
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat png;
    if (!image.isValid() || !out.openedOk() || !png.writeImageToStream (image, out))
    {
        std::fprintf (stderr, "failed: %s\n", file.getFullPathName().toRawUTF8());
        return false;
    }
    out.flush();
    return true;
}

} // namespace zoral::tools

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The index of the embedded skin images. The images' bytes and the lists of their resource and
// file names are generated at build time from resources/skin/ (JUCE's binary data, in the
// namespace TavoSkinData); TavoSkin hands them all out as they are, except the look-up of a file
// name, whose generated form would read through a null name.

#include <TavoSkinData.h>

namespace TavoSkin
{
using namespace TavoSkinData;

/** The source file name of the resource 'resourceNameUTF8' ("btn_off_png" gives "btn_off.png");
    null for a null name and for any name that is not in namedResourceList. */
const char* getNamedResourceOriginalFilename (const char* resourceNameUTF8);
} // namespace TavoSkin

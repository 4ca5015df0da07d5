// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/FileKinds.h"

#if !JUCE_WINDOWS
#include <sys/stat.h>
#endif

namespace zoral
{

bool isSpecialFile (const juce::File& file)
{
#if JUCE_WINDOWS
    // Windows reports nothing as special.
    juce::ignoreUnused (file);
    return false;
#else
    struct stat info{};
    // stat follows links, and when it fails, as for a missing path, the result is false.
    return ::stat (file.getFullPathName().toRawUTF8(), &info) == 0 && !S_ISREG (info.st_mode);
#endif
}

} // namespace zoral

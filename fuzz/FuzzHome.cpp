// SPDX-License-Identifier: GPL-3.0-or-later
#include "FuzzHome.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace zoral::fuzz
{
namespace
{
// A function-local static, so removeHome, run at exit, finds the path that useTemporaryHome
// stored.
std::string& homeFolder()
{
    static std::string folder;
    return folder;
}

void removeHome()
{
    // The error_code overload never throws, so a failed removal at exit is silently ignored.
    std::error_code ignored;
    std::filesystem::remove_all (homeFolder(), ignored);
}
} // namespace

const std::string& useTemporaryHome()
{
    const auto base = std::filesystem::temp_directory_path() / "tavo-fuzz-home-XXXXXX";
    std::string pattern = base.string();
    // mkdtemp replaces the trailing XXXXXX in place, so the pattern must be a writable buffer
    // ending in them.
    if (mkdtemp (pattern.data()) == nullptr)
    {
        std::perror ("tavo fuzz: cannot create a temporary HOME");
        std::abort();
    }
    homeFolder() = pattern;
    setenv ("HOME", pattern.c_str(), 1);
    // Unset so these folders are not taken from outside the temporary HOME.
    unsetenv ("XDG_CONFIG_HOME");
    unsetenv ("XDG_MUSIC_DIR");
    std::atexit (removeHome);
    return homeFolder();
}

} // namespace zoral::fuzz

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

namespace zoral::fuzz
{

/** Points HOME at a new temporary folder (removed again at exit) before JUCE looks up the user's
    folders, so that a fuzzed processor never reads or writes the real feel file or take folder.
    Call once, first thing in the program. Returns the folder, where a fuzzer may keep files too. */
const std::string& useTemporaryHome();

} // namespace zoral::fuzz

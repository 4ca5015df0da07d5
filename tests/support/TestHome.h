// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

namespace zoral::test
{
/** The temporary folder that HOME points at while the tests run. JUCE derives the user's
    application-data folder (~/.config) and music folder (~/Music) from it on Linux. */
const std::string& testHome();
} // namespace zoral::test

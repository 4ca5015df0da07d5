// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdio>
#include <cstdlib>

namespace zoral::fuzz
{

/** Ends the run as a finding when a property of the code under test does not hold. libFuzzer saves
    the input that got here, like any crash. */
inline void require (bool holds, const char* property)
{
    if (holds)
        return;
    std::fprintf (stderr, "fuzz property violated: %s\n", property);
    std::abort();
}

} // namespace zoral::fuzz

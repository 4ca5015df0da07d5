// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/TestHome.h"

#include <cstdlib>
#include <stdexcept>

namespace zoral::test
{
const std::string& testHome()
{
    // Created once, on the first call; every later call returns the same path.
    static const std::string home = [] {
        // mkdtemp overwrites the trailing XXXXXX in place, so this must be a writable array.
        char pattern[] = "/tmp/tavo-test-home-XXXXXX";
        if (mkdtemp (pattern) == nullptr)
            throw std::runtime_error ("cannot create a temporary HOME");
        return std::string (pattern);
    }();
    return home;
}
} // namespace zoral::test

// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/SliceFixtures.h"

#include <algorithm>

namespace zoral::test
{

chop::SliceSet sliceSet (const std::vector<int>& bounds)
{
    chop::SliceSet set;
    // At most maxSlices + 1 bounds are copied, so a longer list keeps only its first ones; {0,
    // 100, 200} copies three bounds and gives two slices.
    const int stored = std::min (static_cast<int> (bounds.size()), chop::SliceSet::maxSlices + 1);
    // One bound or none gives zero slices.
    set.count = std::max (stored - 1, 0);
    std::copy (bounds.begin(), bounds.begin() + stored, set.bounds);
    return set;
}

std::vector<int> boundsOf (const chop::SliceSet& set)
{
    // A single stored bound reads back as empty, since zero slices yields no bounds.
    return std::vector<int> (set.bounds, set.bounds + (set.count > 0 ? set.count + 1 : 0));
}

} // namespace zoral::test

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/Slicing.h"

#include <vector>

namespace zoral::test
{

/** A slice set holding 'bounds' as bounds 0..count: bounds.size() - 1 slices, none for an empty
    list. Bounds past the last a set can hold are left out. */
chop::SliceSet sliceSet (const std::vector<int>& bounds);

/** Bounds 0..count of 'set'; empty when it has no slices. */
std::vector<int> boundsOf (const chop::SliceSet& set);

} // namespace zoral::test

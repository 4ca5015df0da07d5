// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/EngineConfig.h"
#include "engine/SampleData.h"

#include <string>
#include <vector>

namespace zoral::chop
{

/** Slice bounds: slice i covers frames bounds[i] .. bounds[i + 1] - 1; count 0 means no slices. */
struct SliceSet
{
    static constexpr int maxSlices = config::maxSlices;

    int count = 0;
    int bounds[maxSlices + 1] = {};
};

/** The slice counts offered by the CHOP SLICES knob (see sliceCountIndex). */
inline constexpr int kSliceCounts[11] = { 2, 3, 4, 6, 8, 12, 16, 24, 32, 48, 64 };

} // namespace zoral::chop

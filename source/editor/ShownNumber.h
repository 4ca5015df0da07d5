// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/NumberFormat.h"

#include <juce_core/juce_core.h>

namespace zoral
{

/** [any] 'x' as the window shows numbers: 'decimals' fixed decimals, rounded half up, or the
    shortest default form for 0 decimals (see formatDecimals). Every number the window writes goes
    through here. */
inline juce::String shownNumber (double x, int decimals)
{
    return formatDecimals (x, decimals);
}

} // namespace zoral

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/FeelSettings.h"

#include <array>
#include <atomic>

namespace zoral
{

/** The live master copy of the feel settings, one atomic per value in FeelSettings order.

    Hand-off from the message thread to the audio thread, paired with a version counter that lives
    next to it (the processor's feelVersion):
    - writer [message]: storeFeel() stores all sixteen values, then adds 1 to the version. Single
      values may also be stored one at a time (calibration sliders), each followed by one increment.
    - reader [audio]: when the version differs from the last one it applied, it first remembers the
      version it read, then copies the values with loadFeel(). Since the version is read before the
      values and bumped after them, a change landing mid-copy is picked up again next block.
    - other readers [any] (value texts, editor) load single values and may see a set mid-change.
    All accesses are sequentially consistent, so the version increment orders the values. */
using AtomicFeel = std::array<std::atomic<double>, FeelSettings::numValues>;

/** [message] Stores every value of 'settings' into 'feel' in index order. Does not touch the
    version counter: the caller adds 1 to it afterwards. */
inline void storeFeel (AtomicFeel& feel, const FeelSettings& settings) noexcept
{
    for (int i = 0; i < FeelSettings::numValues; ++i)
        feel[static_cast<size_t> (i)].store (settings.get (i));
}

/** [any] One load per value; lock-free, allocates nothing. */
inline FeelSettings loadFeel (const AtomicFeel& feel) noexcept
{
    FeelSettings settings;
    for (int i = 0; i < FeelSettings::numValues; ++i)
        settings.set (i, feel[static_cast<size_t> (i)].load());
    return settings;
}

} // namespace zoral

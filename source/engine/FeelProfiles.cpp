// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/FeelProfiles.h"

#include <cmath>

namespace zoral
{

// Profiles are tried in table order and the first full match wins, so a profile whose four values
// equal an earlier one's would never be named.
const char* matchProfile (const FeelSettings& feel, const FeelProfileGroup& group) noexcept
{
    for (const auto& profile : group.profiles)
    {
        bool matches = true;
        for (size_t k = 0; k < group.keys.size(); ++k)
            matches = matches && std::abs (feel.*group.keys[k] - profile.values[k]) <= 1e-6;
        if (matches)
            return profile.name;
    }
    return "CUSTOM";
}

const char* matchPlaybackProfile (const FeelSettings& feel) noexcept
{
    return matchProfile (feel, kPlaybackProfiles);
}

const char* matchRetrigProfile (const FeelSettings& feel) noexcept
{
    return matchProfile (feel, kRetrigProfiles);
}

FeelSettings withProfile (FeelSettings feel, const FeelProfileGroup& group, int which) noexcept
{
    // Only 1 and 2 pick their own profile. Every other value, negative ones included, falls to
    // profile 0, so the index stays inside the three profiles.
    const auto& profile = group.profiles[which == 1 || which == 2 ? static_cast<size_t> (which) : 0];
    for (size_t k = 0; k < group.keys.size(); ++k)
        feel.*group.keys[k] = profile.values[k];
    return feel;
}

} // namespace zoral

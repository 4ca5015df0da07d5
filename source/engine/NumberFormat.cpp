// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/NumberFormat.h"

#include <cmath>
#include <cstdio>

namespace zoral
{

std::string formatDecimals (double x, int decimals)
{
    if (std::isnan (x))
        return "nan";
    if (std::isinf (x))
        return x < 0 ? "-inf" : "inf";

    const bool negative = std::signbit (x) && x != 0.0;
    const int d = decimals < 0 ? 0 : (decimals > 15 ? 15 : decimals);
    const double scaled = std::floor (std::fabs (x) * std::pow (10.0, d) + 0.5);

    char digits[400];
    std::snprintf (digits, sizeof (digits), "%.0f", scaled);
    std::string text (digits);

    if (d > 0)
    {
        if (static_cast<int> (text.size()) <= d)
            text.insert (0, static_cast<size_t> (d + 1) - text.size(), '0');
        text.insert (text.size() - static_cast<size_t> (d), ".");
    }
    return negative ? "-" + text : text;
}

} // namespace zoral

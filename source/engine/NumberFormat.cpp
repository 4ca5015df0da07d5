// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/NumberFormat.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace zoral
{

std::string formatDecimals (double x, int decimals)
{
    if (std::isnan (x))
        return "nan";
    if (std::isinf (x))
        return x < 0 ? "-inf" : "inf";

    char buffer[400];
    if (decimals <= 0)
    {
        // What an output stream with its default precision of six writes (printf's %g).
        const auto [end, ec] = std::to_chars (buffer, buffer + sizeof (buffer), x, std::chars_format::general, 6);
        return std::string (buffer, ec == std::errc() ? end : buffer);
    }

    const bool negative = x < 0.0;
    const int d = decimals > 15 ? 15 : decimals;
    // std::round rather than floor (v + 0.5): the addition itself can round 0.49999999999999994 up.
    const double scaled = std::round (std::fabs (x) * std::pow (10.0, d));

    const auto [end, ec] = std::to_chars (buffer, buffer + sizeof (buffer), scaled, std::chars_format::fixed, 0);
    std::string text (buffer, ec == std::errc() ? end : buffer);

    if (static_cast<int> (text.size()) <= d)
        text.insert (0, static_cast<size_t> (d + 1) - text.size(), '0');
    text.insert (text.size() - static_cast<size_t> (d), ".");
    return negative ? "-" + text : text;
}

std::string withDecimalPoint (std::string typed)
{
    if (typed.find ('.') == std::string::npos)
        std::replace (typed.begin(), typed.end(), ',', '.');
    return typed;
}

} // namespace zoral

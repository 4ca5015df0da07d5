// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

namespace zoral
{

/** [any] Every number the instrument shows goes through here.

    With decimals d >= 1: fixed notation with exactly d decimals, made from the digits of
    |x| x 10^d rounded half up (so 0.475 with 2 decimals shows "0.48"), with a leading "-" for a
    negative x. With d <= 0: the nearest integer, halves away from zero. Non-finite values give
    "inf", "-inf" or "nan". */
std::string formatDecimals (double x, int decimals);

} // namespace zoral

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

namespace zoral
{

/** [any] Every number the instrument shows goes through here, whatever the process locale.

    With decimals d >= 1: fixed notation with exactly d decimals (at most 15), made from the digits
    of |x| x 10^d rounded half up (so 0.475 with 2 decimals shows "0.48"), with a leading "-" for a
    negative x (so -0.001 shows "-0.00"). With d <= 0: the default stream notation of a double, up
    to six significant digits without trailing zeros or decimal point, exponent form for very large
    or very small values ("83.3333", "125", "48000", "1e+07"). Non-finite values give "inf",
    "-inf" or "nan". */
std::string formatDecimals (double x, int decimals);

/** [any] Typed text made ready for reading a decimal number whatever the user's locale: a decimal
    comma ("133,5") becomes a point, unless the text holds a point already (the comma is then no
    decimal mark). Everything else stays as it was. */
std::string withDecimalPoint (std::string typed);

} // namespace zoral

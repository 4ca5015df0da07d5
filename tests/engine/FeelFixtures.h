// SPDX-License-Identifier: GPL-3.0-or-later
// The feel text of the built-in feel, as the feel file and the calibration report carry it.
#pragma once

#include <string>

namespace zoral::test
{

/** The feel text of the built-in feel, byte for byte, with "\n" line ends. */
inline const std::string kBuiltInFeelText = "ZORAL CALIBRATION v1\n"
                                            "playback: maxReverse=2.000 maxForward=2.000 zeroLinearMix=0.300 "
                                            "zeroCurvePower=3.000 rateSmoothMs=1.000 stretchHopMs=25.000\n"
                                            "zero: zeroMode=0.000 holdWindowMs=60.000 holdThreshold=0.040\n"
                                            "mouse: dragPixels=320.000 shiftFine=0.080\n"
                                            "retrigger: retrigOff=0.030 retrigMinHz=0.500 retrigMaxHz=100.000 "
                                            "retrigShape=1.000 crossfadeMs=2.000\n";

/** 'text' with every "\n" written as CR LF, as the instrument's text files are on disk. */
inline std::string withCrLf (const std::string& text)
{
    std::string out;
    for (const char c : text)
    {
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
}

} // namespace zoral::test

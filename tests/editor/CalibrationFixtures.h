// SPDX-License-Identifier: GPL-3.0-or-later
// Shared by the calibration panel and report tests: a clean calibration folder around every test
// (CalibrationFolderTest), the built-in feel text, and what the panel prints.
#pragma once

#include "engine/FeelFixtures.h"
#include "plugin/ProcessorFixtures.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace zoral::test
{

/** What 'action' writes to the standard output. */
inline std::string capturedStdout (const std::function<void()>& action)
{
    testing::internal::CaptureStdout();
    action();
    return testing::internal::GetCapturedStdout();
}

} // namespace zoral::test

// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/EngineConfig.h"

#include <gtest/gtest.h>

// Checks that the chop engine's voice count constant is exactly sixteen.
TEST (EngineConfig, ChopEngineHasSixteenVoices)
{
    EXPECT_EQ (zoral::config::chopVoices, 16);
}

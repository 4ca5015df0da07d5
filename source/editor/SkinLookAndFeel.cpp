// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/SkinLookAndFeel.h"

namespace zoral::skin
{

SkinLookAndFeel::SkinLookAndFeel() = default;
SkinLookAndFeel::~SkinLookAndFeel() = default;

} // namespace zoral::skin

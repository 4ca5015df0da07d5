// SPDX-License-Identifier: GPL-3.0-or-later
#include "TavoSkin.h"

namespace TavoSkin
{
const char* getNamedResourceOriginalFilename (const char* resourceNameUTF8)
{
    // A null name returns null here and never reaches the generated look-up.
    return resourceNameUTF8 != nullptr ? TavoSkinData::getNamedResourceOriginalFilename (resourceNameUTF8) : nullptr;
}
} // namespace TavoSkin

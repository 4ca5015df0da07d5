// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

namespace zoral::snapshot
{

/** One picture the snapshot program writes: <name>.png, drawn by 'render' on the message thread. */
struct Scene
{
    juce::String name;
    std::function<juce::Image()> render;
};

/** Every scene registered so far, in registration order. */
std::vector<Scene>& scenes();

/** Adds scenes at static initialisation: `static const SceneList knobs { {...}, {...} };` */
struct SceneList
{
    SceneList (std::initializer_list<Scene> list)
    {
        for (const auto& s : list)
            scenes().push_back (s);
    }
};

/** Renders a component (and its children) at its current size, as the window would draw it. */
inline juce::Image renderComponent (juce::Component& c, float scale = 1.0f)
{
    return c.createComponentSnapshot (c.getLocalBounds(), true, scale);
}

} // namespace zoral::snapshot

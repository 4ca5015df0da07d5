// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace zoral
{

/** [message] An accessibility handler for 'component' in 'role', titled with the component's title,
    whose value is the read-only text 'text' returns whenever a screen reader asks: for a control
    whose value is what it shows rather than a number to set. */
inline std::unique_ptr<juce::AccessibilityHandler> textValueHandler (juce::Component& component,
                                                                     juce::AccessibilityRole role,
                                                                     std::function<juce::String()> text)
{
    class TextValue : public juce::AccessibilityTextValueInterface
    {
    public:
        explicit TextValue (std::function<juce::String()> t)
            : text (std::move (t))
        {
        }
        bool isReadOnly() const override { return true; }
        juce::String getCurrentValueAsString() const override { return text(); }
        void setValueAsString (const juce::String&) override {}

    private:
        std::function<juce::String()> text;
    };

    return std::make_unique<juce::AccessibilityHandler> (
        component, role, juce::AccessibilityActions{},
        juce::AccessibilityHandler::Interfaces{std::make_unique<TextValue> (std::move (text))});
}

} // namespace zoral

// SPDX-License-Identifier: GPL-3.0-or-later
// The whole window over a processor driven as a host drives it: refresh ticks on demand, a log of
// everything the parameters tell the host, real pointer events through the window's peer, and what
// the window asks to repaint.
#pragma once

#include "editor/EditorFixtures.h"
#include "editor/ZoralEditor.h"
#include "engine/NumberFormat.h"
#include "plugin/ProcessorRig.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace zoral::test
{

/** Every begin, value and end that any parameter of the processor sends to the host, in order, as
    "id:begin", "id=value" (the value in the parameter's own units) and "id:end". */
class HostLog : private juce::AudioProcessorParameter::Listener
{
public:
    explicit HostLog (ZoralAudioProcessor& p)
        : processor (p)
    {
        for (auto* parameter : processor.getParameters())
            parameter->addListener (this);
    }

    ~HostLog() override
    {
        for (auto* parameter : processor.getParameters())
            parameter->removeListener (this);
    }

    std::vector<std::string> entries;

    /** The entries joined by blanks. */
    std::string text() const
    {
        std::string out;
        for (const auto& e : entries)
            out += (out.empty() ? "" : " ") + e;
        return out;
    }

    void clear() { entries.clear(); }

    /** What parameter 'id' told the host, as ParameterLog::shape writes it ("b", "v", "e"). */
    std::string shapeOf (const std::string& id) const
    {
        std::string out;
        for (const auto& e : entries)
            if (e == id + ":begin")
                out += 'b';
            else if (e == id + ":end")
                out += 'e';
            else if (e.rfind (id + "=", 0) == 0)
                out += 'v';
        return out;
    }

private:
    juce::RangedAudioParameter& parameter (int index) const
    {
        return *static_cast<juce::RangedAudioParameter*> (processor.getParameters()[index]);
    }

    void parameterValueChanged (int index, float newValue) override
    {
        const auto& p = parameter (index);
        entries.push_back (p.paramID.toStdString() + "=" + formatDecimals (p.convertFrom0to1 (newValue), 0));
    }

    void parameterGestureChanged (int index, bool starting) override
    {
        entries.push_back (parameter (index).paramID.toStdString() + (starting ? ":begin" : ":end"));
    }

    ZoralAudioProcessor& processor;
};

/** A window on a processor with a host play head at 48 kHz. The window's own timer is stopped:
    tests tick it themselves, at the pace they choose. */
class EditorRig
{
public:
    EditorRig()
    {
        editor->stopTimer();
        editor->setVisible (true);
    }

    ~EditorRig()
    {
        windowPointer.reset();
        if (editor == nullptr)
            return;
        editor->setCachedComponentImage (nullptr);
        if (editor->isOnDesktop())
            editor->removeFromDesktop();
    }

    ZoralAudioProcessor& processor() { return rig.processor; }
    ZoralEditor& window() { return *editor; }

    /** One refresh, 16 ms after the previous one. */
    void tick() { tickAfter (16.0); }

    /** One refresh, 'ms' milliseconds after the previous one. */
    void tickAfter (double ms)
    {
        editor->lastTickMs = juce::Time::getMillisecondCounterHiRes() - ms;
        editor->timerCallback();
    }

    /** Sets a parameter as a host does, then lets one audio block and one refresh see it. */
    void hostSets (const char* id, float value)
    {
        rig.set (id, value);
        block();
        tick();
    }

    /** One short audio block. */
    void block() { rig.block (64); }

    /** Delivers 'sample' as a finished load does, lets the audio thread take it and the strip hear
        of it, then refreshes. */
    void show (std::shared_ptr<SampleData> sample)
    {
        rig.load (std::move (sample));
        block();
        processor().dispatchPendingMessages();
        tick();
    }

    /** The system's pointer over the window (in window coordinates), its events going through the
        window's peer; the first use puts the window on the screen. */
    WindowPointer& pointer()
    {
        if (windowPointer == nullptr)
            windowPointer = std::make_unique<WindowPointer> (*editor);
        return *windowPointer;
    }

    /** Closes the window as a host does, whatever the pointer is doing at the time: a button held
        down stays down as far as the system knows (its release goes to some other window). */
    void closeWindow()
    {
        if (windowPointer != nullptr)
        {
            windowPointer->forgetWindow();
            windowPointer.reset();
        }
        editor.reset();
    }

    /** A new window on the same processor, its timer stopped like the first one's. */
    void openWindow()
    {
        editor = std::make_unique<ZoralEditor> (rig.processor);
        editor->stopTimer();
        editor->setVisible (true);
    }

    /** Starts recording the window's repaint requests. */
    RepaintLog& watchRepaints()
    {
        auto log = std::make_unique<RepaintLog>();
        auto& ref = *log;
        editor->setCachedComponentImage (log.release());
        ref.areas.clear(); // installing it repaints the whole window once
        return ref;
    }

    /** The window drawn with all its children, at its size. */
    juce::Image render()
    {
        editor->setCachedComponentImage (nullptr);
        return test::render (*editor);
    }

    ProcessorRig rig;
    std::unique_ptr<ZoralEditor> editor = std::make_unique<ZoralEditor> (rig.processor);

private:
    std::unique_ptr<WindowPointer> windowPointer;
};

} // namespace zoral::test

// SPDX-License-Identifier: GPL-3.0-or-later
// Helpers for window tests: a pointer that hands real mouse events to a component's handlers, logs
// of what a parameter tells the host and of what a component asks to repaint, and the pixels of a
// rendered component.
#pragma once

#include "support/NamedCases.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

namespace zoral::test
{

/** A mouse on one component: builds juce::MouseEvents from the main mouse source (positions in
    the component's coordinates, held buttons, click counts, advancing times, the press position
    and time) and passes them to the component's handlers, as JUCE's event dispatch would. */
class Pointer
{
public:
    explicit Pointer (juce::Component& target)
        : component (target)
    {
    }

    static juce::ModifierKeys left() { return juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier); }
    static juce::ModifierKeys right() { return juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier); }
    static juce::ModifierKeys leftWithShift() { return left().withFlags (juce::ModifierKeys::shiftModifier); }

    void move (float x, float y) { component.mouseMove (event ({x, y}, {}, 1)); }
    void exit (float x, float y) { component.mouseExit (event ({x, y}, {}, 1)); }

    /** Presses 'buttons' at (x, y); 'clicks' is 2 for the second press of a double-click. */
    void press (float x, float y, juce::ModifierKeys buttons = left(), int clicks = 1)
    {
        held = buttons;
        clickCount = clicks;
        downPosition = {x, y};
        advance();
        downTime = now;
        component.mouseDown (event ({x, y}, held, clickCount));
    }

    void press (juce::Point<float> at, juce::ModifierKeys buttons = left()) { press (at.x, at.y, buttons); }

    void drag (float x, float y) { component.mouseDrag (event ({x, y}, held, clickCount)); }

    /** A drag step with 'buttons' held from this step on: a modifier pressed or let go mid-drag. */
    void drag (float x, float y, juce::ModifierKeys buttons)
    {
        held = buttons;
        drag (x, y);
    }

    void release (float x, float y)
    {
        component.mouseUp (event ({x, y}, held, clickCount));
        held = {};
    }

    void click (float x, float y, juce::ModifierKeys buttons = left())
    {
        press (x, y, buttons);
        release (x, y);
    }

    void click (juce::Point<float> at, juce::ModifierKeys buttons = left()) { click (at.x, at.y, buttons); }

    /** A left click in the middle of the component. */
    void clickCentre()
    {
        click (component.getLocalBounds().toFloat().getCentre());
    }

    /** A left press at 'from', a drag to each of 'steps' points on the way to 'to', the release at 'to'. */
    void dragAcross (juce::Point<float> from, juce::Point<float> to, int steps = 8)
    {
        press (from);
        for (int i = 1; i <= steps; ++i)
        {
            const auto at = from + (to - from) * (static_cast<float> (i) / static_cast<float> (steps));
            drag (at.x, at.y);
        }
        release (to.x, to.y);
    }

    /** Two presses and releases, then the double-click JUCE sends after the second release. */
    void doubleClick (float x, float y)
    {
        click (x, y);
        secondClick (x, y);
    }

    /** The second half of a double-click: a press counted as the second click, its release, and the
        double-click after it. */
    void secondClick (float x, float y)
    {
        press (x, y, left(), 2);
        release (x, y);
        component.mouseDoubleClick (event ({x, y}, {}, 2));
    }

    /** One step of the wheel at (x, y), 'deltaY' up (positive) or down, with 'keys' held. */
    void wheel (float x, float y, float deltaY, juce::ModifierKeys keys = {})
    {
        juce::MouseWheelDetails details{};
        details.deltaY = deltaY;
        component.mouseWheelMove (event ({x, y}, keys, 1), details);
    }

private:
    void advance() { now = now + juce::RelativeTime::milliseconds (10); }

    juce::MouseEvent event (juce::Point<float> position, juce::ModifierKeys mods, int clicks)
    {
        advance();
        const bool pressed = mods.isAnyMouseButtonDown();
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, mods, 1.0f, 0.0f, 0.0f,
                                 0.0f, 0.0f, &component, &component, now, pressed ? downPosition : position,
                                 pressed ? downTime : now, clicks, pressed && position != downPosition);
    }

    juce::Component& component;
    juce::ModifierKeys held;
    int clickCount = 1;
    juce::Point<float> downPosition;
    juce::Time now = juce::Time::getCurrentTime();
    juce::Time downTime = now;
};

/** A component in a window of its own on the display, with the system's mouse and keyboard driven
    through the window's peer: JUCE turns each step into the events a real pointer and real keys
    would give whatever component lies under the pointer or holds the focus, with JUCE's own hover,
    click counting, double clicks, drags, wheel routing and focus. Times are the events' own (in
    milliseconds), so a test sets how far apart two presses are.

    A press arrives as the system sends one, without a move before it: what JUCE makes of it
    depends on what it last heard of the buttons. */
class WindowPointer
{
public:
    /** Time between two events unless a test waits longer. */
    static constexpr int stepMs = 10;

    explicit WindowPointer (juce::Component& target)
        : component (&target)
    {
        component->addToDesktop (0);
        component->setVisible (true);
    }

    ~WindowPointer()
    {
        if (component == nullptr)
            return;
        if (held.isAnyMouseButtonDown())
            release (last.x, last.y);
        component->removeFromDesktop();
    }

    void move (float x, float y) { send (x, y, held); }

    /** A press of 'buttons' at (x, y), 'stepMs' after the last event. */
    void press (float x, float y, juce::ModifierKeys buttons = Pointer::left())
    {
        held = buttons;
        send (x, y, held);
        pressTime = time;
    }

    /** A press of the left button 'ms' after the previous press (the events between them must lie
        before that). */
    void pressAfter (int ms, float x, float y)
    {
        jassert (pressTime + ms > time);
        time = pressTime + ms - stepMs;
        press (x, y);
    }

    void drag (float x, float y) { send (x, y, held); }

    /** A drag step with 'buttons' held from this step on: a modifier pressed or let go mid-drag. */
    void drag (float x, float y, juce::ModifierKeys buttons)
    {
        held = buttons;
        drag (x, y);
    }

    void release (float x, float y)
    {
        held = {};
        send (x, y, {});
    }

    /** A press and release far enough in time from any earlier click not to count as a double. */
    void click (float x, float y, juce::ModifierKeys buttons = Pointer::left())
    {
        wait (1000);
        press (x, y, buttons);
        release (x, y);
    }

    /** Two clicks 100 ms apart on one spot: JUCE sends the double click after the second release. */
    void doubleClick (float x, float y)
    {
        click (x, y);
        pressAfter (100, x, y);
        release (x, y);
    }

    /** One step of the wheel at (x, y), 'deltaY' up (positive) or down, with 'keys' held besides
        whatever buttons are. */
    void wheel (float x, float y, float deltaY, juce::ModifierKeys keys = {})
    {
        juce::MouseWheelDetails details{};
        details.deltaY = deltaY;
        wheel (x, y, details, keys);
    }

    /** One event of the wheel at (x, y) as the system describes it: deltas, reversed, smooth
        (a trackpad's stream of small deltas). */
    void wheel (float x, float y, const juce::MouseWheelDetails& details, juce::ModifierKeys keys = {})
    {
        // The wheel carries no modifiers of its own: JUCE reads the keyboard's.
        juce::ModifierKeys::currentModifiers = keys.withFlags (held.getRawFlags());
        aim (x, y);
        time += stepMs;
        peer().handleMouseWheel (juce::MouseInputSource::InputSourceType::mouse, positionInPeer(), time, details);
        juce::ModifierKeys::currentModifiers = held;
    }

    /** One key typed while the window has the system's keyboard: true when the window used it
        (false leaves it to the host). */
    bool key (const juce::KeyPress& keyPress)
    {
        auto& p = peer();
        p.handleKeyUpOrDown (true);
        const bool used = p.handleKeyPress (keyPress);
        p.handleKeyUpOrDown (false);
        return used;
    }

    /** Types each character of 'text'. */
    void type (const juce::String& text)
    {
        for (auto c : text)
            key (juce::KeyPress (static_cast<int> (c), {}, c));
    }

    /** The display's scale becomes 'scale' while the pointer rests, as when the window goes to a
        screen of another scale: the pointer stays on its pixel of the screen, which now lies
        somewhere else in the window. */
    void rescaleDisplay (float scale)
    {
        const auto onScreen = peer().localToGlobal (positionInPeer());
        juce::Desktop::getInstance().setGlobalScaleFactor (scale);
        last = component->getLocalPoint (nullptr, onScreen / scale);
    }

    /** The system gives the window its keyboard, as a click into it does once the window is on
        the screen: JUCE hands the keyboard to a component only while its window has it. */
    bool holdTheKeyboard()
    {
        for (int wait = 0; wait < 200; ++wait)
        {
            peer().grabFocus();
            if (peer().isFocused())
                return true;
            juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
        }
        return false;
    }

    /** Where the pointer is, in the window's coordinates. */
    juce::Point<float> position() const { return last; }

    /** The clock moves on by 'ms' before the next event. */
    void wait (int ms) { time += ms; }

    /** The window goes away, with whatever buttons are held still down (the release, if any, goes
        to some other window); the pointer no longer takes it off the screen. */
    void forgetWindow() { component = nullptr; }

private:
    juce::ComponentPeer& peer()
    {
        auto* p = component != nullptr ? component->getPeer() : nullptr;
        jassert (p != nullptr);
        return *p;
    }

    void aim (float x, float y)
    {
        last = {x, y};
        // JUCE asks the system where the pointer is when it decides what it is over.
        juce::Desktop::setMousePosition (component->localPointToGlobal (last).roundToInt());
    }

    /** Where the pointer is as the system tells the window's peer: in the screen's own units, which
        the display scale (juce::Desktop::setGlobalScaleFactor) makes larger than the window's. */
    juce::Point<float> positionInPeer()
    {
        const auto scale = juce::Desktop::getInstance().getGlobalScaleFactor();
        return peer().globalToLocal (component->localPointToGlobal (last) * scale);
    }

    void send (float x, float y, juce::ModifierKeys mods)
    {
        ASSERT_NE (component, nullptr);
        ASSERT_NE (component->getPeer(), nullptr);
        aim (x, y);
        time += stepMs;
        // As the system does: the keys and buttons of each event are the ones held from then on.
        juce::ModifierKeys::currentModifiers = mods;
        peer().handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, positionInPeer(), mods,
                                 juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation, time);
    }

    juce::Component* component;
    juce::ModifierKeys held;
    juce::Point<float> last;
    juce::int64 time = juce::Time::currentTimeMillis();
    juce::int64 pressTime = 0;
};

/** The display at 'scale' (a screen at 125 % or 200 % as juce::Desktop::setGlobalScaleFactor
    gives it to the whole program) while the object lives, then at 100 % again. */
struct DisplayScale
{
    explicit DisplayScale (float scale) { juce::Desktop::getInstance().setGlobalScaleFactor (scale); }
    ~DisplayScale() { juce::Desktop::getInstance().setGlobalScaleFactor (1.0f); }
    DisplayScale (const DisplayScale&) = delete;
    DisplayScale& operator= (const DisplayScale&) = delete;
};

/** A window going from a display of one scale to one of another while it is open. */
struct ScaleChange
{
    const char* name;
    float from, to; ///< display scales
};

inline void PrintTo (const ScaleChange& c, std::ostream* os) { *os << c.name; }

/** The system's release of a button held when its window went away, arriving in another window
    of the program, as it does when the pointer is let go over it. */
inline void releaseInAnotherWindow()
{
    juce::Component elsewhere;
    elsewhere.setBounds (0, 0, 20, 20);
    WindowPointer pointer (elsewhere);
    pointer.release (10.0f, 10.0f);
}

/** Everything a parameter tells its listeners (as a host hears it), in order: "begin", "end", or the
    value sent. */
class ParameterLog : private juce::AudioProcessorParameter::Listener
{
public:
    explicit ParameterLog (juce::AudioProcessorParameter& p)
        : parameter (p)
    {
        parameter.addListener (this);
    }
    ~ParameterLog() override { parameter.removeListener (this); }

    struct Event
    {
        enum Kind
        {
            begin,
            value,
            end
        } kind;
        float newValue = 0.0f;
    };

    std::vector<Event> events;

    std::vector<float> values() const
    {
        std::vector<float> out;
        for (const auto& e : events)
            if (e.kind == Event::value)
                out.push_back (e.newValue);
        return out;
    }

    /** The gestures and values as text: "b", "e" and "v" (one letter per event). */
    std::string shape() const
    {
        std::string out;
        for (const auto& e : events)
            out += e.kind == Event::begin ? 'b' : e.kind == Event::end ? 'e' : 'v';
        return out;
    }

    /** The whole log as text, e.g. "begin 0.250 end": values normalised, with three decimals. */
    std::string text() const
    {
        std::string out;
        for (const auto& e : events)
        {
            if (!out.empty())
                out += ' ';
            out += e.kind == Event::begin ? std::string ("begin")
                   : e.kind == Event::end ? std::string ("end")
                                          : juce::String (e.newValue, 3).toStdString();
        }
        return out;
    }

    void clear() { events.clear(); }

private:
    void parameterValueChanged (int, float newValue) override { events.push_back ({Event::value, newValue}); }
    void parameterGestureChanged (int, bool starting) override
    {
        events.push_back ({starting ? Event::begin : Event::end, 0.0f});
    }

    juce::AudioProcessorParameter& parameter;
};

/** Checks a gesture shape as ParameterLog::shape writes it: every begin has one end after it, no
    gesture opens inside another, and every value is sent inside a gesture. */
inline void expectWellFormedGestures (const std::string& shape)
{
    bool open = false;
    for (const char c : shape)
    {
        if (c == 'b')
            EXPECT_FALSE (open) << "a gesture inside a gesture: " << shape;
        else if (c == 'e')
            EXPECT_TRUE (open) << "an end without a begin: " << shape;
        else
            EXPECT_TRUE (open) << "a value outside a gesture: " << shape;
        open = c == 'b' || (open && c == 'v');
    }
    EXPECT_FALSE (open) << "a gesture left open: " << shape;
}

/** Records what a component asks to repaint (its own area and everything its children ask), in the
    component's coordinates. Installed as the component's cached image, so take it out again before
    the component is rendered. It passes every request on, as a component without a cached image
    would. */
class RepaintLog : public juce::CachedComponentImage
{
public:
    std::vector<juce::Rectangle<int>> areas;

    void paint (juce::Graphics&) override {}
    bool invalidateAll() override
    {
        areas.push_back ({0, 0, 1 << 20, 1 << 20});
        return true;
    }
    bool invalidate (const juce::Rectangle<int>& area) override
    {
        areas.push_back (area);
        return true;
    }
    void releaseResources() override {}
};

/** The component drawn on its own into a transparent ARGB image of its size, at scale 1. */
inline juce::Image render (juce::Component& c)
{
    return c.createComponentSnapshot (c.getLocalBounds(), true, 1.0f).convertedToFormat (juce::Image::ARGB);
}

/** Colour distance: the largest difference of the four channels. */
inline int channelDistance (juce::Colour a, juce::Colour b)
{
    return juce::jmax (std::abs (a.getRed() - b.getRed()), std::abs (a.getGreen() - b.getGreen()),
                       std::abs (a.getBlue() - b.getBlue()), std::abs (a.getAlpha() - b.getAlpha()));
}

/** Number of pixels in 'area' of 'image' for which 'test' holds. */
template <typename Test>
int countPixels (const juce::Image& image, juce::Rectangle<int> area, Test test)
{
    int n = 0;
    const auto clipped = area.getIntersection (image.getBounds());
    for (int y = clipped.getY(); y < clipped.getBottom(); ++y)
        for (int x = clipped.getX(); x < clipped.getRight(); ++x)
            if (test (image.getPixelAt (x, y)))
                ++n;
    return n;
}

/** Columns of 'area' holding at least one pixel for which 'test' holds, as [first, last]; {-1, -1}
    when none does. */
template <typename Test>
std::pair<int, int> columnSpan (const juce::Image& image, juce::Rectangle<int> area, Test test)
{
    std::pair<int, int> span{-1, -1};
    for (int x = area.getX(); x < area.getRight(); ++x)
        if (countPixels (image, {x, area.getY(), 1, area.getHeight()}, test) > 0)
        {
            if (span.first < 0)
                span.first = x;
            span.second = x;
        }
    return span;
}

/** True when the two images differ in some pixel of 'area'. */
inline bool differ (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area)
{
    const auto clipped = area.getIntersection (a.getBounds()).getIntersection (b.getBounds());
    for (int y = clipped.getY(); y < clipped.getBottom(); ++y)
        for (int x = clipped.getX(); x < clipped.getRight(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return true;
    return false;
}

} // namespace zoral::test

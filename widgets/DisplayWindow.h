#pragma once

#include "core/DisplayMessage.h"
#include "widgets/ColorShiftingComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The transient message window: a short text ("No Empty Players", "You must name the preset") in a
    small always-on-top window in the middle of the main display, which shrinks towards its centre
    and fades out over two seconds, then deletes itself. It takes no mouse clicks and no key presses.

    Every text shown through `showDisplayMessage` (from any thread) appears in one of these once the
    program has called `showPostedMessages`. Several can be on screen at once, each on its own timer.
    Callers create it on the heap and keep no pointer; one still alive when the framework shuts down
    is deleted then. Message thread only.
*/
class DisplayWindow : public ColorShiftingComponent, private juce::Timer, private juce::DeletedAtShutdown
{
public:
    explicit DisplayWindow (const juce::String& text);
    ~DisplayWindow() override;

    /** From now on every text posted through showDisplayMessage opens a message window. Idempotent;
        message thread. */
    static void showPostedMessages();

    /** The window's size for a text: 15 pixels per character plus 80, by 60. */
    static juce::Rectangle<int> sizeFor (const juce::String& text) { return {text.length() * 15 + 80, 60}; }

    const juce::String& getText() const noexcept { return text; }
    float getTickCount() const noexcept { return ticks; }

    void paint (juce::Graphics&) override;

    static constexpr int fadeMs = 2000;

private:
    void timerCallback() override;

    const juce::String text;
    float ticks = 0.0f;
    bool started = false; // the first tick has put the window on screen and started the fade
    juce::ComponentAnimator animator;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DisplayWindow)
};

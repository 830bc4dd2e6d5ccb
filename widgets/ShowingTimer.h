#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Runs a view's redraw timer only while the view is showing on screen: it starts the timer when the
    view, all its parents and their window become visible, and stops it when any of them is hidden or
    taken off the screen. Meters and scopes use it so that hidden editors cost nothing.

    The view owns both its timer and this watcher; the watcher must be declared after the timer's
    base so that it stops the timer before that goes. Message thread only.
*/
class ShowingTimer : private juce::ComponentMovementWatcher
{
public:
    ShowingTimer (juce::Component& view, juce::Timer& timer, int intervalMs);
    ~ShowingTimer() override;

    int getInterval() const noexcept { return interval; }

    /** For the timer's callback: stops the timer and returns false when the view no longer shows
        (a window taken off the screen tells its children nothing). */
    bool stillShowing();

private:
    void update();

    void componentMovedOrResized (bool, bool) override {}
    void componentPeerChanged() override { update(); }
    void componentVisibilityChanged() override { update(); }
    using juce::ComponentMovementWatcher::componentMovedOrResized;
    using juce::ComponentMovementWatcher::componentVisibilityChanged;

    juce::Component& view;
    juce::Timer& timer;
    const int interval;
};

/*
 * Matches a timer to its view's visibility: update() runs at construction and on visibility or
 * window changes, while stillShowing() checks again from the timer's callback.
 */
#include "widgets/ShowingTimer.h"

ShowingTimer::ShowingTimer (juce::Component& v, juce::Timer& t, int intervalMs)
    : juce::ComponentMovementWatcher (&v), view (v), timer (t), interval (intervalMs)
{
    update();
}

ShowingTimer::~ShowingTimer() { timer.stopTimer(); }

void ShowingTimer::update()
{
    if (view.isShowing())
    {
        // Restarting a running timer would reset its countdown and delay the tick.
        if (!timer.isTimerRunning())
            timer.startTimer (interval);
    }
    else
    {
        timer.stopTimer();
    }
}

bool ShowingTimer::stillShowing()
{
    if (view.isShowing())
        return true;

    timer.stopTimer();
    return false;
}

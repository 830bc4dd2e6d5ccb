#pragma once

#include <functional>

namespace gravik::test
{
/** Runs the JUCE message loop on the calling (message) thread for the given time, and then until what
    was posted meanwhile (and what that posts, a few levels deep) has been delivered, however busy the
    machine is. */
void pumpMessages (int milliseconds);

/** Runs the message loop until the condition holds or the timeout passes; returns the condition. */
bool pumpUntil (const std::function<bool()>& condition, int timeoutMilliseconds = 5000);
} // namespace gravik::test

#include "tests/support/MessageLoop.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <memory>

namespace gravik::test
{
namespace
{
/** Runs the loop until every message posted before this call has been delivered (they run in the order
    they were posted), or a minute passes. */
void deliverWhatIsPosted()
{
    auto delivered = std::make_shared<std::atomic<bool>> (false);
    juce::MessageManager::callAsync ([delivered] { *delivered = true; });

    const auto end = juce::Time::getMillisecondCounter() + 60000u;
    while (!*delivered && juce::Time::getMillisecondCounter() < end)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
}
} // namespace

void pumpMessages (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);

    // On a loaded machine the time can run out before the loop got to what was posted meanwhile, and
    // the messages those post in turn. A few rounds deliver that too, so that a test pumping to let
    // posted work happen does not depend on how busy the machine is.
    for (int round = 0; round < 3; ++round)
        deliverWhatIsPosted();
}

bool pumpUntil (const std::function<bool()>& condition, int timeoutMilliseconds)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMilliseconds;
    while (!condition())
    {
        if (juce::Time::getMillisecondCounter() >= end)
            return condition();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    }
    return true;
}
} // namespace gravik::test

/*
 * Stores each program number, then judges it against the one it replaced: after 20, a 30 gives
 * next, 31 none and 10 previous.
 */
#include "plugin_base/ProgramChangeStepper.h"

ProgramChangeStepper::Step ProgramChangeStepper::onProgramChange (int programNumber) noexcept
{
    const auto last = lastProgramNumber.exchange (programNumber, std::memory_order_relaxed);

    if (last < 0)
        return Step::none;

    if (programNumber > last && programNumber <= last + window)
        return Step::next;

    if (programNumber < last && programNumber >= last - window)
        return Step::previous;

    return Step::none;
}

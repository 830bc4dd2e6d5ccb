#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <utility>

/** A process-wide function that a higher floor installs and a lower one calls: how the shared state
    hands its services to the floors below without their naming it. Installing and calling may
    happen on any thread; the function is copied out under a spin lock and called outside it.
*/
template <typename Made>
class InstalledSource
{
public:
    using Maker = std::function<Made()>;

    /** Replaces the function; an empty one uninstalls it. */
    void install (Maker newMaker)
    {
        const juce::SpinLock::ScopedLockType sl (lock);
        maker = std::move (newMaker);
    }

    /** What the installed function makes, or a default-made value while none is installed. */
    Made make() const
    {
        Maker copy;
        {
            const juce::SpinLock::ScopedLockType sl (lock);
            copy = maker;
        }

        return copy ? copy() : Made{};
    }

private:
    mutable juce::SpinLock lock;
    Maker maker; // guarded by lock
};

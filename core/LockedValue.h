#pragma once

#include <juce_core/juce_core.h>

/** A value that several threads read and replace as a whole (a name, a description, a tree handle):
    every access copies it under a lock of its own. Never for the audio thread, which must not wait.
*/
template <typename Type>
class LockedValue
{
public:
    LockedValue() = default;
    explicit LockedValue (Type initial) : value (std::move (initial)) {}

    Type get() const
    {
        const juce::ScopedLock sl (lock);
        return value;
    }

    void set (Type newValue)
    {
        const juce::ScopedLock sl (lock);
        value = std::move (newValue);
    }

private:
    Type value{};
    juce::CriticalSection lock;
};

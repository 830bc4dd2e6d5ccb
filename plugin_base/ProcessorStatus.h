#pragma once

#include <juce_core/juce_core.h>

/** The text and progress of a processor's running status job ("Scanning presets" and 40 %), which
    the busy overlay shows. Background jobs write it, the overlay's paint reads it: the text is a heap
    string, so both sides go through a lock (held only to copy). Any thread but the audio thread.
*/
class ProcessorStatus
{
public:
    struct Reading
    {
        juce::String text; // empty when no job runs
        int progress = 0;  // percent 0 ... 100 of the job, 0 when none
    };

    /** Reports a job's state; progress is limited to 0 ... 100. */
    void set (const juce::String& text, int progress)
    {
        const juce::SpinLock::ScopedLockType lock (guard);
        reading.text = text;
        reading.progress = juce::jlimit (0, 100, progress);
    }

    void clear() { set ({}, 0); }

    Reading read() const
    {
        const juce::SpinLock::ScopedLockType lock (guard);
        return reading;
    }

private:
    mutable juce::SpinLock guard;
    Reading reading; // under guard: jobs write, views read
};

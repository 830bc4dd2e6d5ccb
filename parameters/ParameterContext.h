#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <functional>
#include <memory>

/** What parameters, learners and automators need of the process-wide shared state: the current
    sample rate (0 until a processor has been prepared) and the shared play head (tempo and time
    signature).

    Every parameter, learner and automator holds the context it was given for its whole life, which
    keeps the shared state behind it alive. The program installs its shared state as the source
    (`setSharedSource`), either by deriving it from this class or by handing out a small adapter;
    until then, and in tests, one process-wide plain context serves, whose values are set directly.

    Threads: the getters are called from any thread, the audio thread included, and must be
    lock-free. The setters of the plain context may be called from any thread.
*/
class ParameterContext
{
public:
    ParameterContext() = default;
    virtual ~ParameterContext() = default;

    /** The sample rate of the last prepared top-level processor; 0 until then. Any thread. */
    virtual double getCurrentSampleRate() const { return sampleRate.load (std::memory_order_relaxed); }

    /** The shared play head, or null. Any thread. */
    virtual const juce::AudioPlayHead* getSharedPlayHead() const { return playHead.load (std::memory_order_acquire); }

    /** Values of the plain context (an installed source may ignore them). Any thread. */
    void setCurrentSampleRate (double newRate) { sampleRate.store (newRate, std::memory_order_relaxed); }
    void setSharedPlayHead (const juce::AudioPlayHead* newPlayHead)
    {
        playHead.store (newPlayHead, std::memory_order_release);
    }

    /** The context in force: the installed source's, else the process-wide plain one. Not the
        audio thread. */
    static std::shared_ptr<ParameterContext> getShared();

    /** Installs the source that getShared asks; an empty function goes back to the plain context. */
    static void setSharedSource (std::function<std::shared_ptr<ParameterContext>()> source);

    /** Tempo and beats per bar of the shared play head: 120 and 4 when it has none (or 0). */
    double getSharedTempo() const;
    int getSharedBeatsPerBar() const;

    ParameterContext (const ParameterContext&) = delete;
    ParameterContext& operator= (const ParameterContext&) = delete;

private:
    std::atomic<double> sampleRate{0.0};                       // any thread writes and reads
    std::atomic<const juce::AudioPlayHead*> playHead{nullptr}; // any thread writes and reads
};

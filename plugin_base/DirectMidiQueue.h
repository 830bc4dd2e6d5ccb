#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>

/** Carries the messages of the MIDI inputs that a processor opens itself from the devices' input
    threads to its audio thread.

    The framework's collector would make the audio thread wait on a lock that an input thread holds
    while it allocates; this queue is a fixed ring instead. Several input threads may push (they take
    turns on a spin lock among themselves); the audio thread pops without any lock and places the
    messages in the block by their arrival times. Messages longer than `maxMessageBytes` (long
    system-exclusive dumps) and messages that find the ring full are dropped.
*/
class DirectMidiQueue
{
public:
    static constexpr int capacity = 1024;
    static constexpr int maxMessageBytes = 32;

    /** Sets the sample rate used to place messages and empties the ring. Message thread, while the
        audio thread is not popping (the processor's prepare). */
    void reset (double sampleRate);

    /** Adds one message, time-stamped in seconds on the framework's millisecond counter (as MIDI
        inputs stamp them). MIDI input threads. */
    void push (const juce::MidiMessage& message);

    /** Moves the waiting messages into the block, spread over its numSamples by arrival time since
        the previous call. Only as many as take up at most maxBytes of the destination's storage are
        moved; the rest wait for the next block. Audio thread; lock-free; allocates nothing when the
        destination has maxBytes free in its reserved space. */
    void popBlock (juce::MidiBuffer& destination, int numSamples, int maxBytes);

    /** Messages waiting. Any thread. */
    int getNumReady() const noexcept { return fifo.getNumReady(); }

private:
    struct Slot
    {
        std::array<juce::uint8, maxMessageBytes> bytes{};
        int numBytes = 0;
        double timeStampSeconds = 0.0;
    };

    juce::AbstractFifo fifo{capacity};
    std::array<Slot, capacity> slots;
    juce::SpinLock producerLock;             // taken by input threads only
    std::atomic<double> sampleRate{44100.0}; // message thread writes; audio thread reads
    double lastPopSeconds = 0.0;             // audio thread only (and reset)
};

#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <cstdint>

/** The program's own play head: one object, held by the shared state, that every processor reads for
    tempo, bar position and time signature.

    In the standalone program nothing else supplies a position, so the top-level processor moves it
    on block by block (`advance`); in a plug-in it mirrors the host's play head (`updateFrom`). It has
    values from the moment it is built, so a reader always finds a tempo (120 bpm) and a time
    signature (4/4).

    Threads: the top-level processor's audio thread writes the position once per block; the tap-tempo
    widget may set the tempo from the message thread; views and other processors read it from any
    thread. Every field is a separate atomic, so a reader on another thread may combine fields of two
    neighbouring blocks, which the readers tolerate; a reader on the writing thread always sees one
    block's position.

    The change-broadcaster base is there for owners that want to announce tempo changes; nothing in
    this class sends through it.
*/
class CustomPlayHead : public juce::AudioPlayHead, public juce::ChangeBroadcaster
{
public:
    CustomPlayHead();
    ~CustomPlayHead() override = default;

    /** The stored position; always present. Any thread. */
    juce::Optional<PositionInfo> getPosition() const override;

    /** The same position without the optional wrapper. Any thread. */
    PositionInfo getPositionInfo() const;

    /** Moves the position on by one block: the samples are counted (64-bit), the play head is marked
        as playing and the ppq position moves by samples × tempo / 60 / sampleRate from where it
        stood; the time in seconds follows the time in samples. A rate that is not positive moves
        neither the ppq position nor the seconds. The bar start, time signature and tempo stay.
        Audio thread (the top-level processor's); no allocation, no lock. */
    void advance (int numSamples, float sampleRate);

    /** Moves the position on by samples while the transport plays, as the next block would find it:
        the ppq position, the time in samples and the time in seconds; the transport flags stay as
        they are. A stopped play head, or a rate that is not positive, stays where it stands. Audio
        thread (the top-level processor's, for the later pieces of a block longer than prepared). */
    void moveOn (int numSamples, float sampleRate);

    /** Copies the position of another play head (the host's) for this block; keeps its own tempo,
        time signature and ppq where the host gives none. Does nothing for a null play head or one
        without a position. Audio thread (the top-level processor's). */
    void updateFrom (const juce::AudioPlayHead* source);

    /** Sets the tempo and marks it present (tap tempo). Any thread. */
    void setBpm (float bpm);

    /** The time-signature numerator; 4 when none is present. Any thread. */
    int getTimeSigNumerator() const;

    /** The 1-based beat within the bar (see the free function below). Any thread. */
    int getBeatInBar() const;

    /** Samples in one bar of n quarter notes (n = numerator limited to 2..20) at the given rate and the
        current tempo; 44100 without a rate or without a time signature. Any thread. */
    int getSamplesPerMeasure (double sampleRate) const;

    /** Samples added by every `advance` since construction. Any thread. */
    int64_t getSamplesAdvanced() const noexcept { return samplesAdvanced.load (std::memory_order_relaxed); }

    /** The ppq position from which the last update started. Any thread. */
    double getLastPpq() const noexcept { return lastPpq.load (std::memory_order_relaxed); }

private:
    /** One optional value of the position, as two atomics. */
    template <typename Type>
    struct AtomicOptional
    {
        AtomicOptional (Type initial, bool isPresent) : value (initial), present (isPresent) {}

        juce::Optional<Type> get() const
        {
            if (!present.load (std::memory_order_relaxed))
                return {};
            return value.load (std::memory_order_relaxed);
        }

        /** An absent value keeps the stored one but clears its presence, as the framework's record does. */
        void set (juce::Optional<Type> newValue)
        {
            if (newValue.hasValue())
                value.store (*newValue, std::memory_order_relaxed);
            present.store (newValue.hasValue(), std::memory_order_relaxed);
        }

        std::atomic<Type> value;
        std::atomic<bool> present;
    };

    PositionInfo readPosition() const;

    // The current position, field by field. Written by the audio thread (and the tempo by setBpm),
    // read by any thread.
    AtomicOptional<int> timeSigNumerator{4, true};
    AtomicOptional<int> timeSigDenominator{4, true};
    AtomicOptional<double> loopStartPpq{0.0, false};
    AtomicOptional<double> loopEndPpq{0.0, false};
    AtomicOptional<int> frameRateBase{30, true};
    std::atomic<bool> frameRatePullDown{true};
    std::atomic<bool> frameRateDrop{false};
    AtomicOptional<double> timeInSeconds{0.0, false};
    AtomicOptional<double> lastBarStartPpq{0.0, true};
    AtomicOptional<double> ppqPosition{0.0, true};
    AtomicOptional<double> editOriginTime{0.0, false};
    AtomicOptional<double> bpm{120.0, true};
    AtomicOptional<int64_t> timeInSamples{0, false};
    AtomicOptional<int64_t> barCount{0, false};
    AtomicOptional<uint64_t> hostTimeNs{0, false};
    std::atomic<bool> playing{true};
    std::atomic<bool> recording{false};
    std::atomic<bool> looping{false};

    std::atomic<int64_t> samplesAdvanced{0}; // audio thread writes; any thread reads
    std::atomic<double> lastPpq{0.0};        // audio thread writes; any thread reads

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CustomPlayHead)
};

/** The tempo of a position; 120 when absent. */
double getBpmOrDefault (const juce::AudioPlayHead::PositionInfo& position);
/** The tempo of a play head's position; 120 for a null play head or one without a position. */
double getBpmOrDefault (const juce::AudioPlayHead* playHead);

/** The ppq position of a position; 0 when absent. */
double getPpqOrZero (const juce::AudioPlayHead::PositionInfo& position);
/** The ppq position of a play head's position; 0 for a null play head or one without a position. */
double getPpqOrZero (const juce::AudioPlayHead* playHead);

/** The 1-based beat within the bar: the ppq position (truncated to an integer) modulo the time
    signature's numerator, plus 1; 1 without a time signature or with numerator 0. A negative position
    gives 0 or a negative beat (the remainder keeps the sign). */
int getBeatInBar (const juce::AudioPlayHead::PositionInfo& position);

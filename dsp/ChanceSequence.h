#pragma once

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

#include <array>
#include <atomic>

/** A one-measure list of sixteen step probabilities with its own random source. Its owner asks it,
    once per new sixteenth step, whether that step fires: the answer is random, weighted by the
    step's probability, and the step that fired last is remembered for the editor's highlight.

    The chance gate and the Glitch Machine own one each and keep the probabilities in their saved
    state as "prob0" .. "prob15".

    Threads: `shouldTrigger` runs on the owner's audio thread and neither allocates nor locks; an
    editor writes probabilities and reads the last hit from the message thread. Each probability and
    the last hit are single atomics, so a draw sees either the old or the new probability.
    `saveState` and `loadState` run where the owner saves and loads its state.
*/
class ChanceSequence
{
public:
    static constexpr int numSteps = 16;

    /** Sixteen steps of 0, no step fired yet, and a random source seeded for this instance alone
        (two sequences made at the same moment still draw different numbers). */
    ChanceSequence();

    /** Whether the step fires: the step number is taken modulo 16 (a negative remainder counts as
        probability 0); one draw r in [0, 1) is taken on every call, and the step fires when its
        probability is strictly above r. Audio thread. */
    bool shouldTrigger (int step) noexcept;

    /** The probability of a step (0 outside 0..15). Any thread. */
    float getProbability (int step) const noexcept;
    /** Sets a step's probability, clamped to 0..1; a step outside 0..15 is ignored. Any thread. */
    void setProbability (int step, float probability) noexcept;

    /** The step that fired last, -1 when none has. Any thread. */
    int getLastHit() const noexcept { return lastHit.load (std::memory_order_relaxed); }
    /** The Glitch Machine clears it when a grain has played all its repeats. Audio thread. */
    void clearLastHit() noexcept { lastHit.store (-1, std::memory_order_relaxed); }

    /** "prob0" .. "prob15" as doubles on a valid tree. */
    void saveState (juce::ValueTree tree) const;
    /** Reads "prob0" .. "prob15"; a missing property, or one that is not a finite number, reads as 0;
        values are clamped to 0..1. */
    void loadState (const juce::ValueTree& tree);

    /** Tests: a reproducible random source. Before audio runs. */
    void setSeed (juce::int64 seed) { random.setSeed (seed); }

    static juce::Identifier propertyFor (int step);

private:
    std::array<std::atomic<float>, numSteps> steps{}; // message thread writes; audio thread reads
    std::atomic<int> lastHit{-1};                     // audio thread writes; editor reads
    juce::Random random;                              // audio thread only (after construction)
};

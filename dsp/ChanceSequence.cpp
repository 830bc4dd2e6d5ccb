/*
 * Decides at random whether a step fires: edits and loaded state both pass through setProbability,
 * so shouldTrigger compares its draw only with finite values from 0 to 1.
 */
#include "dsp/ChanceSequence.h"

#include <cmath>

ChanceSequence::ChanceSequence()
{
    for (auto& step : steps)
        step.store (0.0f, std::memory_order_relaxed);

    // The framework's default seeding mixes the time with a process-wide counter, so sequences made in
    // the same millisecond do not share their numbers.
    random.setSeedRandomly();
}

bool ChanceSequence::shouldTrigger (int step) noexcept
{
    const auto index = step % numSteps;
    // Drawn before the index check, so a rejected step still uses up one number.
    const auto draw = random.nextFloat();

    // The remainder keeps its sign (-1 % 16 is -1), so negatives must stop before indexing.
    if (index < 0 || !(steps[(size_t) index].load (std::memory_order_relaxed) > draw))
        return false;

    lastHit.store (index, std::memory_order_relaxed);
    return true;
}

float ChanceSequence::getProbability (int step) const noexcept
{
    return juce::isPositiveAndBelow (step, numSteps) ? steps[(size_t) step].load (std::memory_order_relaxed) : 0.0f;
}

void ChanceSequence::setProbability (int step, float probability) noexcept
{
    if (!juce::isPositiveAndBelow (step, numSteps))
        return;

    const auto safe = std::isfinite (probability) ? juce::jlimit (0.0f, 1.0f, probability) : 0.0f;
    steps[(size_t) step].store (safe, std::memory_order_relaxed);
}

juce::Identifier ChanceSequence::propertyFor (int step) { return "prob" + juce::String (step); }

void ChanceSequence::saveState (juce::ValueTree tree) const
{
    // The by-value tree shares its node with the caller's, which therefore receives the
    // properties.
    if (!tree.isValid())
        return;

    for (int step = 0; step < numSteps; ++step)
        tree.setProperty (propertyFor (step), (double) getProbability (step), nullptr);
}

void ChanceSequence::loadState (const juce::ValueTree& tree)
{
    for (int step = 0; step < numSteps; ++step)
    {
        const auto& stored = tree.getProperty (propertyFor (step));
        // An absent property overwrites the step with 0 instead of keeping its earlier
        // probability.
        setProbability (step, stored.isVoid() ? 0.0f : (float) (double) stored);
    }
}

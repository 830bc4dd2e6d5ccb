/*
 * Keeps listeners attached to one stable object while the chain behind it changes, moving its own
 * listener registration from the old chain to the new one.
 */
#include "effect_chain/EffectsReferencer.h"

#include "parameters/MidiParam.h"

EffectsReferencer::EffectsReferencer() = default;

EffectsReferencer::EffectsReferencer (EffectsHost& target) : chain (&target)
{
    for (int i = 0; i < numMetaParams; ++i)
        addParam (
            std::make_unique<MidiParam> ("FXmeta" + juce::String (i), juce::NormalisableRange<float> (0.0f, 1.0f)));

    target.addChangeListener (this);
}

EffectsReferencer::~EffectsReferencer()
{
    // The weak reference reads null if the chain went first, and then there is nothing to
    // unregister from.
    if (auto* current = chain.get())
        current->removeChangeListener (this);

    masterReference.clear();
}

void EffectsReferencer::setHost (EffectsHost* newChain)
{
    auto* previous = chain.get();
    if (locked || newChain == previous)
        return;

    if (previous != nullptr)
        previous->removeChangeListener (this);

    chain = newChain;

    if (newChain != nullptr)
    {
        newChain->addChangeListener (this);
        copyParamsFrom (newChain);
    }

    // Sent after the switch, so listeners of the old chain already find the new one here.
    if (previous != nullptr)
        previous->sendChangeMessage();

    sendChangeMessage();
}

juce::String EffectsReferencer::getHostName() const
{
    if (auto* current = chain.get())
        return current->getOwnerName();

    return "none";
}

void EffectsReferencer::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    // Ignores messages from any chain other than the current one.
    if (source == chain.get())
        sendChangeMessage();
}

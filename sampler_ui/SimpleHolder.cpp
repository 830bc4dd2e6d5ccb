/*
 * Frames one owned component with a margin.
 */
#include "sampler_ui/SimpleHolder.h"

SimpleHolder::SimpleHolder (std::unique_ptr<juce::Component> c) : child (std::move (c))
{
    if (child == nullptr)
        return;

    addAndMakeVisible (*child);
    // This triggers resized(), so a 100 x 50 child ends up 92 x 42.
    setBounds (getX(), getY(), child->getWidth(), child->getHeight());
}

void SimpleHolder::resized()
{
    if (child != nullptr)
        child->setBounds (getLocalBounds().reduced (margin));
}

#pragma once

#include <juce_core/juce_core.h>

class SamplePlayer;

/** What the player's views do with a dropped file or link: hand it to the player, or say why not.
    Each returns the reason a drop is refused, empty when the player took it. Message thread. */
namespace ClipDrops
{
/** A readable audio file loads; anything else is refused, naming the file. */
juce::String loadFile (SamplePlayer& player, const juce::File& file);

/** Links load only from the configured web service: from the local copy when there is one, else
    downloaded into the program's download folders. */
juce::String loadLink (SamplePlayer& player, const juce::String& link);
} // namespace ClipDrops

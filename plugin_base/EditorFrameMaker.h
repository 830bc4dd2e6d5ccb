#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

class InternalPlugin;

/** Makes the editor frame that every processor gives its host: the program installs the full frame
    (top bar, scaling, look) from above the processors' floor; without one (tests of the lower
    floors) processors show their plain view. Message thread only.
*/
class EditorFrameMaker
{
public:
    /** Wraps the processor's view (owned by the result) in a frame. */
    using Maker = std::function<juce::AudioProcessorEditor*(InternalPlugin& processor, juce::Component* view)>;

    /** Installs the maker; an empty one goes back to the plain frame. */
    static void install (Maker maker);

    /** The installed maker's frame, or null when none is installed. */
    static juce::AudioProcessorEditor* make (InternalPlugin& processor, juce::Component* view);
};

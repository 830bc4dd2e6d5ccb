#include "app/GravikProcessor.h"

// The one entry the plug-in wrappers call to make the program's processor.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new GravikProcessor();
}

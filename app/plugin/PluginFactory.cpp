#include "app/GravikProcessor.h"
#include "app/MySharedData.h"

// The one entry the plug-in wrappers call to make the program's processor.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    // Processors reach the shared state through the services it installs.
    MySharedData::installAsSharedSource();
    return new GravikProcessor();
}

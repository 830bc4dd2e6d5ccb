#include "app/GravikProcessor.h"
#include "app/MySharedData.h"

// The one entry the plug-in wrappers call to make the program's processor; they take ownership.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    // Processors reach the shared state through the services it installs.
    MySharedData::installAsSharedSource();

    auto processor = std::make_unique<GravikProcessor>();
    processor->createEffectsHost();
    processor->finishConstruction();

    // A plug-in takes MIDI from the inputs the user enabled in the shared device settings.
    processor->openMidiInputs();
    return processor.release();
}

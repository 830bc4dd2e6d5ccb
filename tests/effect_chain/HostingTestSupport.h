#pragma once

#include "effect_chain/PluginEffect.h"
#include "effect_chain/PluginReferencer.h"
#include "plugin_base/ProcessorServices.h"
#include "tests/effect_chain/ChainTestSupport.h"
#include "tests/support/IgnoreXErrors.h"

#include <dlfcn.h>

namespace gravik::test
{
/** The folder the test plug-ins of tests/effect_chain/test_plugins are built into. */
inline juce::File testVst3Folder() { return juce::File (GRAVIK_TEST_VST3_FOLDER); }

inline juce::File testBundle (const juce::String& name) { return testVst3Folder().getChildFile (name + ".vst3"); }

inline const char* const testGain = "Gravik Test Gain";
inline const char* const testSynth = "Gravik Test Synth";
inline const char* const testSixOut = "Gravik Test Six Out";
inline const char* const testBroken = "Gravik Test Broken";

/** Keeps a plug-in binary mapped for the rest of the process: the framework unloads modules at
    shutdown, after which the leak checker's exit scan cannot walk the module's memory. */
inline void pinModule (const juce::String& bundleName)
{
    const auto binary =
        testBundle (bundleName).getChildFile ("Contents/x86_64-linux").getChildFile (bundleName + ".so");
    dlopen (binary.getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
}

/** The plug-in's description as a scan of its bundle gives it. */
inline juce::PluginDescription describeTestPlugin (const juce::String& name)
{
    pinModule (name);
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, testBundle (name).getFullPathName());
    EXPECT_EQ (found.size(), 1) << name;
    return found.isEmpty() ? juce::PluginDescription() : *found[0];
}

/** A chain fixture whose known list holds the test plug-ins, as after a scan, and that records the
    load failures shown to the user. */
class HostingFixture : public ChainFixture
{
protected:
    void SetUp() override
    {
        ChainFixture::SetUp();
        PluginReferencer::loadFailureDisplay() = [this] (const juce::String& error) { shownErrors.add (error); };
    }

    void TearDown() override
    {
        ChainFixture::TearDown();
        PluginReferencer::loadFailureDisplay() = nullptr;
    }

    /** The test plug-in's entry in the known list (added as a scan would). */
    juce::PluginDescription known (const juce::String& name)
    {
        auto description = describeTestPlugin (name);
        ProcessorServices::getShared()->getKnownPluginList().addType (description);
        return description;
    }

    /** An entry that names the broken bundle: it was scanned when it still worked, say. */
    juce::PluginDescription knownBroken()
    {
        auto description = describeTestPlugin (testGain);
        description.name = testBroken;
        description.descriptiveName = testBroken;
        description.fileOrIdentifier = testBundle (testBroken).getFullPathName();
        ProcessorServices::getShared()->getKnownPluginList().addType (description);
        return description;
    }

    /** Asks the slot for a hosted plug-in of the known list and waits until it holds it. */
    juce::AudioPluginInstance& loadHosted (EffectsHost& target, int slotIndex, const juce::String& name)
    {
        auto* slot = target.getSlot (slotIndex);
        const auto description = known (name);
        slot->setDescription (description, true);
        EXPECT_TRUE (pumpUntil (
            [slot, &description] {
                return slot->getEffect().isHosted()
                       && slot->getEffect().getIdentifier() == description.createIdentifierString();
            }));
        return *slot->getEffect().getProcessor();
    }

    /** Runs blocks of a 1 kHz sine through the chain and returns the last one. */
    juce::AudioBuffer<float> lastBlockOf (int numBlocks) { return runSine (numBlocks).first; }

    juce::StringArray shownErrors;
};
} // namespace gravik::test

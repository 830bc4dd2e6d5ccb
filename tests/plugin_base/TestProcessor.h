#pragma once

#include "parameters/MidiParam.h"
#include "plugin_base/InternalPlugin.h"
#include "core/SharedConstants.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/TempDataRoot.h"

#include <functional>

namespace gravik::test
{
/** A host play head with a fixed position. */
class FixedPlayHead : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm (120.0);
        info.setPpqPosition (0.0);
        return info;
    }
};

/** A processor with a few plain 0..1 parameters whose hooks the tests can watch and steer. */
class TestProcessor : public InternalPlugin
{
public:
    explicit TestProcessor (int numParams = 3, juce::String processorName = "Test Gain 5")
        : name (std::move (processorName))
    {
        for (int i = 0; i < numParams; ++i)
            addParam (
                std::make_unique<MidiParam> ("Param " + juce::String (i), juce::NormalisableRange<float> (0.0f, 1.0f)));

        finishConstruction();
    }

    // The hooks below are members of this class: the load-save run must end before they go.
    ~TestProcessor() override { stopBackgroundWork(); }

    const juce::String getName() const override { return name; }
    void prepare (double, int) override {}

    void process (juce::AudioBuffer<float>& block, juce::MidiBuffer& midi) override
    {
        if (processHook)
            processHook (block, midi);
    }

    juce::Component* createEffectUI() override { return new juce::Component(); }

    void loadPreset (const juce::String& presetName) override { loadedPresets.add (presetName); }
    void nextPreset() override { ++nextPresetCalls; }
    void previousPreset() override { ++previousPresetCalls; }
    void requestPresetByName (bool) override { ++presetRecordRequests; }

    void loadExtraState (juce::ValueTree tree) override
    {
        if (extraStateHook)
            extraStateHook (tree);
    }

    void loadInstanceSettings() override
    {
        if (instanceSettingsHook)
            instanceSettingsHook();
        InternalPlugin::loadInstanceSettings();
    }

    MidiParam& param (int index) { return *getParamAt (index); }

    /** Makes this the top-level processor and waits for its settings run to end. */
    void makeTopLevel()
    {
        createEffectsHost();
        pumpUntil ([this] { return !isBusy(); });
    }

    std::function<void (juce::AudioBuffer<float>&, juce::MidiBuffer&)> processHook;
    std::function<void (juce::ValueTree)> extraStateHook;
    std::function<void()> instanceSettingsHook;

    juce::StringArray loadedPresets;
    int nextPresetCalls = 0;
    int previousPresetCalls = 0;
    int presetRecordRequests = 0;

private:
    juce::String name;
};

/** Prepares a processor as a host would: play head, rate and block size. */
inline void prepareForHost (InternalPlugin& processor, juce::AudioPlayHead& playHead, double sampleRate = 44100.0,
                            int blockSize = 512)
{
    processor.setPlayHead (&playHead);
    processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor.prepareToPlay (sampleRate, blockSize);
}

/** Waits until the processor's load-save work has ended. */
inline bool waitUntilIdle (InternalPlugin& processor, int timeoutMs = 5000)
{
    return pumpUntil ([&processor] { return !processor.isBusy(); }, timeoutMs);
}

/** Waits for the apply run that a state hand-over starts: it ends with the processor clean. */
inline bool waitForApply (InternalPlugin& processor, int timeoutMs = 5000)
{
    return pumpUntil ([&processor] { return !processor.isDirty() && !processor.isBusy(); }, timeoutMs);
}

/** The host state block of a processor. */
inline juce::MemoryBlock hostBlockOf (InternalPlugin& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}
} // namespace gravik::test

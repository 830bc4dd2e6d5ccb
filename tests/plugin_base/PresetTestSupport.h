#pragma once

#include "core/DisplayMessage.h"
#include "online/ApiSettings.h"
#include "parameters/MidiParam.h"
#include "plugin_base/InternalPlugin.h"
#include "plugin_base/PresetFile.h"
#include "plugin_base/PresetIndex.h"
#include "plugin_base/PresetLibrary.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/StandInWebService.h"
#include "tests/support/TempDataRoot.h"
#include "tests/support/ShownMessages.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>

namespace gravik::test
{
/** A processor with three plain 0..1 parameters and the base's own preset handling. */
class PresetProcessor : public InternalPlugin
{
public:
    explicit PresetProcessor (juce::String processorName = "Delay") : name (std::move (processorName))
    {
        for (int i = 0; i < 3; ++i)
            addParam (
                std::make_unique<MidiParam> ("Param " + juce::String (i), juce::NormalisableRange<float> (0.0f, 1.0f)));

        finishConstruction();
    }

    ~PresetProcessor() override { stopBackgroundWork(); }

    const juce::String getName() const override { return name; }
    void prepare (double, int) override {}
    void process (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    juce::Component* createEffectUI() override { return new juce::Component(); }

    void onWebResult (const ApiResult& result) override { webResults.add (result.url.toString (false)); }
    void onDownloadFinished (const ApiResult& result) override { downloads.add (result.text); }

    MidiParam& param (int index) { return *getParamAt (index); }

    void setValues (std::array<float, 3> values)
    {
        for (int i = 0; i < 3; ++i)
            param (i).setPlainValue (values[(size_t) i]);
    }

    std::array<float, 3> values()
    {
        return {param (0).getPlainValue(), param (1).getPlainValue(), param (2).getPlainValue()};
    }

    /** Names the current preset (what the save panel does before saving). */
    void nameCurrentPreset (const juce::String& presetName)
    {
        getCurrentPresetTree().setProperty ("name", presetName, nullptr);
    }

    juce::StringArray webResults, downloads;

private:
    juce::String name;
};

/** Temporary data folders and a stand-in web service that the web clients talk to. */
class PresetFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (service.isRunning());
        ASSERT_TRUE (ApiSettings::setBaseAddress (service.getBaseAddress()));
        ApiSettings::setUserData (userData);
    }

    static juce::File folderOf (const juce::String& processorName = "Delay")
    {
        return PresetIndex::processorFolderFor (processorName);
    }

    /** The ".fx" text of a preset with these values, as the processor of that name would save it. */
    static juce::String presetText (const juce::String& presetName, std::array<float, 3> values,
                                    const juce::String& version = PresetFile::versionText,
                                    const juce::String& processorName = "Delay", const juce::String& pack = {})
    {
        PresetProcessor source (processorName);
        source.setValues (values);

        auto meta = source.getCurrentPresetTree();
        meta.setProperty ("name", presetName, nullptr);
        meta.setProperty ("product_name", processorName, nullptr);
        if (version.isNotEmpty())
            meta.setProperty ("product_version", version, nullptr);
        if (pack.isNotEmpty())
            meta.setProperty ("pack", pack, nullptr);

        juce::MemoryBlock state;
        source.getStateInformation (state);
        return PresetFile::makePresetTree (meta, PresetFile::encodeState (state), presetName).createXml()->toString();
    }

    /** Writes a preset file directly (as a pack installer or another program would). */
    static juce::File writePreset (const juce::File& file, const juce::String& presetName, std::array<float, 3> values,
                                   const juce::String& version = PresetFile::versionText, const juce::String& pack = {})
    {
        file.getParentDirectory().createDirectory();
        EXPECT_TRUE (file.replaceWithText (presetText (presetName, values, version, "Delay", pack)));
        return file;
    }

    /** Runs a full rescan and waits for the processor to take it over. */
    static bool rescan (InternalPlugin& processor, bool namesOnly = false)
    {
        processor.scanPresetFolder (namesOnly);
        return pumpUntil ([&processor] { return !processor.isScanningPresets(); });
    }

    /** Waits for the apply run of a loaded preset. */
    static bool waitForLoad (InternalPlugin& processor)
    {
        pumpMessages (20);
        return pumpUntil ([&processor] { return !processor.isBusy(); });
    }

    TempDataRoot roots;
    StandInWebService service;
    juce::ValueTree userData{"userData"};
};
} // namespace gravik::test

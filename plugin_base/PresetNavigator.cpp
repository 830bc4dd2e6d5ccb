#include "plugin_base/PresetNavigator.h"

#include "core/SharedConstants.h"
#include "core/StoredValue.h"
#include "plugin_base/InternalPlugin.h"
#include "plugin_base/PresetFile.h"
#include "plugin_base/PresetIndex.h"
#include "plugin_base/PresetWebRequests.h"

namespace
{
constexpr juce::uint32 recordAnswerWaitMs = 10000;

void tellHostProgramChanged (InternalPlugin& processor)
{
    processor.updateHostDisplay (juce::AudioProcessorListener::ChangeDetails().withProgramChanged (true));
}
} // namespace

juce::ValueTree PresetNavigator::readPresetTree (InternalPlugin& processor, const juce::File& file)
{
    auto read = PresetFile::read (file);

    if (read.status == PresetFile::Status::broken || read.status == PresetFile::Status::noAttributes)
        PresetIndex::setAside (file, processor.getName());

    return read.status == PresetFile::Status::ok ? read.tree : juce::ValueTree();
}

PresetNavigator::Outcome PresetNavigator::loadPreset (InternalPlugin& processor, const juce::String& name)
{
    auto& index = *processor.presetIndex;
    if (PresetIndex::keyOf (name).isEmpty())
        return Outcome::dropped; // no file can ever carry such a name ("*", "?", blanks)

    const auto file = index.getPresetFile (name);

    if (name == processor.pendingPresetName || name == processor.getPresetName())
        return Outcome::dropped;

    processor.pendingPresetName = name;

    // While any download runs a missing preset may be on its way: it is neither loaded nor asked for.
    if (processor.getWebClient().isDownloading (file == juce::File() ? juce::String() : file.getFullPathName()))
        return Outcome::dropped;

    if (!file.existsAsFile())
    {
        requestPresetDownload (processor, name);
        return Outcome::requested;
    }

    processor.setCurrentPresetTree (index.findOrAddRecord (name));
    processor.setStateTree (juce::ValueTree ("state"));

    auto tree = readPresetTree (processor, file);
    if (!tree.isValid())
        return Outcome::dropped;

    // Files from before this version (8.2 and later count as current) ask for the preset's record.
    const auto version =
        tree.hasProperty ("product_version") ? StoredValue::toFiniteFloat (tree["product_version"], -1.0f) : -1.0f;
    if (version == -1.0f || (double) version + 0.1 < (double) SharedConstants::productVersion)
        processor.requestPresetByName (false);

    // The index knows a newer version of this preset than the file: the file is loaded now and the
    // newer one asked for; it replaces the file only once it has arrived and reads as a preset.
    const auto meta = processor.getCurrentPresetTree();
    const auto known =
        meta.hasProperty ("product_version") ? StoredValue::toFiniteFloat (meta["product_version"], 0.0f) : 0.0f;
    if (version < known && known != 0.0f)
        requestPresetDownload (processor, name);

    const auto state = PresetFile::decodeState (tree["state"].toString());
    if (!PresetFile::isUsableStateBlock (state))
    {
        PresetIndex::setAside (file, processor.getName());
        return Outcome::dropped;
    }

    processor.loadState (state.getData(), (int) state.getSize(), false);

    tree.removeProperty ("state", nullptr);
    processor.readPresetMetadata (tree);

    tellHostProgramChanged (processor);
    processor.sendChangeMessage();
    return Outcome::applied;
}

void PresetNavigator::loadPresetByIndex (InternalPlugin& processor, int index)
{
    const auto& names = processor.presetIndex->getNames();
    if (juce::isPositiveAndBelow (index, names.size()))
        processor.loadPreset (names[index]);
}

void PresetNavigator::step (InternalPlugin& processor, int direction)
{
    const auto names = processor.presetIndex->getNames();
    const auto count = names.size();
    if (count == 0)
        return;

    const auto current = names.indexOf (processor.getPresetName(), true);
    const auto target = direction < 0 ? (count + current - 1) % count : (current + 1) % count;
    processor.loadPreset (names[target]);
}

void PresetNavigator::previousPreset (InternalPlugin& processor) { step (processor, -1); }

void PresetNavigator::nextPreset (InternalPlugin& processor) { step (processor, +1); }

void PresetNavigator::requestPresetDownload (InternalPlugin& processor, const juce::String& name)
{
    const auto processorName = processor.getName();
    if (name.isEmpty() || !PresetWebRequests::claimPresetDownload (processorName, name))
        return;

    const auto address = PresetWebRequests::presetDownload (processorName, name);
    PresetWebRequests::later (processor.getWebClient(),
                              [address] (API_Adaptor& client) { client.downloadFile (address); });
}

void PresetNavigator::requestPresetByName (InternalPlugin& processor, bool now)
{
    const auto meta = processor.getCurrentPresetTree();
    if (!processor.isTopLevelProcessor() || !meta.isValid())
        return;

    auto name = meta["name"].toString();
    if (name.isEmpty())
        name = meta["preset_name"].toString();
    if (name.isEmpty())
        return;

    const auto address = PresetWebRequests::presetRecord (processor.getName(), name);

    // A load and the state it hands over both ask for an old preset's record: one question is enough
    // while its answer is on the way.
    const auto time = juce::Time::getMillisecondCounter();
    if (!now && name == processor.lastRecordRequest && time - processor.lastRecordRequestTime < recordAnswerWaitMs)
        return;

    processor.lastRecordRequest = name;
    processor.lastRecordRequestTime = time;

    if (now)
        processor.getWebClient().performRequest (address, true);
    else
        PresetWebRequests::later (processor.getWebClient(),
                                  [address] (API_Adaptor& client) { client.performRequest (address, false); });
}

/*
 * Writes the processor's current state and preset record to a preset file, choosing the pack
 * folder by the kind of user. Each check that fails ends the save with a reason for the user, and
 * nothing is written before all of them have passed. Only after a successful write are other files
 * of the same name moved aside and the processor told about the new file. Saving under new
 * metadata makes that metadata current first and puts the old record back on failure.
 */
#include "plugin_base/PresetSaver.h"

#include "core/DisplayMessage.h"
#include "core/LocalWebFiles.h"
#include "plugin_base/InternalPlugin.h"
#include "plugin_base/PresetFile.h"
#include "plugin_base/PresetIndex.h"

namespace
{
// Only the text shown to the user; the name check itself is done by makeLegalSingleName.
constexpr const char* illegalCharacters = "\" # @ , ; : < > * ^ | ? \\ /";

PresetSaver::Outcome refused (const juce::String& problem, bool tellUser = true)
{
    if (tellUser)
        showDisplayMessage (problem);

    return {false, {}, problem};
}

/** Other files of the name in the processor folder and its pack folders. */
juce::Array<juce::File> sameNamedFiles (const juce::File& folder, const juce::String& fileName, const juce::File& keep)
{
    // Collected first and moved by the caller afterwards, so the folders do not change while they
    // are being walked.
    juce::Array<juce::File> found;
    if (!folder.isDirectory())
        return found;

    auto consider = [&] (const juce::File& candidate)
    {
        if (candidate != keep && candidate.existsAsFile())
            found.add (candidate);
    };

    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFilesAndDirectories))
    {
        const auto& file = entry.getFile();
        // Pack folders are searched one level deep; anything nested further is not found.
        if (entry.isDirectory())
        {
            for (const auto& inner : juce::RangedDirectoryIterator (file, false, "*", juce::File::findFiles))
                if (inner.getFile().getFileName().equalsIgnoreCase (fileName))
                    consider (inner.getFile());
        }
        else if (file.getFileName().equalsIgnoreCase (fileName))
        {
            consider (file);
        }
    }

    return found;
}
} // namespace

PresetSaver::Outcome PresetSaver::saveAs (InternalPlugin& processor, juce::ValueTree metadata)
{
    if (!metadata.isValid())
        return refused ("The preset was not saved: there is no preset to save.");

    const auto previous = processor.getCurrentPresetTree();
    // The save works on the current preset tree, so the new metadata has to be in place before it
    // starts.
    processor.setCurrentPresetTree (metadata);

    auto outcome = save (processor);
    if (!outcome.saved)
        processor.setCurrentPresetTree (previous);

    return outcome;
}

PresetSaver::Outcome PresetSaver::save (InternalPlugin& processor)
{
    // Checked before the lock is taken, so a save during a load is refused at once; a half-loaded
    // state must not be stored.
    if (processor.isBusyLoading())
        return refused ("The preset was not saved: a state is still being loaded.");

    // Held until the end, so the state and the record that are written belong together.
    const juce::ScopedLock sl (processor.getPluginLock());

    auto meta = processor.getCurrentPresetTree();
    if (!meta.isValid())
        return refused ("The preset was not saved: there is no preset to save.");

    // These stamps go into the current record itself, which shares its data with this handle, and
    // stay there even if a later check refuses the save.
    meta.setProperty ("product_name", processor.getName(), nullptr);
    meta.setProperty ("product_version", PresetFile::versionText, nullptr);

    juce::MemoryBlock state;
    processor.getStateInformation (state);
    const auto stateText = PresetFile::encodeState (state);
    if (stateText.isEmpty())
        return refused ("The preset was not saved: the processor has no state to store.");

    auto name = meta["name"].toString();
    if (name.isEmpty())
        name = meta["preset_name"].toString();
    if (name.isEmpty())
        return refused ("You must name the preset");

    auto preset = PresetFile::makePresetTree (meta, stateText, name);

    // The pack picks the folder: "User" for ordinary users whatever the record says, and for staff
    // the record's own pack, or "Core" when that is empty.
    auto pack = juce::String ("User");
    if (processor.getProcessorServices().isStaffUser())
        pack = preset["pack"].toString().isNotEmpty() ? preset["pack"].toString() : juce::String ("Core");

    // The name becomes the file name as it is: a name the file system would need changed could
    // collide with another preset's file, so it is refused with the reason.
    if (makeLegalSingleName (name) != name)
        return refused ("The preset was not saved: a preset name cannot contain any of "
                        + juce::String (illegalCharacters)
                        + ", nor start or end with a blank, nor be longer than 128 characters.");

    const auto folder = PresetIndex::processorFolderFor (processor.getName());
    const auto fileName = name + PresetFile::extension;
    auto target = childFileInside (folder, {pack, fileName});
    if (target == juce::File())
        return refused ("The preset was not saved: there is no place for it in the presets folder.");

    // The write comes before the clean-up below, so a failed write leaves the other files of this
    // name where they were.
    if (!PresetFile::write (target, preset))
        return refused ("The preset was not saved: " + target.getFullPathName() + " could not be written.");

    // The name stands for one preset: its other files are kept aside, not deleted.
    for (const auto& other : sameNamedFiles (folder, fileName, target))
        PresetIndex::setAside (other, processor.getName());

    processor.presetFileWritten (target);
    processor.sendChangeMessage();
    return {true, target, {}};
}

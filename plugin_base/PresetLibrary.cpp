#include "plugin_base/PresetLibrary.h"

#include "core/InstalledSource.h"

namespace
{
/** The lists of a process without a content library. */
class PlainPresetLibrary final : public PresetLibrary
{
public:
    juce::ValueTree getPresetListFor (const juce::String& name) override
    {
        const juce::ScopedLock sl (lock);
        return getOrCreateList (presets, name);
    }

    juce::ValueTree getPackListFor (const juce::String& name) override
    {
        const juce::ScopedLock sl (lock);
        return getOrCreateList (packs, name);
    }

private:
    juce::CriticalSection lock; // guards the making of lists
    juce::ValueTree presets{"Presets"}, packs{"Packs"};
};

InstalledSource<std::shared_ptr<PresetLibrary>>& sharedLibrarySource()
{
    static InstalledSource<std::shared_ptr<PresetLibrary>> instance;
    return instance;
}
} // namespace

std::shared_ptr<PresetLibrary> PresetLibrary::getShared()
{
    if (auto library = sharedLibrarySource().make())
        return library;

    // Never destroyed: processors of static objects may outlive any other owner.
    static auto* plain = new std::shared_ptr<PresetLibrary> (std::make_shared<PlainPresetLibrary>());
    return *plain;
}

void PresetLibrary::setSharedSource (std::function<std::shared_ptr<PresetLibrary>()> source)
{
    sharedLibrarySource().install (std::move (source));
}

juce::ValueTree PresetLibrary::getOrCreateList (juce::ValueTree section, const juce::String& name)
{
    // A tree type cannot be empty; the name is otherwise taken as it is, blanks included.
    if (!section.isValid() || name.isEmpty())
        return {};

    const juce::Identifier type (name);
    auto list = section.getChildWithName (type);

    if (!list.isValid())
    {
        list = juce::ValueTree (type);
        section.appendChild (list, nullptr);
    }

    return list;
}

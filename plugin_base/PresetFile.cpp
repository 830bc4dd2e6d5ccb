#include "plugin_base/PresetFile.h"

#include "core/AtomicFile.h"
#include "core/SafeXmlReader.h"
#include "plugin_base/StateBlockCoding.h"

#include <string_view>

namespace
{
int hexValue (juce::juce_wchar c) noexcept
{
    if (c >= '0' && c <= '9')
        return (int) (c - '0');
    if (c >= 'a' && c <= 'f')
        return (int) (c - 'a') + 10;
    if (c >= 'A' && c <= 'F')
        return (int) (c - 'A') + 10;
    return -1;
}
} // namespace

juce::String PresetFile::encodeState (const juce::MemoryBlock& state)
{
    return juce::String::toHexString (state.getData(), (int) state.getSize(), 1);
}

juce::MemoryBlock PresetFile::decodeState (const juce::String& text)
{
    juce::MemoryBlock bytes;
    bytes.ensureSize ((size_t) text.length() / 2);

    size_t count = 0;
    int high = -1;

    for (auto p = text.getCharPointer(); !p.isEmpty(); ++p)
    {
        const auto value = hexValue (*p);
        if (value < 0)
            continue;

        if (high < 0)
        {
            high = value;
        }
        else
        {
            bytes[count++] = (char) ((high << 4) | value);
            high = -1;
        }
    }

    bytes.setSize (count);
    return bytes;
}

juce::ValueTree PresetFile::makePresetTree (juce::ValueTree meta, const juce::String& stateText,
                                            const juce::String& presetName)
{
    juce::ValueTree preset ("Preset");
    preset.appendChild (meta.getOrCreateChildWithName ("asset", nullptr).createCopy(), nullptr);

    for (int i = 0; i < meta.getNumProperties(); ++i)
    {
        const auto key = meta.getPropertyName (i);
        preset.setProperty (key, meta.getProperty (key), nullptr);
    }

    preset.setProperty ("state", stateText, nullptr);
    preset.setProperty ("preset_name", presetName, nullptr);
    return preset;
}

bool PresetFile::write (const juce::File& target, const juce::ValueTree& presetTree)
{
    auto xml = presetTree.createXml();
    if (xml == nullptr)
        return false;

    if (!AtomicFile::replaceWithText (target, xml->toString()))
        return false;

    // Readers pick the newest of two files of one name by this time.
    target.setLastModificationTime (juce::Time::getCurrentTime());
    return true;
}

PresetFile::Read PresetFile::read (const juce::File& file)
{
    Read result;

    if (!file.existsAsFile())
        return result;

    if (file.getSize() > maximumFileBytes)
    {
        result.status = Status::tooLarge;
        return result;
    }

    juce::FileInputStream in (file);
    if (!in.openedOk())
    {
        result.status = Status::unreadable;
        return result;
    }

    const auto text = in.readEntireStreamAsString();
    result.status = Status::broken;

    auto xml = SafeXmlReader::parse (text);
    if (xml == nullptr)
        return result;

    if (xml->getNumAttributes() == 0)
    {
        result.status = Status::noAttributes;
        return result;
    }

    result.tree = juce::ValueTree::fromXml (*xml);
    result.status = result.tree.isValid() ? Status::ok : Status::broken;
    return result;
}

bool PresetFile::hasPresetExtension (const juce::File& file)
{
    const auto ext = file.getFileExtension();
    return juce::File::areFileNamesCaseSensitive() ? ext == extension : ext.equalsIgnoreCase (extension);
}

bool PresetFile::isUsableStateBlock (const juce::MemoryBlock& block)
{
    // Either form of state block, read as a host's block is read: within bounds, whole or refused.
    return !block.isEmpty() && StateBlockCoding::readBlock (block.getData(), (int) block.getSize()).isValid();
}

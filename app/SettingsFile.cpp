#include "app/SettingsFile.h"

#include "core/SafeXmlReader.h"
#include "core/SharedConstants.h"

#include <algorithm>
#include <cstring>

juce::File SettingsFile::getFile (const juce::String& productName)
{
    return SharedConstants::getDataRoots()
        .user.getChildFile (SharedConstants::companyName)
        .getChildFile ("Settings")
        .getChildFile (productName + ".settings");
}

juce::PropertiesFile::Options SettingsFile::getOptions (const juce::String& productName)
{
    juce::PropertiesFile::Options options;
    options.applicationName = productName;
    options.filenameSuffix = ".settings";
    // Joined as a path, so each system gets its own separator.
    options.folderName = juce::String (SharedConstants::companyName) + juce::File::getSeparatorString() + "Settings";
    options.osxLibrarySubFolder = "Application Support";
    options.commonToAllUsers = false;
    options.ignoreCaseOfKeyNames = false;
    options.doNotSave = false;
    options.millisecondsBeforeSaving = 3000;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    options.processLock = nullptr;
    return options;
}

void SettingsFile::moveLegacyFile (const juce::String& productName)
{
    const auto dataFolder = SharedConstants::userDataFolder();
    const auto legacy = dataFolder.getChildFile (productName + ".");

    if (!legacy.existsAsFile())
        return;

    const auto target = SharedConstants::settingsFolder().getChildFile (productName + ".settings");

    if (target.getParentDirectory().createDirectory())
        legacy.moveFileTo (target);
}

bool SettingsFile::setAsideIfUnreadable (const juce::File& file)
{
    if (!file.existsAsFile() || file.getSize() == 0)
        return true;

    // The framework's properties form: a "PROPERTIES" element of "VALUE" children. The device set-up
    // is the largest value it holds, a few kilobytes.
    constexpr juce::int64 maxBytes = 4 * 1024 * 1024;
    const auto text = file.getSize() <= maxBytes ? file.loadFileAsString() : juce::String();

    if (const auto xml = SafeXmlReader::parse (text); xml != nullptr && xml->hasTagName ("PROPERTIES"))
    {
        // The framework first parses the file's first 8 KB alone, up to the end of the root's start
        // tag, which may cut a character or a reference in two: that tag must be plain and near the
        // start, as the framework writes it.
        const auto* raw = text.toRawUTF8();
        const auto* root = std::strstr (raw, "<PROPERTIES");
        const auto* rootEnd = root != nullptr ? std::strchr (root, '>') : nullptr;

        if (rootEnd != nullptr && rootEnd - raw < 4096 && std::find (root, rootEnd, '"') == rootEnd
            && std::find (root, rootEnd, '\'') == rootEnd)
            return true;
    }

    return file.moveFileTo (file.getSiblingFile (file.getFileName() + ".unreadable"));
}

std::unique_ptr<juce::PropertiesFile> SettingsFile::open (const juce::String& productName)
{
    moveLegacyFile (productName);

    const auto file = getFile (productName);
    if (!setAsideIfUnreadable (file))
        return std::make_unique<juce::PropertiesFile> (juce::File(), getOptions (productName));

    return std::make_unique<juce::PropertiesFile> (file, getOptions (productName));
}

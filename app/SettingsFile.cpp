#include "app/SettingsFile.h"

#include "plugin_base/SafeXmlReader.h"
#include "plugin_base/SharedConstants.h"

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
    SafeXmlReader::Limits limits;
    limits.maxBytes = 4 * 1024 * 1024;

    if (const auto xml = SafeXmlReader::parseFile (file, limits); xml != nullptr && xml->hasTagName ("PROPERTIES"))
        return true;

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

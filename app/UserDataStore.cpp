#include "app/UserDataStore.h"

#include "core/AtomicFile.h"
#include "core/SafeValueTreeReader.h"
#include "core/StoredValue.h"

#include <map>

namespace
{
const juce::Identifier emailKey{"email"};
const juce::Identifier nameKey{"name"};
const juce::Identifier userNameKey{"user_name"};
const juce::Identifier idKey{"id"};
const juce::Identifier directoryKey{"directory"};
const juce::Identifier versionKey{"version"};
const juce::Identifier widthKey{"width"};
const juce::Identifier heightKey{"height"};

/** The deepest a tree in the file may reach (the root is depth 1): its reader counts a tree's
    property values one level deeper than the tree and reads no deeper than its limit. */
constexpr int deepestLevel = SafeValueTreeReader::defaultMaxDepth - 1;

/** Copies the tree (which sits at the given depth) without any secret-looking property, at every
    depth, and without what lies deeper than the file's reader reads. */
juce::ValueTree withoutSecrets (const juce::ValueTree& tree, int depth = 1)
{
    juce::ValueTree copy (tree.getType());

    for (int i = 0; i < tree.getNumProperties(); ++i)
    {
        const auto key = tree.getPropertyName (i);
        if (!UserDataStore::isSecretKey (key))
            copy.setProperty (key, tree[key], nullptr);
    }

    if (depth < deepestLevel)
        for (const auto& child : tree)
            copy.appendChild (withoutSecrets (child, depth + 1), nullptr);

    return copy;
}

/** Merges the source into the target (which sits at the given depth): properties overwrite, the n-th
    child of a type merges into the target's n-th child of that type (appended when the target has
    fewer). Nothing goes deeper than the file's reader reads. */
void mergeChildren (juce::ValueTree& target, const juce::ValueTree& source, int depth = 1)
{
    if (depth >= deepestLevel)
        return;

    std::map<juce::String, int> seenOfType;

    for (const auto& sourceChild : source)
    {
        const auto type = sourceChild.getType();
        const auto occurrence = seenOfType[type.toString()]++;

        juce::ValueTree match;
        int found = 0;

        for (auto child : target)
            if (child.hasType (type) && found++ == occurrence)
            {
                match = child;
                break;
            }

        if (!match.isValid())
        {
            target.appendChild (withoutSecrets (sourceChild, depth + 1), nullptr);
            continue;
        }

        for (int i = 0; i < sourceChild.getNumProperties(); ++i)
        {
            const auto key = sourceChild.getPropertyName (i);
            if (!UserDataStore::isSecretKey (key))
                match.setProperty (key, sourceChild[key], nullptr);
        }

        mergeChildren (match, sourceChild, depth + 1);
    }
}
} // namespace

UserDataStore::UserDataStore() : directory (juce::File::getSpecialLocation (juce::File::userDesktopDirectory)) {}

bool UserDataStore::load (const juce::File& file, const juce::String& productName, double version)
{
    const auto loaded = SafeValueTreeReader::readFile (file);
    const auto readOk = loaded.isValid() && loaded.hasType (userDataType);

    // In place, so whoever already holds the tree keeps seeing the user data.
    if (readOk)
        userData.copyPropertiesAndChildrenFrom (loaded, nullptr);
    else
        clear();

    // A file that is there but could not be taken is kept for the user, out of the next save's way.
    if (!readOk && file.existsAsFile() && file.getSize() > 0)
        file.moveFileTo (
            file.getParentDirectory().getNonexistentChildFile (file.getFileName() + ".unreadable", {}, false));

    const auto stored = userData[directoryKey].toString();
    if (juce::File::isAbsolutePath (stored) && juce::File (stored).exists())
        directory = juce::File (stored);

    auto product = getOrCreateChild (productName);
    if (product.isValid())
        product.setProperty (versionKey, version, nullptr);

    return readOk;
}

bool UserDataStore::save (const juce::File& file)
{
    userData.setProperty (directoryKey, directory.getFullPathName(), nullptr);

    return AtomicFile::replaceWithTree (file, withoutSecrets (userData));
}

juce::String UserDataStore::getUserEmail (const juce::String& loggedOutEmail) const
{
    return userData.hasProperty (emailKey) ? userData[emailKey].toString() : loggedOutEmail;
}

juce::String UserDataStore::getUserName() const
{
    if (userData.hasProperty (nameKey))
        return userData[nameKey].toString();

    if (userData.hasProperty (userNameKey))
        return userData[userNameKey].toString();

    return {};
}

int UserDataStore::getUserId() const
{
    // An id from the web service: a number beyond the int range is held at its end, never wrapped.
    return userData.hasProperty (idKey) ? StoredValue::toIntClamped (userData[idKey], -1) : -1;
}

void UserDataStore::merge (const juce::ValueTree& answer)
{
    if (!answer.isValid())
        return;

    for (int i = 0; i < answer.getNumProperties(); ++i)
    {
        const auto key = answer.getPropertyName (i);
        if (!isSecretKey (key))
            userData.setProperty (key, answer[key], nullptr);
    }

    mergeChildren (userData, answer);
}

void UserDataStore::clear()
{
    userData.removeAllProperties (nullptr);
    userData.removeAllChildren (nullptr);
}

juce::ValueTree UserDataStore::getOrCreateChild (const juce::String& name)
{
    const auto legal = makeLegalName (name);

    if (legal.isEmpty())
        return {};

    return userData.getOrCreateChildWithName (legal, nullptr);
}

void UserDataStore::saveEditorSize (const juce::String& name, juce::Rectangle<int> bounds)
{
    auto child = getOrCreateChild (name);

    if (!child.isValid())
        return;

    child.setProperty (widthKey, bounds.getWidth(), nullptr);
    child.setProperty (heightKey, bounds.getHeight(), nullptr);
}

juce::Rectangle<int> UserDataStore::loadEditorSize (const juce::String& name)
{
    const auto child = getOrCreateChild (name);

    if (!child.isValid())
        return {};

    return {0, 0, StoredValue::toIntClamped (child.getProperty (widthKey, 0)),
            StoredValue::toIntClamped (child.getProperty (heightKey, 0))};
}

juce::String UserDataStore::makeLegalName (const juce::String& name)
{
    return name.retainCharacters ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_");
}

bool UserDataStore::isSecretKey (const juce::Identifier& name)
{
    const auto key = name.toString().toLowerCase();

    for (const auto* part : {"password", "passwd", "token", "secret", "session", "cookie", "api_key", "apikey",
                             "credential", "private_key"})
        if (key.contains (part))
            return true;

    for (const auto* whole : {"pass", "pwd", "auth", "hash", "salt", "sid", "jwt", "key"})
        if (key == whole)
            return true;

    return false;
}

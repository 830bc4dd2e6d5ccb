#include "plugin_base/PresetIndex.h"

#include "core/LocalWebFiles.h"
#include "core/SharedConstants.h"
#include "plugin_base/InternalPlugin.h"
#include "plugin_base/PresetFile.h"
#include "plugin_base/PresetLibrary.h"

namespace
{
constexpr const char* userPack = "User";

// Made once: a property looked up by a text literal makes its identifier (a pooled-string lookup)
// on every call, and a scan does tens of thousands of lookups.
const juce::Identifier nameId{"name"}, pathId{"path"}, packId{"pack"}, stateId{"state"}, idId{"id"},
    presetNameId{"preset_name"}, assetId{"asset"};

juce::String packOf (const juce::ValueTree& tree)
{
    auto pack = tree.getProperty (packId).toString();
    return pack.isNotEmpty() ? pack : juce::String (userPack);
}

/** The "*.fx" files directly in a folder. */
juce::Array<juce::File> presetFilesIn (const juce::File& folder)
{
    juce::Array<juce::File> found;
    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFiles))
        if (PresetFile::hasPresetExtension (entry.getFile()))
            found.add (entry.getFile());

    return found;
}

juce::Array<juce::File> subfoldersOf (const juce::File& folder)
{
    auto found = folder.findChildFiles (juce::File::findDirectories, false);
    found.sort();
    return found;
}
} // namespace

PresetIndex::PresetIndex (InternalPlugin& ownerToUse) : owner (ownerToUse) {}

//==============================================================================
juce::File PresetIndex::processorFolderFor (const juce::String& processorName)
{
    return childFileInside (SharedConstants::presetsFolder(), {processorName});
}

juce::File PresetIndex::setAsideFolderFor (const juce::String& processorName)
{
    const auto root = SharedConstants::userDataFolder().getChildFile ("Presets Set Aside");
    const auto folder = childFileInside (root, {processorName});
    return folder != juce::File() ? folder : root;
}

juce::File PresetIndex::setAside (const juce::File& file, const juce::String& processorName)
{
    const auto folder = setAsideFolderFor (processorName);
    if (!folder.createDirectory())
        return {};

    const auto destination =
        folder.getNonexistentChildFile (file.getFileNameWithoutExtension(), file.getFileExtension(), false);
    return file.moveFileTo (destination) ? destination : juce::File();
}

juce::File PresetIndex::placeLooseFile (const juce::File& file, const juce::ValueTree& tree,
                                        const juce::File& processorFolder, const juce::String& processorName)
{
    auto target = childFileInside (processorFolder, {packOf (tree), file.getFileName()});
    if (target == juce::File())
        target = childFileInside (processorFolder, {userPack, file.getFileName()});

    if (target == juce::File() || !target.getParentDirectory().createDirectory())
        return file;

    // A stale loose copy must not replace a preset saved after it; it is kept aside instead.
    if (target.existsAsFile() && target.getLastModificationTime() > file.getLastModificationTime())
        return setAside (file, processorName);

    return file.moveFileTo (target) ? target : file;
}

PresetIndex::Scan PresetIndex::scanFolder (const juce::File& processorFolder, const juce::String& processorName,
                                           bool readFiles, const std::function<bool (const juce::File&)>& isDownloading,
                                           const std::function<bool()>& shouldStop)
{
    Scan scan;
    scan.readFiles = readFiles;

    const auto root = SharedConstants::presetsFolder();
    if (root.existsAsFile())
        setAside (root, processorName);
    root.createDirectory();

    if (processorFolder == juce::File() || !processorFolder.isDirectory())
    {
        scan.completed = true;
        return scan;
    }

    // The whole walk first: files moved into pack folders below must not be met a second time.
    juce::Array<juce::File> walked;
    for (const auto& entry : juce::RangedDirectoryIterator (processorFolder, true, "*", juce::File::findFiles))
    {
        if (shouldStop())
            return scan;

        if (PresetFile::hasPresetExtension (entry.getFile()))
            walked.add (entry.getFile());
    }

    walked.sort();

    for (auto file : walked)
    {
        if (shouldStop())
            return scan;

        if (!readFiles)
        {
            scan.files.add (file);
            continue;
        }

        if (isDownloading != nullptr && isDownloading (file))
            continue;

        auto read = PresetFile::read (file);

        if (read.status == PresetFile::Status::broken)
        {
            if (setAside (file, processorName) != juce::File())
                scan.setAside.add (file.getFileName());
            continue;
        }

        if (read.status != PresetFile::Status::ok)
        {
            scan.files.add (file); // listed, not indexed: the loader decides about it
            continue;
        }

        auto tree = read.tree;
        tree.removeProperty (stateId, nullptr);

        if (file.getParentDirectory() == processorFolder)
        {
            file = placeLooseFile (file, tree, processorFolder, processorName);
            if (file == juce::File())
                continue;
        }

        tree.setProperty (packId, file.getParentDirectory().getFileName(), nullptr);
        scan.files.add (file);
        scan.found.push_back ({file, keyOf (file.getFileNameWithoutExtension()), tree});
    }

    indexScan (scan);
    scan.completed = true;
    return scan;
}

juce::String PresetIndex::keyOf (const juce::String& name)
{
    // The form makeLegalSingleName gives a name, in lower case, made in one pass: it is computed for
    // every file and record of a scan. Names whose legal forms are equal have equal keys.
    static const juce::String dropped ("\"#@,;:<>*^|?\\/");

    std::u32string kept;
    kept.reserve ((size_t) name.length());

    for (auto p = name.getCharPointer(); !p.isEmpty(); ++p)
    {
        const auto c = *p;
        if (c >= 0x20 && c != 0x7f && !dropped.containsChar (c))
            kept.push_back ((char32_t) juce::CharacterFunctions::toLowerCase (c));
    }

    size_t start = 0, end = kept.size();
    while (start < end
           && (juce::CharacterFunctions::isWhitespace ((juce::juce_wchar) kept[start]) || kept[start] == U'~'))
        ++start;
    while (end > start && juce::CharacterFunctions::isWhitespace ((juce::juce_wchar) kept[end - 1]))
        --end;

    const auto length = end - start;
    if (length == 0 || (kept[start] == U'.' && (length == 1 || (length == 2 && kept[start + 1] == U'.'))))
        return {};

    kept.push_back (0);
    return juce::String (
        juce::CharPointer_UTF32 (reinterpret_cast<const juce::CharPointer_UTF32::CharType*> (kept.data() + start)),
        length);
}

//==============================================================================
juce::File PresetIndex::getProcessorFolder() const { return processorFolderFor (owner.getName()); }

juce::ValueTree PresetIndex::getIndexTree()
{
    if (!indexTree.isValid())
    {
        indexTree = PresetLibrary::getShared()->getPresetListFor (owner.getName());
        if (!indexTree.isValid())
            indexTree = juce::ValueTree ("presets");
    }

    return indexTree;
}

juce::ValueTree PresetIndex::findRecord (const juce::String& name)
{
    const auto key = keyOf (name);
    auto index = getIndexTree();

    // The index is shared with other processors of this name and the library: a remembered record is
    // used only while it still is the index's record of that name.
    if (auto cached = recordsByKey.find (key); cached != recordsByKey.end())
    {
        const auto& record = cached->second;
        if (record.getParent() == index && keyOf (record[nameId].toString()) == key)
            return record;

        recordsByKey.erase (cached);
    }

    for (const auto& record : index)
    {
        if (keyOf (record[nameId].toString()) == key)
        {
            recordsByKey[key] = record;
            return record;
        }
    }

    return {};
}

juce::ValueTree PresetIndex::findOrAddRecord (const juce::String& name)
{
    if (auto record = findRecord (name); record.isValid())
        return record;

    juce::ValueTree record ("Preset");
    record.setProperty (nameId, name, nullptr);
    getIndexTree().appendChild (record, nullptr);
    recordsByKey[keyOf (name)] = record;
    return record;
}

juce::File PresetIndex::getPresetFile (const juce::String& name)
{
    const auto key = keyOf (name);
    if (key.isEmpty())
        return {};

    ensureFilesListed();

    auto& known = filesByKey[key];
    known.removeIf ([] (const juce::File& file) { return !file.existsAsFile(); });

    // A file the maps do not know yet (written by another processor or process) can only lie loose
    // in the processor folder or in one of its pack folders.
    if (known.isEmpty())
    {
        const auto folder = getProcessorFolder();
        const auto fileName = makeLegalSingleName (name) + PresetFile::extension;

        auto probe = [&known] (const juce::File& candidate)
        {
            if (candidate.existsAsFile())
                known.addIfNotAlreadyThere (candidate);
        };

        if (folder.isDirectory())
        {
            probe (folder.getChildFile (fileName));
            for (const auto& pack : subfoldersOf (folder))
                probe (pack.getChildFile (fileName));
        }
    }

    juce::File newest;
    juce::Time newestTime;

    for (const auto& file : known)
    {
        const auto time = file.getLastModificationTime();
        if (newest == juce::File() || time > newestTime)
        {
            newest = file;
            newestTime = time;
        }
    }

    return newest;
}

void PresetIndex::ensureFilesListed()
{
    if (filesListed)
        return;

    filesListed = true;
    const auto folder = getProcessorFolder();
    if (!folder.isDirectory())
        return;

    for (const auto& entry : juce::RangedDirectoryIterator (folder, true, "*", juce::File::findFiles))
        if (PresetFile::hasPresetExtension (entry.getFile()))
            addFile (entry.getFile());
}

void PresetIndex::addName (const juce::String& name)
{
    const auto key = keyOf (name);
    if (key.isEmpty() || !nameKeys.insert (key).second)
        return;

    // Sorted insertion ignoring case keeps the list ready for navigation at every step.
    int low = 0, high = names.size();
    while (low < high)
    {
        const auto middle = (low + high) / 2;
        if (names[middle].compareIgnoreCase (name) <= 0)
            low = middle + 1;
        else
            high = middle;
    }

    names.insert (low, name);
}

void PresetIndex::addFile (const juce::File& file)
{
    const auto name = file.getFileNameWithoutExtension();
    filesByKey[keyOf (name)].addIfNotAlreadyThere (file);
    addName (name);
}

bool PresetIndex::indexPresetFile (const juce::File& file, const std::function<bool (const juce::File&)>& isDownloading)
{
    if (isDownloading != nullptr && isDownloading (file))
        return false;

    auto read = PresetFile::read (file);
    const auto baseName = file.getFileNameWithoutExtension();

    if (read.status == PresetFile::Status::broken)
    {
        if (auto record = findRecord (baseName); record.isValid())
            getIndexTree().removeChild (record, nullptr);

        setAside (file, owner.getName());
        return false;
    }

    if (read.status != PresetFile::Status::ok)
        return false;

    auto tree = read.tree;
    tree.removeProperty (stateId, nullptr);

    auto placed = file;
    const auto folder = getProcessorFolder();
    if (file.getParentDirectory() == folder)
    {
        placed = placeLooseFile (file, tree, folder, owner.getName());
        if (placed == juce::File())
            return false;
    }

    auto name = tree[nameId].toString();
    if (name.isEmpty())
        name = tree[presetNameId].toString();
    if (name.isEmpty())
        name = baseName;

    auto record = findOrAddRecord (name);
    record.copyPropertiesAndChildrenFrom (tree, nullptr);
    record.setProperty (pathId, placed.getFullPathName(), nullptr);
    record.setProperty (packId, placed.getParentDirectory().getFileName(), nullptr);

    addFile (placed);
    return true;
}

//==============================================================================
void PresetIndex::indexScan (Scan& scan)
{
    for (const auto& file : scan.files)
    {
        const auto name = file.getFileNameWithoutExtension();
        const auto key = keyOf (name);
        scan.paths.insert (file.getFullPathName());

        auto& list = scan.filesByKey[key];
        if (list.isEmpty() && key.isNotEmpty())
            scan.names.emplace_back (key, name);
        list.add (file);
    }
}

void PresetIndex::adoptScan (Scan scan)
{
    if (!scan.completed)
        return;

    // Files the processor wrote after the walk went past them stay known.
    for (auto& [key, list] : filesByKey)
        for (const auto& file : list)
            if (scan.paths.count (file.getFullPathName()) == 0 && file.existsAsFile())
                scan.filesByKey[key].addIfNotAlreadyThere (file);

    filesByKey = std::move (scan.filesByKey);
    filesListed = true;

    // Appended and sorted once: thousands of sorted insertions would move the list over and over.
    bool namesAdded = false;
    for (const auto& [key, name] : scan.names)
    {
        if (nameKeys.insert (key).second)
        {
            names.add (name);
            namesAdded = true;
        }
    }

    if (namesAdded)
        names.sort (true);

    if (!scan.readFiles)
        return;

    mergeFound (scan.found, removeRecordsOfVanishedFiles (scan.paths));
}

std::unordered_map<juce::String, juce::ValueTree>
PresetIndex::removeRecordsOfVanishedFiles (const std::unordered_set<juce::String>& scannedPaths)
{
    auto index = getIndexTree();
    std::unordered_set<juce::String> seen;
    std::unordered_map<juce::String, juce::ValueTree> byKey;

    // From the last record to the first: of two records with one name and pack, the one further down
    // stays.
    for (int i = index.getNumChildren(); --i >= 0;)
    {
        auto record = index.getChild (i);
        const auto name = record[nameId].toString();
        const auto key = keyOf (name);
        if (name.isEmpty())
        {
            byKey[key] = record;
            continue;
        }

        record.removeProperty (stateId, nullptr);

        const auto path = record[pathId].toString();
        const bool hasFile = path.isNotEmpty()
                             && (scannedPaths.count (path) > 0
                                 || (juce::File::isAbsolutePath (path) && juce::File (path).existsAsFile()));

        bool keep = record.hasProperty (idId) || record.hasProperty (pathId);
        if (keep && record.hasProperty (pathId) && !hasFile)
            keep = false;

        if (keep && !seen.insert (key + "\n" + record[packId].toString().toLowerCase()).second)
            keep = false;

        if (!keep)
            index.removeChild (i, nullptr);
        else
            byKey[key] = record; // walked backwards: the first record of a name wins
    }

    recordsByKey.clear();
    return byKey;
}

void PresetIndex::mergeFound (const std::vector<Scan::Found>& found,
                              std::unordered_map<juce::String, juce::ValueTree> byKey)
{
    auto index = getIndexTree();

    for (const auto& [file, key, tree] : found)
    {
        const auto baseName = file.getFileNameWithoutExtension();

        auto& record = byKey[key];
        if (!record.isValid())
        {
            record = juce::ValueTree ("Preset");
            index.appendChild (record, nullptr);
        }

        if (record[nameId].toString().isEmpty() || record[presetNameId].toString().isEmpty())
        {
            record.setProperty (nameId, baseName, nullptr);
            record.setProperty (presetNameId, baseName, nullptr);
        }

        record.setProperty (pathId, file.getFullPathName(), nullptr);
        record.setProperty (packId, file.getParentDirectory().getFileName(), nullptr);
        record.removeProperty (stateId, nullptr);

        for (int i = 0; i < tree.getNumProperties(); ++i)
        {
            const auto property = tree.getPropertyName (i);
            if (property != stateId && !record.hasProperty (property))
                record.setProperty (property, tree[property].toString(), nullptr);
        }

        if (auto asset = tree.getChildWithName (assetId); asset.isValid())
        {
            auto ownAsset = record.getOrCreateChildWithName (assetId, nullptr);
            for (int i = 0; i < asset.getNumProperties(); ++i)
            {
                const auto property = asset.getPropertyName (i);
                ownAsset.setProperty (property, asset[property], nullptr);
            }
        }

        recordsByKey[key] = record;
    }
}

//==============================================================================
juce::ValueTree PresetIndex::getPackTree()
{
    if (!packsTree.isValid())
    {
        packsTree = PresetLibrary::getShared()->getPackListFor (owner.getName());
        if (!packsTree.isValid())
            packsTree = juce::ValueTree ("packs");
    }

    return packsTree;
}

juce::ValueTree PresetIndex::getPresetList()
{
    getPackTree();

    const auto folder = getProcessorFolder();
    if (!folder.isDirectory())
        return packsTree;

    for (const auto& packFolder : subfoldersOf (folder))
    {
        const auto packName = packFolder.getFileName();
        auto pack = packsTree.getOrCreateChildWithName (juce::Identifier (packName), nullptr);
        pack.setProperty (nameId, packName, nullptr);
        auto presets = pack.getOrCreateChildWithName ("presets", nullptr);

        for (const auto& file : presetFilesIn (packFolder))
        {
            const auto name = file.getFileNameWithoutExtension();
            if (!presets.getChildWithProperty (nameId, name).isValid())
            {
                juce::ValueTree entry ("preset");
                entry.setProperty (nameId, name, nullptr);
                presets.appendChild (entry, nullptr);
            }
        }
    }

    return packsTree;
}

juce::StringArray PresetIndex::listPresetFiles (const juce::String& pack) const
{
    auto folder = getProcessorFolder();
    if (pack.isNotEmpty())
        folder = childFileInside (folder, {pack});

    juce::StringArray result;
    if (folder == juce::File() || !folder.isDirectory())
        return result;

    for (const auto& file : presetFilesIn (folder))
        result.add (file.getFileNameWithoutExtension());

    result.sortNatural();
    return result;
}

juce::StringArray PresetIndex::listPacks()
{
    juce::StringArray result;
    const auto folder = getProcessorFolder();

    if (folder.isDirectory())
        for (const auto& packFolder : subfoldersOf (folder))
            result.add (packFolder.getFileName());

    for (const auto& pack : getPackTree())
        if (auto name = pack[nameId].toString(); name.isNotEmpty() && !result.contains (name))
            result.add (name);

    result.sortNatural();
    return result;
}

#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

/** The local half of the content browser's search: which records of a library list match a search
    text, and under which pack each is filed.

    A search works on a snapshot of the list: private copies of its records, with the texts it
    matches already in lower case and each record's pack worked out, so that a keystroke costs one
    walk over plain text. A pass first finds its matches as lists of places in the snapshot, which
    is all a keystroke needs to show them (the rows share the snapshot's records, which nobody
    changes). It then builds a complete results tree of its own (see BrowserResults), copying the
    records, which the search panel takes over whole on the message thread; no other thread ever
    sees the tree while it is built, and the pass never touches the library.

    Filing rules of a pass, record by record in list order:
    - a record matches when the search text is empty, or occurs (ignoring case) in its "name",
      "pack", "title" or "producer"; a record without a "pack" property is passed over;
    - its pack is its "pack" text, "User" when that is empty, or, for a record whose "path" lies
      inside the user's "Downloads" data folder, the name of the folder that holds the file;
    - it is added to its pack's list unless the list holds a record of the same "id" (when it has
      one) or the same "name"; it is always added to the pack "All", which comes first;
    - a record without "id" whose "path" names no existing file is reported as stale (it is still
      filed by the pass that finds it); the panel removes such records from the library list.
*/
class LocalLibrarySearch
{
    struct KeyIndex;

public:
    /** One record of a list as a pass reads it. */
    struct Entry
    {
        juce::ValueTree record; // a private copy: only ever read after the snapshot is made
        // "name", "pack", "title" and "producer" in lower-case UTF-8, each ended by a zero byte: what
        // the search text is looked for in (shared by the snapshots that keep the record).
        std::shared_ptr<const std::string> text;
        bool hasPack = false;   // the record has a "pack" property
        juce::String packName;  // the pack it is filed under
        juce::String id;        // its "id" as text; empty when it has none
        juce::String nameText;  // its "name" as it is
        juce::String stalePath; // no "id" and a "path": checked on disk by each pass
        int packIndex = 0;      // packName's place in the snapshot's packNames
        int nameKey = 0;        // the first entry of the same pack and "name"
        int idKey = -1;         // the first entry of the same pack and "id"; -1 without one
    };

    /** The records with their pack and duplicate keys worked out once, so that a pass only compares
        numbers. The entries are kept in runs that later snapshots share while none of their records
        changed: bringing a snapshot up to date copies the runs that did, not every entry. */
    struct Snapshot
    {
        static constexpr size_t entriesPerRun = 256;
        using Run = std::vector<Entry>;

        std::vector<std::shared_ptr<const Run>> runs; // full runs, the last one possibly not
        juce::StringArray packNames;

        size_t size() const noexcept { return numEntries; }
        const Entry& entry (size_t index) const { return (*runs[index / entriesPerRun])[index % entriesPerRun]; }

        /** Appends entries, filling up the last run (a copy of it, when other snapshots share it). */
        void append (std::vector<Entry> entries);

        size_t numEntries = 0;
    };

    /** Copies the list's records (the caller may read the list: the message thread, or a thread that
        holds the lock every writer of the list holds). */
    static std::shared_ptr<const Snapshot> takeSnapshot (const juce::ValueTree& list,
                                                         const juce::File& downloadsFolder);

    /** The pack a record is filed under (see the class comment). */
    static juce::String packNameOf (const juce::ValueTree& record, const juce::File& downloadsFolder);

    /** What a pass found, as places in its snapshot (which the matches keep alive). */
    struct Matches
    {
        struct Pack
        {
            int packIndex = 0;     // in the snapshot's packNames
            std::vector<int> rows; // the pack's list: no second record of one "name", nor of one "id"
        };

        std::shared_ptr<const Snapshot> snapshot;
        std::string needle;           // the search text in lower case
        std::vector<int> all;         // every match in list order: the pack "All"
        std::vector<Pack> packs;      // as first met
        juce::StringArray stalePaths; // the "path" of each stale record, once
        bool completed = false;       // false when shouldStop ended the pass early
    };

    /** Finds the matches of a search text. A previous pass over the same snapshot whose text the new
        one contains narrows the walk to what that pass found (typing on refines a search).
        shouldStop is asked every few records (any thread). */
    static Matches find (std::shared_ptr<const Snapshot> snapshot, const juce::String& searchText,
                         const std::function<bool()>& shouldStop, const Matches* previous = nullptr);

    /** The pack "All" of the matches as rows: the snapshot's own records, shared, never to be changed. */
    static std::vector<juce::ValueTree> rowsOf (const Matches& matches);

    /** The results tree of the matches, with copies of the records; an invalid tree when shouldStop
        ended the building early. */
    static juce::ValueTree buildResults (const Matches& matches, const std::function<bool()>& shouldStop);

    struct Pass
    {
        juce::ValueTree results;      // "Results": "packs" with "All" first, then the packs as first met
        juce::StringArray stalePaths; // the "path" of each stale record, once
        bool completed = false;       // false when shouldStop ended the pass early
    };

    /** One whole pass over the snapshot: find, then buildResults. */
    static Pass run (std::shared_ptr<const Snapshot> snapshot, const juce::String& searchText,
                     const std::function<bool()>& shouldStop);

    //==============================================================================
    /** A library list and its latest snapshot, brought up to date after the list has changed.

        The list is read on the thread that asks for the snapshot, holding the list's lock when it
        has one (the "Samples" section is written under the library's lock on the scanner's thread;
        a processor's preset list belongs to the message thread and has none). The source listens to
        the list on whatever thread changes it and notes which records changed; the next snapshot
        copies only those and the records added, and keeps the entries of the others, so that a
        keystroke after a preset was saved or renamed pays for that record, not for the whole list.
    */
    class Source : private juce::ValueTree::Listener
    {
    public:
        /** lock: held by every writer of the list, or null for a list of the message thread. Message
            thread. */
        Source (juce::ValueTree list, juce::CriticalSection* lock, juce::File downloadsFolder);
        /** Message thread, once no pass uses the source any more. */
        ~Source() override;

        /** The snapshot of the list as it is now (brought up to date when the list changed since the
            last). The message thread for a list without a lock, else any thread. */
        std::shared_ptr<const Snapshot> getSnapshot();

        const juce::ValueTree& getList() const noexcept { return list; }
        juce::CriticalSection* getLock() const noexcept { return lock; }

        /** Removes the list's records without "id" whose "path" is one of the paths and still names
            no file. Message thread. */
        void removeStaleRecords (const juce::StringArray& paths);

        /** How many records the latest snapshot copied from the list (the others it kept). */
        int getNumRecordsCopiedLast() const;

    private:
        struct Changes
        {
            std::vector<juce::ValueTree> records; // records whose properties or children changed
            bool reshaped = false;                // records removed, moved, or added before the end
            bool everything = false;              // too many to list, or the list was replaced
        };

        void recordChanged (const juce::ValueTree& treeInRecord);
        void listChanged (bool reshaped);
        void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier&) override;
        void valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree&) override;
        void valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree&, int) override;
        void valueTreeChildOrderChanged (juce::ValueTree& parent, int, int) override;
        void valueTreeRedirected (juce::ValueTree&) override;
        /** Only records changed or added at the end, and no pack, name or id changed: the runs of the
            others are kept as they are. Null when the changes are of another kind. */
        std::shared_ptr<const Snapshot> updateInPlace (const Changes& changes);
        /** A walk over the list that keeps the entries of the records that did not change. */
        std::shared_ptr<const Snapshot> update (const Changes& changes);

        const juce::ValueTree list;
        juce::CriticalSection* const lock;
        const juce::File downloadsFolder;

        std::atomic<bool> dirty{true};     // writers of the list set it; the snapshot's taker clears it
        juce::CriticalSection changesLock; // guards changes (writers of the list and the snapshot's taker)
        Changes changes;

        // The snapshot's taker alone, under snapshotLock:
        juce::CriticalSection snapshotLock;
        std::shared_ptr<const Snapshot> snapshot;
        std::vector<juce::ValueTree> sourceRecords; // the list's records the entries were made from, only compared
        std::unique_ptr<KeyIndex> keys;             // the snapshot's duplicate keys, for records added at the end
        int copiedLast = 0;

        JUCE_DECLARE_NON_COPYABLE (Source)
    };

private:
    /** Entries for records, with no keys yet. */
    static Entry makeEntry (const juce::ValueTree& record, const juce::File& downloadsFolder);
    /** Works out the keys of entries that follow the index's entries (the first at firstIndex). */
    static void assignKeys (std::vector<Entry>& entries, size_t firstIndex, juce::StringArray& packNames,
                            KeyIndex& index);

    LocalLibrarySearch() = delete;
};

/*
 * Runs the content browser's search: it takes the typed text into the web client's query, searches
 * the local library on a thread and the web service beside it, and shows both as one result. A
 * refresh raises the generation number and starts an empty tree; the thread then delivers its
 * matches, for a quick table, and after them a full tree into which the service's answers so far
 * are merged. Deliveries with an older generation are dropped. The shared results tree is changed
 * on the message thread under the browser lock, and either the table or the two columns show it,
 * depending on the panel's shape.
 */
#include "library_ui/SearchLayout.h"

#include "core/SharedConstants.h"
#include "library/LibraryManager.h"
#include "library_ui/BrowserResults.h"
#include "library_ui/ContentLink.h"
#include "library_ui/LibraryServices.h"
#include "look/Palette.h"
#include "online/ApiSettings.h"
#include "plugin_base/InternalPlugin.h"

#include <utility>

namespace
{
const juce::Identifier searchNameId{"name"}, searchIdId{"id"};

constexpr const char* placeholderWord = "search";
constexpr int maximumWaitForDeliveryMs = 250;
constexpr const char* samplePlayerName = "Sample Player";

bool isEndpoint (const ApiResult& result, const char* path)
{
    // Both addresses are compared without their parameters, so an answer matches its endpoint
    // whatever was searched for.
    return result.url.toString (false) == ApiSettings::endpoint (path).toString (false);
}

juce::String keyOfAnswer (const ApiResult& result)
{
    // Address with parameters, time and a hash of the text: the same request answered again at
    // another time counts as a new answer.
    return result.url.toString (true) + "\n" + juce::String (result.time) + "\n"
           + juce::String (result.text.hashCode64());
}

/** The ids a results list holds, and whether it holds a record without one. */
struct IdsOfList
{
    IdsOfList() = default;

    explicit IdsOfList (const juce::ValueTree& list)
    {
        for (const auto& child : list)
            add (child);
    }

    bool holds (const juce::ValueTree& record) const
    {
        // Ids are compared as text, so the number 5 and the text "5" are one id. Records without
        // an id all count as the same record, so a merged list takes in at most one of them.
        return record.hasProperty (searchIdId) ? ids.count (record[searchIdId].toString()) > 0 : holdsOneWithoutId;
    }

    void add (const juce::ValueTree& record)
    {
        if (record.hasProperty (searchIdId))
            ids.insert (record[searchIdId].toString());
        else
            holdsOneWithoutId = true;
    }

    std::set<juce::String> ids;
    bool holdsOneWithoutId = false;
};

/** The entry takes over the record's properties (those it lacks are removed); children stay. */
void takeOverProperties (juce::ValueTree entry, const juce::ValueTree& record)
{
    entry.copyPropertiesFrom (record, nullptr);
}
} // namespace

//==============================================================================
SearchLayout::SearchLayout (InternalPlugin* ownerPlugin)
    : services (LibraryServices::getShared()), webClient (&services->getLibraryManager().getWebClient()),
      owner (ownerPlugin), table (std::make_unique<ValueTreeTable> (resultsTree)),
      resultColumns (std::make_unique<SearchCols> (ownerPlugin))
{
    setName ("search layout");

    // Both callbacks capture this and run on the message thread, from the thread object's
    // handleAsyncUpdate. The thread itself starts with the first post.
    searchThread = std::make_unique<SearchThread> (
        [this] (int passGeneration, std::shared_ptr<const LocalLibrarySearch::Matches> matches,
                LocalLibrarySearch::Source* source) { matchesFound (passGeneration, std::move (matches), source); },
        [this] (int passGeneration, LocalLibrarySearch::Pass pass, LocalLibrarySearch::Source* source)
        { passFinished (passGeneration, std::move (pass), source); });

    const auto ownerName = ownerPlugin != nullptr ? ownerPlugin->getName() : juce::String();
    // The query lives in the web client, so what is set here is what later searches and the
    // columns read.
    getSearchQuery().productName = ownerName;

    addAndMakeVisible (*resultColumns);
    resultColumns->setResultsTree (resultsTree);

    // A single click starts editing, and losing the focus keeps the typed text instead of
    // discarding it.
    searchBox.setEditable (true, false, false);
    addAndMakeVisible (searchBox);
    searchBox.addListener (this);

    addChildComponent (*table);
    table->setColumns ({"name", "user_name"});
    setAlwaysOnTop (true);
    setRepaintsOnMouseActivity (true);

    modeButton.setButtonText ("Presets");
    modeButton.setConnectedEdges (juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight);
    modeButton.setTooltip ("Search Audio or Presets");
    modeButton.setColour (juce::TextButton::buttonColourId, juce::Colour (0xff00008b));
    modeButton.setColour (Palette::controlColourId, juce::Colour (0x330000ff));
    addChildComponent (modeButton);
    modeButton.addListener (this);

    webClient->addChangeListener (this);
    table->addChangeListener (this);

    audioMode = ownerPlugin != nullptr && ownerPlugin->showsAudioContentInBrowser();
    getSearchQuery().kind = SearchQuery::presets;

    // For this product clips are searched from the start, whatever the plugin answered above.
    if (ownerName == samplePlayerName)
    {
        audioMode = true;
        getSearchQuery().kind = SearchQuery::audioClips;
    }

    // Comes last because it posts the first job and the first web request, which need the thread,
    // the query and the listeners set up above.
    refreshSearch();
    updateModeButton();
}

SearchLayout::~SearchLayout()
{
    stopTimer();
    // Waits for the thread to end before members go: its jobs hold plain pointers to the search
    // sources, and its callbacks use this panel.
    searchThread->stop();

    webClient->removeChangeListener (this);
    table->removeChangeListener (this);
    searchBox.removeListener (this);
    modeButton.removeListener (this);
}

SearchQuery& SearchLayout::getSearchQuery() { return webClient->getSearchQuery(); }

void SearchLayout::setAudioMode (bool shouldOfferAudio)
{
    // Decides only whether the mode button is offered; the kind of search stays as it was.
    audioMode = shouldOfferAudio;
    updateModeButton();
}

bool SearchLayout::isSearching() const { return searchThread->isBusy(); }

//==============================================================================
void SearchLayout::clearResults() { startFreshResults (true); }

void SearchLayout::startFreshResults (bool showNow)
{
    // From here on, matches and trees of earlier passes fail the generation test in matchesFound
    // and passFinished.
    ++generation;
    answersOfGeneration.clear();
    localMatches.reset();

    // A new tree is built rather than the old one emptied, because the views may go on showing the
    // old one. The pack for all rows is there from the start, so answers that come before the
    // local pass have a list to go into.
    juce::ValueTree fresh ("Results");
    BrowserResults::getOrCreateAllPack (fresh);

    {
        const juce::ScopedLock sl (BrowserResults::getBrowserLock());
        resultsTree = fresh;
    }

    // Until the local pass arrives the views keep what they show, so typing does not make them flicker.
    resultsShown = false;
    if (showNow)
        showResults();
}

void SearchLayout::RetiredTrees::retire (juce::ValueTree tree)
{
    if (!tree.isValid())
        return;

    // Freeing a large tree takes time, so replaced trees are kept for a while. Beyond mostKept the
    // oldest is let go at once, which bounds the memory during long typing.
    trees.push_back (std::move (tree));
    if (trees.size() > mostKept)
        trees.erase (trees.begin());

    // Starting a running timer begins its interval again, so the trees are freed only after a
    // pause without a new one.
    startTimer (pauseMs);
}

void SearchLayout::RetiredTrees::timerCallback()
{
    stopTimer();
    trees.clear();
}

void SearchLayout::showResults()
{
    resultsShown = true;

    // Hidden columns would build a row view per record for nothing: they catch up when shown.
    columnsBehind = true;
    // While hidden, the columns only have columnsBehind set; resized() hands them the tree when it
    // makes them visible.
    if (resultColumns->isVisible())
        columnsTakeResults();

    juce::ValueTree allRows;
    {
        const juce::ScopedLock sl (BrowserResults::getBrowserLock());
        allRows = BrowserResults::getRows (
            BrowserResults::findPack (resultsTree.getChildWithName ("packs"), BrowserResults::allPackName));
    }
    // The table gets the list of all rows, without regard to packs.
    table->setRows (allRows);

    // The views' old tree (held here until now) goes once the typing pauses, not while the new one
    // is put on screen.
    if (shownTree != resultsTree)
        retiredTrees.retire (std::exchange (shownTree, resultsTree));
}

void SearchLayout::columnsTakeResults()
{
    columnsBehind = false;
    resultColumns->setResultsTree (resultsTree);
    // The columns hear of later changes through their tree listener, but what the tree already
    // holds has to be read once.
    resultColumns->refreshColumns();
}

void SearchLayout::refreshSearch()
{
    // An online search still waiting for the typing to pause is dropped, as this call runs one
    // right away.
    stopTimer();
    // Has to come before searchLibrary, which stamps the job with the new generation. With false
    // the old results stay on screen until new ones arrive.
    startFreshResults (false);
    searchLibrary();
    runOnlineSearch();
    updateModeButton();
}

void SearchLayout::runOnlineSearch() { webClient->runSearch (getSearchQuery()); }

LocalLibrarySearch::Source* SearchLayout::sourceForKind (int kind)
{
    const bool clips = kind == SearchQuery::audioClips;
    // One source per kind, made at its first use and kept, so the plain pointer handed to jobs
    // stays valid for as long as the panel lives.
    auto& source = sources[clips ? 0 : 1];

    if (source == nullptr)
    {
        if (clips)
        {
            auto& library = services->getLibraryManager();
            // Passing the library's lock marks this source as one the search thread may read by
            // itself. The preset source below has no lock.
            source = std::make_unique<LocalLibrarySearch::Source> (library.getSection ("Samples"), &library.getLock(),
                                                                   SharedConstants::downloadsFolder());
        }
        else if (auto* plugin = owner.get())
        {
            // The owner's preset list belongs to the message thread: its snapshot is taken here.
            source = std::make_unique<LocalLibrarySearch::Source> (plugin->getPresetIndex(), nullptr,
                                                                   SharedConstants::downloadsFolder());
        }
    }

    // Null when presets are asked for, the owner is gone and no source had been made before.
    return source.get();
}

void SearchLayout::searchLibrary()
{
    SearchThread::Job job;
    job.generation = generation;
    // The job gets its own copy of the text, as the query may change while the thread works.
    job.searchText = getSearchQuery().search;
    job.source = sourceForKind (getSearchQuery().kind);

    // A source without a lock must be read on the message thread, so its snapshot is made now; for
    // one with a lock, run() makes it.
    if (job.source != nullptr && job.source->getLock() == nullptr)
        job.snapshot = job.source->getSnapshot();

    searchThread->post (std::move (job));
}

void SearchLayout::matchesFound (int passGeneration, std::shared_ptr<const LocalLibrarySearch::Matches> matches,
                                 LocalLibrarySearch::Source* source)
{
    // Records whose file has gone are stale whichever search found them.
    if (source != nullptr)
        source->removeStaleRecords (matches->stalePaths);

    // Tested only after the stale records were removed, since that finding holds for later
    // searches too.
    if (passGeneration != generation)
        return;

    // Being set also marks the time between a pass's matches and its tree, in which
    // mergeOnlineResults goes through showLocalMatches.
    localMatches = std::move (matches);
    showLocalMatches();

    // Matches reach only the table. While the columns are showing, passFinished reports instead.
    if (table->isVisible() && onResultsShown != nullptr)
        onResultsShown();
}

void SearchLayout::showLocalMatches()
{
    // Needs localMatches to be set; both callers make sure of that.
    auto rows = LocalLibrarySearch::rowsOf (*localMatches);

    // What the service answered since the refresh follows, once per id, as it will in the tree.
    juce::ValueTree online;
    {
        const juce::ScopedLock sl (BrowserResults::getBrowserLock());
        // At this stage the tree holds only what the service has answered since the refresh,
        // because the local tree is still being built.
        online = BrowserResults::getRows (
            BrowserResults::findPack (resultsTree.getChildWithName ("packs"), BrowserResults::allPackName));
    }

    if (online.getNumChildren() > 0)
    {
        IdsOfList ids;
        for (const auto& row : rows)
            ids.add (row);

        // Local rows keep their place and online ones follow: local ids 3 and 5 with online ids 5
        // and 9 give 3, 5, 9.
        for (const auto& row : online)
            if (!ids.holds (row))
            {
                rows.push_back (row);
                ids.add (row);
            }
    }

    table->setRowList (std::move (rows));
}

void SearchLayout::passFinished (int passGeneration, LocalLibrarySearch::Pass pass, LocalLibrarySearch::Source*)
{
    if (passGeneration != generation)
        return;

    // The tree replaces the quick list, so later answers are merged and shown through the tree
    // alone.
    localMatches.reset();

    auto tree = pass.results;
    const auto packs = tree.getChildWithName ("packs");

    // Details are filled in before the tree is shared, so no lock is needed yet and no view is
    // told of each change. The pack of all rows stands for no real pack and is left out.
    for (int i = 0; i < packs.getNumChildren(); ++i)
        if (auto pack = packs.getChild (i); pack[searchNameId].toString() != BrowserResults::allPackName)
            fillPackDetails (pack);

    // These answers were merged into the tree that is about to be replaced, so they are merged
    // again here or they would vanish from the screen.
    for (const auto& answer : answersOfGeneration)
        mergeAnswerInto (tree, answer, [this] (juce::ValueTree pack) { fillPackDetails (pack); });

    {
        const juce::ScopedLock sl (BrowserResults::getBrowserLock());
        // The lock covers just the exchange; the slow work on the new tree is done before it.
        resultsTree = tree;
    }

    showResults();

    // The counterpart of the call in matchesFound: the table reported at the matches, the columns
    // report now that they have a tree.
    if (resultColumns->isVisible() && onResultsShown != nullptr)
        onResultsShown();
}

//==============================================================================
void SearchLayout::updateModeButton()
{
    const bool presets = getSearchQuery().kind == SearchQuery::presets;
    modeButton.setButtonText (presets ? "Presets" : "Audio");
    modeButton.setColour (juce::TextButton::buttonOnColourId, juce::Colour (presets ? 0xffff4500 : 0xff008080));
    modeButton.setVisible (audioMode);
    // Lays the panel out again, as the button may have appeared or gone.
    resized();
}

juce::ValueTree SearchLayout::getFirstResult() const
{
    const auto& focused = table->focusedItem;
    // A focused entry with children stands for its first child, one without for itself.
    return focused.getNumChildren() > 0 ? focused.getChild (0) : focused;
}

//==============================================================================
bool SearchLayout::takeSearchText (const juce::String& text)
{
    // Puts the text into the query and tells the caller whether to search. The query is changed in
    // place, so paging and the web search see the new text at once.
    auto& query = getSearchQuery();
    const auto trimmed = text.trim();

    // The placeholder in any case, such as "Search", means no text. If there was none before,
    // nothing has changed and no search is needed.
    if (trimmed.isEmpty() || trimmed.equalsIgnoreCase (placeholderWord))
    {
        if (query.search.isEmpty())
            return false;

        query.search = {};
        return true;
    }

    query.search = trimmed;
    // A new text starts at its first page and is not limited to a pack. Unchanged text returns
    // true as well, so committing the editor searches again.
    query.page = 1;
    query.packId = -1;
    return true;
}

void SearchLayout::labelTextChanged (juce::Label* label)
{
    if (label != &searchBox)
        return;

    stopTimer();
    // On commit both searches run at once, without the typing delay.
    if (takeSearchText (searchBox.getText()))
        refreshSearch();
}

void SearchLayout::editorShown (juce::Label* label, juce::TextEditor& editor)
{
    if (label != &searchBox)
        return;

    typingEditor = &editor;
    // The label takes over the text only when editing ends, so each keystroke is read from the
    // editor itself.
    editor.onTextChange = [this]
    {
        // The editor is looked up again on each call and may be gone by then.
        if (auto* typing = typingEditor.getComponent())
            searchTextTyped (typing->getText());
    };
}

void SearchLayout::searchTextTyped (const juce::String& text)
{
    if (!takeSearchText (text))
        return;

    // The library answers every keystroke; the service once the typing pauses.
    startFreshResults (false);
    searchLibrary();
    updateModeButton();
    // Each keystroke starts the delay afresh, so the service is asked once for a word typed
    // quickly.
    startTimer (onlineSearchDelayMs);
}

void SearchLayout::timerCallback()
{
    // Makes the timer fire once. No fresh results are started here: the answer joins those of the
    // last keystroke.
    stopTimer();
    runOnlineSearch();
}

void SearchLayout::buttonClicked (juce::Button* button)
{
    if (button == &modeButton)
        refreshSearch();
}

//==============================================================================
void SearchLayout::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source == webClient)
        handleWebAnswers();
    else if (source == table.get())
        openFocusedItem();
}

void SearchLayout::openFocusedItem()
{
    const auto item = getFirstResult();
    auto* plugin = owner.get();
    // Without a name there is nothing to load, which also covers a table with no focused item.
    if (plugin == nullptr || item[searchNameId].toString().isEmpty())
        return;

    if (getSearchQuery().kind == SearchQuery::presets)
    {
        plugin->loadPreset (item[searchNameId].toString());
        return;
    }

    // A clip: the file on disk is opened, one that is not there yet is downloaded first.
    const auto link = getContentLink (item);
    auto file = link.isEmpty() ? juce::File() : localFileOfLink (link);
    // The item's own path is used only if the link gave no file. A link whose file is missing
    // keeps its target and leads to the download below.
    if (file == juce::File() && juce::File::isAbsolutePath (item["path"].toString()))
        file = juce::File (item["path"].toString());

    if (isExistingFile (file))
        plugin->loadFile (file.getFullPathName());
    else if (!link.isEmpty())
        webClient->downloadFile (link);
}

// Acts on at most one stored answer per change message: it looks for the last relevant one,
// updates the library and the query from it and merges its records into the results.
void SearchLayout::handleWebAnswers()
{
    if (webClient->getResults().size() >= 10)
        webClient->purgeOldResults();

    const auto results = webClient->getResults();

    // Answers no longer stored cannot come back: only the stored ones need remembering.
    std::set<juce::String> stored;
    for (const auto& result : results)
        stored.insert (keyOfAnswer (result));
    // Keeps the set of handled keys no larger than the web client's own store.
    for (auto it = handledAnswers.begin(); it != handledAnswers.end();)
        it = stored.count (*it) > 0 ? std::next (it) : handledAnswers.erase (it);

    auto& query = getSearchQuery();
    juce::ValueTree candidate;
    bool decided = false;

    // Goes from the last result to the first and stops at the first one of a kind this panel
    // handles.
    for (int i = results.size(); --i >= 0 && !decided;)
    {
        const auto& result = results.getReference (i);
        const bool isSearch =
            isEndpoint (result, "audioclip/search_audio/") || isEndpoint (result, "presets/get_presets/");
        const bool isPack = isEndpoint (result, "presets/get_pack/");
        const bool isPackInfo = isEndpoint (result, "pack/get_pack_info/");
        const bool isDownload = result.isDownload;

        if (!isSearch && !isPack && !isPackInfo && !isDownload)
            continue;

        // Set before the duplicate test, so an answer already handled ends the search and the loop
        // does not fall back to an older one.
        decided = true;

        // Each answer is acted on once: a later refresh must not show an answer to an older search.
        if (!handledAnswers.insert (keyOfAnswer (result)).second)
            return;

        if (isDownload)
        {
            // A download brings no records: candidate stays invalid and the function returns after
            // the loop.
            if (auto* plugin = owner.get(); plugin != nullptr && result.isFinishedDownload())
                plugin->onDownloadFinished (result);
            continue;
        }

        candidate = result.tree;

        // Brings the box in line with the query that was answered, except while the user is
        // typing. No notification is sent, as that would start another search.
        if (isSearch && searchBox.getText() != query.search && query.search.isNotEmpty() && !searchBox.isBeingEdited())
            searchBox.setText (query.search, juce::dontSendNotification);

        if (isPack && candidate.hasProperty (searchNameId) && owner != nullptr)
            takePackAnswer (candidate, owner->getName());

        if (isPackInfo && candidate.hasProperty ("pack_name"))
        {
            // takePackAnswer finds the shown pack by its "name" property, so the name is copied
            // there from "pack_name".
            candidate.setProperty (searchNameId, candidate["pack_name"], nullptr);
            takePackAnswer (candidate, samplePlayerName);
        }
    }

    if (!candidate.isValid())
        return;

    if (const auto pagination = candidate.getChildWithName ("pagination"); pagination.isValid())
    {
        // The page counts stored here decide in the columns whether more results can be asked for;
        // a missing value counts as 1.
        query.page = pagination.getProperty ("page", 1);
        query.pages = pagination.getProperty ("pages", 1);
        updateModeButton();
    }

    // A copy is merged because the answer itself stays in the web client's store.
    mergeOnlineResults (candidate.createCopy());

    if (query.search.isEmpty())
        updateModeButton();
}

bool SearchLayout::takePackAnswer (const juce::ValueTree& answer, const juce::String& listName)
{
    // The library gets the answer even when the pack is not among the shown results, and before
    // the browser lock is taken, so a search pass is not held up meanwhile.
    services->getLibraryManager().storePack (listName, answer);

    const juce::ScopedLock sl (BrowserResults::getBrowserLock());
    auto entry = BrowserResults::findPack (resultsTree.getChildWithName ("packs"), answer[searchNameId].toString());
    if (!entry.isValid())
        return false;

    // The entry's rows are its children and stay. Columns that show this tree hear of each changed
    // property and refresh the tile.
    takeOverProperties (entry, answer);
    return true;
}

//==============================================================================
void SearchLayout::mergeOnlineResults (juce::ValueTree answer)
{
    if (answer.getNumChildren() == 0)
        return;

    // Kept for passFinished, which has to merge the answers of this generation into the local tree
    // as well.
    answersOfGeneration.add (answer);

    {
        const juce::ScopedLock sl (BrowserResults::getBrowserLock());
        mergeAnswerInto (resultsTree, answer, [this] (juce::ValueTree pack) { fillPackDetails (pack); });
    }

    // Between matches and tree the quick list is put together again. With nothing shown since the
    // refresh, the online records go on screen by themselves. Otherwise the tree is already shown
    // and the columns learn of the new rows from their listener.
    if (localMatches != nullptr)
        showLocalMatches();
    else if (!resultsShown)
        showResults();
}

// Works on the tree it is given: the shared one under the browser lock in mergeOnlineResults, or
// in passFinished a new one that no view has yet.
void SearchLayout::mergeAnswerInto (juce::ValueTree results, const juce::ValueTree& answer,
                                    const std::function<void (juce::ValueTree)>& fillDetails)
{
    if (answer.getNumChildren() == 0)
        return;

    // An answer holds its records under "presets" or "clips"; with neither there is nothing to
    // merge.
    auto records = answer.getChildWithName ("presets");
    if (!records.isValid())
        records = answer.getChildWithName ("clips");
    if (!records.isValid())
        return;

    auto packs = BrowserResults::getOrCreatePacks (results);
    auto allRows = BrowserResults::getRows (BrowserResults::findPack (packs, BrowserResults::allPackName));
    std::optional<IdsOfList> allIds;
    if (allRows.isValid())
        allIds.emplace (allRows);

    // Each pack's list and id set are looked up once per answer, so records are tested against a
    // set instead of walking the list each time.
    std::map<juce::String, std::pair<juce::ValueTree, IdsOfList>> packLists;

    for (const auto& record : records)
    {
        auto packName = record["pack"].toString();
        if (packName.isEmpty())
            packName = BrowserResults::userPackName;

        auto known = packLists.find (packName);
        if (known == packLists.end())
        {
            auto pack = BrowserResults::findPack (packs, packName);
            if (!pack.isValid())
            {
                pack = juce::ValueTree ("pack", {{searchNameId, packName}});
                // Appended before its details are filled in, so in a shown tree the details arrive
                // as property changes that follow the added pack.
                packs.appendChild (pack, nullptr);
                if (fillDetails != nullptr)
                    fillDetails (pack);
            }

            auto rows = BrowserResults::getOrCreateRows (pack);
            // Starts with the ids already in the pack, so records found locally or answered
            // earlier are not added twice.
            known = packLists.emplace (packName, std::make_pair (rows, IdsOfList (rows))).first;
        }

        if (allIds.has_value() && !allIds->holds (record))
        {
            // A tree node can have only one parent, and the record goes into two lists, so each
            // list gets its own copy.
            allRows.appendChild (record.createCopy(), nullptr);
            allIds->add (record);
        }

        auto& [rows, ids] = known->second;
        // Tested separately from the list of all rows: a record with id 5 listed under packs A and
        // B appears once among all rows and once in each pack.
        if (!ids.holds (record))
        {
            rows.appendChild (record.createCopy(), nullptr);
            ids.add (record);
        }
    }
}

// Completes a pack entry from the library's records, first by id and then by name. It writes to
// the given tree, so for a shared tree the caller holds the browser lock.
void SearchLayout::fillPackDetails (juce::ValueTree pack)
{
    auto& library = services->getLibraryManager();
    const int id = pack.getProperty (searchIdId, -1);
    const auto name = pack.getProperty (searchNameId, BrowserResults::userPackName).toString();
    // Clip packs are kept under the sample player's name, preset packs under the owner's.
    const auto product = getSearchQuery().kind == SearchQuery::audioClips
                             ? juce::String (samplePlayerName)
                             : (owner != nullptr ? owner->getName() : juce::String());

    if (product.isEmpty())
        return;

    juce::ValueTree record;
    if (id != -1)
    {
        record = library.findPackById (product, id);
        // The id alone is not enough: the record is taken over only if its name matches the
        // entry's too.
        if (record.getNumProperties() > 0 && record[searchNameId].toString() == pack[searchNameId].toString()
            && (int) record.getProperty (searchIdId, -1) == id)
        {
            takeOverProperties (pack, record);
            return;
        }
    }

    // The name is tried when the entry has no id or its id is unknown. A record with the right id
    // but another name leaves the entry as it is.
    if (record.getNumProperties() == 0)
        if (const auto byName = library.findPackByName (product, name); byName.getNumProperties() > 0)
            takeOverProperties (pack, byName);
}

//==============================================================================
SearchLayout::Layout SearchLayout::layoutFor (int w, int h)
{
    Layout layout;
    // More than twice as wide as high selects the table beside the search box; 600 by 300 is still
    // the tall layout.
    layout.wide = w > 2 * h;

    if (layout.wide)
    {
        // At 808 by 300 a quarter is 200: the button covers x 34 to 79, the box 79 to 196 and the
        // table 208 to 804, 292 high. The columns keep empty bounds, as they are hidden in this
        // layout.
        const auto quarter = (double) (w - 8) / 4.0;
        layout.modeButton = {34, 4, 45, 20};
        layout.searchBox = {layout.modeButton.getRight(), 4, (int) (quarter - layout.modeButton.getRight() - 4.0), 20};
        layout.table = {(int) (quarter + 8.0), 4, (int) ((double) (w - 8) * 3.0 / 4.0 - 4.0), h - 8};
        return layout;
    }

    // At 400 by 600 the box covers x 100 to 300, the button starts at 304, and the results take
    // the 576 pixels below y 24.
    layout.searchBox = {w / 4, 0, w / 2, 20};
    layout.modeButton = {layout.searchBox.getRight() + 4, 0, 40, 20};
    const auto c = layout.searchBox.getBottom() + 4;
    layout.table = {0, c, w, h - c};
    layout.columns = layout.table;
    return layout;
}

void SearchLayout::resized()
{
    const auto layout = layoutFor (getWidth(), getHeight());

    modeButton.setBounds (layout.modeButton);
    searchBox.setBounds (layout.searchBox);
    table->setBounds (layout.table);
    // The table and the columns take turns: exactly one of them is visible.
    table->setVisible (layout.wide);
    resultColumns->setVisible (!layout.wide);

    if (!layout.wide)
    {
        // The bounds are set before the results are handed over, so tiles and rows are laid out at
        // the right width.
        resultColumns->setBounds (layout.columns);
        if (columnsBehind)
            columnsTakeResults();
    }
}

//==============================================================================
SearchLayout::SearchThread::SearchThread (MatchesDelivery deliverFound, Delivery deliverFinished)
    : juce::Thread ("Preset Search"), deliverMatches (std::move (deliverFound)), deliver (std::move (deliverFinished))
{
}

SearchLayout::SearchThread::~SearchThread() { stop(); }

void SearchLayout::SearchThread::post (Job job)
{
    {
        const juce::ScopedLock sl (lock);
        // Replaces a job that has not been picked up yet: only the last search counts, so jobs
        // never queue up.
        pending = std::move (job);
        jobWaiting = true;
    }
    // Frees the thread if it is waiting for its matches to be shown; it then sees jobWaiting and
    // gives up building the old tree.
    matchesDelivered.signal();

    // The thread starts with the first job and is woken for later ones. After stop() the exit flag
    // stays set, so a late post does not start it again.
    if (!isThreadRunning() && !threadShouldExit())
        startThread (juce::Thread::Priority::low);
    else
        notify();
}

void SearchLayout::SearchThread::stop()
{
    signalThreadShouldExit();
    notify();
    // The thread may be sleeping in either of two waits, for a job or for the delivery, so both
    // are signalled.
    matchesDelivered.signal();
    waitForThreadToExit (-1);
    // Only after the thread has ended can no new update be posted, so the cancel is final.
    cancelPendingUpdate();

    const juce::ScopedLock sl (lock);
    pending.reset();
    found.reset();
    finished.reset();
}

bool SearchLayout::SearchThread::isBusy() const
{
    const juce::ScopedLock sl (lock);
    // Results waiting for the message thread count as busy too, so the answer turns false only
    // once they have been picked up.
    return pending.has_value() || passRunning || found.has_value() || finished.has_value();
}

void SearchLayout::SearchThread::run()
{
    // The last completed matches: a search that types on walks only what they hold.
    std::shared_ptr<const LocalLibrarySearch::Matches> previous;

    while (!threadShouldExit())
    {
        std::optional<Job> job;
        {
            const juce::ScopedLock sl (lock);
            job.swap (pending);
            jobWaiting = false;
            // Set under the same lock that empties pending, so isBusy sees no moment between a
            // waiting job and a running pass.
            passRunning = job.has_value();
        }

        if (!job.has_value())
        {
            // A notify that comes between the swap above and this wait is remembered, so the job
            // it announces is not missed.
            wait (-1);
            continue;
        }

        auto snapshot = job->snapshot;
        // No snapshot in the job means that the source has a lock of its own and can be read from
        // this thread.
        if (snapshot == nullptr && job->source != nullptr)
            snapshot = job->source->getSnapshot();

        // Asked during the search and the building of the tree, so that a new keystroke cuts short
        // the pass for the old text.
        const auto shouldStop = [this] { return threadShouldExit() || jobWaiting.load(); };
        auto matches = std::make_shared<const LocalLibrarySearch::Matches> (
            LocalLibrarySearch::find (std::move (snapshot), job->searchText, shouldStop, previous.get()));

        // An interrupted search is dropped and does not replace previous, since its list of
        // matches would be incomplete.
        if (matches->completed)
        {
            previous = matches;
            {
                const juce::ScopedLock sl (lock);
                found = Found{job->generation, matches, job->source};
                // Reset before the update is posted, so that a signal left from an earlier
                // delivery does not end the wait below too soon.
                matchesDelivered.reset();
            }
            triggerAsyncUpdate();

            // The matches go on screen first; a message thread that does not come within a while
            // (a modal loop, a long paint) does not hold the tree up for longer.
            matchesDelivered.wait (maximumWaitForDeliveryMs);

            LocalLibrarySearch::Pass pass;
            // Reads the same matches that the message thread may be showing; they are const and
            // shared, so neither side needs a lock for them.
            pass.results = LocalLibrarySearch::buildResults (*matches, shouldStop);
            // An invalid tree means that building was stopped; it is not delivered, and the newer
            // job brings its own.
            pass.completed = pass.results.isValid();

            const juce::ScopedLock sl (lock);
            if (pass.completed && !threadShouldExit())
            {
                finished = Finished{job->generation, std::move (pass), job->source};
                triggerAsyncUpdate();
            }
        }

        const juce::ScopedLock sl (lock);
        passRunning = false;
    }
}

void SearchLayout::SearchThread::handleAsyncUpdate()
{
    std::optional<Found> matches;
    std::optional<Finished> result;
    {
        const juce::ScopedLock sl (lock);
        // Taken out under the lock but delivered after it is released, so the thread is not held
        // up while the panel updates.
        matches.swap (found);
        result.swap (finished);
    }

    // The matches of a pass always go before its tree.
    if (matches.has_value() && deliverMatches != nullptr)
        deliverMatches (matches->generation, std::move (matches->matches), matches->source);

    // Sent after the matches were delivered, which lets the thread go on to build the tree.
    if (matches.has_value())
        matchesDelivered.signal();

    // The tree of an earlier pass can be waiting beside the matches of a newer one; passFinished
    // then drops it by its generation.
    if (result.has_value() && deliver != nullptr)
        deliver (result->generation, std::move (result->pass), result->source);
}

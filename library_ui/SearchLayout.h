#pragma once

#include "library_ui/LocalLibrarySearch.h"
#include "library_ui/SearchBox.h"
#include "library_ui/SearchCols.h"
#include "library_ui/ValueTreeTable.h"
#include "online/SearchQuery.h"
#include "widgets/ColorShiftingComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <set>

class API_Adaptor;
class InternalPlugin;
class LibraryServices;
struct ApiResult;

/** The search panel of the content browser, made for one processor (its owner): a search box, the
    results as two columns (packs and their items) or, in a panel wider than twice its height, as a
    table, and a mode button that tells presets from audio clips for processors that handle audio.

    One results tree (see BrowserResults) gathers the matches of both halves of a search into the
    same packs: the local library, searched on the panel's own thread ("Preset Search",
    LocalLibrarySearch), and the web service's answers to the stored search of the library's web
    client. Every refresh starts a fresh tree: the local pass builds its results privately and hands
    them over whole; the panel then merges in again what the service answered since the refresh and
    shows the tree. Later answers are merged into the tree shown, each answer once. So that a
    keystroke shows its matches at once, the table first shows the pass's matches as they are found
    (rows shared with the pass's snapshot of the library), until the pass's tree arrives.

    Typing never waits: each keystroke only starts a new local pass (a pass still running gives up),
    and the service is asked once the typing pauses or the text is committed.

    Threads: the message thread, except the search pass, which reads a snapshot of the library list
    and builds a tree that no other thread sees until it arrives here.
*/
class SearchLayout : public ColorShiftingComponent,
                     public juce::ChangeListener,
                     public juce::Label::Listener,
                     public juce::Button::Listener,
                     private juce::Timer
{
public:
    class SearchThread;

    /** The panel for the processor (not owned; the panel's owner closes it before the processor goes). */
    explicit SearchLayout (InternalPlugin* owner);
    /** Stops listening and waits for the search thread (a pass gives up within a few records). */
    ~SearchLayout() override;

    /** A fresh, empty results tree (with its pack "All"), shown at once. */
    void clearResults();

    /** A fresh search with the stored query: fresh results, a local pass, the service's search and
        the mode button. */
    void refreshSearch();

    /** Starts a local pass of the stored search text into the current results; a pass still running
        gives up. Never waits. */
    void searchLibrary();

    /** The mode button's text and colour for the stored kind; shown only in audio mode. */
    void updateModeButton();

    /** The library web client's stored search. */
    SearchQuery& getSearchQuery();

    /** Merges a service answer (a deep copy) into the results: its "presets" (else "clips") records
        go into the pack "All" and into their own packs ("User" without one), each list without a
        second record of one "id". */
    void mergeOnlineResults (juce::ValueTree answer);

    /** Fills a pack entry of the results from the library's pack record (by id, else by name). */
    void fillPackDetails (juce::ValueTree pack);

    /** The item the table focuses: the first child of its focused-item tree, else that tree. */
    juce::ValueTree getFirstResult() const;

    //==============================================================================
    /** The merge of one answer into a results tree; fillDetails is called for each pack it makes. */
    static void mergeAnswerInto (juce::ValueTree results, const juce::ValueTree& answer,
                                 const std::function<void (juce::ValueTree)>& fillDetails);

    /** Where the elements go in a panel of the size (see resized). */
    struct Layout
    {
        bool wide = false; // the table shows the results, else the two columns
        juce::Rectangle<int> modeButton, searchBox, table, columns;
    };
    static Layout layoutFor (int width, int height);

    //==============================================================================
    juce::ValueTree getResultsTree() const { return resultsTree; }
    SearchBox& getSearchBox() noexcept { return searchBox; }
    ValueTreeTable& getTable() noexcept { return *table; }
    SearchCols& getResultColumns() noexcept { return *resultColumns; }
    juce::TextButton& getModeButton() noexcept { return modeButton; }
    bool isInAudioMode() const noexcept { return audioMode; }
    /** Offers the mode button (processors that handle audio content). */
    void setAudioMode (bool shouldOfferAudio);
    /** True while a local pass is queued, running or not yet handed over. */
    bool isSearching() const;

    /** Called on the message thread when the view that shows the results (the table in a wide panel,
        else the columns) has taken the local matches of the latest search. */
    std::function<void()> onResultsShown;

    static constexpr int onlineSearchDelayMs = 350;

    //==============================================================================
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    void labelTextChanged (juce::Label*) override;
    void editorShown (juce::Label*, juce::TextEditor&) override;
    void buttonClicked (juce::Button*) override;
    void resized() override;
    void paint (juce::Graphics&) override {}

private:
    void timerCallback() override;

    /** Takes a search text into the stored search as the box's rules say; false when nothing is to
        be searched anew (the placeholder while the search is empty already). */
    bool takeSearchText (const juce::String& text);
    void searchTextTyped (const juce::String& text);
    void runOnlineSearch();
    /** A fresh results tree for a new generation; shown at once, or when its results arrive. */
    void startFreshResults (bool showNow);
    void showResults();
    void matchesFound (int generation, std::shared_ptr<const LocalLibrarySearch::Matches> matches,
                       LocalLibrarySearch::Source* source);
    void showLocalMatches();
    void passFinished (int generation, LocalLibrarySearch::Pass pass, LocalLibrarySearch::Source* source);
    void columnsTakeResults();
    void handleWebAnswers();
    bool takePackAnswer (const juce::ValueTree& answer, const juce::String& listName);
    void openFocusedItem();
    LocalLibrarySearch::Source* sourceForKind (int kind);

    std::shared_ptr<LibraryServices> services;
    API_Adaptor* webClient;
    juce::WeakReference<InternalPlugin> owner;

    juce::ValueTree resultsTree{"results"}; // message thread; changed under the browser lock
    juce::ValueTree shownTree;              // the results tree the views were last given

    /** Lets go of results trees that no view shows any more once the typing pauses: a tree of twenty
        thousand records takes longer to take apart than a keystroke may. */
    struct RetiredTrees : private juce::Timer
    {
        static constexpr int pauseMs = 400;   // no tree retired for this long: the typing has paused
        static constexpr size_t mostKept = 4; // beyond, the oldest goes at once

        ~RetiredTrees() override { stopTimer(); }
        void retire (juce::ValueTree tree);
        void timerCallback() override;
        std::vector<juce::ValueTree> trees;
    };
    RetiredTrees retiredTrees;
    bool resultsShown = true;   // the views show resultsTree
    bool columnsBehind = false; // the hidden columns have not taken resultsTree yet
    // The latest search's local matches, shown by the table until the pass's tree arrives.
    std::shared_ptr<const LocalLibrarySearch::Matches> localMatches;
    int generation = 0;                               // message thread: one per fresh results tree
    juce::Array<juce::ValueTree> answersOfGeneration; // service answers merged since the last refresh
    std::set<juce::String> handledAnswers;            // answers already acted on (address and arrival)

    SearchBox searchBox{"search", "search"};
    std::unique_ptr<ValueTreeTable> table;
    juce::TextButton modeButton;
    std::unique_ptr<SearchCols> resultColumns;
    bool audioMode = false;
    juce::Component::SafePointer<juce::TextEditor> typingEditor;

    // One library list per kind (audio clips, presets), made on first use, kept for the panel's life.
    std::array<std::unique_ptr<LocalLibrarySearch::Source>, 2> sources;
    std::unique_ptr<SearchThread> searchThread; // last: stopped first

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SearchLayout)
};

//==============================================================================
/** The search panel's "Preset Search" thread: runs the newest local pass it was given and hands the
    results to the message thread in two steps: the matches as soon as they are found, then the
    results tree, which it builds from them only once the message thread has taken the matches (or
    after a short while). A newer pass makes the running one give up; the thread waits for work
    between passes and is never killed.

    Threads: post and stop on the message thread; passes on this thread; delivery on the message
    thread.
*/
class SearchLayout::SearchThread : public juce::Thread, private juce::AsyncUpdater
{
public:
    struct Job
    {
        int generation = 0;
        juce::String searchText;
        LocalLibrarySearch::Source* source = nullptr;                 // null: an empty list
        std::shared_ptr<const LocalLibrarySearch::Snapshot> snapshot; // taken already, else read here
    };

    using MatchesDelivery = std::function<void (int generation, std::shared_ptr<const LocalLibrarySearch::Matches>,
                                                LocalLibrarySearch::Source*)>;
    using Delivery = std::function<void (int generation, LocalLibrarySearch::Pass, LocalLibrarySearch::Source*)>;

    SearchThread (MatchesDelivery deliverMatches, Delivery deliverResults);
    ~SearchThread() override;

    /** Queues the job in place of any that waits; a running pass gives up. Never waits. */
    void post (Job job);

    /** Asks the thread to end and waits for it; nothing is delivered afterwards. */
    void stop();

    /** True while a job waits, runs or has a result not yet delivered. */
    bool isBusy() const;

private:
    void run() override;
    void handleAsyncUpdate() override;

    MatchesDelivery deliverMatches;
    Delivery deliver;

    struct Found
    {
        int generation;
        std::shared_ptr<const LocalLibrarySearch::Matches> matches;
        LocalLibrarySearch::Source* source;
    };

    struct Finished
    {
        int generation;
        LocalLibrarySearch::Pass pass;
        LocalLibrarySearch::Source* source;
    };

    mutable juce::CriticalSection lock; // guards the four below (message thread and this thread)
    std::optional<Job> pending;
    std::optional<Found> found;
    std::optional<Finished> finished;
    bool passRunning = false;
    std::atomic<bool> jobWaiting{false}; // the message thread sets it; the pass reads it to give up
    // Signalled on the message thread once a pass's matches were delivered, or when a new job or the
    // end comes; the pass builds its tree only then, so the matches need not share the core with it.
    juce::WaitableEvent matchesDelivered;

    JUCE_DECLARE_NON_COPYABLE (SearchThread)
};

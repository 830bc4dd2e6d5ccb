/*
 * Tests the store that keeps a user's properties in one juce::ValueTree: merging web answers into
 * it, reading fields with fallbacks, and saving to and loading from a file. A test fills a store
 * through merge() or by writing straight into getTree(), then checks the getters or the tree
 * itself. Tests of the file usually save with one store and load with another, so that values
 * still in memory cannot hide a loss on disk. They declare their temporary folder first, so it
 * outlives the stores that use it.
 */
#include "app/UserDataStore.h"
#include "core/SafeValueTreeReader.h"
#include "tests/support/TempDataRoot.h"

#include <gtest/gtest.h>

namespace UserDataStoreTests
{

/** A log-in answer as the web service sends it, with secrets that must never be kept. */
juce::ValueTree loginAnswer()
{
    // The root's type is "response" while the store's own root is "userData", so a merge has to
    // take the content whatever the root is called.
    juce::ValueTree answer ("response");
    answer.setProperty ("email", "dj@example.com", nullptr)
        .setProperty ("id", 42, nullptr)
        .setProperty ("name", "DJ", nullptr)
        .setProperty ("label_name", "Cut Records", nullptr)
        .setProperty ("points", 12, nullptr)
        .setProperty ("password", "hunter2", nullptr)
        .setProperty ("session_token", "abc", nullptr);

    // The product child puts a secret one level down, next to a harmless version, so a filter that
    // looked only at the root's properties would be caught.
    juce::ValueTree product ("Gravik");
    product.setProperty ("version", 8.2, nullptr).setProperty ("licenceToken", "xyz", nullptr);
    answer.appendChild (product, nullptr);
    // Two children of one type that differ only in their title: matching children by type alone
    // would fold B into A.
    answer.appendChild (juce::ValueTree ("pack").setProperty ("title", "A", nullptr), nullptr);
    answer.appendChild (juce::ValueTree ("pack").setProperty ("title", "B", nullptr), nullptr);
    return answer;
}

// Looks at direct children only, because iterating a ValueTree does not descend; a node of the
// same type deeper down is not counted.
int countChildren (const juce::ValueTree& tree, const juce::Identifier& type)
{
    int n = 0;
    for (const auto& child : tree)
        n += child.hasType (type) ? 1 : 0;
    return n;
}

// The second merge must add to the first and not replace it: the email comes only from the log-in
// answer, the headline only from the user-info answer, and both are expected at the end.
TEST (UserDataStore, MergeTakesEveryPropertyButSecrets)
{
    UserDataStore store;
    store.merge (loginAnswer());

    // The user-info answer adds what the log-in answer lacks.
    store.merge (juce::ValueTree ("userData")
                     .setProperty ("userId", 42, nullptr)
                     .setProperty ("headline", "Scratch", nullptr)
                     .setProperty ("profile_image", "https://x/u42.jpg", nullptr)
                     .setProperty ("api_key", "k", nullptr));
    const auto tree = store.getTree();

    // The argument is the fallback. It differs from the stored address, so getting it back would
    // mean that the stored one was not found.
    EXPECT_EQ (store.getUserEmail ("nobody@x"), "dj@example.com");
    EXPECT_EQ (store.getUserId(), 42);
    EXPECT_EQ (store.getUserName(), "DJ");
    EXPECT_EQ (tree["label_name"].toString(), "Cut Records");
    EXPECT_EQ (tree["points"], juce::var (12));
    // The user-info answer names the id "userId"; it is kept under that name beside "id" and is
    // not folded into it.
    EXPECT_EQ (tree["userId"], juce::var (42));
    EXPECT_EQ (tree["headline"].toString(), "Scratch");
    EXPECT_EQ (tree["profile_image"].toString(), "https://x/u42.jpg");
    EXPECT_FALSE (tree.hasProperty ("password"));
    EXPECT_FALSE (tree.hasProperty ("session_token"));
    EXPECT_FALSE (tree.hasProperty ("api_key"));

    const auto product = tree.getChildWithName ("Gravik");
    // This has to stop the test: an invalid tree has no properties at all, so the check for
    // "licenceToken" below would pass without proving anything.
    ASSERT_TRUE (product.isValid());
    EXPECT_DOUBLE_EQ ((double) product["version"], 8.2);
    EXPECT_FALSE (product.hasProperty ("licenceToken"));
}

TEST (UserDataStore, LoggingInTwiceDoesNotDuplicateChildren)
{
    UserDataStore store;
    // Created before any merge, so this child takes index 0 and the answer's own "Gravik" child
    // has to be folded into it.
    store.getOrCreateChild ("Gravik").setProperty ("UISeedColor", "ff00ff00", nullptr);

    store.merge (loginAnswer());
    // Appending blindly would now give three "Gravik" children and four packs in place of one and
    // two.
    store.merge (loginAnswer());
    const auto tree = store.getTree();

    EXPECT_EQ (countChildren (tree, "Gravik"), 1);
    EXPECT_EQ (countChildren (tree, "pack"), 2);
    // Index 0 is the product child, so the packs stand at 1 and 2, in the order in which the
    // answer lists them.
    EXPECT_EQ (tree.getChild (1)["title"].toString(), "A");
    EXPECT_EQ (tree.getChild (2)["title"].toString(), "B");
    // What the program stored in the product child survives the merge.
    EXPECT_EQ (tree.getChildWithName ("Gravik")["UISeedColor"].toString(), "ff00ff00");
}

TEST (UserDataStore, ReadersFallBackWhenFieldsAreMissing)
{
    struct Case
    {
        juce::NamedValueSet properties;
        juce::String email, name;
        int id;
    };

    // The rows go from nothing stored to everything stored: "user_name" serves only when "name" is
    // missing, an id sent as the text "17" reads as the number 17, and -1 stands for no user.
    const Case cases[]{
        {{}, "guest@x", "", -1},
        {{{"user_name", "un"}}, "guest@x", "un", -1},
        {{{"name", "n"}, {"user_name", "un"}}, "guest@x", "n", -1},
        {{{"email", "a@b.c"}, {"id", "17"}}, "a@b.c", "", 17},
    };

    for (const auto& c : cases)
    {
        // A new store for each row, so that a property set by one row cannot fill a gap that the
        // next row tests.
        UserDataStore store;
        // getTree() hands out a reference-counted handle to the store's own node, so setting a
        // property on the temporary changes the store.
        for (const auto& p : c.properties)
            store.getTree().setProperty (p.name, p.value, nullptr);

        EXPECT_EQ (store.getUserEmail ("guest@x"), c.email);
        EXPECT_EQ (store.getUserName(), c.name);
        EXPECT_EQ (store.getUserId(), c.id);
    }
}

// Only the size is remembered, not the position: {5, 6, 300, 200} comes back as {0, 0, 300, 200}.
TEST (UserDataStore, EditorSizesLiveInChildrenNamedAfterTheLegalName)
{
    UserDataStore store;
    store.saveEditorSize ("Multi Band EQ", {5, 6, 300, 200});

    // The spaces are dropped to form the child's type, since a ValueTree type has to be a valid
    // identifier.
    EXPECT_TRUE (store.getTree().getChildWithName ("MultiBandEQ").isValid());
    EXPECT_EQ (store.loadEditorSize ("Multi Band EQ"), juce::Rectangle<int> (0, 0, 300, 200));
    // A size that was never saved reads as an empty rectangle, which a caller can tell from a real
    // one with isEmpty().
    EXPECT_EQ (store.loadEditorSize ("Never Opened"), juce::Rectangle<int>());

    // A name without a legal character has no child and no size.
    store.saveEditorSize ("???", {0, 0, 10, 10});
    EXPECT_EQ (store.loadEditorSize ("???"), juce::Rectangle<int>());
    // Digits count as legal characters; the space and the exclamation mark do not.
    EXPECT_EQ (UserDataStore::makeLegalName ("Overdrive 5!"), "Overdrive5");
}

TEST (UserDataStore, SavedFileHoldsNoSecretsAndReloadsInPlace)
{
    gravik::test::TempDataRoot folders;
    // The test does not create "Settings" itself; save() is expected to succeed with the file one
    // folder down.
    const auto file = folders.root.getChildFile ("Settings").getChildFile ("user");

    UserDataStore store;
    store.merge (loginAnswer());
    // A view may write straight into the tree; the file still gets no secret.
    store.getTree().setProperty ("authToken", "t0k3n", nullptr);
    // A second secret, inside a child, checks that the filter applied on saving goes below the
    // root as well.
    store.getOrCreateChild ("Gravik").setProperty ("sessionId", "s", nullptr);
    ASSERT_TRUE (store.save (file));

    const auto bytes = file.loadFileAsString();
    EXPECT_FALSE (bytes.contains ("t0k3n"));
    EXPECT_FALSE (bytes.contains ("hunter2"));

    UserDataStore reloaded;
    // The handle shares the store's node, so load() must fill that node in place. If it swapped in
    // a new tree, this handle would stay on the old one and the checks below would find no email.
    auto held = reloaded.getTree(); // a view holding the tree before the load
    ASSERT_TRUE (reloaded.load (file, "Gravik", 8.5));
    EXPECT_EQ (held["email"].toString(), "dj@example.com");
    EXPECT_FALSE (held.hasProperty ("authToken"));
    EXPECT_FALSE (held.getChildWithName ("Gravik").hasProperty ("sessionId"));
    // The version passed to load() wins over the saved one: the file was written with 8.2 and the
    // tree holds 8.5 afterwards.
    EXPECT_DOUBLE_EQ ((double) held.getChildWithName ("Gravik")["version"], 8.5);
}

TEST (UserDataStore, UnreadableOrForeignFilesLeaveALoggedOutUser)
{
    gravik::test::TempDataRoot folders;
    const auto file = folders.root.getChildFile ("user");

    // One text that is no tree and one empty file: both have to count as a failed load, not as a
    // valid user without properties.
    for (const auto& content : {juce::String ("not a tree"), juce::String()})
    {
        ASSERT_TRUE (file.replaceWithText (content));
        UserDataStore store;
        // Stands for a user already in memory. A failed load must clear it, or the old account
        // would seem to be still logged in.
        store.getTree().setProperty ("email", "stale@x", nullptr);
        EXPECT_FALSE (store.load (file, "Gravik", 8.29));
        EXPECT_EQ (store.getUserId(), -1);
        EXPECT_FALSE (store.getTree().hasProperty ("email"));
        EXPECT_TRUE (store.getTree().hasType ("userData"));
    }

    // A readable tree of another type is not user data.
    {
        // The block closes the stream, and so flushes it, before load() opens the same file.
        juce::FileOutputStream out (file);
        // A FileOutputStream on an existing file starts at its end, so it has to go back and cut
        // the old content off, or the new tree would follow the old bytes.
        out.setPosition (0);
        out.truncate();
        // The tree is well formed and carries an email, so its root type is the only ground for
        // refusing it.
        juce::ValueTree ("preset").setProperty ("email", "x@y", nullptr).writeToStream (out);
    }
    UserDataStore store;
    EXPECT_FALSE (store.load (file, "Gravik", 8.29));
    EXPECT_FALSE (store.getTree().hasProperty ("email"));
}

TEST (UserDataStore, RememberedFolderMustStillExist)
{
    gravik::test::TempDataRoot folders;
    const auto file = folders.root.getChildFile ("user");
    const auto gone = folders.root.getChildFile ("gone");
    const auto kept = folders.root.getChildFile ("kept");
    ASSERT_TRUE (kept.createDirectory());

    // "gone" is never created while "kept" is, so the two rounds differ only in whether the folder
    // exists when it is read back.
    for (const auto& folder : {gone, kept})
    {
        UserDataStore writer;
        writer.setDirectory (folder);
        ASSERT_TRUE (writer.save (file));

        UserDataStore reader;
        reader.load (file, "Gravik", 8.29);
        // A missing folder gives way to the user's desktop, so a file chooser opened there has a
        // real place to start.
        EXPECT_EQ (reader.getDirectory(),
                   folder == kept ? kept : juce::File::getSpecialLocation (juce::File::userDesktopDirectory));
    }
}

TEST (UserDataStore, SaveFailsCleanlyWhenTheFolderCannotBeMade)
{
    gravik::test::TempDataRoot folders;
    // A plain file at the folder's path makes creating the folder fail whatever rights the test
    // runs with, which removing write permission would not do for an administrator.
    const auto blocker = folders.root.getChildFile ("Settings");
    ASSERT_TRUE (blocker.replaceWithText ("a file where the folder should be"));

    UserDataStore store;
    store.merge (loginAnswer());
    EXPECT_FALSE (store.save (blocker.getChildFile ("user")));
    EXPECT_EQ (blocker.loadFileAsString(), "a file where the folder should be");
}

TEST (UserDataStore, SaveReplacesThePreviousFileWhole)
{
    gravik::test::TempDataRoot folders;
    const auto file = folders.root.getChildFile ("user");

    UserDataStore first;
    first.merge (loginAnswer());
    ASSERT_TRUE (first.save (file));

    UserDataStore second;
    // This store has an email but no id, so an id of 42 after the reload could only be left over
    // from the first file.
    second.getTree().setProperty ("email", "other@example.com", nullptr);
    ASSERT_TRUE (second.save (file));

    UserDataStore reader;
    ASSERT_TRUE (reader.load (file, "Gravik", 8.29));
    EXPECT_EQ (reader.getUserEmail ({}), "other@example.com");
    EXPECT_EQ (reader.getUserId(), -1);
    // No temporary file is left beside it.
    EXPECT_EQ (folders.root.getNumberOfChildFiles (juce::File::findFiles), 1);
}

// An answer nested deeper than the file's reader reads must not make the next start lose the user:
// what is written is what reads back, and everything the reader reaches is kept.
TEST (UserDataStore, AnAnswerDeeperThanTheFileReaderReadsStillReloads)
{
    gravik::test::TempDataRoot folders;
    const auto file = folders.root.getChildFile ("user");

    auto answer = loginAnswer();
    // Copies of a ValueTree share one node, so "level" can walk down the chain while "answer"
    // stays at the root.
    auto level = answer;
    // The root counts as depth 1, so the first nested child is 2 and the last is 70, each storing
    // its own depth.
    for (int depth = 2; depth <= 70; ++depth)
    {
        juce::ValueTree child ("nested");
        child.setProperty ("depth", depth, nullptr);
        level.appendChild (child, nullptr);
        level = child;
    }

    UserDataStore store;
    store.merge (answer);
    ASSERT_TRUE (store.save (file));

    UserDataStore next;
    // Loading must succeed as a whole: one branch that is too deep may be cut, but it must not
    // cost the email and id at the top.
    ASSERT_TRUE (next.load (file, "Gravik", 8.29));
    EXPECT_EQ (next.getUserEmail ({}), "dj@example.com");
    EXPECT_EQ (next.getUserId(), 42);

    int deepest = 1;
    // Follows the chain to the last link that survived; "deepest" ends as the depth stored in that
    // link, or stays 1 if none was kept.
    for (auto t = next.getTree().getChildWithName ("nested"); t.isValid(); t = t.getChildWithName ("nested"))
        deepest = (int) t["depth"];
    EXPECT_EQ (deepest, SafeValueTreeReader::defaultMaxDepth - 1) << "a tree's values count one level deeper";
}

// A file that fails to load leaves a logged-out user, but it is kept for the user: the next save
// writes a new file and never over it.
TEST (UserDataStore, AFileThatFailsToLoadIsSetAsideNotWrittenOver)
{
    gravik::test::TempDataRoot folders;
    const auto file = folders.root.getChildFile ("user");

    UserDataStore first;
    first.merge (loginAnswer());
    ASSERT_TRUE (first.save (file));
    juce::MemoryBlock bytes;
    ASSERT_TRUE (file.loadFileAsData (bytes));
    // Losing the last three bytes leaves a file that begins like a valid tree but ends too early,
    // as after an interrupted write.
    const juce::MemoryBlock damaged (bytes.getData(), bytes.getSize() - 3);
    ASSERT_TRUE (file.replaceWithData (damaged.getData(), damaged.getSize()));

    UserDataStore store;
    EXPECT_FALSE (store.load (file, "Gravik", 8.29));
    EXPECT_EQ (store.getUserId(), -1);
    // Saves to the very path that failed to load; this is the step that would destroy the damaged
    // data if it had not been set aside.
    ASSERT_TRUE (store.save (file));

    juce::MemoryBlock kept;
    ASSERT_TRUE (folders.root.getChildFile ("user.unreadable").loadFileAsData (kept));
    // The copy must match byte for byte, so that whatever can be recovered from it stays
    // recoverable.
    EXPECT_EQ (kept, damaged);
}

// Account ids are web numbers: one beyond the int range is never taken for another user or for none.
TEST (UserDataStore, AccountIdsBeyondTheIntRangeAreHeldAtItsEnd)
{
    // Pairs a stored id, in one of the types a var can hold, with the int expected from it.
    struct Case
    {
        juce::var stored;
        int expected;
    };

    // A plain cast to 32 bits would turn 4294967295 into -1, the value for no user, and
    // 4294967338, which is 4294967296 + 42, into user 42. Clamping gives the largest int for both.
    // The double and the text take the same limits, and 77 passes unchanged.
    for (const auto& c : {Case{(juce::int64) 4294967295LL, std::numeric_limits<int>::max()},
                          Case{(juce::int64) 4294967338LL, std::numeric_limits<int>::max()},
                          Case{-1.0e300, std::numeric_limits<int>::min()},
                          Case{"12345678901234", std::numeric_limits<int>::max()}, Case{77, 77}})
    {
        UserDataStore store;
        store.getTree().setProperty ("id", c.stored, nullptr);
        EXPECT_EQ (store.getUserId(), c.expected) << c.stored.toString();
    }
}
} // namespace UserDataStoreTests

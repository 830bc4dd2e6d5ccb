#include "core/SafeValueTreeReader.h"

#include <gtest/gtest.h>

#include <initializer_list>

namespace SafeValueTreeReaderTests
{

juce::MemoryBlock streamOf (const juce::ValueTree& tree)
{
    juce::MemoryOutputStream out;
    tree.writeToStream (out);
    return out.getMemoryBlock();
}

/** Bytes written out by hand: text pieces are copied with their terminating zero, numbers as bytes. */
struct Bytes
{
    Bytes& text (const char* s)
    {
        block.append (s, std::strlen (s) + 1);
        return *this;
    }

    Bytes& raw (std::initializer_list<int> values)
    {
        for (auto v : values)
        {
            const auto byte = (char) v;
            block.append (&byte, 1);
        }
        return *this;
    }

    juce::MemoryBlock block;
};

juce::ValueTree read (const juce::MemoryBlock& block)
{
    return SafeValueTreeReader::read (block.getData(), block.getSize());
}

juce::ValueTree nested (int depth)
{
    juce::ValueTree root ("level");
    auto current = root;
    for (int i = 1; i < depth; ++i)
    {
        juce::ValueTree child ("level");
        current.appendChild (child, nullptr);
        current = child;
    }
    return root;
}

// Everything the framework's writer can put in a stream comes back as the framework's own reader
// gives it back (both written out again give the same bytes), and bytes after the tree are ignored.
TEST (SafeValueTreeReader, ReadsEveryValueKindAsTheFrameworksReaderDoes)
{
    juce::ValueTree tree ("State");
    tree.setProperty ("int", -42, nullptr);
    tree.setProperty ("int64", -((juce::int64) 1 << 40), nullptr);
    tree.setProperty ("double", 1.0e38, nullptr);
    tree.setProperty ("nan", std::numeric_limits<double>::quiet_NaN(), nullptr);
    tree.setProperty ("on", true, nullptr);
    tree.setProperty ("off", false, nullptr);
    tree.setProperty ("text", juce::String (juce::CharPointer_UTF8 ("Pl\xc3\xa4tter \xe2\x9c\x93 \xf0\x9f\x8e\xa7")),
                      nullptr);
    tree.setProperty ("empty", juce::String(), nullptr);
    tree.setProperty ("blob", juce::var (juce::MemoryBlock ("\x00\x01\xff", 3)), nullptr);
    tree.setProperty ("noBlob", juce::var (juce::MemoryBlock()), nullptr);
    tree.setProperty ("void", juce::var(), nullptr);
    tree.setProperty ("undefined", juce::var::undefined(), nullptr);
    tree.setProperty ("list", juce::Array<juce::var> ({1, "a", juce::Array<juce::var> ({2.5, juce::var()})}), nullptr);
    tree.appendChild (juce::ValueTree ("child").setProperty ("x", 1, nullptr), nullptr);
    tree.appendChild (nested (10), nullptr);

    auto block = streamOf (tree);
    const auto frameworks = juce::ValueTree::readFromData (block.getData(), block.getSize());
    block.append ("trailing bytes", 14);

    const auto ours = read (block);
    ASSERT_TRUE (ours.isValid());
    EXPECT_EQ (streamOf (ours), streamOf (frameworks));
    EXPECT_TRUE (ours.getChild (1).getChild (0).isValid()) << "children keep their nesting";

    // Files that hold exactly one tree may ask for the whole input to be that tree.
    SafeValueTreeReader::Limits whole;
    whole.requireWholeInput = true;
    EXPECT_FALSE (SafeValueTreeReader::read (block.getData(), block.getSize(), whole).isValid());
    const auto exact = streamOf (tree);
    EXPECT_TRUE (SafeValueTreeReader::read (exact.getData(), exact.getSize(), whole).isValid());
}

// Each stream is damaged in one place; the framework's reader would loop, reserve, read past the end
// or keep a half-read tree. Every one must give no tree at all.
TEST (SafeValueTreeReader, RefusesEveryMalformedStream)
{
    struct Case
    {
        const char* what;
        juce::MemoryBlock block;
    };

    const Case cases[] = {
        {"no bytes", {}},
        {"a type without its terminator", Bytes().raw ({'T', 'r', 'e', 'e'}).block},
        {"an empty type", Bytes().raw ({0, 0, 0}).block},
        {"more properties than the bytes could hold", Bytes().text ("T").raw ({0x04, 0xff, 0xff, 0xff, 0x7f, 0}).block},
        {"315 million properties", Bytes().text ("T").raw ({0x04, 0xc0, 0x84, 0xc6, 0x12}).text ("p").raw ({0}).block},
        {"a negative property count", Bytes().text ("T").raw ({0x81, 0x01, 0}).block},
        {"the smallest int as a count", Bytes().text ("T").raw ({0x84, 0, 0, 0, 0x80, 0}).block},
        {"a count of five length bytes", Bytes().text ("T").raw ({0x05, 1, 0, 0, 0, 0, 0}).block},
        {"a count cut off", Bytes().text ("T").raw ({0x02, 0x01}).block},
        {"a property with an empty name", Bytes().text ("T").raw ({0x01, 0x01, 0, 0, 0}).block},
        {"more children than the bytes could hold",
         Bytes().text ("T").raw ({0, 0x01, 0x05}).text ("C").raw ({0, 0}).block},
        {"a child with an empty type", Bytes().text ("T").raw ({0, 0x01, 0x01, 0, 0, 0, 0}).block},
        {"an int of four bytes",
         Bytes().text ("T").raw ({0x01, 0x01}).text ("p").raw ({0x01, 0x04, 0x01, 0, 0, 0, 0}).block},
        {"a double of four bytes",
         Bytes().text ("T").raw ({0x01, 0x01}).text ("p").raw ({0x01, 0x05, 0x04, 0, 0, 0, 0, 0}).block},
        {"a boolean with a payload",
         Bytes().text ("T").raw ({0x01, 0x01}).text ("p").raw ({0x01, 0x02, 0x02, 0, 0}).block},
        {"an unknown value kind", Bytes().text ("T").raw ({0x01, 0x01}).text ("p").raw ({0x01, 0x01, 0x0a, 0}).block},
        {"a negative value size", Bytes().text ("T").raw ({0x01, 0x01}).text ("p").raw ({0x81, 0x01, 0x05, 0}).block},
        {"a value larger than the bytes left",
         Bytes().text ("T").raw ({0x01, 0x01}).text ("p").raw ({0x02, 0xff, 0x7f, 0x08, 0}).block},
        {"a text without its terminator",
         Bytes().text ("T").raw ({0x01, 0x01}).text ("p").raw ({0x01, 0x03, 0x05, 'a', 'b', 0}).block},
        {"a text that is not UTF-8",
         Bytes().text ("T").raw ({0x01, 0x01}).text ("p").raw ({0x01, 0x03, 0x05, 0xc3, 0, 0}).block},
        {"a type that is not UTF-8", Bytes().raw ({0xff, 0xfe, 0, 0, 0}).block},
        {"an array claiming more elements than its bytes",
         Bytes().text ("T").raw ({0x01, 0x01}).text ("p").raw ({0x01, 0x03, 0x07, 0x01, 0x09, 0}).block},
        {"an array whose elements end before its bytes do",
         Bytes().text ("T").raw ({0x01, 0x01}).text ("p").raw ({0x01, 0x05, 0x07, 0x01, 0x01, 0x00, 0x00, 0}).block},
    };

    for (const auto& c : cases)
        EXPECT_FALSE (read (c.block).isValid()) << c.what;

    // A stream cut anywhere is refused, never read in part.
    juce::ValueTree small ("State");
    small.setProperty ("a", 1, nullptr).setProperty ("b", "text", nullptr);
    small.appendChild (juce::ValueTree ("child").setProperty ("c", 2.0, nullptr), nullptr);
    const auto whole = streamOf (small);
    for (size_t size = 0; size < whole.getSize(); ++size)
        EXPECT_FALSE (SafeValueTreeReader::read (whole.getData(), size).isValid()) << "cut at " << size;
}

// The bound on counts is what the bytes could hold, not a guess: a stream packed as tightly as the
// format allows still reads.
TEST (SafeValueTreeReader, TightlyPackedStreamsStillRead)
{
    juce::ValueTree tree ("T");
    for (int i = 0; i < 40; ++i)
        tree.setProperty (juce::String::charToString ((juce::juce_wchar) ('A' + i)), juce::var(), nullptr);
    for (int i = 0; i < 40; ++i)
        tree.appendChild (juce::ValueTree ("c"), nullptr);
    tree.setProperty ("list", juce::Array<juce::var> ({juce::var(), juce::var(), juce::var()}), nullptr);

    const auto ours = read (streamOf (tree));
    ASSERT_TRUE (ours.isValid());
    EXPECT_TRUE (ours.isEquivalentTo (tree));
}

TEST (SafeValueTreeReader, NestingDeeperThanTheLimitIsRefused)
{
    SafeValueTreeReader::Limits limits;
    limits.maxDepth = 16;

    const auto atLimit = streamOf (nested (16));
    const auto beyond = streamOf (nested (17));
    EXPECT_TRUE (SafeValueTreeReader::read (atLimit.getData(), atLimit.getSize(), limits).isValid());
    EXPECT_FALSE (SafeValueTreeReader::read (beyond.getData(), beyond.getSize(), limits).isValid());

    // Arrays inside values count as levels too.
    juce::var array = juce::Array<juce::var>();
    for (int i = 0; i < 20; ++i)
        array = juce::Array<juce::var> ({array});
    const auto deepValue = streamOf (juce::ValueTree ("T").setProperty ("deep", array, nullptr));
    EXPECT_FALSE (SafeValueTreeReader::read (deepValue.getData(), deepValue.getSize(), limits).isValid());

    const auto defaults = streamOf (nested (300));
    EXPECT_FALSE (read (defaults).isValid()) << "the default limit holds without being asked for";
}

TEST (SafeValueTreeReader, FilesAreReadOnlyWithinTheSizeLimit)
{
    const juce::TemporaryFile temporary;
    const auto file = temporary.getFile();
    const auto tree =
        juce::ValueTree ("Settings").setProperty ("text", juce::String::repeatedString ("x", 1000), nullptr);
    const auto block = streamOf (tree);
    ASSERT_TRUE (file.replaceWithData (block.getData(), block.getSize()));

    EXPECT_TRUE (SafeValueTreeReader::readFile (file).isEquivalentTo (tree));

    SafeValueTreeReader::Limits small;
    small.maxBytes = 500;
    EXPECT_FALSE (SafeValueTreeReader::readFile (file, small).isValid());
    EXPECT_FALSE (SafeValueTreeReader::readFile (file.getSiblingFile ("missing")).isValid());
}

// The framework's writer puts a character in its shortest form: a name read in a longer form would
// be written back one byte short and no longer read (a 31-byte "Samples" section did that). Every
// name and text that is not well-formed UTF-8 is refused; what is read writes back and reads again.
TEST (SafeValueTreeReader, OnlyWellFormedUtf8IsReadSoThatWhatIsReadWritesBack)
{
    struct Case
    {
        const char* what;
        const char* bytes;
    };

    const Case malformed[] = {
        {"a dot in two bytes", "a\xc0\xae"},
        {"a terminator in two bytes", "a\xc0\x80z"},
        {"a slash in three bytes", "\xe0\x80\xaf"},
        {"an e-acute in three bytes", "\xe0\x83\xa9"},
        {"a UTF-16 surrogate half", "\xed\xa0\x80"},
        {"beyond U+10FFFF", "\xf4\x90\x80\x80"},
        {"cut short", "ab\xe2\x82"},
        {"a lone continuation byte", "\x80"},
    };

    for (const auto& c : malformed)
    {
        SCOPED_TRACE (c.what);
        EXPECT_FALSE (read (Bytes().text (c.bytes).raw ({0, 0}).block).isValid()) << "as a type";
        EXPECT_FALSE (read (Bytes().text ("Samples").raw ({1, 1}).text (c.bytes).raw ({0, 0}).block).isValid())
            << "as a property name";

        const auto length = (int) std::strlen (c.bytes) + 2; // marker, text, terminator
        EXPECT_FALSE (
            read (Bytes().text ("Samples").raw ({1, 1}).text ("t").raw ({1, length, 5}).text (c.bytes).raw ({0}).block)
                .isValid())
            << "as a text";
    }

    // Well-formed text of every length of character comes back byte for byte after a round trip.
    const auto* wellFormed = "a\xc3\xa9\xe2\x82\xac\xf0\x9f\x8e\xa7\xef\xbf\xbd\xf4\x8f\xbf\xbf";
    const auto length = (int) std::strlen (wellFormed) + 2;
    const auto block =
        Bytes().text (wellFormed).raw ({1, 1}).text (wellFormed).raw ({1, length, 5}).text (wellFormed).raw ({0}).block;
    const auto tree = read (block);
    ASSERT_TRUE (tree.isValid());
    EXPECT_EQ (streamOf (tree), block);
    EXPECT_TRUE (read (streamOf (tree)).isEquivalentTo (tree));
}

// A tree adds each property by searching those it has: the reader refuses a tree stating more than
// its limit, which keeps the work linear in the input.
TEST (SafeValueTreeReader, TreesWithMorePropertiesThanTheLimitAreRefused)
{
    auto withProperties = [] (int count)
    {
        juce::ValueTree tree ("T");
        for (int i = 0; i < count; ++i)
            tree.setProperty ("p" + juce::String (i), i, nullptr);
        juce::ValueTree root ("Root");
        root.appendChild (tree, nullptr);
        return streamOf (root);
    };

    const auto limit = SafeValueTreeReader::defaultMaxPropertiesPerTree;
    EXPECT_TRUE (read (withProperties (limit)).isValid());
    EXPECT_FALSE (read (withProperties (limit + 1)).isValid());

    SafeValueTreeReader::Limits few;
    few.maxPropertiesPerTree = 3;
    const auto three = withProperties (3), four = withProperties (4);
    EXPECT_TRUE (SafeValueTreeReader::read (three.getData(), three.getSize(), few).isValid());
    EXPECT_FALSE (SafeValueTreeReader::read (four.getData(), four.getSize(), few).isValid());
}
} // namespace SafeValueTreeReaderTests

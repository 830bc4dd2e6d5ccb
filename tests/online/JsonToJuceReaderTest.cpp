#include "online/JsonToJuceReader.h"
#include "core/SafeValueTreeReader.h"

#include <gtest/gtest.h>

namespace JsonToJuceReaderTests
{

/** The tree written out with its property order and value types, so one text compares shape,
    order and types at once: type{name=value:kind ...}[children...]. */
juce::String describe (const juce::ValueTree& tree)
{
    juce::String text = tree.getType().toString() + "{";

    for (int i = 0; i < tree.getNumProperties(); ++i)
    {
        auto name = tree.getPropertyName (i);
        const auto& value = tree.getProperty (name);

        juce::String kind = value.isBool()     ? "b"
                            : value.isInt()    ? "i"
                            : value.isInt64()  ? "L"
                            : value.isDouble() ? "d"
                            : value.isString() ? "s"
                            : value.isVoid()   ? "void"
                                               : "?";

        text << (i > 0 ? " " : "") << name.toString() << "=" << value.toString() << ":" << kind;
    }

    text << "}";

    if (tree.getNumChildren() > 0)
    {
        text << "[";
        for (int i = 0; i < tree.getNumChildren(); ++i)
            text << (i > 0 ? " " : "") << describe (tree.getChild (i));
        text << "]";
    }

    return text;
}

struct Case
{
    const char* json;
    bool parses;
    const char* shape;
};

const Case cases[] = {
    // Members are walked from the last to the first; numbers keep their type, texts stay texts.
    {R"({"a": 1, "b": "x"})", true, "response{b=x:s a=1:i}"},
    {R"({"big": 12345678901234, "ratio": 0.5, "on": true, "off": false, "none": null})", true,
     "response{none=:void off=0:b on=1:b ratio=0.5:d big=12345678901234:L}"},
    // Plain array elements become texts named by their index; objects in arrays become "object".
    {R"({"list": [1, "two", null, {"k": true}]})", true, "response{}[list{0=1:s 1=two:s 2=:s}[object{k=1:b}]]"},
    {R"([[1, 2], [3]])", true, "response{}[object{0=1:s 1=2:s} object{0=3:s}]"},
    {R"([true, false])", true, "response{0=1:s 1=0:s}"},
    // Nested objects and arrays become children named after their member, last member first.
    {R"({"pagination": {"page": 2, "pages": 5}, "packs": [{"id": 4}, {"id": 9}]})", true,
     "response{}[packs{}[object{id=4:i} object{id=9:i}] pagination{pages=5:i page=2:i}]"},
    {R"({"empty": {}, "nothing": []})", true, "response{}[nothing{} empty{}]"},
    // Texts that hold nothing convert to nothing but still count as parsed.
    {"[]", true, "response{}"},
    {"{}", true, "response{}"},
    {"", true, "response{}"},
    {" \r\n\t", true, "response{}"},
    // Anything that is not a JSON object or array is refused.
    {"42", false, "response{}"},
    {"<html><body>502 Bad Gateway</body></html>", false, "response{}"},
    {R"({"packs": [{"id": 4,, "name": )", false, "response{}"},
    {R"({"a": 1)", false, "response{}"},
};

TEST (JsonToJuceReader, ConvertsAnswersIntoTreesOfTheExpectedShape)
{
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.json);
        juce::ValueTree tree ("response");
        JsonToJuceReader reader;

        EXPECT_EQ (reader.parseToValueTree (c.json, tree), c.parses);
        EXPECT_EQ (describe (tree), juce::String (c.shape));
        EXPECT_EQ (reader.getLastError().isEmpty(), c.parses);
    }
}

TEST (JsonToJuceReader, FillsTheGivenTreeWithoutClearingIt)
{
    juce::ValueTree tree ("userData");
    tree.setProperty ("email", "a@b.c", nullptr);
    JsonToJuceReader reader;

    ASSERT_TRUE (reader.parseToValueTree (R"({"id": 7, "email": "new@b.c"})", tree));
    EXPECT_EQ (describe (tree), "userData{email=new@b.c:s id=7:i}");

    // A failed parse leaves what was there.
    EXPECT_FALSE (reader.parseToValueTree (R"({"id": )", tree));
    EXPECT_EQ (describe (tree), "userData{email=new@b.c:s id=7:i}");
}

TEST (JsonToJuceReader, RefusesNestingBeyondItsLimitWithoutRunningTheStackOut)
{
    auto nested = [] (int depth, const char* open, const char* close)
    { return juce::String::repeatedString (open, depth) + juce::String::repeatedString (close, depth); };

    struct DepthCase
    {
        juce::String json;
        bool parses;
    };

    const DepthCase depthCases[] = {
        {nested (JsonToJuceReader::maximumDepth, "[", "]"), true},
        {nested (JsonToJuceReader::maximumDepth + 1, "[", "]"), false},
        {nested (200000, "[", "]"), false},
        {nested (200000, "{\"a\":", "}"), false},
        {juce::String::repeatedString ("[", 200000), false}, // never closed
        // Brackets inside texts do not count as nesting.
        {"{\"text\": \"" + juce::String::repeatedString ("[{", 5000) + "\"}", true},
    };

    for (const auto& c : depthCases)
    {
        SCOPED_TRACE (c.json.substring (0, 40));
        juce::ValueTree tree ("response");
        JsonToJuceReader reader;

        EXPECT_EQ (reader.parseToValueTree (c.json, tree), c.parses);
        EXPECT_EQ (reader.getLastError().isNotEmpty(), !c.parses);

        if (!c.parses)
            EXPECT_EQ (tree.getNumChildren() + tree.getNumProperties(), 0);
    }

    // The deepest accepted answer converts all the way down.
    juce::ValueTree tree ("response");
    JsonToJuceReader reader;
    auto levels = JsonToJuceReader::maximumDepth - 1;
    auto deepest =
        juce::String::repeatedString ("{\"a\":", levels) + "{\"leaf\":1}" + juce::String::repeatedString ("}", levels);
    ASSERT_TRUE (reader.parseToValueTree (deepest, tree));

    int depth = 0;
    for (auto t = tree; t.getNumChildren() > 0; t = t.getChild (0))
        ++depth;

    EXPECT_EQ (depth, JsonToJuceReader::maximumDepth - 1);
}

/** A text holding the bytes exactly as given, even where they are not UTF-8 (as a text taken over
    from raw bytes without decoding is). */
juce::String rawText (const std::string& bytes)
{
    return juce::String (juce::CharPointer_UTF8 (bytes.data()), juce::CharPointer_UTF8 (bytes.data() + bytes.size()));
}

std::string repeated (const std::string& unit, int times)
{
    std::string text;
    text.reserve (unit.size() * (size_t) times);
    for (int i = 0; i < times; ++i)
        text += unit;
    return text;
}

TEST (JsonToJuceReader, DepthGuardReadsTextsAsTheParserDoes)
{
    constexpr int deep = 75000; // far beyond what the parser's recursion survives
    const auto nest = repeated ("[", deep) + repeated ("]", deep);

    struct GuardCase
    {
        const char* name;
        std::string json;
        bool parses;
    };

    const GuardCase guardCases[] = {
        // The parser also takes single-quoted texts: closers or a double quote inside one must not
        // hide the nesting that follows.
        {"closers in a single-quoted text", "['" + repeated ("]", deep) + "', " + nest + "]", false},
        {"double quote in a single-quoted text", "['\"', " + nest + "]", false},
        {"escaped quotes", "[\"\\\"\", '\\'', " + nest + "]", false},
        {"closers first", repeated ("]", deep) + nest, false},
        {"invalid bytes before closers", "[" + repeated ("\xC9][", deep) + "]", false},
        {"brackets in single-quoted texts are text", "['" + repeated ("[{", 5000) + "']", true},
        // Texts that end inside a string or on a broken character end the scan there.
        {"text running to the end", "[\"abc", false},
        {"single-quoted text running to the end", "['abc", false},
        {"broken character at the end of a text", "[\"\xF0", false},
        {"broken character at the end", "[\xE9", false},
        {"escape at the end", "[\"\\", false},
    };

    for (const auto& c : guardCases)
    {
        SCOPED_TRACE (c.name);
        juce::ValueTree tree ("response");
        JsonToJuceReader reader;

        EXPECT_EQ (reader.parseToValueTree (rawText (c.json), tree), c.parses);
        EXPECT_EQ (reader.getLastError().isEmpty(), c.parses);
    }
}

TEST (JsonToJuceReader, NumbersThatTheParserCannotHoldAreRefused)
{
    struct NumberCase
    {
        const char* json;
        bool parses;
        const char* shape;
    };

    const NumberCase numberCases[] = {
        {"[9223372036854775807, -9223372036854775807]", true,
         "response{0=9223372036854775807:s 1=-9223372036854775807:s}"},
        {"{\"a\": - 5, \"b\": 1.12345678901234567890123, \"c\": 1e-300, \"d\": 2E+3}", true,
         "response{d=2000.0:d c=1.0e-300:d b=1.123456789012346:d a=-5:i}"},
        {"{\"e\": 1e000000000000000000007}", true, "response{e=1.0e7:d}"},
        {"[9223372036854775808]", false, "response{}"},
        {"[123456789012345678901234567890]", false, "response{}"},
        {"[12345678901234567890.5]", false, "response{}"},
        {"[1e99999999999]", false, "response{}"},
        {"[-", false, "response{}"},
        {"[- ", false, "response{}"},
        {"[-x12345678901234567]", false, "response{}"},
    };

    for (const auto& c : numberCases)
    {
        SCOPED_TRACE (c.json);
        juce::ValueTree tree ("response");
        JsonToJuceReader reader;

        EXPECT_EQ (reader.parseToValueTree (c.json, tree), c.parses);
        EXPECT_EQ (describe (tree), juce::String (c.shape));
    }
}

TEST (JsonToJuceReader, TextThatIsNotUtf8IsReadAsAnswersFromTheNetworkAre)
{
    // Text in a single-byte code page is read as Windows-1252 whole, as the framework reads an answer
    // that is not UTF-8 off the network.
    juce::ValueTree tree ("response");
    JsonToJuceReader reader;

    ASSERT_TRUE (reader.parseToValueTree (rawText ("{\"name\": \"Caf\xE9 \xC3\xA9t\xE9\"}"), tree));
    EXPECT_EQ (tree["name"].toString(),
               juce::String (juce::CharPointer_UTF8 ("Caf\xC3\xA9 \xC3\x83\xC2\xA9t\xC3\xA9")));
}

TEST (JsonToJuceReader, RefusesObjectsAndArraysWithMoreMembersThanItsLimit)
{
    // Members are added by searching the ones already there: an answer of a few hundred kilobytes
    // would otherwise take minutes.
    // Objects, which become children: plain values become properties, which have a lower limit.
    auto array = [] (int members)
    {
        juce::StringArray items;
        for (int i = 0; i < members; ++i)
            items.add ("{}");
        return "{\"list\": [" + items.joinIntoString (",") + "], \"other\": [1, 2]}";
    };

    for (const auto& [members, parses] :
         {std::pair (JsonToJuceReader::maximumEntries, true), std::pair (JsonToJuceReader::maximumEntries + 1, false)})
    {
        SCOPED_TRACE (members);
        juce::ValueTree tree ("response");
        JsonToJuceReader reader;

        EXPECT_EQ (reader.parseToValueTree (array (members), tree), parses);

        if (parses)
            EXPECT_EQ (tree.getChildWithName ("list").getNumChildren(), members);
    }
}

// Answers end up in the user data and library files, whose reader refuses trees nested deeper than
// 64 levels or holding more than its limit of properties: an answer that would make such a tree is
// refused here, so no file is written that the next start cannot read.
TEST (JsonToJuceReader, AnswersBeyondWhatTheFilesReadBackAreRefused)
{
    auto plainMembers = [] (int count)
    {
        juce::StringArray members;
        for (int i = 0; i < count; ++i)
            members.add ("\"m" + juce::String (i) + "\":" + juce::String (i));
        return "{" + members.joinIntoString (",") + "}";
    };
    auto plainElements = [] (int count) { return "[" + juce::String::repeatedString ("1,", count - 1) + "1]"; };
    auto nestedObjects = [] (int depth) {
        return juce::String::repeatedString ("{\"a\":", depth - 1) + "{}"
               + juce::String::repeatedString ("}", depth - 1);
    };

    const auto limit = SafeValueTreeReader::defaultMaxPropertiesPerTree;
    struct Case
    {
        const char* what;
        juce::String json;
        bool parses;
    };

    const Case cases[] = {
        {"an account answer 70 levels deep", nestedObjects (70), false},
        {"one just deeper than the files leave room for", nestedObjects (SafeValueTreeReader::defaultMaxDepth / 2 + 1),
         false},
        {"plain members up to the limit", plainMembers (limit), true},
        {"one plain member more", plainMembers (limit + 1), false},
        {"one plain element more, deep inside", "{\"a\":{\"b\":" + plainElements (limit + 1) + "}}", false},
        {"many objects, each within the limit", "[" + juce::String::repeatedString ("{\"x\":1},", 3000) + "{}]", true},
    };

    for (const auto& c : cases)
    {
        juce::ValueTree tree ("response");
        JsonToJuceReader reader;
        EXPECT_EQ (reader.parseToValueTree (c.json, tree), c.parses) << c.what;
        EXPECT_EQ (reader.getLastError().isNotEmpty(), !c.parses) << c.what;

        if (c.parses)
        {
            juce::MemoryOutputStream stored;
            tree.writeToStream (stored);
            EXPECT_TRUE (SafeValueTreeReader::read (stored.getData(), stored.getDataSize()).isValid()) << c.what;
        }
    }
}

} // namespace JsonToJuceReaderTests

#include "online/JsonToJuceReader.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/ByteMutator.h"

#include <gtest/gtest.h>

namespace JsonRobustnessTests
{

// Answers as the web service sends them: a preset page, the pack list, a user record, the news.
const std::string realAnswers[]{
    R"({"presets":[{"id":1,"name":"A","preset_name":"A","pack":"P","pack_id":3,"user_name":"u","product_name":"Gravik","product_version":"8.29","tags":"t","comments":"c","download_link":"https://api.veltrin.example/presets/download_preset/?preset_name=A","preview_link":"https://api.veltrin.example/media/A_p.mp3","asset":{"id":7,"download_link":"https://api.veltrin.example/a","preview_link":"https://api.veltrin.example/b"}},{"id":2,"name":"Caf\u00e9 Cut","pack_id":-3,"bpm":92.5,"length":6.5e1,"active":true,"parent":null}],"pagination":{"page":1,"pages":3}})",
    R"({"packs":[{"id":3,"name":"P","image_link":"https://api.veltrin.example/p.png","installer_link_win":"https://api.veltrin.example/p.exe","preset_count":12,"presets":["A","B","C \"quoted\""]},{"id":1,"name":"User"}]})",
    R"({"userId":42,"id":42,"name":"N","user_name":"n","headline":"h\tline\n","url":"u","profile_image":"https://api.veltrin.example/u42.jpg","label_name":"L"})",
    R"([{"headline":"H","body":"B","action":"Get","action_url":"https://api.veltrin.example/pack.zip","news_image":"https://api.veltrin.example/n.png"},[1,2,[3,[4]]],"x",-0.5])",
};

/** Type names and property names of the tree, depth first: what a reader of the answer walks. */
void describeShape (const juce::ValueTree& tree, juce::String& shape, int depth, int& deepest)
{
    deepest = juce::jmax (deepest, depth);
    shape << tree.getType().toString() << "(";

    for (int i = 0; i < tree.getNumProperties(); ++i)
        shape << tree.getPropertyName (i).toString() << ",";

    for (const auto& child : tree)
        describeShape (child, shape, depth + 1, deepest);

    shape << ")";
}

/** One mutated answer: one to three mutations of one of the real answers. */
std::string mutate (gravik::test::ByteMutator& mutator)
{
    auto text = realAnswers[mutator.below (std::size (realAnswers))];

    for (auto steps = 1 + mutator.below (3); steps > 0; --steps)
    {
        switch (mutator.below (8))
        {
            case 0:
                mutator.flipBits (text);
                break;
            case 1:
                mutator.truncate (text);
                break;
            case 2:
                mutator.splice (text, realAnswers[mutator.below (std::size (realAnswers))]);
                break;
            case 3:
                mutator.repeatSlice (text, 32 * 1024);
                break;
            case 4:
            {
                // Deep nesting, behind quotes of both kinds at times.
                const char* const openers[]{"[", "{\"a\":", "['", "[\"", "{\"a\":'", "]"};
                const std::string opener = openers[mutator.below (std::size (openers))];
                std::string nest;

                for (auto times = 100 + mutator.below (20000); times > 0; --times)
                    nest += opener;

                text.insert (mutator.below (text.size() + 1), nest);
                break;
            }
            case 5:
            {
                // Numbers no 64-bit integer or exponent holds.
                const char* const numbers[]{"99999999999999999999999",
                                            "-9223372036854775809",
                                            "1e99999999999",
                                            "1e-99999",
                                            "123456789.123456789e308",
                                            "-",
                                            "- ",
                                            "0.000000000000000000000001"};
                text.insert (mutator.below (text.size() + 1), numbers[mutator.below (std::size (numbers))]);
                break;
            }
            case 6:
                mutator.insertInvalidUtf8 (text);
                break;
            default:
            {
                // The parser's other quote mark.
                for (auto& c : text)
                    if (c == '"' && mutator.below (4) == 0)
                        c = '\'';
                break;
            }
        }
    }

    return text;
}

TEST (JsonToJuceReaderRobustness, MutatedAnswersAreReadOrRefusedQuicklyAndSoundly)
{
    constexpr int inputs = 4000;
    constexpr double perInputLimitMs = 10000.0;                   // generous: sanitizers slow the parser down
    constexpr std::size_t perInputBytesLimit = 256 * 1024 * 1024; // inputs stay below a few hundred kilobytes
    gravik::test::ByteMutator mutator (0x5eed0001);

    int parsed = 0;

    for (int i = 0; i < inputs; ++i)
    {
        const auto bytes = mutate (mutator);
        SCOPED_TRACE ("input " + juce::String (i) + ": "
                      + juce::String::toHexString (bytes.data(), juce::jmin (64, (int) bytes.size())));

        // Half as the network reads it, half holding the bytes as they are.
        const auto text = i % 2 == 0 ? juce::String::createStringFromData (bytes.data(), (int) bytes.size())
                                     : juce::String (juce::CharPointer_UTF8 (bytes.data()),
                                                     juce::CharPointer_UTF8 (bytes.data() + bytes.size()));

        juce::ValueTree tree ("response");
        JsonToJuceReader reader;
        bool accepted = false;
        double elapsedMs = 0;
        std::size_t allocatedBytes = 0;

        {
            gravik::test::ScopedAllocationCounter counter;
            const auto start = juce::Time::getMillisecondCounterHiRes();
            accepted = reader.parseToValueTree (text, tree);
            elapsedMs = juce::Time::getMillisecondCounterHiRes() - start;
            allocatedBytes = counter.bytes();
        }

        ASSERT_LT (elapsedMs, perInputLimitMs);
        ASSERT_LT (allocatedBytes, perInputBytesLimit);
        ASSERT_EQ (reader.getLastError().isEmpty(), accepted);

        if (!accepted)
        {
            ASSERT_EQ (tree.getNumProperties() + tree.getNumChildren(), 0);
            continue;
        }

        ++parsed;
        juce::String shape;
        int depth = 0;
        describeShape (tree, shape, 0, depth);
        ASSERT_LE (depth, JsonToJuceReader::maximumDepth);

        // What was read, written out again, reads back into the same shape (a blank text reads as
        // nothing, which has no written form).
        const auto& value = reader.getParsedValue();

        if (!value.isArray() && value.getDynamicObject() == nullptr)
            continue;

        juce::ValueTree again ("response");
        JsonToJuceReader rereader;
        ASSERT_TRUE (rereader.parseToValueTree (juce::JSON::toString (value, true), again)) << rereader.getLastError();

        juce::String shapeAgain;
        int depthAgain = 0;
        describeShape (again, shapeAgain, 0, depthAgain);
        ASSERT_EQ (shapeAgain, shape);
    }

    // The mutations leave enough answers readable for the checks of sound results to mean something.
    EXPECT_GT (parsed, inputs / 10);
}

} // namespace JsonRobustnessTests

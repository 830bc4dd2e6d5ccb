#pragma once

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

/** Turns the web service's JSON answers into value trees, so the rest of the program reads answers
    with the same tree operations it uses for presets, the library and the user data.

    Object members become properties (plain values) or children named after the member (objects and
    arrays); members are walked from the last to the first. Array elements that are plain values
    become text properties named "0", "1", ...; elements that are objects or arrays become children
    of type "object". Used on whichever thread received the answer (a web client's worker, a
    download thread, or a caller that fetched at once); one reader serves one thread at a time.
*/
class JsonToJuceReader
{
public:
    /** Deeper answers are refused: the framework's parser and the conversion both recurse, and a
        hostile or broken answer must not run the stack out. Real answers nest a handful of levels. */
    static constexpr int maximumDepth = 200;

    JsonToJuceReader() = default;

    /** Parses the text and fills the given tree in place (it keeps its type and is not cleared
        first). Returns true when the text parsed; an empty or blank text parses to nothing and
        returns true. On failure the tree is left as it was and getLastError() says why. */
    bool parseToValueTree (const juce::String& jsonText, juce::ValueTree& tree);

    /** Why the last parse failed; empty after a success. */
    const juce::String& getLastError() const noexcept { return lastError; }

    /** The value of the last successful parse (void at first). */
    const juce::var& getParsedValue() const noexcept { return parsed; }

    /** Converts a parsed JSON object or array into the tree; false (and no change) for any other
        value. Exposed for callers that already hold a parsed value. */
    static bool convertObject (const juce::var& value, juce::ValueTree& tree);

private:
    static void convertArray (const juce::var& array, juce::ValueTree& tree);
    static bool nestsDeeperThan (const juce::String& jsonText, int limit);

    juce::var parsed;
    juce::String lastError;

    JUCE_DECLARE_NON_COPYABLE (JsonToJuceReader)
};

#pragma once

#include "core/SafeValueTreeReader.h"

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
        hostile or broken answer must not run the stack out. Real answers nest a handful of levels.
        Answers are kept in the user data and the library files, a level or two below their roots,
        and read back by the bounded tree reader: half its depth leaves room for where they go. */
    static constexpr int maximumDepth = SafeValueTreeReader::defaultMaxDepth / 2;

    /** An object or array with more plain values than this (which all become properties of one tree)
        is refused: the bounded tree reader would not read such a tree back from a file. */
    static constexpr int maximumPlainValues = SafeValueTreeReader::defaultMaxPropertiesPerTree;

    /** Objects and arrays with more members are refused: both the parser and the tree add a member
        by searching the ones already there, so the time grows with the square of the count. Real
        answers hold a page of results. */
    static constexpr int maximumEntries = 10000;

    JsonToJuceReader() = default;

    /** Parses the text and fills the given tree in place (it keeps its type and is not cleared
        first). Returns true when the text parsed; an empty or blank text parses to nothing and
        returns true. On failure the tree is left as it was and getLastError() says why.

        A text that is not valid UTF-8 is read as Windows-1252, as the framework reads such an answer
        off the network. Before parsing, the text is walked the way the framework's parser reads it;
        what that parser cannot take safely is refused: nesting beyond maximumDepth, more than
        maximumEntries members, integers beyond 64 bits, exponents of more than nine digits and a
        minus without a digit after it. After parsing, an object or array with more than
        maximumPlainValues plain values is refused. */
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
    /** True when an object or array in the value holds more than maximumPlainValues plain values. */
    static bool hasTooManyPlainValues (const juce::var& value);
    /** The digits of an exponent the parser can gather without overflowing. */
    static constexpr int maximumExponentDigits = 9;

    /** Why the framework's parser cannot take the text safely; empty when it can. */
    static juce::String findUnsafeInput (const juce::String& jsonText);

    /** Checks the number that begins with the given character (a digit or a minus), leaving p after it. */
    static juce::String checkNumber (juce::juce_wchar first, juce::String::CharPointerType& p);

    juce::var parsed;
    juce::String lastError;

    JUCE_DECLARE_NON_COPYABLE (JsonToJuceReader)
};

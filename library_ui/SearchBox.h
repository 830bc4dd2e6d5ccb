#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The search field of the content browser: an editable label that shows its placeholder word with a
    search icon while empty, and the query with a clearing "X" at its right end otherwise.

    The text never stays empty: emptying it puts the placeholder back (with a change message), so
    listeners always read a word; the search panel treats the placeholder as "no search". A press on
    the square at the right end clears the query. Message thread only.
*/
class SearchBox : public juce::Label
{
public:
    SearchBox (const juce::String& componentName, const juce::String& placeholderText);

    const juce::String& getPlaceholder() const noexcept { return placeholder; }

    /** True when the box shows its placeholder (or nothing but blanks): it then draws the search icon
        and the word "Search"; otherwise the query and the "X". */
    bool showsPlaceholder() const;

    void paint (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void textWasChanged() override;
    void editorShown (juce::TextEditor*) override;

private:
    const juce::String placeholder;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SearchBox)
};

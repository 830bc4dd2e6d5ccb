#pragma once

#include "online/API_Adaptor.h"
#include "widgets/ColorShiftingComponent.h"
#include "widgets/ImageBox.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** The "NEWS" section of the account panel: the maker's news, asked of the web service once when
    the list is made, one item per entry with its picture, headline, body and, when the entry has
    one, an action button that installs a preset pack (a ".zip" link, through the content library's
    download from the service) or opens a web page (an "http", "https" or "ftp" link) in the browser.

    Until an answer arrives, and when none comes (no connection), the list stays empty; nothing is
    asked again. The list grows to hold its items and never shrinks itself. Message thread only.
*/
class NewsList : public ColorShiftingComponent, public juce::ChangeListener
{
public:
    class NewsItem;

    NewsList();
    ~NewsList() override;

    /** The address the news are asked at. */
    static juce::URL newsAddress();

    /** The bounds of item i in a list of the width. */
    static juce::Rectangle<int> itemBounds (int index, int listWidth);

    int getNumItems() const noexcept { return items.size(); }
    NewsItem* getItem (int index) const noexcept { return items[index]; }
    API_Adaptor& getWebClient() noexcept { return webClient; }

    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void resized() override;
    void paint (juce::Graphics&) override;

private:
    API_Adaptor webClient;
    juce::OwnedArray<NewsItem> items;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NewsList)
};

/** One news entry: picture, headline, body and the optional action button. */
class NewsList::NewsItem : public ColorShiftingComponent, public juce::Button::Listener
{
public:
    explicit NewsItem (juce::ValueTree entry);
    ~NewsItem() override;

    /** What the action link does. */
    enum class Action
    {
        none,
        installPack, // a link ending in ".zip" (exactly so)
        openWebPage  // any other link that starts with "http:", "https:" or "ftp:" (any case)
    };
    static Action actionFor (const juce::String& link);

    /** Opens a web page; the default browser unless a test replaces it. */
    static std::function<bool (const juce::URL&)>& webPageOpener();

    const juce::ValueTree& getEntry() const noexcept { return entry; }
    ImageBox& getPicture() noexcept { return picture; }
    juce::TextButton& getActionButton() noexcept { return actionButton; }

    void buttonClicked (juce::Button*) override;
    void resized() override;
    void paint (juce::Graphics&) override;

private:
    juce::ValueTree entry;
    ImageBox picture;
    juce::TextButton actionButton;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NewsItem)
};

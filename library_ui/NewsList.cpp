/*
 * Asks the web service for the news once, turns the answer into a column of items and acts on the
 * button of an item. The constructor listens to the client before it sends the request;
 * changeListenerCallback() later picks the answer out of the client's results and rebuilds the
 * items, and resized() places them. Each item keeps its entry's tree and reads the texts and the
 * link from it when it paints or is clicked.
 */
#include "library_ui/NewsList.h"

#include "library/LibraryManager.h"
#include "library_ui/LibraryServices.h"
#include "look/PaintHelpers.h"
#include "look/Palette.h"
#include "online/ApiSettings.h"

NewsList::NewsList()
{
    webClient.addChangeListener (this);
    webClient.performRequest (newsAddress(), false);
}

NewsList::~NewsList() { webClient.removeChangeListener (this); }

juce::URL NewsList::newsAddress()
{
    return ApiSettings::endpoint ("marketing/get_news/").withParameter ("OS", "Windows");
}

// At width 500 a row is 200 high: item 0 gets {2, 2, 486, 198} and item 1 starts at y 202, which
// leaves a gap of 2 pixels.
juce::Rectangle<int> NewsList::itemBounds (int index, int listWidth)
{
    const auto rowHeight = (double) listWidth / 2.5;
    return {2, (int) ((double) index * rowHeight + 2.0), listWidth - 14, (int) (rowHeight - 2.0)};
}

void NewsList::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source != &webClient)
        return;

    if (webClient.getResults().size() > 9)
        webClient.purgeOldResults();

    // Both addresses are compared without their parameters, so "OS" plays no part in the match.
    const auto address = newsAddress().toString (false);
    const auto results = webClient.getResults();

    for (const auto& result : results)
    {
        if (result.isDownload || result.url.toString (false) != address)
            continue;

        // The old items are deleted here, so pointers from getItem() do not outlast a new answer.
        removeAllChildren();
        items.clear();

        for (const auto& entry : result.tree)
            addAndMakeVisible (items.add (new NewsItem (entry)));

        // The list's own size has not changed, so the new items would get no bounds without this
        // call.
        resized();
        repaint();
        return;
    }
}

void NewsList::resized()
{
    if (items.isEmpty())
        return;

    for (int i = 0; i < items.size(); ++i)
        items[i]->setBounds (itemBounds (i, getWidth()));

    // With three items at width 500 the last one ends at 600, so 604 is needed. setSize() calls
    // resized() again, but the height then fits and the second pass ends there.
    const auto needed = items.getLast()->getBottom() + 4;
    if (getHeight() < needed)
        setSize (getWidth(), needed);
}

void NewsList::paint (juce::Graphics& g) { g.fillAll (findColour (Palette::backgroundColourId)); }

//==============================================================================
NewsList::NewsItem::NewsItem (juce::ValueTree entryToShow) : entry (std::move (entryToShow))
{
    picture.setDrawMode (ImageBox::fillKeepingProportions);
    addAndMakeVisible (picture);
    // Added hidden, and shown below only if the entry names an action.
    addChildComponent (actionButton);
    actionButton.addListener (this);

    const auto action = entry["action"].toString();
    actionButton.setButtonText (action);
    actionButton.setVisible (action.isNotEmpty());

    if (entry.hasProperty ("news_image"))
        picture.setSource (entry["news_image"].toString());
}

NewsList::NewsItem::~NewsItem() { actionButton.removeListener (this); }

NewsList::NewsItem::Action NewsList::NewsItem::actionFor (const juce::String& link)
{
    // Tested before the schemes, so an https link ending in ".zip" installs a pack, while one
    // ending in ".ZIP" opens in the browser.
    if (link.endsWith (".zip"))
        return Action::installPack;

    for (auto scheme : {"http:", "https:", "ftp:"})
        if (link.startsWithIgnoreCase (scheme))
            return Action::openWebPage;

    return Action::none;
}

std::function<bool (const juce::URL&)>& NewsList::NewsItem::webPageOpener()
{
    static std::function<bool (const juce::URL&)> opener = [] (const juce::URL& page)
    { return page.launchInDefaultBrowser(); };
    return opener;
}

void NewsList::NewsItem::buttonClicked (juce::Button* button)
{
    if (button != &actionButton)
        return;

    // An entry without a link gives an empty string, for which actionFor() returns none.
    const auto link = entry["action_url"].toString();

    switch (actionFor (link))
    {
        case Action::installPack:
            // The library fetches only from the configured service and unpacks inside its folders.
            LibraryServices::getShared()->getLibraryManager().downloadFile (juce::URL (link));
            break;
        case Action::openWebPage:
            if (auto& open = webPageOpener())
                open (juce::URL (link));
            break;
        case Action::none:
            break;
    }
}

void NewsList::NewsItem::resized()
{
    const auto w = getWidth(), h = getHeight();
    const auto side = h - 16;
    picture.setBounds (8, 8, side, side);
    actionButton.setBounds (w - 110, h - 30, 100, 25);
}

void NewsList::NewsItem::paint (juce::Graphics& g)
{
    updateShiftedColours();

    const auto w = getWidth(), h = getHeight();
    drawPanel (g, getLocalBounds().toFloat(), findColour (Palette::panelColourId));

    g.setColour (findColour (Palette::textColourId));
    // The text starts 8 pixels right of a square as wide as the item is high, where the picture
    // sits. In an item of 486 by 198 it starts at x 206 and is 264 wide; the headline takes the
    // top third, the body the rest.
    const auto textWidth = w - (h + 8) - 16;
    g.setFont (15.0f);
    g.drawText (entry["headline"].toString(), h + 8, 4, textWidth, h / 3 - 4, juce::Justification::centredLeft, true);

    g.setFont (12.5f);
    g.drawFittedText (entry["body"].toString(), h + 8, h / 3 + 4, textWidth, 2 * h / 3 - 8,
                      juce::Justification::topLeft, 5, 0.0f);
}

/*
 * Asks the web service for the current product versions, compares them with the versions in the
 * user data and offers a download for each row. The constructor sends the first request, and the
 * timer repeats it with growing waits until an answer with rows arrives. Answers and finished
 * downloads both come in through changeListenerCallback, which refreshes the rows. The versions
 * tree, the links and the buttons share one row index, so a click on a button leads straight back
 * to its product.
 */
#include "library_ui/AutoUpdaterUI.h"

#include "core/DisplayMessage.h"
#include "core/SharedConstants.h"
#include "library_ui/AccountServices.h"
#include "look/Palette.h"
#include "online/ApiSettings.h"
#include "widgets/SettingsWindow.h"

namespace
{
constexpr double threeDaysSeconds = 3.0 * 86400.0;

bool isInstallerPresent (const juce::File& installer) { return installer != juce::File() && installer.existsAsFile(); }
} // namespace

// An empty clock is replaced here, so the other methods can call it without a check. The user data
// tree is a handle on shared data, so products recorded later are seen too.
AutoUpdaterUI::AutoUpdaterUI (juce::ValueTree userDataToUse, Clock clockToUse)
    : clock (clockToUse ? std::move (clockToUse) : Clock ([] { return juce::Time::getMillisecondCounter(); })),
      userData (std::move (userDataToUse))
{
    removeOldInstallers (SharedConstants::updatesFolder(), juce::Time::getCurrentTime());
    webClient.addChangeListener (this);
    askForVersions();
    setSize (500, 550);
}

AutoUpdaterUI::~AutoUpdaterUI()
{
    webClient.removeChangeListener (this);
    stopTimer();
}

juce::Component::SafePointer<SettingsWindow> AutoUpdaterUI::showUpdaterWindow()
{
    return openSettingsWindow (new AutoUpdaterUI (ApiSettings::getUserData()), "Veltrin Software Plugins");
}

juce::URL AutoUpdaterUI::versionsAddress()
{
    return ApiSettings::endpoint ("updates/get_all_current_versions/").withParameter ("OS", "Windows");
}

// Walks subfolders too, but touches only files that UpdateRules takes for installers.
void AutoUpdaterUI::removeOldInstallers (const juce::File& folder, juce::Time now)
{
    if (!folder.isDirectory())
        return;

    for (const auto& entry : juce::RangedDirectoryIterator (folder, true, "*", juce::File::findFiles))
    {
        const auto& file = entry.getFile();
        if (!UpdateRules::isInstallerFile (file))
            continue;

        const auto modified = file.getLastModificationTime();
        // JUCE gives time zero when it cannot read a file's date; such a file counts as old.
        // Otherwise the age must exceed 259200 seconds, so a file exactly three days old stays.
        const bool unreadable = modified.toMilliseconds() == 0;

        if (unreadable || (now - modified).inSeconds() > threeDaysSeconds)
            file.deleteFile();
    }
}

bool AutoUpdaterUI::isInstalled (const juce::String& productName) const
{
    // Installed products are children of the user data whose type is the legal form of the product
    // name. A tree type cannot be empty, so a name without a legal form counts as not installed.
    const auto type = UpdateRules::legalProductName (productName);
    return type.isNotEmpty() && userData.getChildWithName (type).isValid();
}

float AutoUpdaterUI::getInstalledVersion (const juce::String& productName) const
{
    const auto type = UpdateRules::legalProductName (productName);
    if (type.isEmpty())
        return 0.0f;

    // A product without an entry gives an invalid tree, which answers with the default, so it
    // reads as version 0.
    return (float) userData.getChildWithName (type).getProperty ("version", 0.0);
}

juce::File AutoUpdaterUI::getInstallerFile (const juce::String& downloadAddress)
{
    return UpdateRules::installerFileFor (downloadAddress, SharedConstants::updatesFolder());
}

//==============================================================================
void AutoUpdaterUI::askForVersions()
{
    // The time and the count are set before sending, so the count includes the request still under
    // way and is already 1 when the constructor ends.
    lastRequestMs = clock();
    ++unansweredRequests;
    webClient.performRequest (versionsAddress(), false);
}

void AutoUpdaterUI::timerCallback()
{
    if (showingTimer.stillShowing())
        tick (clock());
}

void AutoUpdaterUI::tick (juce::uint32 nowMs)
{
    // Once rows are known, the ticks neither ask again nor repaint.
    if (versions.getNumChildren() > 0)
        return;

    // Offline the panel waits longer after each unanswered request instead of asking every tick.
    const bool idle = !webClient.isWorking() && webClient.getNumQueuedRequests() == 0;
    // The unsigned subtraction stays right when the millisecond counter wraps: from 4294967000 to
    // 704 it gives 1000.
    if (idle && nowMs - lastRequestMs >= (juce::uint32) UpdateRules::retryDelayMs (unansweredRequests))
        askForVersions();

    repaint(); // the waiting dots
}

void AutoUpdaterUI::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source != &webClient)
        return;

    webClient.purgeOldResults();
    // The text leaves out the query parameters, here and for the results below, so the match rests
    // on the address alone.
    const auto address = versionsAddress().toString (false);

    for (const auto& result : webClient.getResults())
    {
        if (result.isDownload)
        {
            // Tell where a finished installer went, and why a failed one is missing.
            showDisplayMessage (result.succeeded ? "Installer saved in " + result.text
                                                 : "Download failed: " + juce::File (result.text).getFileName());
            webClient.consumeResult (result);
        }
        else if (result.url.toString (false) == address && result.tree.getNumChildren() > 0 && result.tree != versions)
        {
            // Only the versions answer is taken as the versions: a download's end never empties the table.
            versions = result.tree;
            // Only an answer with rows gets here. An empty one leaves the count standing, so the
            // next request waits by the longer delay.
            unansweredRequests = 0;
        }
    }

    updateRows();
    repaint();
}

void AutoUpdaterUI::updateRows()
{
    const auto site = AccountServices::getSiteAddress();

    for (int row = 0; row < versions.getNumChildren(); ++row)
    {
        const auto product = versions.getChild (row);
        const auto name = product["product"].toString();

        // OwnedArray gives null past its end, and set() at the index just past the end appends, so
        // going through the rows in order fills both arrays without gaps. Later passes reuse the
        // components.
        if (productLinks[row] == nullptr)
        {
            auto* link = productLinks.set (row, new juce::HyperlinkButton (name, {}));
            // Without a known site or a legal product name the link shows the name but gets no
            // address.
            if (site.isNotEmpty() && UpdateRules::legalProductName (name).isNotEmpty())
            {
                const auto page = site + "products/" + UpdateRules::legalProductName (name);
                link->setURL (juce::URL (page));
                link->setTooltip (page);
            }
            link->setBounds (UpdateRules::cellBounds (getWidth(), row, 0));
            addAndMakeVisible (link);
        }

        if (actionButtons[row] == nullptr)
        {
            auto* button = actionButtons.set (row, new juce::TextButton ("Download"));
            button->setColour (juce::TextButton::buttonColourId, juce::Colour (0xffffa500));
            button->setToggleState (true, juce::dontSendNotification);
            button->addListener (this);
            addAndMakeVisible (button);
        }

        auto* button = actionButtons[row];
        button->setBounds (UpdateRules::cellBounds (getWidth(), row, 3));

        const auto installer = getInstallerFile (product["download"].toString());
        const auto present = isInstallerPresent (installer);
        const auto offer = UpdateRules::offerFor (isInstalled (name), getInstalledVersion (name),
                                                  (float) product["version"].toString().getDoubleValue(), present);

        // The button keeps the text and colours it already has, which for a new row means
        // "Download".
        if (offer == UpdateRules::Offer::unchanged)
            continue;

        button->setButtonText (UpdateRules::textOf (offer));

        switch (offer)
        {
            case UpdateRules::Offer::install:
                // Both text colours are set because the button was toggled on when it was made,
                // and JUCE picks the colour by toggle state.
                button->setColour (juce::TextButton::textColourOffId, findColour (Palette::accentColourId));
                button->setColour (juce::TextButton::textColourOnId, findColour (Palette::accentColourId));
                // An installer waiting for a product that is already installed is an update, and
                // these colours set it apart from a first installation.
                if (isInstalled (name))
                {
                    button->setColour (juce::TextButton::buttonColourId, juce::Colour (0xff0000ff));
                    button->setColour (Palette::controlColourId, juce::Colour (0xff008000));
                }
                break;
            case UpdateRules::Offer::getUpdate:
                button->setColour (juce::TextButton::buttonColourId, juce::Colour (0xff008000));
                button->setColour (Palette::controlColourId, juce::Colour (0xff9acd32));
                break;
            case UpdateRules::Offer::upToDate:
                button->setEnabled (false);
                button->setColour (Palette::controlColourId, juce::Colour (0xffd3d3d3));
                // The product already has this version, so its installer is deleted now instead of
                // waiting for the three-day clean-up.
                if (present)
                    installer.deleteFile();
                break;
            case UpdateRules::Offer::download:
            case UpdateRules::Offer::unchanged:
                break;
        }
    }

    // The panel only grows: with few rows it keeps its present height.
    if (const auto needed = UpdateRules::neededHeight (versions.getNumChildren()); needed > getHeight())
        setSize (getWidth(), needed);
}

void AutoUpdaterUI::buttonClicked (juce::Button* button)
{
    // A button that is not in the array gives -1. The upper bound matters too, since the buttons
    // are not removed when a later answer has fewer rows.
    const auto row = actionButtons.indexOf (dynamic_cast<juce::TextButton*> (button));
    if (row < 0 || row >= versions.getNumChildren())
        return;

    const auto product = versions.getChild (row);
    const auto address = product["download"].toString();
    // The file is worked out and looked for again on every click, so the result depends on the
    // disk and not on the button's text. A click after the download has finished only tells where
    // the file lies.
    const auto installer = getInstallerFile (address);

    if (installer == juce::File())
    {
        showDisplayMessage ("No installer to download for " + product["product"].toString());
        return;
    }

    // The installer is never started from here: the user runs it from its folder.
    if (isInstallerPresent (installer))
    {
        showDisplayMessage ("Installer saved in " + installer.getFullPathName());
        return;
    }

    if (installer.exists())
    {
        // Something that is not a file stands where the installer belongs; it is left alone.
        showDisplayMessage ("Cannot save the installer: " + installer.getFullPathName() + " is in the way");
        return;
    }

    // A refusal is known at once and told here; the end of an accepted download is reported later
    // by changeListenerCallback.
    if (!webClient.queueDownload (juce::URL (address), installer))
        showDisplayMessage ("Download refused: the installer is not on the update service");
}

//==============================================================================
void AutoUpdaterUI::paint (juce::Graphics& g)
{
    updateShiftedColours();
    g.fillAll (findColour (Palette::backgroundColourId));

    const auto text = findColour (Palette::textColourId);

    if (versions.getNumChildren() == 0)
    {
        // The remainder runs from 0 to 999, which gives one to four dots, one more every quarter
        // of a second: 620 / 250 is 2, so three dots.
        const auto dots =
            juce::String::repeatedString (".", (int) (juce::Time::getMillisecondCounter() % 1000) / 250 + 1);
        g.setColour (text);
        g.setFont (15.0f);
        g.drawText (dots + " Checking Online " + dots, getLocalBounds(), juce::Justification::centred, true);
        return;
    }

    g.setColour (text);
    g.setFont (juce::Font (12.0f, juce::Font::italic));
    const char* headers[] = {"Software", "Installed", "Available"};
    for (int column = 0; column < 3; ++column)
        g.drawText (headers[column], UpdateRules::headerBounds (getWidth(), column), juce::Justification::centred);

    g.setFont (juce::Font (15.0f));
    for (int row = 0; row < versions.getNumChildren(); ++row)
    {
        const auto product = versions.getChild (row);
        const auto name = product["product"].toString();
        const auto cell = findColour (Palette::deepBackgroundColourId)
                              .withRotatedHue (0.02f * (float) row)
                              .withAlpha ((juce::uint8) 230);

        // The first text is empty because the product link lies over that cell. The fourth column
        // holds the buttons and is not painted here.
        const juce::String values[] = {{},
                                       juce::String (getInstalledVersion (name), 2),
                                       juce::String (product["version"].toString().getDoubleValue(), 2)};

        for (int column = 0; column < 3; ++column)
        {
            const auto area = UpdateRules::cellBounds (getWidth(), row, column);
            g.setColour (cell);
            g.fillRect (area);
            g.setColour (text);
            g.drawText (values[column], area, juce::Justification::centred);
        }
    }
}

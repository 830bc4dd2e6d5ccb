#pragma once

#include "library_ui/UpdateRules.h"
#include "online/API_Adaptor.h"
#include "widgets/ColorShiftingComponent.h"
#include "widgets/SettingsWindow.h"
#include "widgets/ShowingTimer.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** The "Get Updates" panel: the installed and the available version of every product of the maker,
    each with its page on the maker's web site and one button that downloads the product's
    installer, or tells where the downloaded installer lies, or says it is up to date.

    The versions are asked of the web service when the panel opens; while no answer has come the
    panel shows "Checking Online" and asks again, waiting longer after each unanswered request.
    Installers are downloaded only from the configured service, only under a plain installer file
    name, into the "Updates" data folder, and never started: the user runs them. Installers older
    than three days are removed when the panel opens.

    The main menu's "Get Updates" opens one with showUpdaterWindow. Message thread only.
*/
class AutoUpdaterUI : public ColorShiftingComponent,
                      public juce::Button::Listener,
                      public juce::ChangeListener,
                      private juce::Timer
{
public:
    /** The millisecond clock the request back-off reads. */
    using Clock = std::function<juce::uint32()>;

    /** The panel over the user data tree, whose children record the installed products; the clock is
        the framework's millisecond counter unless a test gives its own. */
    explicit AutoUpdaterUI (juce::ValueTree userData, Clock clock = {});
    ~AutoUpdaterUI() override;

    /** Opens a new panel over the shared user data in a settings window titled "Veltrin Software
        Plugins" on a veil; the window owns the panel. Returns the window (null once it has closed). */
    static juce::Component::SafePointer<SettingsWindow> showUpdaterWindow();

    /** The address the versions are asked at. */
    static juce::URL versionsAddress();

    /** Removes the installers in the folder (and below) last changed more than three days before now. */
    static void removeOldInstallers (const juce::File& folder, juce::Time now);

    bool isInstalled (const juce::String& productName) const;
    float getInstalledVersion (const juce::String& productName) const;
    /** The installer file of a download address in the "Updates" folder; empty when it names none. */
    static juce::File getInstallerFile (const juce::String& downloadAddress);

    /** The product rows known (the children of the last versions answer). */
    juce::ValueTree getVersions() const { return versions; }
    int getNumRows() const noexcept { return actionButtons.size(); }
    juce::TextButton* getActionButton (int row) const noexcept { return actionButtons[row]; }
    juce::HyperlinkButton* getProductLink (int row) const noexcept { return productLinks[row]; }
    API_Adaptor& getWebClient() noexcept { return webClient; }
    int getUnansweredRequests() const noexcept { return unansweredRequests; }

    /** One tick of the waiting timer (tests drive it with their own clock). */
    void tick (juce::uint32 nowMs);

    void buttonClicked (juce::Button*) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void paint (juce::Graphics&) override;

private:
    void timerCallback() override;
    void askForVersions();
    /** Makes the rows of the versions and sets every button by its product's state. */
    void updateRows();

    API_Adaptor webClient;
    const Clock clock;
    juce::ValueTree userData;
    juce::ValueTree versions;
    juce::OwnedArray<juce::HyperlinkButton> productLinks;
    juce::OwnedArray<juce::TextButton> actionButtons;
    int unansweredRequests = 0;
    juce::uint32 lastRequestMs = 0;
    ShowingTimer showingTimer{*this, *this, 66};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AutoUpdaterUI)
};

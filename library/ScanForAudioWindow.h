#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class LibraryManager;

/** The "Scan for Audio" panel: the folders chosen for scanning, a "Scan" button that rescans them,
    and, while a scan runs, a dark veil with "scanning" and the number of files found so far.

    It shows the library's scan folders as they were when it opened; edits reach the library when
    "Scan" is pressed. It holds the library weakly: once the library is gone it shows nothing more
    and the button does nothing. Message thread.
*/
class ScanForAudioUI : public juce::Component, private juce::Button::Listener, private juce::Timer
{
public:
    static constexpr int panelWidth = 350, panelHeight = 420;
    static constexpr int refreshMs = 100;

    explicit ScanForAudioUI (LibraryManager& library);
    ~ScanForAudioUI() override;

    void resized() override;
    void paint (juce::Graphics& g) override;
    void paintOverChildren (juce::Graphics& g) override;

    /** True while the library's scan runs (the veil is up). */
    bool isShowingScan() const;

    juce::FileSearchPathListComponent& getFolderList() noexcept { return folderList; }
    juce::TextButton& getScanButton() noexcept { return scanButton; }
    bool isRefreshing() const { return isTimerRunning(); }

private:
    void buttonClicked (juce::Button*) override;
    void timerCallback() override;

    juce::WeakReference<LibraryManager> library;
    juce::FileSearchPathListComponent folderList;
    juce::TextButton scanButton{"Scan"};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ScanForAudioUI)
};

/** The window around the scan panel: "Scan for Audio", close button only, always on top, centred.
    Closing it deletes it; nothing else holds it. */
class ScanForAudioWindow : public juce::DocumentWindow
{
public:
    explicit ScanForAudioWindow (LibraryManager& library);

    void closeButtonPressed() override;

    ScanForAudioUI& getPanel() noexcept { return *panel; }

private:
    ScanForAudioUI* panel = nullptr; // owned as the window's content

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ScanForAudioWindow)
};

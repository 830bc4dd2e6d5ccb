/*
 * Lets the user edit a folder list and starts a rescan of it. The panel keeps no scan state: a
 * timer repaints it every 100 ms, and each paint asks the library whether a scan runs and how many
 * files it has found. The timer starts with the button and stops itself at the first tick that
 * finds no scan.
 */
#include "library/ScanForAudioWindow.h"

#include "library/LibraryManager.h"
#include "look/Palette.h"

ScanForAudioUI::ScanForAudioUI (LibraryManager& owner) : library (&owner)
{
    folderList.setPath (owner.getScanFolders());
    folderList.setColour (juce::ListBox::backgroundColourId, findColour (Palette::backgroundColourId, true));
    folderList.setColour (juce::TextEditor::highlightColourId, findColour (Palette::panelColourId, true));
    scanButton.addListener (this);

    addAndMakeVisible (folderList);
    addAndMakeVisible (scanButton);
    setSize (panelWidth, panelHeight);
}

ScanForAudioUI::~ScanForAudioUI() { scanButton.removeListener (this); }

void ScanForAudioUI::resized()
{
    // At 350 x 420 the list fills 330 x 350 from y 30 to 380, and the button sits below it at 150,
    // 390.
    folderList.setBounds (10, 30, getWidth() - 20, getHeight() - 70);
    scanButton.setBounds (getWidth() / 2 - 25, getHeight() - 30, 50, 20);
}

void ScanForAudioUI::paint (juce::Graphics& g)
{
    g.setFont (juce::Font (15.0f, juce::Font::italic));
    g.setColour (findColour (Palette::textColourId, true).withAlpha ((juce::uint8) 178));
    g.drawText ("Folders to Scan", 10, 10, getWidth() - 20, 15, juce::Justification::centred, true);
}

void ScanForAudioUI::paintOverChildren (juce::Graphics& g)
{
    // This also covers a library that has gone, so the weak reference can be used below without
    // another test.
    if (!isShowingScan())
        return;

    g.fillAll (juce::Colours::black.withAlpha ((juce::uint8) 168));
    g.setColour (juce::Colours::white);
    g.drawText ("scanning", getLocalBounds(), juce::Justification::centred);

    if (auto* scanner = library->getScanner())
        g.drawText (juce::String (scanner->getNumFilesFound()) + " files found",
                    getLocalBounds().withTrimmedTop (getHeight() / 2 + 10).withHeight (20),
                    juce::Justification::centred);
}

bool ScanForAudioUI::isShowingScan() const { return library != nullptr && library->isScanning(); }

void ScanForAudioUI::buttonClicked (juce::Button*)
{
    if (library == nullptr)
        return;

    library->rescanFolders (folderList.getPath());
    // The timer starts after the rescan call because a tick that finds no scan running stops it.
    startTimer (refreshMs);
    repaint();
}

void ScanForAudioUI::timerCallback()
{
    // The repaint comes before the test so that the last tick still clears the veil.
    repaint();

    if (!isShowingScan())
        stopTimer();
}

//==============================================================================
ScanForAudioWindow::ScanForAudioWindow (LibraryManager& library)
    : juce::DocumentWindow ("Scan for Audio",
                            juce::LookAndFeel::getDefaultLookAndFeel().findColour (Palette::backgroundColourId),
                            juce::DocumentWindow::closeButton, true)
{
    auto content = std::make_unique<ScanForAudioUI> (library);
    // The plain pointer is kept before release hands the panel to the window, which owns it from
    // then on; the true makes the window follow the panel's size.
    panel = content.get();
    setContentOwned (content.release(), true);

    setVisible (true);
    setAlwaysOnTop (true);
    centreWithSize (panel->getWidth() + 20, panel->getHeight() + 20);

    setTitleBarHeight (20);
    setTitleBarButtonsRequired (juce::DocumentWindow::closeButton, false);
    setColour (juce::DocumentWindow::textColourId, findColour (Palette::accentColourId, true));
}

// The window must therefore be created with new, and nothing may touch it after this call.
void ScanForAudioWindow::closeButtonPressed() { delete this; }

/*
 * Opens the audio scan window over a real library and follows it from idle through a running scan
 * to its closing. A named pipe among the audio files holds the scan at a known point, so the test
 * can look at the busy state for as long as it needs and then let the scan go on. The display is
 * judged by the brightness of a painted snapshot as well as by the panel's own state. The library
 * is destroyed before the window, so the panel's behaviour without it is covered too.
 */
#include "library/ScanForAudioWindow.h"
#include "library/LibraryManager.h"
#include "online/ApiSettings.h"
#include "tests/library/AudioFileFixture.h"
#include "tests/support/IgnoreXErrors.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/ScopedWebSettings.h"
#include "tests/support/StandInWebService.h"
#include "tests/support/TempDataRoot.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ScanForAudioWindowTests
{

using namespace gravik::test;

/** Brightness of the panel's centre, as painted. */
float centreBrightness (juce::Component& panel)
{
    const auto image = panel.createComponentSnapshot (panel.getLocalBounds());
    // A single pixel stands for the whole panel, so moving a control onto this point would change
    // what the brightness checks measure.
    return image.getPixelAt (20, panel.getHeight() / 2 + 40).getBrightness();
}

TEST (ScanForAudioWindow, OpensCentredOnTopShowsTheScanWhileItRunsAndClosesByItsButton)
{
    ScopedWebSettings webSettings;
    TempDataRoot roots;
    StandInWebService service;
    ASSERT_TRUE (ApiSettings::setBaseAddress (service.getBaseAddress()));

    auto library = std::make_unique<LibraryManager>();
    // A scan still running from the library's start would disturb both the idle brightness and the
    // counts taken later.
    ASSERT_TRUE (pumpUntil ([&] { return library->isLoaded() && !library->isScanning(); }));

    // The bare test display has no window manager: opens the display, then ignores what it lacks.
    juce::Desktop::getInstance().getDisplays();
    ignoreXErrors();

    const auto music = roots.root.getChildFile ("music");
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE (writeWav (music.getChildFile ("s" + juce::String (i) + ".wav"), 8000.0, 800));
    library->getScanFolders().add (music);

    // The window deletes itself when closed. SafePointer turns null at that moment, so the last
    // check does not touch freed memory.
    juce::Component::SafePointer<ScanForAudioWindow> window (new ScanForAudioWindow (*library));
    EXPECT_EQ (window->getName(), "Scan for Audio");
    EXPECT_EQ (window->getWidth(), 370);
    EXPECT_EQ (window->getHeight(), 440);
    EXPECT_TRUE (window->isAlwaysOnTop());
    EXPECT_TRUE (window->isVisible());
    EXPECT_NEAR (window->getBounds().getCentreX(),
                 juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea.getCentreX(), 2);

    auto& panel = window->getPanel();
    EXPECT_EQ (panel.getFolderList().getPath().toString(), music.getFullPathName()) << "shows the scan folders";
    const auto idle = centreBrightness (panel);

    // A file that takes as long to open as the test wants (a pipe nobody writes yet): the scan
    // waits at it and the veil stays up.
    const auto slowFile = music.getChildFile ("slow.wav");
    ASSERT_EQ (mkfifo (slowFile.getFullPathName().toRawUTF8(), 0600), 0);

    panel.getScanButton().triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return panel.isRefreshing(); }, 3000));
    EXPECT_TRUE (panel.isShowingScan());
    EXPECT_LT (centreBrightness (panel), idle * 0.6f) << "the dark veil covers the panel";

    int writer = -1;
    // Opening a pipe for writing with O_NONBLOCK fails while nobody has it open for reading, so
    // success shows that the scan has reached this file. 500 tries, 10 ms apart, allow about 5 s.
    for (int tries = 0; tries < 500 && writer < 0; ++tries)
        if ((writer = open (slowFile.getFullPathName().toRawUTF8(), O_WRONLY | O_NONBLOCK)) < 0)
            juce::Thread::sleep (10);
    ASSERT_GE (writer, 0);
    // Closing the only writer gives the reader an end of file, which releases the scan.
    close (writer);

    ASSERT_TRUE (pumpUntil ([&] { return !panel.isRefreshing(); }, 10000)) << "the refresh stops with the scan";
    EXPECT_FALSE (panel.isShowingScan());
    EXPECT_NEAR (centreBrightness (panel), idle, 0.01f);
    EXPECT_EQ (library->getSection ("Samples").getNumChildren(), 3);
    // All four files count as found, but slow.wav delivered no audio, so only the three real ones
    // are in Samples.
    EXPECT_EQ (library->getScanner()->getNumFilesFound(), 4);

    // A panel that outlives its library stays quiet.
    library.reset();
    EXPECT_FALSE (panel.isShowingScan());
    panel.getScanButton().triggerClick();
    pumpMessages (50);

    // `panel` belongs to the window and must not be used after this call.
    window->closeButtonPressed();
    EXPECT_TRUE (window == nullptr) << "closing deletes the window";
}

} // namespace ScanForAudioWindowTests

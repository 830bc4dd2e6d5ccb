/*
 * Checks the calculations behind the waveform viewer against results worked out by hand, from
 * marker positions and outline heights to scrubbing, zooming and layout. Cues and the visible
 * window are fractions of the clip's length. Markers keep a margin of 4 pixels on each side, so a
 * viewer of 408 pixels has 400 to place them on. The last test calls a static method of
 * WaveformViewer, so it needs neither a viewer nor a player.
 */
#include "sampler_ui/WaveformViewerMaths.h"
#include "sampler_ui/WaveformViewer.h"

#include <gtest/gtest.h>

namespace WaveformViewerMathsTests
{

using namespace WaveformViewerMaths;

TEST (WaveformViewerMaths, CueMarkersSitOnTheirPositionInsideTheWindow)
{
    // start and width describe the visible window, and x is the marker's left edge, which is
    // compared only when shows is true.
    struct Case
    {
        int viewerWidth;
        float value, start, width;
        bool shows;
        int x;
    };

    const Case cases[] = {
        {408, 0.5f, 0.0f, 1.0f, true, 194}, // 400 x 0.5 + 4 - 10
        {408, 0.0f, 0.0f, 1.0f, true, -6},   {408, 1.0f, 0.0f, 1.0f, true, 394},
        {408, 0.6f, 0.5f, 0.25f, true, 154}, // 400 x 0.4 + 4 - 10
        {408, -1.0f, 0.0f, 1.0f, false, 0},  // unset
        {408, 1.2f, 0.0f, 1.0f, false, 0},   // past the clip's end
        {408, 0.4f, 0.5f, 0.25f, false, 0},  // before the zoomed window
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (markerInWindow (c.value, c.start, c.width), c.shows) << c.value;
        if (c.shows)
            EXPECT_EQ (markerX (c.viewerWidth, c.value, c.start, c.width), c.x) << c.value;
    }

    // A marker dragged past the viewer's right edge sets its cue to the end of the visible window.
    EXPECT_FLOAT_EQ (markerValueAt (500.0, 408, 0.25f, 0.5f), 0.75f);
    EXPECT_FLOAT_EQ (markerValueAt (-30.0, 408, 0.25f, 0.5f), 0.25f);
    // Pixel 204 is the middle: (204 - 4) / 400 = 0.5 of a window that starts at 0.25 and is 0.5
    // wide, so 0.25 + 0.25 = 0.5.
    EXPECT_FLOAT_EQ (markerValueAt (204.0, 408, 0.25f, 0.5f), 0.5f);
}

TEST (WaveformViewerMaths, OutlineLevelsOnTheirDecibelScales)
{
    EXPECT_EQ (outlineReach (0.0f), 0.0f) << "silence draws on the centre line";
    EXPECT_EQ (outlineReach (0.001f), 0.0f) << "-60 dB is the centre line";
    // The scale runs over 63 dB from -60 dB, so 0 dB gives (0 + 60) / 63. A level of 2, about +6
    // dB, would pass the top and is limited to 1.
    EXPECT_FLOAT_EQ (outlineReach (1.0f), 60.0f / 63.0f) << "0 dB";
    EXPECT_FLOAT_EQ (outlineReach (0.1f), 40.0f / 63.0f) << "-20 dB";
    EXPECT_EQ (outlineReach (2.0f), 1.0f);

    EXPECT_EQ (cueOutlineReach (0.0f), 0.0f);
    // This scale counts in powers of two: (log2 (1) + 9) / 15 = 9 / 15, and 2^-10 falls below its
    // lower end.
    EXPECT_FLOAT_EQ (cueOutlineReach (1.0f), 9.0f / 15.0f);
    EXPECT_EQ (cueOutlineReach (1.0f / 1024.0f), 0.0f) << "below 2^-9 stays on the line";
    EXPECT_EQ (cueOutlineReach (-0.5f), 0.0f) << "no level can give a NaN height";
}

TEST (WaveformViewerMaths, ScrubSteeringRunsTowardsTheMouseAndJumpsWhenFar)
{
    struct Case
    {
        double secondsBehind;
        float freq;
        bool jump;
    };

    const Case cases[] = {
        {10.0, 4.0f, true},   // d = 40: the clip jumps to the mouse
        {5.0, 16.0f, false},  // d = 20, limited to 16
        {-1.0, -4.0f, false}, // one second ahead: back at -4
        {0.5, 2.0f, false},   {-9.0, -4.0f, true},
    };

    const double rate = 48000.0;
    for (const auto& c : cases)
    {
        // The gap is measured in quarter seconds: 0.5 s behind is 24000 / 12000 = 2. Once the gap
        // is large enough to jump, the frequency is 4 with the gap's sign, so -9 s, where d = -36,
        // gives -4.
        const auto step = scrubStep (100000.0 + c.secondsBehind * rate, 100000.0, rate);
        EXPECT_FLOAT_EQ (step.freq, c.freq) << c.secondsBehind;
        EXPECT_EQ (step.jump, c.jump) << c.secondsBehind;
    }

    // A rate of 0 would mean a division by zero, so the normal speed of 1 comes back instead.
    EXPECT_EQ (scrubStep (1000.0, 0.0, 0.0).freq, 1.0f) << "no rate, no steering";
}

TEST (WaveformViewerMaths, TheZoomStripShowsForClipsOverAMinuteAndItsDragLimitsTheWindow)
{
    EXPECT_TRUE (showsNavigator (61.0 * 44100.0, 44100.0));
    EXPECT_FALSE (showsNavigator (60.0 * 44100.0, 44100.0));
    EXPECT_FALSE (showsNavigator (1.0e9, 0.0));

    // The pointer is at 200 of 400, the middle, so the halved window covers 0.25 to 0.75.
    auto window = draggedWindow (1.0, 75.0, 200.0, 400.0);
    EXPECT_DOUBLE_EQ (window.width, 0.5) << "75 pixels down halve the window";
    EXPECT_DOUBLE_EQ (window.start, 0.25);

    // However far the drag goes, the width stops at 0.05. At the right end the window then starts
    // at 1 - 0.05 = 0.95.
    window = draggedWindow (1.0, 1000.0, 400.0, 400.0);
    EXPECT_DOUBLE_EQ (window.width, 0.05);
    EXPECT_DOUBLE_EQ (window.start, 0.95) << "the window stays inside the clip";

    window = draggedWindow (0.5, -300.0, 0.0, 400.0);
    EXPECT_DOUBLE_EQ (window.width, 1.0) << "dragging up widens, to the whole clip at most";
    EXPECT_DOUBLE_EQ (window.start, 0.0);
}

TEST (WaveformViewerMaths, LoadButtonAndTitle)
{
    EXPECT_EQ (loadButtonBounds (400, 120, true), juce::Rectangle<int> (380, 2, 18, 18));
    // The large button is centred across, (400 - 30) / 2 = 185, and ends at half the height, 60 -
    // 30 = 30. A view 40 pixels high gets the 15-pixel one, at 20 - 15 = 5.
    EXPECT_EQ (loadButtonBounds (400, 120, false), juce::Rectangle<int> (185, 30, 30, 30));
    EXPECT_EQ (loadButtonBounds (400, 40, false), juce::Rectangle<int> (192, 5, 15, 15));
    EXPECT_EQ (navigatorBounds (400, 120), juce::Rectangle<int> (1, 90, 398, 30));

    EXPECT_EQ (clipTitle ("", "Loop_p"), "Loop");
    EXPECT_EQ (clipTitle ("", "my_pad"), "my_pad") << "only a name ending in _p is a preview copy";
    EXPECT_EQ (clipTitle ("Night Drive", "nd_p"), "Night Drive");
}

TEST (WaveformViewerMaths, TheStaffInformationMenuListsThePresetRecord)
{
    juce::ValueTree preset ("meta");
    preset.setProperty ("title", "Night Drive", nullptr);
    preset.setProperty ("bpm", 120, nullptr);
    juce::ValueTree asset ("asset");
    asset.setProperty ("id", 42, nullptr);
    preset.appendChild (asset, nullptr);

    const auto menu = WaveformViewer::presetInfoMenu (preset);
    juce::StringArray texts;
    // Searching sub menus too makes "id: 42" follow its parent "asset". Child records come before
    // the record's own properties.
    for (juce::PopupMenu::MenuItemIterator items (menu, true); items.next();)
        texts.add (items.getItem().text);
    EXPECT_EQ (texts, juce::StringArray ({"asset", "id: 42", "title: Night Drive", "bpm: 120"}));

    // An entry that opens a sub menu may be enabled, or its content could not be reached. The
    // others must be disabled.
    for (juce::PopupMenu::MenuItemIterator items (menu, true); items.next();)
        EXPECT_FALSE (items.getItem().isEnabled && items.getItem().subMenu == nullptr) << "entries only show";
}

} // namespace WaveformViewerMathsTests

#include "widgets/AudioLevelIndicator.h"
#include "widgets/Goniometer.h"
#include "widgets/MidiLevelIndicator.h"

#include "dsp/SampleFifo.h"
#include "plugin_base/AudioNode.h"
#include "tests/plugin_base/TestProcessor.h"
#include "tests/support/SignalGenerators.h"
#include "tests/widgets/WidgetTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

#include <dlfcn.h>

namespace LevelMetersTests
{

using namespace juce;
using namespace gravik::test;

/** The virtual X server runs no window manager, so the window-manager names the framework looks up
    (without creating them) when it opens a window do not exist and the server refuses the window.
    Naming them once, before the framework connects, is what a window manager would have done. The
    connection stays open: the server forgets every name when its last client leaves. Xlib is reached
    through the library the framework loads, so its macros stay out of the files compiled with this one. */
const bool windowManagerNamesMade = []
{
    using OpenDisplay = void* (*) (const char*);
    using InternAtom = unsigned long (*) (void*, const char*, int);
    auto* x11 = dlopen ("libX11.so.6", RTLD_NOW);
    if (x11 == nullptr)
        return false;
    auto* openDisplay = reinterpret_cast<OpenDisplay> (dlsym (x11, "XOpenDisplay"));
    auto* internAtom = reinterpret_cast<InternAtom> (dlsym (x11, "XInternAtom"));
    if (openDisplay == nullptr || internAtom == nullptr)
        return false;
    if (auto* display = openDisplay (nullptr))
    {
        for (auto* name : {"WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING", "WM_CHANGE_STATE",
                           "WM_STATE", "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN",
                           "_NET_WM_WINDOW_TYPE_NORMAL", "_NET_WM_WINDOW_TYPE_COMBO", "_MOTIF_WM_HINTS",
                           "_NET_WM_ALLOWED_ACTIONS", "_NET_FRAME_EXTENTS", "_NET_WORKAREA"})
            internAtom (display, name, 0);
        return true;
    }
    return false;
}();

/** The first row from the top whose pixel in the column is drawn (alpha above half); -1 for none. */
int topOfBar (const Image& image, int x)
{
    for (int y = 0; y < image.getHeight(); ++y)
        if (image.getPixelAt (x, y).getAlpha() > 128)
            return y;
    return -1;
}

using LevelMeter = WidgetTest;
using MidiMeter = WidgetTest;

TEST_F (LevelMeter, MinusSixDbfsSineStandsWhereTheScalePutsIt)
{
    TempDataRoot dataRoot;
    AudioNode strip;
    strip.prepareToPlay (44100.0, 512, 2);

    // A −6 dBFS sine through the strip's output meters until their ballistics have settled.
    const float amplitude = std::pow (10.0f, -6.0f / 20.0f);
    const auto sine = signals::sine (997.0, 44100.0, 512 * 400, 2, amplitude);
    AudioBuffer<float> block (2, 512);
    for (int start = 0; start + 512 <= sine.getNumSamples(); start += 512)
    {
        for (int c = 0; c < 2; ++c)
            block.copyFrom (c, 0, sine, c, start, 512);
        strip.meterOutput (block);
    }

    AudioLevelIndicator meter (&strip, "Out", true);
    meter.setSliderVisible (false);
    meter.setSize (40, 300);

    // The scale is the strip's "Volume" range; the bar reaches the RMS level's place on it.
    ASSERT_EQ (meter.getDbRange(), Range<float> (-80.0f, 6.0f));
    const double rmsDb = 20.0 * std::log10 (amplitude / std::sqrt (2.0));
    const double expectedTop = (1.0 - (rmsDb + 80.0) / 86.0) * 300.0;

    const auto image = render (meter);
    EXPECT_NEAR (topOfBar (image, 10), expectedTop, 1.0) << "left bar";
    EXPECT_NEAR (topOfBar (image, 30), expectedTop, 1.0) << "right bar";
}

TEST_F (LevelMeter, ScaleAndFallingMarker)
{
    // The scale: 20 log10 of the level on the range, clamped; nothing for silence or less.
    const Range<float> defaultRange (-80.0f, 0.0f);
    struct Case
    {
        float level, proportion;
    };
    for (auto c : {Case{0.0f, 0.0f}, Case{-0.5f, 0.0f}, Case{1.0f, 1.0f}, Case{0.1f, 0.75f}, Case{2.0f, 1.0f},
                   Case{0.00001f, 0.0f}})
        EXPECT_NEAR (AudioLevelIndicator::proportionFor (c.level, defaultRange), c.proportion, 1.0e-5f) << c.level;

    // A sudden drop to silence lets the marker fall to 0.9 of its height, then 0.81.
    std::atomic<float> left{1.0f}, right{0.1f};
    AudioLevelIndicator meter (&left, &right);
    meter.setSize (20, 100);
    EXPECT_EQ (meter.getSlider(), nullptr);

    render (meter);
    EXPECT_FLOAT_EQ (meter.getHeldLevel (0), 1.0f);
    EXPECT_FLOAT_EQ (meter.getHeldLevel (1), 0.75f);

    left = 0.0f;
    render (meter);
    EXPECT_NEAR (meter.getHeldLevel (0), 0.9f, 1.0e-6f);
    render (meter);
    EXPECT_NEAR (meter.getHeldLevel (0), 0.81f, 1.0e-6f);

    // While disabled the markers hold.
    meter.setEnabled (false);
    render (meter);
    EXPECT_NEAR (meter.getHeldLevel (0), 0.81f, 1.0e-6f);
}

TEST_F (LevelMeter, TheStripSliderShowsOnlyWhereItFitsAndResetsToZeroDecibels)
{
    TempDataRoot dataRoot;
    AudioNode strip;
    auto& volume = strip.getVolumeParam();
    volume.setPlainValue (-20.0f);

    AudioLevelIndicator meter (&strip, "In", false);
    ASSERT_NE (meter.getSlider(), nullptr);
    EXPECT_EQ (meter.getSlider()->getMidiParam(), &volume);
    EXPECT_NEAR (volume.getDefaultPlainValue(), 0.0f, 1.0e-4f);

    struct Case
    {
        int w, h;
        bool visible;
    };
    for (auto c : {Case{10, 100, false}, Case{11, 31, true}, Case{40, 30, false}, Case{40, 200, true}})
    {
        meter.setSize (c.w, c.h);
        EXPECT_EQ (meter.getSlider()->isVisible(), c.visible) << c.w << " x " << c.h;
    }

    meter.setSliderVisible (false);
    EXPECT_FALSE (meter.getSlider()->isVisible());
}

TEST_F (MidiMeter, DotCountsAndLitDotsFollowTheLevel)
{
    struct Case
    {
        int w, h, dots;
    };
    for (auto c : {Case{20, 100, 5}, Case{20, 40, 4}, Case{10, 400, 12}, Case{20, 20, 4}, Case{0, 50, 12}})
        EXPECT_EQ (MidiLevelIndicator::numDots (c.w, c.h), c.dots) << c.w << " x " << c.h;

    // A note-on of velocity 64 (level ~0.5) lights the lower half of five dots.
    TempDataRoot dataRoot;
    FixedPlayHead playHead;
    TestProcessor processor;
    processor.processHook = [] (AudioBuffer<float>&, MidiBuffer& m) { m.clear(); };
    prepareForHost (processor, playHead);
    AudioBuffer<float> block (2, 256);
    block.clear();
    MidiBuffer midi;
    midi.addEvent (MidiMessage::noteOn (1, 60, (uint8) 64), 0);
    processor.processBlock (block, midi);
    ASSERT_NEAR (processor.getMidiInLevel(), 64.0f / 127.0f, 1.0e-6f);

    MidiLevelIndicator meter (&processor);
    meter.setSize (20, 100);
    const auto image = render (meter);
    auto brightnessOfDot = [&image] (int i) { return image.getPixelAt (10, 100 - i * 20 - 10).getBrightness(); };

    EXPECT_GT (brightnessOfDot (0), 0.9f);
    EXPECT_GT (brightnessOfDot (1), 0.9f);
    EXPECT_NEAR (brightnessOfDot (2), 64.0f / 127.0f * 5.0f - 2.0f, 0.05f) << "the dot at the edge glows partly";
    EXPECT_LT (brightnessOfDot (3), 0.01f);
    EXPECT_LT (brightnessOfDot (4), 0.01f);

    // The MIDI that leaves the processor is shown when asked for (the processor swallowed the note).
    meter.setShowOutput (true);
    EXPECT_EQ (meter.getLevel(), 0.0f);
}

TEST_F (LevelMeter, RedrawTimersRunOnlyWhileTheViewShows)
{
    ASSERT_TRUE (windowManagerNamesMade);
    std::atomic<float> level{0.5f};
    SampleFifo left, right;
    AudioLevelIndicator meter (&level, &level);
    Goniometer scope (&left, &right);

    Component window;
    window.setSize (300, 300);
    Component panel;
    window.addAndMakeVisible (panel);
    panel.setBounds (window.getLocalBounds());

    for (juce::Timer* timer : std::initializer_list<juce::Timer*>{&meter, &scope})
    {
        auto& view = *dynamic_cast<Component*> (timer);
        panel.addAndMakeVisible (view);
        view.setBounds (10, 10, 100, 100);
        EXPECT_FALSE (timer->isTimerRunning()) << "not on screen yet";

        window.addToDesktop (0);
        window.setVisible (true);
        EXPECT_TRUE (timer->isTimerRunning());

        panel.setVisible (false);
        EXPECT_FALSE (timer->isTimerRunning()) << "a hidden parent hides the view";
        panel.setVisible (true);
        EXPECT_TRUE (timer->isTimerRunning());

        view.setVisible (false);
        EXPECT_FALSE (timer->isTimerRunning());
        view.setVisible (true);
        EXPECT_TRUE (timer->isTimerRunning());

        window.removeFromDesktop();
        timer->timerCallback();
        EXPECT_FALSE (timer->isTimerRunning()) << "off the screen: the next tick stops it";
        panel.removeChildComponent (&view);
    }
}

} // namespace LevelMetersTests

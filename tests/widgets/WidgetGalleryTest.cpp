// Lays out every widget of the kit on one panel bound to test parameters and writes the panel as
// "widget-gallery.png" into the build folder, so a reviewer can look at the whole kit at once.
#include "widgets/AudioLevelIndicator.h"
#include "widgets/AutomationViews.h"
#include "widgets/BasicSelector.h"
#include "widgets/BrickWallChart.h"
#include "widgets/Goniometer.h"
#include "widgets/ImageBox.h"
#include "widgets/KW_Button.h"
#include "widgets/KW_ComboBox.h"
#include "widgets/KW_Slider.h"
#include "widgets/MidiLearnViews.h"
#include "widgets/MidiLevelIndicator.h"
#include "widgets/WaveformComboBox.h"

#include "dsp/SampleFifo.h"
#include "look/PaintHelpers.h"
#include "look/Palette.h"
#include "tests/plugin_base/TestProcessor.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/SignalGenerators.h"
#include "tests/widgets/TestFilterSource.h"
#include "tests/widgets/WidgetTestSupport.h"

#include <gtest/gtest.h>

namespace WidgetGalleryTests
{

using namespace juce;
using namespace gravik::test;

// The background that holds the gallery's widgets. It owns what place() receives and paints a
// caption above each one, so the widgets themselves need no label.
class Panel : public ColorShiftingComponent
{
public:
    void paint (Graphics& g) override
    {
        g.fillAll (findColour (Palette::panelColourId));
        g.setColour (findColour (Palette::textColourId));
        g.setFont (12.0f);
        for (auto& caption : captions)
            g.drawText (caption.first, caption.second, Justification::centredLeft);
    }

    // Takes ownership of the widget, shows it at the given bounds and returns a reference that
    // stays good as long as the panel lives. The caption takes the 14 pixels above the bounds, so
    // that strip must be left free in the layout.
    template <typename C>
    C& place (std::unique_ptr<C> c, Rectangle<int> bounds, const String& caption)
    {
        // Taken before the pointer is released into the owned list, because c is empty after that.
        auto& ref = *c;
        addAndMakeVisible (ref);
        ref.setBounds (bounds);
        captions.push_back ({caption, Rectangle<int> (bounds.getX(), bounds.getY() - 14, 160, 14)});
        owned.push_back (std::unique_ptr<Component> (c.release()));
        return ref;
    }

    std::vector<std::pair<String, Rectangle<int>>> captions;
    // Destroyed before the Component base of the panel, so the children can still detach
    // themselves from a living parent.
    std::vector<std::unique_ptr<Component>> owned;
};

using WidgetGallery = WidgetTest;

// Builds the widgets at fixed places, feeds the ones that show signals, and takes one snapshot
// that is both saved and checked. The order matters: parameters and signals come first, then the
// message loop runs, then the picture is taken.
TEST_F (WidgetGallery, EveryWidgetOfTheKitOnOnePanel)
{
    TempDataRoot dataRoot;
    TestProcessor processor (6);
    std::vector<std::unique_ptr<MidiParam>> params;
    // Makes a parameter, keeps it in params and returns a plain pointer. The pointer stays valid
    // as the vector grows, since only the unique_ptrs move and not the parameters they own.
    auto param = [&params] (const String& name, float start, float end, float plain, const String& unit = {})
    {
        params.push_back (makeParam (name, start, end));
        auto* p = params.back().get();
        if (unit.isNotEmpty())
            p->setUnits (unit);
        p->setPlainValue (plain);
        return p;
    };

    Component top;
    top.setSize (1000, 930);
    Panel panel;
    top.addAndMakeVisible (panel);
    panel.setBounds (top.getLocalBounds());

    // Sliders: small and large knobs, bars both ways, the classic fader, an armed and a coloured one.
    panel.place (std::make_unique<KW_Slider> (param ("Freq", 20.0f, 20000.0f, 1500.0f, "Hz")), {20, 30, 80, 80},
                 "knob");
    panel.place (std::make_unique<KW_Slider> (param ("Q", 0.0f, 1.0f, 0.3f)), {110, 30, 40, 40}, "small knob");
    auto& armed =
        panel.place (std::make_unique<KW_Slider> (param ("Learn", 0.0f, 1.0f, 0.6f)), {160, 30, 80, 80}, "armed");
    // Puts the parameter into its learning state so that the picture includes the armed look.
    armed.getMidiParam()->startLearning();
    auto* coloured = param ("Mix", 0.0f, 100.0f, 70.0f, "%");
    coloured->getValueObject()->colour = Colour (0xFFFF6030);
    panel.place (std::make_unique<KW_Slider> (coloured), {250, 30, 80, 80}, "coloured");
    panel.place (std::make_unique<KW_Slider> (param ("Volume", -60.0f, 6.0f, -6.0f, "dB")), {350, 40, 200, 30}, "bar");
    panel.place (std::make_unique<KW_Slider> (param ("Send", 0.0f, 1.0f, 0.4f)), {570, 30, 30, 110}, "vertical bar");
    auto& classic =
        panel.place (std::make_unique<KW_Slider> (param ("Level", 0.0f, 1.0f, 0.8f)), {620, 30, 30, 110}, "classic");
    // The slider before this one has the same 30 x 110 size and no style set; setting the style
    // here shows the fader beside the bar.
    classic.setSliderStyle (KW_Slider::verticalStyle);
    auto& rotary =
        panel.place (std::make_unique<KW_Slider> (param ("Rate", 0.0f, 1.0f, 0.5f)), {670, 30, 140, 60}, "forced knob");
    // The area is 140 x 60, much wider than high, so the knob shape is requested explicitly.
    rotary.setForceRotary (true);

    // Buttons: toggle off and on, momentary, with an icon, two-state switch.
    panel.place (std::make_unique<KW_Button> (param ("Enabled", 0.0f, 1.0f, 1.0f)), {20, 170, 70, 30}, "toggle on");
    panel.place (std::make_unique<KW_Button> (param ("Bypass", 0.0f, 1.0f, 0.0f)), {100, 170, 70, 30}, "toggle off");
    auto* withIcon = param ("Play", 0.0f, 1.0f, 1.0f);
    withIcon->getValueObject()->iconPaths[0] = sheet.playIcon.getPath();
    withIcon->getValueObject()->fillStyles[1] = FillType (Colours::lightgreen);
    panel.place (std::make_unique<KW_Button> (withIcon), {180, 160, 50, 50}, "icon");
    auto* modes = param ("Mode", 0.0f, 1.0f, 0.0f);
    modes->setTwoStateSwitch (true);
    panel.place (std::make_unique<KW_Button> (modes), {240, 170, 70, 30}, "two-state");

    // Combo boxes.
    auto& text = panel.place (std::make_unique<KW_ComboBox> ("Length"), {340, 170, 120, 24}, "text combo");
    text.addItemList ({"1/4", "1/2", "1", "2"}, 1);
    // Ids start at 1 here, so id 2 selects "1/2". The icon combo below is set by index, which
    // counts from 0.
    text.setSelectedId (2);
    auto& icons = panel.place (std::make_unique<KW_IconComboBox> ("filter"), {480, 160, 90, 40}, "icon combo");
    for (auto* icon : {&sheet.resonantFallIcon, &sheet.bumpIcon, &sheet.dipIcon})
        icons.addIcon (*icon);
    icons.setSelectedIndex (1);
    auto& wave = panel.place (std::make_unique<WaveformComboBox> ("wave"), {590, 160, 90, 40}, "wave combo");
    wave.setSelectedIndex (0);
    WaveGenerator generator;
    auto& graph = panel.place (std::make_unique<WaveGeneratorGraph> (&generator), {700, 150, 200, 60}, "wave view");
    // params[0] and params[1] are "Freq" and "Q", the first two parameters made above. The
    // parameter editor and the stereo scope use them too, so a parameter created ahead of them
    // would change what these widgets show.
    graph.setParameters (params[0].get(), params[1].get());

    // The MIDI learn views and the automation control.
    panel.place (std::make_unique<ParameterEditor> (params[0].get()), {20, 240, 420, 330}, "parameter editor");
    auto& automation = panel.place (std::make_unique<AutomationControl>(), {460, 240, 520, 340}, "automation");
    automation.setProcessor (&processor);
    // Passes menu results in directly, as if entries had been chosen, because an open popup menu
    // would wait for a user.
    automation.getList().handleAddMenuResult (1);
    automation.getList().handleAddMenuResult (3);
    // Meters, the stereo scope, the filter chart, a picture and the tab strip.
    FixedPlayHead playHead;
    prepareForHost (processor, playHead);
    AudioNode& strip = processor.getAudioNode();
    AudioBuffer<float> loud = signals::sine (440.0, 44100.0, 512, 2, 0.5f);
    // 200 blocks of 512 samples are about 2.3 seconds at 44100 Hz, so the level shown does not
    // rest on a single block.
    for (int block = 0; block < 200; ++block)
        strip.meterOutput (loud);
    panel.place (std::make_unique<AudioLevelIndicator> (&strip, "Out", true), {20, 620, 30, 150}, "level");
    MidiBuffer midi;
    midi.addEvent (MidiMessage::noteOn (1, 60, (uint8) 100), 0);
    AudioBuffer<float> block (2, 256);
    // A new AudioBuffer holds undefined samples, so it is silenced before the processor reads it.
    block.clear();
    processor.processBlock (block, midi);
    panel.place (std::make_unique<MidiLevelIndicator> (&processor), {70, 620, 14, 150}, "midi");

    SampleFifo left, right;
    // Two pushes of 1500 samples go into each fifo; 4096 holds both even if nothing were read in
    // between.
    left.setSize (4096);
    right.setSize (4096);
    auto& scope = panel.place (std::make_unique<Goniometer> (&left, &right), {110, 620, 150, 150}, "stereo scope");
    const auto stereo = signals::noise (1500, 2, 0.6f, 3);
    const auto sine = signals::sine (331.0, 44100.0, 1500, 1, 0.9f);
    // The same sine on both channels gives the scope a mono signal, which is a straight line; the
    // noise pushed later differs between the channels and spreads out. updateTrail runs after each
    // pair so that both figures enter the trail.
    left.push (sine.getReadPointer (0), 1500);
    right.push (sine.getReadPointer (0), 1500);
    scope.updateTrail();
    left.push (stereo.getReadPointer (0), 1500);
    right.push (stereo.getReadPointer (1), 1500);
    scope.updateTrail();
    scope.setXYParams (params[0].get(), params[1].get());

    TestFilterSource filter;
    // Set before the chart is made, so the chart starts from this design.
    filter.setFilterType (4);
    auto& chart = panel.place (std::make_unique<BrickWallChart> (&filter), {280, 620, 260, 150}, "filter chart");
    chart.showFilterType();

    const auto pictureFile = dataRoot.user ("gallery.png");
    {
        Image picture (Image::RGB, 120, 60, true);
        Graphics pg (picture);
        pg.setGradientFill (ColourGradient (Colours::darkorange, 0, 0, Colours::teal, 120, 60, false));
        pg.fillAll();
        // Opening an output stream does not create missing folders.
        pictureFile.getParentDirectory().createDirectory();
        // The stream is closed, and its buffer written out, at the end of this inner block, before
        // the image box is given the path.
        FileOutputStream pictureOut (pictureFile);
        ASSERT_TRUE (PNGImageFormat().writeImageToStream (picture, pictureOut));
    }
    auto& box = panel.place (std::make_unique<ImageBox>(), {560, 620, 200, 150}, "image box");
    box.setShowOutline (true);
    box.setVignette (true);
    box.setSource (pictureFile.getFullPathName());

    auto& tabs = panel.place (std::make_unique<BasicSelector>(), {780, 620, 80, 150}, "tab strip");
    for (auto name : {"Low", "Mid", "High", "Air"})
        tabs.addItem (name);
    tabs.selectedIndex = 1;
    // Lets queued messages, such as the change message sent by the filter, be handled before the
    // snapshot.
    pumpMessages (50);

    // At scale 1.0, and with the panel filling the top component from (0, 0), a pixel of the image
    // has the same coordinates as in the panel. The check at the end relies on this.
    const auto image = top.createComponentSnapshot (top.getLocalBounds(), true, 1.0f);
    const auto file = File::getCurrentWorkingDirectory().getChildFile ("widget-gallery.png");
    // FileOutputStream appends to an existing file, so a picture from an earlier run has to go
    // first.
    file.deleteFile();
    {
        // The inner block closes the stream, so the size read below is that of the finished file.
        FileOutputStream out (file);
        ASSERT_TRUE (out.openedOk());
        ASSERT_TRUE (PNGImageFormat().writeImageToStream (image, out));
    }
    EXPECT_GT (file.getSize(), 10000);

    // Every widget drew something of its own: its area is not just the panel's fill.
    const auto fill = image.getPixelAt (995, 925);
    // The fill was sampled at (995, 925), beyond the widgets, which end at x 980 and y 770. That
    // corner must stay empty, or the comparison loses its reference.
    for (auto* child : panel.getChildren())
    {
        int differing = 0;
        const auto area = child->getBounds();
        // Looks at every second pixel both ways, which still gives the 40 x 40 knob 20 * 20 = 400
        // samples. A widget's own caption lies above its bounds and so is not counted as its
        // drawing.
        for (int y = area.getY(); y < area.getBottom(); y += 2)
            for (int x = area.getX(); x < area.getRight(); x += 2)
                differing += image.getPixelAt (x, y) != fill ? 1 : 0;
        EXPECT_GT (differing, 10) << child->getName();
    }
}

} // namespace WidgetGalleryTests

/*
 * Tests the main editor, from its layout arithmetic to live windows. The layout test needs no
 * processor; the others take one from the fixture, and most open its editor frame and reach the
 * view through the frame's top bar. Clicks, change messages and parameter notifications arrive
 * through the message loop, so the tests pump it until the expected state shows. Frames are
 * destroyed before their processor; one test reverses that order with a bare view.
 */
#include "app/GravikEditor.h"
#include "deck_ui/PlaySpeedControl.h"
#include "deck_ui/TT_LinearWaveDisplay.h"
#include "library_ui/AP_Editor.h"
#include "online/WebReports.h"
#include "rack_ui/RackOwnerViews.h"
#include "sampler_ui/SamplerPad.h"
#include "tests/app/MainProcessorFixture.h"
#include "tests/support/IgnoreXErrors.h"
#include "tests/support/ViewRender.h"
#include "widgets/CrossfaderCurveGraph.h"
#include "widgets/KW_Button.h"
#include "widgets/KW_Slider.h"
#include "widgets/SettingsWindow.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <optional>

namespace MainEditorTests
{
using gravik::test::pumpMessages;
using gravik::test::pumpUntil;
using gravik::test::renderToPng;
using Rect = juce::Rectangle<int>;

// The expected numbers hang on the halved height and the right edge. At 900 x 300 the half is 150:
// the curve graph starts at 900 - 179 = 721 and 150 - 44 = 106, and the play-speed control is 150
// - 53 = 97 high. The cut buttons are 10 wide and centred on the graph's left edge, middle and
// right edge, so their x is 721 - 5, 721 + 72 - 5 and 721 + 145 - 5.
TEST (MainEditorLayout, PlacesEveryPieceForTheViewSize)
{
    struct Case
    {
        int w, h;
        Rect outputMeter, waveform, freqBar, playSpeed, curveGraph, cut1, cut2, cut3, crossfader, padRow;
    };
    const Case cases[] = {
        {900,
         300,
         {871, 106, 10, 40},
         {0, 0, 900, 150},
         {225, 2, 450, 20},
         {871, 4, 25, 97},
         {721, 106, 145, 40},
         {716, 95, 10, 10},
         {788, 95, 10, 10},
         {861, 95, 10, 10},
         {721, 119, 145, 26},
         {0, 150, 900, 150}},
        {600,
         200,
         {571, 56, 10, 40},
         {0, 0, 600, 100},
         {150, 2, 300, 20},
         {571, 4, 25, 47},
         {421, 56, 145, 40},
         {416, 45, 10, 10},
         {488, 45, 10, 10},
         {561, 45, 10, 10},
         {421, 69, 145, 26},
         {0, 100, 600, 100}},
        // Odd sizes: the halves truncate, the bottom half keeps the truncated height.
        {901,
         301,
         {872, 106, 10, 40},
         {0, 0, 901, 150},
         {225, 2, 450, 20},
         {872, 4, 25, 97},
         {722, 106, 145, 40},
         {717, 95, 10, 10},
         {789, 95, 10, 10},
         {862, 95, 10, 10},
         {722, 119, 145, 26},
         {0, 150, 901, 150}},
        // Too small for the play-speed control: it gets no height rather than a negative one.
        {300,
         80,
         {271, -4, 10, 40},
         {0, 0, 300, 40},
         {75, 2, 150, 20},
         {271, 4, 25, 0},
         {121, -4, 145, 40},
         {116, -15, 10, 10},
         {188, -15, 10, 10},
         {261, -15, 10, 10},
         {121, 9, 145, 26},
         {0, 40, 300, 40}},
    };

    // Positions may leave the view, unlike the play-speed height, which stops at zero: at 300 x 80
    // the output meter's y is 40 - 44 = -4.
    for (const auto& c : cases)
    {
        const auto l = GravikEditor::Layout::compute (c.w, c.h);
        const auto size = juce::String (c.w) + " x " + juce::String (c.h);
        EXPECT_EQ (l.outputMeter, c.outputMeter) << size;
        EXPECT_EQ (l.waveform, c.waveform) << size;
        EXPECT_EQ (l.freqBar, c.freqBar) << size;
        EXPECT_EQ (l.playSpeed, c.playSpeed) << size;
        EXPECT_EQ (l.curveGraph, c.curveGraph) << size;
        EXPECT_EQ (l.cutButtons[0], c.cut1) << size;
        EXPECT_EQ (l.cutButtons[1], c.cut2) << size;
        EXPECT_EQ (l.cutButtons[2], c.cut3) << size;
        EXPECT_EQ (l.crossfader, c.crossfader) << size;
        EXPECT_EQ (l.padRow, c.padRow) << size;
    }
}

/** Counts what the processor tells its host. */
struct HostListener : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override { changed.add (index); }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override { gestures.add (index); }

    // Parameter indices in the order the host heard of them; an index told twice is stored twice.
    juce::Array<int> changed, gestures;
};

/** Every value the editor could touch: the host's, the deck's and the crossfader's. */
std::vector<float> allValues (GravikProcessor& p)
{
    // The values are gathered in a fixed order, so two results for the same processor can be
    // compared element by element with ==.
    std::vector<float> values;
    for (auto* parameter : p.getParameters())
        values.push_back (parameter->getValue());
    auto& deck = p.getDeck();
    for (int i = 0; i < Turntable::numParameters; ++i)
        values.push_back (deck.getParameter (i).getValue());
    auto& manager = p.getDeckManager();
    for (auto* parameter : {&manager.getCrossfade(), &manager.getCrossfadeCurve(), &manager.getCrossfadeOffset()})
        values.push_back (parameter->getValue());
    return values;
}

/** The component's top bar slot: its bounds in the frame's top bar, or nothing when it is not there. */
std::optional<Rect> topBarBounds (AP_Editor& frame, juce::Component& item)
{
    // The parent is checked first because getBounds is relative to the parent: bounds taken from
    // another parent would look valid but say nothing about the top bar.
    if (item.getParentComponent() != &frame.getTopBar())
        return std::nullopt;
    return item.getBounds();
}

class MainEditor : public gravik::test::MainProcessorFixture
{
protected:
    // The calls before the base SetUp have to stay there, because the base already builds a
    // processor and pumps messages.
    void SetUp() override
    {
        gravik::test::ignoreXErrors();
        // The editor's usage session counts as sent: no test reaches for the network.
        WebReports::claimUsageSession();
        MainProcessorFixture::SetUp();
    }

    void TearDown() override
    {
        // The wrapper type is static state that a new AudioProcessor reads in its constructor.
        // Without this reset, the test that picks the standalone type would pass it on to the
        // processors of later tests.
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
        MainProcessorFixture::TearDown();
    }

    // The caller owns the frame and must check it for null before use. The check here is an EXPECT
    // because an ASSERT returns without a value and so cannot stand in a function that returns
    // one.
    std::unique_ptr<AP_Editor> openFrame (GravikProcessor& p)
    {
        std::unique_ptr<AP_Editor> frame (dynamic_cast<AP_Editor*> (p.createEditor()));
        EXPECT_NE (frame, nullptr);
        return frame;
    }

    // The cast result is dereferenced unchecked, so the frame's top bar must hold a GravikEditor
    // as its content.
    static GravikEditor& viewOf (AP_Editor& frame)
    {
        return *dynamic_cast<GravikEditor*> (frame.getTopBar().getContent());
    }
};

TEST_F (MainEditor, OpeningAndClosingChangesNoParameterAndTellsTheHostNothing)
{
    // A user's own positions, away from any default, must survive the editor. The host hears of
    // them first (the parameters tell it on the message thread); only then does the editor open.
    HostListener host;
    // This local host hides the fixture's play head of the same name. It must be removed again
    // before the test ends, since the processor lives on until TearDown.
    processor->addListener (&host);
    auto& crossfade = *processor->getParamAt (GravikProcessor::crossfadeIndex);
    crossfade.setValueNotifying (0.8f, true, 0.0);
    auto& playSpeed = processor->getDeck().getParameter (Turntable::playSpeedIndex);
    // The value is given in the parameter's own units and converted, as the setter takes a
    // normalised value from 0 to 1.
    playSpeed.setValueNotifying (playSpeed.getNormalisableRange().convertTo0to1 (-3.0f), true, 0.0);
    ASSERT_TRUE (pumpUntil ([&] { return host.changed.contains (GravikProcessor::crossfadeIndex); }));
    // Waiting for the crossfade alone is not enough: a notification still under way, such as the
    // play speed's, would arrive after the lists are cleared and be blamed on the editor.
    pumpMessages (100);
    host.changed.clear();
    host.gestures.clear();
    const auto before = allValues (*processor);
    // The defaults are compared as well, since an editor could leave the values alone and still
    // change what a reset goes back to.
    const auto crossfadeDefault = crossfade.getDefaultValue();
    const auto playSpeedDefault = playSpeed.getDefaultValue();

    {
        auto frame = openFrame (*processor);
        ASSERT_NE (frame, nullptr);
        frame->setVisible (true);
        pumpMessages (200);
        EXPECT_EQ (viewOf (*frame).getName(), "Container");
        EXPECT_EQ (viewOf (*frame).getBounds().getWidth(), GravikEditor::defaultWidth);
    }
    // Messages posted while the editor closed are delivered while the listener is still attached,
    // so they count too.
    pumpMessages (50);
    processor->removeListener (&host);

    EXPECT_EQ (allValues (*processor), before);
    EXPECT_TRUE (host.changed.isEmpty()) << "first index told: " << host.changed[0];
    EXPECT_TRUE (host.gestures.isEmpty());
    EXPECT_EQ (crossfade.getDefaultValue(), crossfadeDefault);
    EXPECT_EQ (playSpeed.getDefaultValue(), playSpeedDefault);
}

TEST_F (MainEditor, TheRacksOfferTheDecksAndThePlayersOwnModules)
{
    // The details row and the effects rack ask a chain's views for its modules; without the deck's
    // and the players' views they would offer empty containers.
    auto frame = openFrame (*processor);
    ASSERT_NE (frame, nullptr);
    auto& deckViews = RackOwnerViews::forChain (processor->getDeck().getOrCreateEffectsHost());
    EXPECT_EQ (deckViews.getModuleNames()[0], "Deck Control");
    EXPECT_NE (deckViews.createModule (0), nullptr);

    auto* player = processor->getDeckManager().getPlayers()[0];
    ASSERT_NE (player, nullptr);
    auto& playerViews = RackOwnerViews::forChain (player->getChain());
    // Each module is created and destroyed at once; creation is what is tested, and the name tells
    // which one failed.
    for (int module = 0; module < playerViews.getModuleNames().size(); ++module)
        EXPECT_NE (playerViews.createModule (module), nullptr) << playerViews.getModuleNames()[module];
}

TEST_F (MainEditor, TheTopBarShowsTheSmallControlsAndUseAutoOnlyInPlugins)
{
    auto frame = openFrame (*processor);
    ASSERT_NE (frame, nullptr);
    auto& view = viewOf (*frame);

    // Left to right in the bar, the automation pair after the MIDI level indicator.
    const auto items = view.getTopBarItems();
    ASSERT_EQ (items.size(), 10u);
    EXPECT_EQ (items[8], &view.getAutomationLabel());
    EXPECT_EQ (items[9], &view.getUseAutoButton());
    for (size_t i = 0; i < items.size(); ++i)
    {
        // Bounds are comparable between neighbours because each item is first shown to have the
        // top bar as its parent. Items may touch but not overlap: one ending at x = 80 allows the
        // next to start at 80.
        const auto bounds = topBarBounds (*frame, *items[i]);
        ASSERT_TRUE (bounds.has_value()) << "item " << i << " is in the top bar";
        if (i > 0)
            EXPECT_GE (bounds->getX(), items[i - 1]->getRight()) << "item " << i;
    }
    EXPECT_EQ (view.getRecordArmButton().getName(), "recArm");
    EXPECT_EQ (view.getVinylButton().getButtonText(), "Vinyl");
    EXPECT_EQ (view.getMidiButton().getButtonText(), "Midi");
    EXPECT_TRUE (view.getMidiButton().getToggleState());

    // The standalone program's processor: no automation pair anywhere.
    frame.reset();
    processor.reset();
    // The type has to be set before the processor is constructed, as it is read only then. The old
    // frame goes before its processor, because an editor must not outlive the processor it belongs
    // to.
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Standalone);
    processor = makeProcessor();
    frame = openFrame (*processor);
    ASSERT_NE (frame, nullptr);
    auto& standaloneView = viewOf (*frame);
    // The ten items less the automation label and button. Both still exist as objects, so the
    // checks below ask for their parent and visibility rather than for null.
    EXPECT_EQ (standaloneView.getTopBarItems().size(), 8u);
    EXPECT_FALSE (topBarBounds (*frame, standaloneView.getUseAutoButton()).has_value());
    EXPECT_FALSE (topBarBounds (*frame, standaloneView.getAutomationLabel()).has_value());
    EXPECT_FALSE (standaloneView.getUseAutoButton().isShowing());
}

TEST_F (MainEditor, TopBarButtonsReachTheProcessor)
{
    auto frame = openFrame (*processor);
    ASSERT_NE (frame, nullptr);
    auto& view = viewOf (*frame);
    auto& vinyl = view.getVinylButton();
    auto& midi = view.getMidiButton();
    EXPECT_TRUE (vinyl.isEnabled());
    EXPECT_TRUE (midi.isEnabled());

    // Use Auto hands the deck to the host: the set-up buttons are disabled until it is off again.
    view.getUseAutoButton().triggerClick();
    // triggerClick only posts the click, so the state changes once the message loop runs; reading
    // it straight away would see the old value.
    ASSERT_TRUE (pumpUntil ([&] { return processor->getUseAuto(); }));
    EXPECT_FALSE (vinyl.isEnabled());
    EXPECT_FALSE (midi.isEnabled());
    view.getUseAutoButton().triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return !processor->getUseAuto(); }));
    EXPECT_TRUE (vinyl.isEnabled());
    EXPECT_TRUE (midi.isEnabled());

    view.getRecordArmButton().triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return processor->isArmedToRecord(); }));
    view.getRecordArmButton().triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return !processor->isArmedToRecord(); }));

    // The Vinyl button follows the deck's timecode input when the processor says it changed.
    processor->setVinylType (1);
    // Change messages are asynchronous too, hence the waiting. The test sends the message itself
    // after setting the type, and the button is checked in both directions so that one that is
    // merely stuck cannot pass.
    processor->sendChangeMessage();
    EXPECT_TRUE (pumpUntil ([&] { return vinyl.getToggleState(); }));
    processor->setVinylType (0);
    processor->sendChangeMessage();
    EXPECT_TRUE (pumpUntil ([&] { return !vinyl.getToggleState(); }));
}

/** The settings window with the title, wherever it is shown; null when there is none. */
SettingsWindow* findSettingsWindow (const juce::String& title)
{
    // Searches depth first, the component before its children, so a window is found at any depth.
    // The std::function is what lets the lambda call itself by name.
    std::function<SettingsWindow*(juce::Component&)> search = [&] (juce::Component& c) -> SettingsWindow*
    {
        if (auto* window = dynamic_cast<SettingsWindow*> (&c); window != nullptr && window->getTitle() == title)
            return window;
        for (auto* child : c.getChildren())
            if (auto* found = search (*child))
                return found;
        return nullptr;
    };
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* found = search (*desktop.getComponent (i)))
            return found;
    return nullptr;
}

TEST_F (MainEditor, SetUpWindowsOpenFromTheBarAndCloseWithTheProcessor)
{
    auto frame = openFrame (*processor);
    ASSERT_NE (frame, nullptr);
    // The frame goes onto the desktop so that the search, which starts from the desktop's
    // components, can reach windows shown inside it as well as separate ones.
    frame->addToDesktop (0);
    frame->setVisible (true);
    auto& view = viewOf (*frame);

    view.getVinylButton().triggerClick();
    ASSERT_TRUE (pumpUntil ([] { return findSettingsWindow ("Vinyl Control") != nullptr; }));
    view.getMidiButton().triggerClick();
    ASSERT_TRUE (pumpUntil ([] { return findSettingsWindow ("Midi Control") != nullptr; }));
    EXPECT_TRUE (view.getMidiButton().getToggleState()) << "the Midi button stays lit";

    // Safe pointers turn null when their component is deleted. Plain pointers would dangle after
    // the resets below and could not show that the windows have closed.
    juce::Component::SafePointer<SettingsWindow> vinylWindow (findSettingsWindow ("Vinyl Control"));
    juce::Component::SafePointer<SettingsWindow> midiWindow (findSettingsWindow ("Midi Control"));
    frame.reset();
    processor.reset();
    EXPECT_TRUE (pumpUntil ([&] { return vinylWindow == nullptr && midiWindow == nullptr; }));
}

TEST_F (MainEditor, AViewWhoseProcessorGoesFirstTurnsInert)
{
    auto other = makeProcessor();
    // The views are made directly, without an editor frame around them, so that one can outlive
    // its processor. The second pair shows that only the view of the deleted processor is
    // affected.
    std::unique_ptr<GravikEditor> view (dynamic_cast<GravikEditor*> (processor->createMainView()));
    std::unique_ptr<GravikEditor> otherView (dynamic_cast<GravikEditor*> (other->createMainView()));
    ASSERT_NE (view, nullptr);
    view->addToDesktop (0);
    view->setVisible (true);
    pumpMessages (100);

    processor.reset();
    EXPECT_TRUE (view->isInert());
    EXPECT_FALSE (otherView->isInert()) << "another instance's view keeps its processor";

    // Its meters' and views' timers run on; the buttons and a paint reach nothing.
    pumpMessages (300);
    view->getUseAutoButton().triggerClick();
    view->getRecordArmButton().triggerClick();
    view->getVinylButton().triggerClick();
    // The three clicks above are only posted; without this pump the test would end before they
    // reached the view, and prove nothing.
    pumpMessages (50);
    EXPECT_EQ (findSettingsWindow ("Vinyl Control"), nullptr);
    // The image starts out cleared, and its content is not examined: it is enough that painting
    // without a processor completes.
    juce::Image image (juce::Image::ARGB, view->getWidth(), view->getHeight(), true);
    juce::Graphics g (image);
    view->paintEntireComponent (g, true);
    view.reset();
    otherView.reset();
}

TEST_F (MainEditor, RendersWithADeckTrackAndTwoPlayersHoldingClips)
{
    auto& deck = processor->getDeck();
    // Player 0 is linked to the deck, so the deck's track is expected to turn up as that player's
    // clip. The two files loaded afterwards are therefore expected in players 1 and 2.
    processor->getPlayer (0).setLinkedDeck (&deck);
    const auto track = writeWav ("Track.wav", sine (4 * (int) rate, 110.0));
    const auto loop = writeWav ("Loop.wav", sine (2 * (int) rate, 330.0));
    const auto hit = writeWav ("Hit.wav", sine ((int) rate, 880.0));
    ASSERT_TRUE (deck.loadTrack (track.getFullPathName()));
    ASSERT_TRUE (waitForClip (processor->getPlayer (0), track));
    ASSERT_EQ (processor->loadAudioFileIntoPlayer (loop.getFullPathName()), 1);
    ASSERT_TRUE (waitForClip (processor->getPlayer (1), loop));
    ASSERT_EQ (processor->loadAudioFileIntoPlayer (hit.getFullPathName()), 2);
    ASSERT_TRUE (waitForClip (processor->getPlayer (2), hit));
    play (processor->getPlayer (1));
    // Half a second is 22050 samples, which runFor rounds down to 43 whole blocks, or 22016
    // samples.
    runFor ((int) rate / 2);

    auto frame = openFrame (*processor);
    ASSERT_NE (frame, nullptr);
    frame->addToDesktop (0);
    frame->setVisible (true);
    auto& view = viewOf (*frame);
    auto& waveform = dynamic_cast<TT_LinearWaveDisplay&> (view.getWaveformView());
    ASSERT_TRUE (pumpUntil ([&] { return waveform.getLowerMiniView().getOpenIndex() == 0; }))
        << "the deck's pads open by themselves";
    // More audio is processed now that the views exist, and the message loop then runs so that
    // their timers can pick up the new positions before the picture is taken.
    runFor ((int) rate / 2);
    pumpMessages (200);

    renderToPng (*frame, "main_editor_frame");
    view.setSize (GravikEditor::defaultWidth, GravikEditor::defaultHeight);
    const auto image = renderToPng (view, "main_editor_900x300");
    // A blank or single-coloured picture would stay far below this; the exact colours are left
    // open, since fonts and rendering may differ between machines.
    EXPECT_GT (gravik::test::countColours (image), 16);
    view.setSize (600, 200);
    renderToPng (view, "main_editor_600x200");
    // The same rectangles as in the 600 x 200 case of the layout test, here read from the real
    // components to show that the computed layout is applied.
    EXPECT_EQ (view.getCurveGraph().getBounds(), Rect (421, 56, 145, 40));
    EXPECT_EQ (view.getPlaySpeedControl().getBounds(), Rect (571, 4, 25, 47));
}
} // namespace MainEditorTests

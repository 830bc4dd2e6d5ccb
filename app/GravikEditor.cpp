/*
 * Builds the main view's controls around a processor and its deck, lays them out from one pure
 * calculation, and passes button clicks on to the processor. Change messages and focus come back
 * through `updateControls`, which reads the state afresh. The view can outlive its processor: a
 * registry of open views lets the processor's end reach `forgetProcessor`, which swaps out the
 * parts tied to the deck and clears both references. Code that can run after that point has to
 * check the references for null first.
 */
#include "app/GravikEditor.h"

#include "app/GravikProcessor.h"
#include "deck_ui/DeckRackViews.h"
#include "deck_ui/GV_VinylControlPanel.h"
#include "deck_ui/MidiControlUI.h"
#include "deck_ui/PlaySpeedControl.h"
#include "deck_ui/PlayerDeckModules.h"
#include "deck_ui/TT_LinearWaveDisplay.h"
#include "effects/filter_modulation/FreqBarDisplay.h"
#include "look/StyleSheet.h"
#include "plugin_base/ProcessorWindows.h"
#include "rack_ui/EffectsRack.h"
#include "rack_ui/PadDetailsRow.h"
#include "sampler/SamplePlayer.h"
#include "sampler_ui/SamplerPad.h"
#include "turntable/Turntable.h"
#include "turntable/TurntableManager.h"
#include "turntable/VinylAdaptor.h"
#include "widgets/AudioLevelIndicator.h"
#include "widgets/CrossfaderCurveGraph.h"
#include "widgets/KW_Button.h"
#include "widgets/KW_Slider.h"
#include "widgets/MidiLevelIndicator.h"
#include "widgets/SettingsWindow.h"

using namespace juce;

/** The views that are open, so that a processor going first can make its own inert. Message thread. */
struct GravikEditorRegistry
{
    static Array<GravikEditor*>& live()
    {
        static Array<GravikEditor*> editors;
        return editors;
    }

    static void add (GravikEditor& editor)
    {
        // The hook captures nothing and walks the list as it stands when called, so views opened
        // later are covered too. The cast matters: `owner` is an untyped address, and a base part
        // can lie at another address than the whole object, so both sides must be the
        // `InternalPlugin` address. A view that is already inert gives null and does not match a
        // live owner.
        ProcessorWindows::install ("main views",
                                   [] (const void* owner)
                                   {
                                       // Owners are named by their plug-in base.
                                       for (auto* view : live())
                                           if (static_cast<const InternalPlugin*> (view->processor.get()) == owner)
                                               view->forgetProcessor();
                                   });
        live().addIfNotAlreadyThere (&editor);
    }

    static void remove (GravikEditor& editor) { live().removeAllInstancesOf (&editor); }
};

namespace
{
/** The style sheet's record icon in the record-arm button's colours. */
std::unique_ptr<Drawable> recordImage (Colour fill, Colour outline)
{
    auto* style = dynamic_cast<StyleSheet*> (&LookAndFeel::getDefaultLookAndFeel());
    // Under another look-and-feel there is no icon to copy; an empty path still gives the button a
    // drawable.
    if (style == nullptr)
        return std::make_unique<DrawablePath>();

    // The icon belongs to the style sheet, so a copy is coloured and the shared one keeps its own
    // colours.
    auto copy = style->recordIcon.createCopy();
    // An icon that is not a single path is returned in its original colours.
    if (auto* path = dynamic_cast<DrawablePath*> (copy.get()))
    {
        path->setFill (fill);
        path->setStrokeFill (outline);
    }
    return copy;
}

void setUpLabel (Label& label, int width)
{
    label.setSize (width, 20);
    label.setEditable (false);
    label.setFont (Font (12.0f, Font::italic));
    label.setColour (Label::textColourId, Colour (0xff808080));
    label.setJustificationType (Justification::centredRight);
}
} // namespace

//==============================================================================
GravikEditor::Layout GravikEditor::Layout::compute (int w, int h)
{
    // Sizes that would come out negative in a very small view are held at 0.
    auto rect = [] (int x, int y, int width, int height)
    { return Rectangle<int> (x, y, jmax (0, width), jmax (0, height)); };

    // At 900 x 300 the meter lies at (871, 106), 10 x 40, and the play-speed control at (871, 4),
    // 25 x 97, ending 5 pixels above it. The curve graph lies at (721, 106), 145 x 40, so its
    // right edge, 866, is 5 pixels short of the meter. Both halves use `h / 2` in whole numbers,
    // so an odd height leaves one row uncovered at the bottom.
    Layout l;
    l.outputMeter = rect ((int) (w - 25 - 4.0), (int) (h / 2 - 40 - 4.0), 10, 40);
    l.waveform = rect (0, 0, w, h / 2);
    l.freqBar = rect (w / 4, 2, w / 2, 20);
    l.playSpeed = rect ((int) (w - 25 - 4.0), 4, 25, (int) (h / 2 - 45 - 8.0));
    l.curveGraph = rect ((int) (w - 175 - 4.0), (int) (h / 2 - 40 - 4.0), 145, 40);

    const auto gx = l.curveGraph.getX(), gy = l.curveGraph.getY();
    const auto gw = l.curveGraph.getWidth(), gh = l.curveGraph.getHeight();
    // Centred on the graph's left end, middle and right end, one pixel above it: at the default
    // size x is 716, 788 and 861, and y is 95.
    l.cutButtons = {rect ((int) (gx - 5.0), gy - 11, 10, 10), rect ((int) (gx + gw / 2 - 5.0), gy - 11, 10, 10),
                    rect ((int) (gx + gw - 5.0), gy - 11, 10, 10)};
    // Covers the graph's lower two thirds: for a height of 40 it starts 13 pixels down and is 26
    // high.
    l.crossfader = rect (gx, gy + gh / 3, gw, 2 * gh / 3);
    l.padRow = rect (0, h / 2, w, h / 2);
    return l;
}

//==============================================================================
GravikEditor::GravikEditor (GravikProcessor& owner)
    : processor (&owner), deck (&owner.getDeck()),
      pluginBuild (owner.wrapperType != AudioProcessor::wrapperType_Standalone)
{
    setName ("Container");
    auto& manager = owner.getDeckManager();
    auto& d = owner.getDeck();
    // The racks below offer the deck's and the players' own modules, so their views go in first.
    DeckRackViews::install (d);
    PlayerDeckModules::install();

    // Bound as they are: opening the view sets no value and no default.
    crossfader = std::make_unique<KW_Slider> (owner.getParamAt (GravikProcessor::crossfadeIndex));
    crossfader->setSliderStyle (0);
    playSpeed = std::make_unique<PlaySpeedControl> (&d);
    playSpeed->setSliderStyle (0);
    addAndMakeVisible (*crossfader);
    addAndMakeVisible (*playSpeed);

    // These items are made here but not added as children, since the frame's top bar shows them.
    buildTopBarItems();

    // The two panels are made as arguments of one call, in no fixed order, so neither may count on
    // the other being there.
    waveform = std::make_unique<TT_LinearWaveDisplay> (d, makePadsPanel(), makeRackPanel());
    addAndMakeVisible (*waveform);
    freqBar = std::make_unique<FreqBarDisplay> (&d.getFreqShift());
    addAndMakeVisible (*freqBar);
    outputMeter = std::make_unique<AudioLevelIndicator> (&owner.getOutputStrip(), "output", true);
    outputMeter->setSliderVisible (false);
    addAndMakeVisible (*outputMeter);

    curveGraph = std::make_unique<CrossfaderCurveGraph> (owner.getParamAt (GravikProcessor::crossfadeIndex),
                                                         &manager.getCrossfadeCurve(), &manager.getCrossfadeOffset());
    addAndMakeVisible (*curveGraph);
    for (int i = 0; i < numCutButtons; ++i)
    {
        cutButtons[(size_t) i] = std::make_unique<KW_Button> (&manager.getCutInput (i));
        addAndMakeVisible (*cutButtons[(size_t) i]);
    }

    padRow = makeDetailsRow();
    addAndMakeVisible (*padRow);

    // Must follow the creation of every part: the size change calls `resized` straight away, and
    // that uses them all without a null check.
    setSize (defaultWidth, defaultHeight);
    owner.addChangeListener (this);
    // Registered once the parts exist, because `forgetProcessor` works on them.
    GravikEditorRegistry::add (*this);
    updateControls();
}

GravikEditor::~GravikEditor()
{
    // Leaves the list first, so the processor's end can no longer reach a view that is being
    // destroyed.
    GravikEditorRegistry::remove (*this);
    if (auto* p = processor.get())
        p->removeChangeListener (this);
}

std::unique_ptr<Component> GravikEditor::makePadsPanel()
{
    return std::make_unique<PadsContainer> (processor->getDeckManager().getPlayers());
}

std::unique_ptr<Component> GravikEditor::makeRackPanel()
{
    return std::make_unique<EffectsRack> (deck->getOrCreateEffectsHost());
}

std::unique_ptr<Component> GravikEditor::makeDetailsRow()
{
    return std::make_unique<PadDetailsRow> (processor->getDeckManager().getFocusedItem());
}

void GravikEditor::buildTopBarItems()
{
    // No null check: this runs from the constructor, while the owner is certainly there.
    auto& owner = *processor.get();
    auto& d = *deck.get();

    syncButton = std::make_unique<KW_Button> (&d.getParameter (Turntable::syncTriggerIndex));
    syncButton->setSquare (3);
    syncButton->setTooltip ("Sync\nResync loops to the DAW");
    syncButton->setSize (50, 20);

    slipModeButton = std::make_unique<KW_Button> (&d.getParameter (Turntable::slipModeIndex));
    slipModeButton->setSquare (1);
    slipModeButton->setTooltip ("Slip Mode\nAutomatically resync this turntable whenever not scratching or looping");
    slipModeButton->setSize (20, 20);

    useAutoButton.setConnectedEdges (Button::ConnectedOnLeft | Button::ConnectedOnRight);
    useAutoButton.setClickingTogglesState (true);
    useAutoButton.setSize (50, 20);
    // Set silently and before the listener is added, so showing the current state does not write
    // it back to the processor. The record-arm button below follows the same order.
    useAutoButton.setToggleState (owner.getUseAuto(), dontSendNotification);
    useAutoButton.addListener (this);

    // Off: the icon greyed; on: dark red (0xff8b0000 at five sevenths) inside a bright red rim.
    const auto offImage = recordImage (Colour (0x66555555), Colour (0xff808080));
    const auto onImage = recordImage (Colour (0xff630000), Colour (0xffff0000));
    // The button keeps its own copies of the drawables, so the two local images may go at the end
    // of this method. The last one is the normal image for the "on" state.
    recordArmButton.setImages (offImage.get(), nullptr, nullptr, nullptr, onImage.get());
    recordArmButton.setClickingTogglesState (true);
    recordArmButton.setToggleState (owner.isArmedToRecord(), dontSendNotification);
    recordArmButton.setTooltip ("Arm Record\nEnable recording");
    recordArmButton.setSize (20, 20);
    recordArmButton.addListener (this);

    vinylButton.setTooltip ("Vinyl");
    vinylButton.setConnectedEdges (Button::ConnectedOnLeft | Button::ConnectedOnRight);
    vinylButton.setColour (TextButton::buttonOnColourId, Colour (0xff90ee90));
    vinylButton.setSize (60, 20);
    vinylButton.addListener (this);

    setUpLabel (controlLabel, 100);
    controlLabel.setColour (Label::backgroundColourId, Colours::transparentBlack);

    midiButton.setTooltip ("Control the turntable with a midi platter");
    midiButton.setConnectedEdges (Button::ConnectedOnLeft | Button::ConnectedOnRight);
    midiButton.setColour (TextButton::buttonOnColourId, Colour (0xffadff2f));
    midiButton.setSize (60, 20);
    // Lit from the start; `updateControls` changes whether this button is enabled, not its toggle
    // state.
    midiButton.setToggleState (true, dontSendNotification);
    midiButton.addListener (this);

    setUpLabel (automationLabel, 120);

    vinylMeter = std::make_unique<AudioLevelIndicator> (owner.getVinylLevelSource (0), owner.getVinylLevelSource (1));
    vinylMeter->setSize (5, 20);
    midiLevel = std::make_unique<MidiLevelIndicator> (&owner);
    midiLevel->setSize (5, 20);

    // The top bar keeps its items' visibility.
    for (auto* item : getTopBarItems())
        item->setVisible (true);
    // Set apart from the loop because `getTopBarItems` leaves these two out in the standalone
    // program.
    automationLabel.setVisible (true);
    useAutoButton.setVisible (true);
}

// Answers from a value stored at construction, so the top bar's list stays the same after the
// processor has gone.
bool GravikEditor::isPluginBuild() const { return pluginBuild; }

std::vector<Component*> GravikEditor::getTopBarItems()
{
    // The pointers are borrowed: the view keeps ownership, so the list must not be used after the
    // view is destroyed.
    std::vector<Component*> items{syncButton.get(), slipModeButton.get(), &recordArmButton, &controlLabel,
                                  &vinylButton,     vinylMeter.get(),     &midiButton,      midiLevel.get()};

    // The standalone program has no host to automate the deck.
    if (isPluginBuild())
    {
        items.push_back (&automationLabel);
        items.push_back (&useAutoButton);
    }
    return items;
}

//==============================================================================
void GravikEditor::updateControls()
{
    // Works without a processor as well: `forgetProcessor` calls this last, and with both
    // references null Vinyl goes unlit and both set-up buttons are disabled.
    auto* d = deck.get();
    auto* p = processor.get();
    vinylButton.setToggleState (d != nullptr && d->getVinylAdaptor().isEnabled(), dontSendNotification);

    const bool hostDrives = p != nullptr && p->getUseAuto();
    vinylButton.setEnabled (p != nullptr && !hostDrives);
    midiButton.setEnabled (p != nullptr && !hostDrives);
}

void GravikEditor::buttonClicked (Button* button)
{
    auto* p = processor.get();
    auto* d = deck.get();
    if (p == nullptr || d == nullptr)
        return;

    if (button == &useAutoButton)
    {
        // The click has already flipped the toggle by the time the listener is called, so this is
        // the new state. The set-up buttons depend on it and are refreshed at once.
        p->setUseAuto (useAutoButton.getToggleState());
        updateControls();
    }
    else if (button == &recordArmButton)
    {
        p->setArmToRecord (recordArmButton.getToggleState());
    }
    else if (button == &vinylButton || button == &midiButton)
    {
        Component* panel = nullptr;
        if (button == &vinylButton)
            panel = new GV_VinylControlPanel (*d);
        else
            panel = new MidiControlUI (*d);

        // The panel shows the deck, so its window closes with the processor.
        if (auto window = openSettingsWindow (panel, button == &vinylButton ? "Vinyl Control" : "Midi Control"))
            window->setOwner (static_cast<InternalPlugin*> (p));
    }
}

void GravikEditor::forgetProcessor()
{
    // Change messages are stopped first. The references stay set until the parts have been
    // replaced, and are cleared before the controls are updated for the last time.
    if (auto* p = processor.get())
        p->removeChangeListener (this);

    // The meters read the processor's atomics directly; everything else lets go by itself.
    outputMeter->forgetSources();
    vinylMeter->forgetSources();
    // The waveform's panels and the rack rows hold the deck's and the players' strips and meters by
    // reference: they go with the processor, and empty places keep the layout.
    for (auto* part : {&waveform, &padRow})
    {
        // Taken out of the view first, as the assignment that follows destroys the old part. The
        // blank component keeps the pointer valid for `resized` and the getters, which do not test
        // it.
        removeChildComponent (part->get());
        *part = std::make_unique<Component>();
        addAndMakeVisible (**part);
    }
    // The blank components start with no size, so they need laying out.
    resized();
    // From here `isInert` is true and a click returns early.
    processor = nullptr;
    deck = nullptr;
    updateControls();
}

//==============================================================================
KW_Slider& GravikEditor::getCrossfader() noexcept { return *crossfader; }
PlaySpeedControl& GravikEditor::getPlaySpeedControl() noexcept { return *playSpeed; }
CrossfaderCurveGraph& GravikEditor::getCurveGraph() noexcept { return *curveGraph; }

// Draws nothing of its own; a repaint is used as the moment to bring the shifted colours up to
// date.
void GravikEditor::paint (Graphics&) { updateShiftedColours(); }

void GravikEditor::resized()
{
    // Each `toFront` puts its control above those raised before it, so the order of these calls is
    // the stacking order.
    const auto l = Layout::compute (getWidth(), getHeight());

    outputMeter->setBounds (l.outputMeter);
    outputMeter->setVisible (true);
    waveform->setBounds (l.waveform);
    freqBar->setBounds (l.freqBar);
    playSpeed->setBounds (l.playSpeed);
    playSpeed->toFront (false); // made before the waveform, which would hide it

    curveGraph->setBounds (l.curveGraph);
    curveGraph->toFront (false);
    curveGraph->repaint();
    for (size_t i = 0; i < cutButtons.size(); ++i)
        cutButtons[i]->setBounds (l.cutButtons[i]);
    crossfader->setBounds (l.crossfader);
    // Raised after the graph, whose lower part it overlaps; the other way round the graph would
    // cover it.
    crossfader->toFront (false);

    padRow->setBounds (l.padRow);
    // Unlike the calls above, this one passes true, which also asks for the keyboard focus.
    padRow->toFront (true);
}

/*
 * Assembles the loop roll controls for either a deck or a sample player. Each constructor first
 * creates the speed control and the strip, which differ by owner, and then hands six parameters to
 * build(), which creates the remaining controls and sets the first size. That size change runs
 * resized(), which takes its rectangles from the static layoutFor(). An owner that is null yields
 * null parameters, so the module can still be built without one.
 */
#include "deck_ui/LoopRoller.h"

#include "deck_ui/PlaySpeedControl.h"
#include "sampler/SamplePlayer.h"
#include "turntable/Turntable.h"
#include "widgets/DraggingHand.h"

using namespace juce;

namespace
{
template <typename Processor>
MidiParam* parameterOf (Processor* processor, int index)
{
    // The null test comes first, so a missing owner is never asked for its count. Negative indices
    // are not caught here.
    return processor != nullptr && index < processor->getNumParams() ? &processor->getParameter (index) : nullptr;
}
} // namespace

LoopRoller::LoopRoller (Turntable* deck)
{
    // Only this constructor creates the phase monitor. build() and resized() take its presence as
    // the sign that room is needed above the strip.
    phaseMonitor = std::make_unique<PhaseMonitor> (deck);
    speedControl = std::make_unique<PlaySpeedControl> (deck);
    strip = std::make_unique<TrackLoopControl> (parameterOf (deck, Turntable::sliceLengthIndex),
                                                parameterOf (deck, Turntable::sliceTriggerIndex));
    // Side slider, length, trigger, the never-shown button, sync, slip.
    build ({parameterOf (deck, Turntable::frictionIndex), parameterOf (deck, Turntable::sliceLengthIndex),
            parameterOf (deck, Turntable::sliceTriggerIndex), parameterOf (deck, Turntable::playIndex),
            parameterOf (deck, Turntable::syncTriggerIndex), parameterOf (deck, Turntable::slipModeIndex)});
    setComponentID ("LoopRoller");
}

LoopRoller::LoopRoller (SamplePlayer* player)
{
    speedControl = std::make_unique<KW_Slider> (parameterOf (player, SamplePlayer::speedIndex));
    strip = std::make_unique<TrackLoopControl> (parameterOf (player, SamplePlayer::sliceLengthIndex),
                                                parameterOf (player, SamplePlayer::sliceTriggerIndex));
    // The speed parameter goes in twice for a player: the vertical speed control above and the
    // side slider, the first entry here, both move it.
    build ({parameterOf (player, SamplePlayer::speedIndex), parameterOf (player, SamplePlayer::sliceLengthIndex),
            parameterOf (player, SamplePlayer::sliceTriggerIndex), parameterOf (player, SamplePlayer::firstCueIndex),
            parameterOf (player, SamplePlayer::resyncIndex), parameterOf (player, SamplePlayer::syncLockIndex)});
    // A null player gets the ID "LoopRoll0".
    setComponentID ("LoopRoll" + String (player != nullptr ? player->getIndex() : 0));
}

LoopRoller::~LoopRoller() = default;

// Expects speedControl and strip to exist already, because it dereferences both. The parameters
// are taken by position, so both constructors must keep the same order: side slider, length,
// trigger, hidden button, sync, slip.
void LoopRoller::build (Array<MidiParam*> parameters)
{
    setName ("Loop Roll");
    setRepaintsOnMouseActivity (true);
    setMouseCursor (draggingHandCursor());
    setFocusContainerType (FocusContainerType::none);
    setWantsKeyboardFocus (false);
    // The module's own background lets clicks through to whatever lies behind it, while its child
    // controls still receive theirs.
    setInterceptsMouseClicks (false, true);

    if (phaseMonitor != nullptr)
        addAndMakeVisible (*phaseMonitor);
    speedControl->setSliderStyle (KW_Slider::verticalStyle);
    speedControl->setName ("Speed");
    speedControl->showNameLabel();
    addAndMakeVisible (*speedControl);

    sideSlider = std::make_unique<KW_Slider> (parameters[0]);
    lengthSlider = std::make_unique<KW_Slider> (parameters[1]);
    auto makeButton = [] (MidiParam* parameter)
    {
        auto button = std::make_unique<KW_Button> (parameter);
        button->getMidiParam(); // a missing parameter gets the button's own
        return button;
    };
    triggerButton = makeButton (parameters[2]);
    hiddenButton = makeButton (parameters[3]);
    syncButton = makeButton (parameters[4]);
    slipButton = makeButton (parameters[5]);

    addAndMakeVisible (*sideSlider);
    // Never given bounds. Building a view leaves the parameter's button mode alone: the deck's "Play"
    // is a toggle already, and the player's first cue must stay momentary for its MIDI notes.
    addAndMakeVisible (*hiddenButton);
    addAndMakeVisible (*strip);

    // Sync and slip are added invisible, and resized() hides them again on each layout without
    // giving them bounds.
    addChildComponent (*syncButton);
    syncButton->setName ("sync");
    syncButton->setTooltip ("Sync\nResync this turntables pitch, tempo and position");
    syncButton->setColour (0x1000103, Colour (0xFFDAA520));
    syncButton->setSquare (2);
    addChildComponent (*slipButton);
    slipButton->setTooltip ("Slip Mode\nAutomatically resync this turntable whenever not scratching or looping");
    slipButton->setSquare (1);

    lengthSlider->setName ("length");
    lengthSlider->showNameLabel();
    addAndMakeVisible (*lengthSlider);
    addAndMakeVisible (*triggerButton);
    // This has to stay last: the size change calls resized(), which dereferences all the controls
    // made above.
    setSize (350, 200);
}

// At 350 x 200 with the monitor, the monitor is 305 x 14 and the strip runs from y = 16 to 171,
// two pixels above the bottom row at 173. Without the monitor the strip keeps its height of 155
// but starts at 0. The trigger begins at x = 89, the side slider at 245 and the speed slider at
// 310.
LoopRoller::Layout LoopRoller::layoutFor (int w, int h, bool withMonitor) noexcept
{
    Layout layout;
    auto a = 0;
    if (withMonitor)
    {
        layout.monitor = {0, 0, w - 45, 14};
        a = layout.monitor.getHeight() + 2;
    }
    layout.strip = {0, a, w - 45, h - 45};
    layout.length = {0, h - 27, w / 4, 25};
    layout.trigger = {layout.length.getRight() + 2, h - 27, 25, 25};
    layout.speed = {w - 40, 0, 40, h};
    layout.side = {layout.speed.getX() - 65, h - 25, 60, 20};
    return layout;
}

void LoopRoller::resized()
{
    if (triggerButton == nullptr)
        return; // still being built

    const auto layout = layoutFor (getWidth(), getHeight(), phaseMonitor != nullptr);
    if (phaseMonitor != nullptr)
        phaseMonitor->setBounds (layout.monitor);
    strip->setBounds (layout.strip);
    lengthSlider->setBounds (layout.length);
    triggerButton->setBounds (layout.trigger);
    speedControl->setBounds (layout.speed);
    speedControl->showNameLabel();
    sideSlider->setBounds (layout.side);
    sideSlider->showNameLabel();
    // In a narrow module the bottom row overlaps: at width 160 the trigger covers x = 42 to 67 and
    // the side slider starts at 55, so the slider is raised above it. The false argument keeps
    // keyboard focus where it is.
    sideSlider->toFront (false);
    syncButton->setVisible (false);
    slipButton->setVisible (false);
}

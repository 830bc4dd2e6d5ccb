/*
 * Shows one strip's mixing controls and fades its text colour on a timer. The constructor binds
 * the meter and controls to the node's parameters, adds them, and sets the size last so that the
 * first resized finds them in place. From then on RackLayout decides the positions, and
 * timerCallback blends the colour until the hues are close.
 */
#include "rack_ui/AudioNodeUI.h"

#include "look/Palette.h"
#include "plugin_base/AudioNode.h"
#include "rack_ui/RackLayout.h"

AudioNodeUI::AudioNodeUI (AudioNode& n, const juce::String& name)
    : node (n), meter (&n, {}, true), pan (&n.getPanParam()), mute (&n.getMuteParam()), solo (&n.getSoloParam())
{
    setName (name);
    // Clicks between the controls fall through to the component behind, while the controls still
    // get theirs.
    setInterceptsMouseClicks (false, true);
    setWantsKeyboardFocus (false);

    meter.setWantsKeyboardFocus (false);
    addAndMakeVisible (meter);

    addAndMakeVisible (pan);
    pan.setBounds (35, 90, 20, 20);
    node.getPanParam().setDefaultValue (0.0f, false); // a double click centres it

    mute.setWantsKeyboardFocus (false);
    addAndMakeVisible (mute);
    solo.setWantsKeyboardFocus (false);
    addChildComponent (solo);
    // The solo button is shown here if solo is already on when the view is built.
    solo.setVisible (node.getSoloParam().getValue() >= 0.5f);

    label.setName ("node label");
    label.setText (name, juce::dontSendNotification);
    label.setEditable (true, false, false);
    label.setWantsKeyboardFocus (false);
    addAndMakeVisible (label);

    startTimer (100);
    setSize (100, 100);
}

AudioNodeUI::~AudioNodeUI() { stopTimer(); }

void AudioNodeUI::resized()
{
    const auto w0 = getWidth(), h = getHeight();
    if (w0 != RackLayout::mixingModuleWidth)
        setBounds (getX(), getY(), RackLayout::mixingModuleWidth,
                   h); // lays out at 100 first; the given width still counts below

    // Given a width of 60, the nested resized call from setBounds has laid out for 100; this pass
    // runs after it, so the children end up placed for 60.
    const auto layout = RackLayout::mixingModule (w0, h);
    meter.setBounds (layout.meter);

    if (layout.compact)
    {
        label.setVisible (false);
        return;
    }

    label.setBounds (layout.label);
    label.setVisible (true);
    pan.setBounds (layout.pan);
    mute.setBounds (layout.mute);
    solo.setBounds (layout.solo);
}

void AudioNodeUI::timerCallback()
{
    // The first tick inherits the parent's colour; later ticks find the colour set below on this
    // component, so the fade continues from there.
    const auto current = findColour (Palette::textColourId, true);
    const auto look = getLookAndFeel().findColour (Palette::textColourId);
    const auto target = juce::Colour ((juce::uint8) (look.getRed() * 5 / 7), (juce::uint8) (look.getGreen() * 5 / 7),
                                      (juce::uint8) (look.getBlue() * 5 / 7), look.getAlpha());

    // Each tick covers a tenth of the remaining distance: a channel at 250 with a target of 150
    // goes to 240, then 231.
    setColour (Palette::textColourId, current.interpolatedWith (target, 0.1f));

    if (std::abs (current.getHue() - target.getHue()) < 0.1f)
        stopTimer();

    repaint();
}

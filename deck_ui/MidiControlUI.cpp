/*
 * Lays out the MIDI mapping window and passes the chosen input on to the deck's MIDI adaptor. The
 * constructor fills the input box and creates the child views before it sets a size. The window
 * has two fixed heights, and resized() picks one from the state of the "Advanced" button, so both
 * a click and an outside size change end in the same layout code.
 */
#include "deck_ui/MidiControlUI.h"

#include "deck_ui/SectionFrame.h"
#include "look/Palette.h"
#include "turntable/Turntable.h"
#include "turntable/VinylAdaptor.h"

#include <juce_audio_devices/juce_audio_devices.h>

using namespace juce;

StringArray MidiControlUI::availableMidiInputs()
{
    StringArray names;
    if (!VinylAdaptor::isStandaloneProgram())
        for (const auto& device : MidiInput::getAvailableDevices())
            names.add (device.name);
    return names;
}

MidiControlUI::MidiControlUI (Turntable& d, StringArray midiInputNames) : deck (&d)
{
    inputBox.setTextWhenNothingSelected ("listen to device ...");
    inputBox.setTooltip ("Listen Directly to a midi device, bypassing the DAW");
    inputBox.addItem ("all inputs", 1);
    inputBox.addItem ("no inputs", 2);

    const auto plugIn = !VinylAdaptor::isStandaloneProgram();
    auto selected = 1;
    if (plugIn)
    {
        const auto preferred = d.getMidiAdaptor().getPreferredDevice();
        auto id = 3;
        // IDs 1 and 2 are the fixed entries, so devices count from 3. An empty name is skipped
        // without using up an ID: "A", "", "B" become A = 3 and B = 4. If no name matches the
        // preferred device, "all inputs" stays selected.
        for (const auto& name : midiInputNames)
        {
            if (name.isEmpty())
                continue;
            inputBox.addItem (name, id);
            if (name == preferred)
                selected = id;
            ++id;
        }
    }
    // Selecting silently, and before the listener is added, means that opening the window does not
    // make the deck switch its input.
    inputBox.setSelectedId (selected, dontSendNotification);
    inputBox.addListener (this);

    panels.add (new TT_MidiAdaptorUI (d));
    level = std::make_unique<MidiLevelIndicator> (&d);
    monitor = std::make_unique<MidiMonitor>();

    advancedButton.setClickingTogglesState (true);
    advancedButton.setColour (Palette::controlColourId, Colour (0xFF008000));
    advancedButton.addListener (this);

    for (auto* panel : panels)
        addAndMakeVisible (panel);
    addAndMakeVisible (*level);
    addAndMakeVisible (*monitor);
    addChildComponent (inputBox);
    inputBox.setVisible (plugIn);
    addAndMakeVisible (advancedButton);

    // Must follow the creation of the panel, level and monitor, since the size change calls
    // resized(), which dereferences them.
    centreWithSize (width, heightFor (false));
}

MidiControlUI::~MidiControlUI() { panels.clear(); }

void MidiControlUI::comboBoxChanged (ComboBox* box)
{
    if (box != &inputBox || VinylAdaptor::isStandaloneProgram())
        return;
    // The adaptor receives the entry's text rather than its ID, so "all inputs" and "no inputs"
    // arrive as those very words.
    if (auto* d = deck.get())
        d->getMidiAdaptor().listenToDevice (inputBox.getText());
}

void MidiControlUI::buttonClicked (Button* button)
{
    if (button == &advancedButton)
        resized();
}

void MidiControlUI::resized()
{
    const auto advanced = advancedButton.getToggleState();
    const auto height = heightFor (advanced);
    // A wrong size is corrected first, and the nested call this causes does the layout. That
    // second pass finds the size matching, so the recursion ends there.
    if (getWidth() != width || getHeight() != height)
    {
        centreWithSize (width, height); // lays the window out again at its new size
        return;
    }

    const auto w = getWidth(), h = getHeight();
    const auto panelWidth = w / 2 - 16;
    // The panel always reaches down to y = 450. That fits the advanced height exactly, while at
    // height 400 its lowest 50 pixels are cut off.
    for (int i = 0; i < panels.size(); ++i)
        panels[i]->setBounds (8 + i * panelWidth, 20, panelWidth, 430);

    const auto y0 = h - 57;
    inputBox.setBounds (w / 2 + 10, y0, w / 2 - 14, 20);
    monitor->setBounds (w / 2 + 8, y0 + 24, w / 2 - 25, 20);
    level->setBounds (monitor->getRight() + 4, y0 + 24, 5, 20);

    // The button stays at y = 376 in both states: 400 - 74 + 50 and 450 - 74. It lies on top of
    // the tracking panel, so it has to be brought to the front.
    advancedButton.setBounds (20, h - 74 + (advanced ? 0 : 50), 70, 20);
    advancedButton.toFront (false);
    repaint();
}

void MidiControlUI::paint (Graphics& g)
{
    updateShiftedColours();
    const auto w = getWidth();
    g.setColour (findColour (Palette::textColourId));
    g.setFont (Font (14.0f));
    g.drawMultiLineText ("You can scratch with midi platters by mapping the parameters here\n"
                         "\n"
                         "1. Map the 'touch' button by clicking learn and then lightly touching the platter\n"
                         "\n"
                         "2. While holding the platter down, map either:\n"
                         "     - forward/back params for a position based controllers (most common)\n"
                         "     - or the scratch param for controllers that use velocity tracking ",
                         w / 2 + 20, 20, w / 2 - 30, Justification::left);

    // The input box is hidden in the standalone program, so the monitor takes its place in the
    // call.
    if (VinylAdaptor::isStandaloneProgram())
        drawSectionFrame (g, "Midi Input", *monitor, *level);
    else
        drawSectionFrame (g, "Midi Direct (bypass DAW)", inputBox, *level);
}

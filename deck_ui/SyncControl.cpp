/*
 * Binds sliders and buttons to a sample player's parameters and adds two combo boxes whose choices
 * are written to the player by hand. A choice reaches comboBoxChanged, which sets the measures
 * from the item's id, or the key from the item's text. keyText writes that text and readKeyText
 * reads it back, so the two have to agree on the format. layoutFor works out the rectangles for
 * resized, and paint places its captions relative to the boxes.
 */
#include "deck_ui/SyncControl.h"

#include "deck_ui/ParameterLookup.h"
#include "deck_ui/PlaySpeedControl.h"
#include "look/Palette.h"
#include "sampler/SamplePlayer.h"

#include <cmath>

using namespace juce;

namespace
{

/** A number as the boxes show it before a choice: whole numbers without decimals ("1", "-3"). */
String numberText (float value) { return value == std::trunc (value) ? String ((int) value) : String (value); }
} // namespace

SyncControl::SyncControl (SamplePlayer* p)
    : player (p), tempoSlider (parameterAt (p, SamplePlayer::tempoIndex)),
      pitchSlider (parameterAt (p, SamplePlayer::pitchIndex)), speedSlider (parameterAt (p, SamplePlayer::speedIndex)),
      resyncButton (parameterAt (p, SamplePlayer::resyncIndex)),
      syncLockButton (parameterAt (p, SamplePlayer::syncLockIndex))
{
    setName ("Tempo & Key");

    speedSlider.setName ("Freq");
    speedSlider.showNameLabel();
    addAndMakeVisible (speedSlider);

    PlaySpeedControl::setLinkedParamValue (pitchSlider, 0.0f);
    pitchSlider.setName ("Pitch");
    pitchSlider.showNameLabel();
    addAndMakeVisible (pitchSlider);

    PlaySpeedControl::setLinkedParamValue (tempoSlider, 1.0f);
    addAndMakeVisible (tempoSlider);

    // The item id is the number of measures itself, and comboBoxChanged passes it on as such.
    for (const auto measures : {1, 2, 3, 4, 6, 8, 12, 16})
        lengthBox.addItem (String (measures), measures);
    lengthBox.addListener (this);
    addAndMakeVisible (lengthBox);

    // Ids run from 25 for +12 down to 1 for -12; the shift by 13 keeps them off 0, which a combo
    // box reserves for no selection.
    for (int offset = 12; offset >= -12; --offset)
        keyBox.addItem (keyText (offset), offset + 13);
    keyBox.addListener (this);
    addAndMakeVisible (keyBox);

    if (p != nullptr)
    {
        // These texts show the player's present values without selecting an item, so no choice is
        // reported back to the player.
        lengthBox.setTextWhenNothingSelected (
            numberText (p->getParameter (SamplePlayer::syncedLengthIndex).getPlainValue()));
        keyBox.setTextWhenNothingSelected (numberText (p->getParameter (SamplePlayer::pitchIndex).getPlainValue()));
    }

    resyncButton.setTooltip ("Resync to master");
    resyncButton.setSquare (2);
    addAndMakeVisible (resyncButton);
    syncLockButton.setTooltip ("Always sync to master");
    syncLockButton.setSquare (1);
    addAndMakeVisible (syncLockButton);

    // The tempo follows the host while the player is locked to it.
    tempoSlider.setEnabled (p == nullptr || p->getParameter (SamplePlayer::syncLockIndex).getPlainValue() == 0.0f);

    // Setting the size comes last because it calls resized, which places the controls.
    setSize (180, 150);
}

SyncControl::~SyncControl()
{
    lengthBox.removeListener (this);
    keyBox.removeListener (this);
}

SyncControl::Layout SyncControl::layoutFor (int w, int h) noexcept
{
    const auto t = w / 3;
    // The 62 pixels are the button row with its gap (22), the caption strip (20) and the box row
    // (20); at height 150 the sliders get 88 and the boxes end at 150.
    const auto s = h - 62;
    Layout layout;
    layout.resync = {0, 0, (int) ((double) (w / 2) * 0.7), 20};
    layout.syncLock = {layout.resync.getRight(), 0, (int) ((double) (w / 2) * 0.3), 20};
    layout.tempo = {0, 22, t, s};
    layout.length = {0, 22 + s + 20, t, 20};
    layout.pitch = {t, 22, t, s};
    layout.key = {t, 22 + s + 20, t, 20};
    layout.speed = {2 * t, 22, t, s};
    return layout;
}

int SyncControl::readKeyText (const String& text) noexcept
{
    auto p = text.getCharPointer();
    while (p.isWhitespace())
        ++p;

    bool negative = false;
    if (*p == '+' || *p == '-')
    {
        negative = *p == '-';
        ++p;
    }

    int value = 0;
    // Stopping once value reaches 1000 keeps it to four digits, so a long number cannot overflow.
    for (; p.isDigit() && value < 1000; ++p)
        value = value * 10 + (int) (*p - '0');
    return negative ? -value : value;
}

String SyncControl::keyText (int offset) { return offset > 0 ? " +" + String (offset) : " " + String (offset); }

void SyncControl::resized()
{
    const auto layout = layoutFor (getWidth(), getHeight());
    resyncButton.setBounds (layout.resync);
    syncLockButton.setBounds (layout.syncLock);
    tempoSlider.setBounds (layout.tempo);
    lengthBox.setBounds (layout.length);
    pitchSlider.setBounds (layout.pitch);
    keyBox.setBounds (layout.key);
    speedSlider.setBounds (layout.speed);
    repaint();
}

void SyncControl::paint (Graphics& g)
{
    updateShiftedColours();
    g.setColour (findColour (Palette::controlColourId));
    g.setFont (Font (13.0f, Font::italic));
    g.drawText ("measures", lengthBox.getBounds().translated (0, -15).withHeight (15), Justification::centred, false);
    g.drawText ("key", keyBox.getBounds().translated (0, -15).withHeight (15), Justification::centred, false);
}

void SyncControl::comboBoxChanged (ComboBox* box)
{
    auto* p = player.get();
    if (p == nullptr)
        return;

    if (box == &lengthBox)
    {
        // Id 0 means that no item is selected, so the player keeps its length.
        if (const auto id = lengthBox.getSelectedId(); id != 0)
            p->setSyncMeasures ((float) id);
    }
    else if (box == &keyBox)
    {
        auto& key = p->getShifterParameters().getKey();
        key.setPlainValue ((float) readKeyText (keyBox.getText()));
        // The value is read back from the key, so the pitch parameter gets what the key kept
        // rather than the raw number from the text.
        p->getParameter (SamplePlayer::pitchIndex).setPlainValue (key.getPlainValue());
    }
}

String SyncControl::getTooltip()
{
    return "Speed & Pitch \nChange the tempo and pitch properties of the object here. You can also sync to master "
           "tempo and key";
}

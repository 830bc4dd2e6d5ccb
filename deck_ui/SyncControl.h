#pragma once

#include "plugin_base/ProcessorReference.h"
#include "widgets/ColorShiftingComponent.h"
#include "widgets/KW_Button.h"
#include "widgets/KW_ComboBox.h"
#include "widgets/KW_Slider.h"

class SamplePlayer;

/** The sampler module "Tempo & Key": sliders for a sample player's tempo, pitch and speed, a choice of
    the synced loop length in measures and of the key offset, and the resync and sync-lock buttons.
    The sampler's module list creates it for "Tempo & Key".

    Message thread only. The controls are bound to the player's parameters; a player that has been
    deleted leaves the boxes doing nothing.
*/
class SyncControl : public ColorShiftingComponent, public juce::ComboBox::Listener, public juce::TooltipClient
{
public:
    explicit SyncControl (SamplePlayer* player);
    ~SyncControl() override;

    /** Where the module puts its controls at a size. */
    struct Layout
    {
        juce::Rectangle<int> resync, syncLock, tempo, length, pitch, key, speed;
    };
    static Layout layoutFor (int width, int height) noexcept;

    /** A key box text read as a semitone offset: leading blanks and a sign allowed, reading stops at
        the first other character; anything else reads 0. */
    static int readKeyText (const juce::String& text) noexcept;
    /** The key box's text for an offset: " +n" above 0, " n" (with its sign) otherwise. */
    static juce::String keyText (int offset);

    KW_Slider& getTempoSlider() noexcept { return tempoSlider; }
    KW_Slider& getPitchSlider() noexcept { return pitchSlider; }
    KW_Slider& getSpeedSlider() noexcept { return speedSlider; }
    KW_ComboBox& getLengthBox() noexcept { return lengthBox; }
    KW_ComboBox& getKeyBox() noexcept { return keyBox; }
    KW_Button& getResyncButton() noexcept { return resyncButton; }
    KW_Button& getSyncLockButton() noexcept { return syncLockButton; }

    void paint (juce::Graphics&) override;
    void resized() override;
    void comboBoxChanged (juce::ComboBox*) override;
    juce::String getTooltip() override;

private:
    ProcessorReference<SamplePlayer> player;
    KW_Slider tempoSlider, pitchSlider, speedSlider;
    KW_ComboBox lengthBox{"length"}, keyBox{"key"};
    KW_Button resyncButton, syncLockButton;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SyncControl)
};

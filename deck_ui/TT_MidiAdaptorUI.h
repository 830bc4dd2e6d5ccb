#pragma once

#include "deck_ui/TT_DiscUI.h"
#include "deck_ui/TT_FreqGraph.h"
#include "plugin_base/ProcessorReference.h"
#include "widgets/ColorShiftingComponent.h"
#include "widgets/KW_Button.h"
#include "widgets/KW_Slider.h"
#include "widgets/ShowingTimer.h"

#include <array>
#include <memory>

class Turntable;
class TurntableMidiAdaptor;

/** The MIDI jog-platter tracking panel of one deck: the tracking mode (Position or Velocity), the
    learn buttons for Touch, Scratch and the two tick directions, the deck's platter with Friction
    and Sensitivity, its speed graph, and the control filter of the deck's MIDI platter input.

    Message thread only. It writes the input's plain fields, which the audio thread reads at its next
    block. Once the deck is gone every control turns inert.
*/
class TT_MidiAdaptorUI : public ColorShiftingComponent,
                         public juce::DeletedAtShutdown,
                         public juce::Button::Listener,
                         public juce::Timer
{
public:
    explicit TT_MidiAdaptorUI (Turntable& deck);
    ~TT_MidiAdaptorUI() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void buttonClicked (juce::Button*) override;
    void timerCallback() override;

    /** Position on exactly in position mode, Velocity on otherwise; then lays the panel out again. */
    void updateModeButtons();

    juce::TextButton& getPositionButton() noexcept { return positionButton; }
    juce::TextButton& getVelocityButton() noexcept { return velocityButton; }
    juce::TextButton& getLearnButton (int oneToFour) noexcept { return learn[(size_t) (oneToFour - 1)]; }
    juce::TextButton& getControlFilterButton() noexcept { return controlFilterButton; }
    juce::ComboBox& getControllerBox() noexcept { return controllerBox; }
    KW_Slider& getScratchSlider() noexcept { return *scratchSlider; }
    KW_Button& getTouchButton() noexcept { return *touchButton; }
    KW_Button& getTickForwardButton() noexcept { return *tickForward; }
    KW_Button& getTickBackButton() noexcept { return *tickBack; }
    TT_DiscUI& getPlatter() noexcept { return *platter; }

    static constexpr int intervalMs = 50;

private:
    TurntableMidiAdaptor* adaptor() const noexcept;

    ProcessorReference<Turntable> deck;
    std::unique_ptr<KW_Slider> scratchSlider, friction, sensitivity;
    std::unique_ptr<TT_DiscUI> platter;
    std::unique_ptr<TT_FreqGraph> graph;
    juce::TextButton positionButton{"Position"}, velocityButton{"Velocity"};
    juce::ComboBox controllerBox;
    std::unique_ptr<KW_Button> tickForward, tickBack;
    std::array<juce::TextButton, 4> learn;
    juce::TextButton controlFilterButton{"Control Filter"};
    std::unique_ptr<KW_Slider> freq, bandwidth;
    std::unique_ptr<KW_Button> touchButton;
    ShowingTimer showingTimer{*this, *this, intervalMs};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TT_MidiAdaptorUI)
};

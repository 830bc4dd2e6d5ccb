#pragma once

#include "library_ui/PresetsComboBox.h"
#include "rack_ui/PluginRow.h"
#include "widgets/AudioLevelIndicator.h"
#include "widgets/AutomationViews.h"
#include "widgets/KW_Slider.h"

#include <memory>
#include <vector>

/** The rack row of one chain slot. Empty, it shows a large load button that opens the effect menu.
    Holding a built-in effect with an editor of its own, it shows that editor inline with an
    automation editor that can slide out beside it; holding a hosted plug-in, or a built-in whose
    editor does not exist yet, it shows a grid of generic sliders for the effect's parameters. It
    carries a button that opens the slot's plug-in window, the slot's "enable" button, a level meter
    of the slot's strip, a preset selector with save and browse buttons, and the load button (which
    then empties the slot).

    Message thread only.
*/
class EffectRowUI : public PluginRow, public juce::Button::Listener, public juce::ComboBox::Listener
{
public:
    explicit EffectRowUI (PluginReferencer& slot);
    ~EffectRowUI() override;

    void refresh() override;

    /** Empties the slot (when it holds a processor), switches the load button off and refreshes. */
    void emptySlot();

    juce::Component* getInlineEditor() const noexcept { return inlineEditor.get(); }
    AutomationControl& getAutomationEditor() noexcept { return automation; }
    AudioLevelIndicator& getLevelMeter() noexcept { return meter; }
    PresetsComboBox& getPresetSelector() noexcept { return presets; }
    juce::DrawableButton& getLoadButton() noexcept { return loadButton; }
    juce::DrawableButton& getViewButton() noexcept { return viewButton; }
    juce::DrawableButton& getAutomationButton() noexcept { return automationButton; }
    juce::DrawableButton& getSaveButton() noexcept { return saveButton; }
    juce::DrawableButton& getBrowseButton() noexcept { return browseButton; }
    int getNumGenericSliders() const noexcept { return (int) sliders.size(); }
    KW_Slider& getGenericSlider (int index) { return *sliders[(size_t) index]; }

    /** Opens the effect menu at the load button (what a click on an empty slot's load button does). */
    void showEffectMenu();

    juce::String getTooltip() override;
    void resized() override;
    void buttonClicked (juce::Button*) override;
    void comboBoxChanged (juce::ComboBox*) override {}
    bool keyPressed (const juce::KeyPress&, juce::Component* originatingComponent) override;

    static constexpr int automationWidth = 250;

private:
    bool showsProcessor() const;
    void dropInlineEditor();
    void layOutBuiltInEditor (int automationSpace);
    void layOutGenericSliders();
    /** Lets go of everything that shows the processor, before it is deleted. */
    static void processorLeaving (juce::AudioProcessor& processor);

    std::unique_ptr<juce::Component> inlineEditor;
    AutomationControl automation;
    AudioLevelIndicator meter;
    PresetsComboBox presets;
    juce::DrawableButton loadButton{"load", juce::DrawableButton::ImageFitted};
    juce::DrawableButton viewButton{"view", juce::DrawableButton::ImageFitted};
    juce::DrawableButton automationButton{"automation", juce::DrawableButton::ImageFitted};
    juce::DrawableButton saveButton{"save", juce::DrawableButton::ImageFitted};
    juce::DrawableButton browseButton{"browse presets", juce::DrawableButton::ImageFitted};
    std::vector<std::unique_ptr<KW_Slider>> sliders;
    juce::AudioProcessor* editorProcessor =
        nullptr; // the built-in whose editor was made (or tried); cleared before it goes

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EffectRowUI)
};

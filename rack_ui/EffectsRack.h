#pragma once

#include "effect_chain/EffectsReferencer.h"
#include "effect_chain/PluginReferencer.h"
#include "widgets/ColorShiftingComponent.h"
#include "widgets/KW_Button.h"
#include "widgets/KW_Slider.h"

#include <array>
#include <memory>
#include <optional>
#include <vector>

/** Names the slot's effect and opens the known-effects menu to choose another. */
class EffectSelector : public ColorShiftingComponent, public juce::ChangeListener
{
public:
    explicit EffectSelector (PluginReferencer* slot);
    ~EffectSelector() override;

    /** What the selector shows: the effect's name, "Effect" without a processor, " - " without a slot. */
    juce::String getShownText() const;

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override { repaint(); }

private:
    PluginReferencer::Ptr slot;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EffectSelector)
};

/** Drives a slot's first two proxy parameters from one point: x to the first, y (upwards) to the second. */
class XY_EffectPad : public ColorShiftingComponent
{
public:
    XY_EffectPad (MidiParam* x, MidiParam* y);

    /** The normalised values a point of the pad stands for (clamped to 0..1). */
    static juce::Point<float> valuesAt (juce::Point<float> position, juce::Rectangle<int> bounds);

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

private:
    void setFrom (juce::Point<float> position);

    MidiParam* xParam; // the slot's; it outlives the pad
    MidiParam* yParam;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (XY_EffectPad)
};

/** Quick control of one chain slot: a selector, an enable button, buttons for the effect's window
    and its preset browser, and either a column of sliders for the slot's proxies or an XY pad. A
    known plug-in's identifier dropped on it loads that plug-in into the slot without enabling it. */
class EffectPanel : public ColorShiftingComponent,
                    public juce::ChangeListener,
                    public juce::Button::Listener,
                    public juce::DragAndDropTarget
{
public:
    explicit EffectPanel (PluginReferencer* slot);
    ~EffectPanel() override;

    /** Follows another slot; null changes nothing. */
    void setSlot (PluginReferencer* newSlot);
    PluginReferencer* getSlot() const noexcept { return slot.get(); }

    /** 1 automatic by aspect ratio, 2 strip, 3 square. */
    void setLayoutMode (int mode);

    EffectSelector& getSelector() noexcept { return selector; }
    KW_Button& getEnableButton() noexcept { return enableButton; }
    juce::DrawableButton& getViewButton() noexcept { return viewButton; }
    juce::DrawableButton& getPresetsButton() noexcept { return presetsButton; }
    XY_EffectPad& getPad() noexcept { return pad; }
    int getNumSliders() const noexcept { return (int) sliders.size(); }
    KW_Slider& getSlider (int index) { return *sliders[(size_t) index]; }

    void refresh();

    void mouseDown (const juce::MouseEvent&) override { repaint(); }
    void paint (juce::Graphics&) override;
    void resized() override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void buttonClicked (juce::Button*) override;

    bool isInterestedInDragSource (const SourceDetails&) override;
    void itemDragEnter (const SourceDetails&) override;
    void itemDragMove (const SourceDetails&) override {}
    void itemDragExit (const SourceDetails&) override;
    void itemDropped (const SourceDetails&) override;

    /** The known plug-in whose identifier string is the text, if any. */
    static std::optional<juce::PluginDescription> findKnown (const juce::String& identifier);

private:
    PluginReferencer::Ptr slot;
    EffectSelector selector;
    std::vector<std::unique_ptr<KW_Slider>> sliders;
    KW_Button enableButton;
    juce::DrawableButton viewButton{"viewPlugin", juce::DrawableButton::ImageFitted};
    juce::DrawableButton presetsButton{"browse presets", juce::DrawableButton::ImageFitted};
    XY_EffectPad pad;
    int layoutMode = 1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EffectPanel)
};

/** The rack module "Effects Rack": four effect panels side by side for the first four slots of a
    chain (slots are added when the chain has fewer). It follows its referencer, so pointing that at
    another chain rebinds the panels. Message thread only. */
class EffectsRack : public ColorShiftingComponent, public juce::TooltipClient, public juce::ChangeListener
{
public:
    explicit EffectsRack (EffectsHost& chain);
    ~EffectsRack() override;

    static constexpr int numPanels = 4;

    EffectPanel& getPanel (int index) { return *panels[(size_t) index]; }
    EffectsReferencer& getReferencer() noexcept { return *referencer; }

    juce::String getTooltip() override { return "Effects Rack\nQuick control of an effects chain"; }
    void resized() override;
    void paint (juce::Graphics&) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

private:
    void bindPanels();

    EffectsReferencer::Ptr referencer;
    std::array<std::unique_ptr<EffectPanel>, numPanels> panels;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EffectsRack)
};

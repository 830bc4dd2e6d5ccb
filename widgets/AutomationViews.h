#pragma once

#include "parameters/ParameterAutomator.h"
#include "plugin_base/InternalPlugin.h"
#include "widgets/ColorShiftingComponent.h"
#include "widgets/KW_Slider.h"
#include "widgets/WaveGeneratorGraph.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** The list of a processor's automated parameters, with an "add" button that offers every
    parameter. A parameter is listed while its automator is enabled; removing a row (delete key)
    switches the automator off but keeps it, so its settings come back when the parameter is added
    again. Selecting a row selects its automator and sends a change message.

    It follows the processor through a weak reference and rebuilds itself from the processor's
    change messages. Message thread, except setProcessor (any thread).
*/
class AutomationList : public juce::ListBoxModel,
                       public juce::ListBox,
                       public juce::ChangeBroadcaster,
                       public juce::ChangeListener,
                       public juce::Button::Listener
{
public:
    AutomationList();
    ~AutomationList() override;

    /** Follows another processor (or none). Takes the message-manager lock itself. */
    void setProcessor (InternalPlugin* processor);
    /** Lists every parameter whose automator points at it and is enabled. */
    void refresh();
    /** Lists (and switches on the automator of) the parameter at the index, or takes it off. */
    void setAutomated (int parameterIndex, bool automated);

    ParameterAutomator* getSelectedAutomator() const { return selectedAutomator.get(); }
    juce::String getSelectedName() const;
    const juce::StringArray& getRowNames() const noexcept { return rows; }
    int getSelectedRowIndex() const noexcept { return selectedRow; }
    juce::DrawableButton& getAddButton() noexcept { return addButton; }

    /** The add menu: one item per parameter (id index + 1), groups as coloured sections. Empty
        without a processor. */
    juce::PopupMenu buildAddMenu();
    /** What choosing id n does: lists parameter n - 1 and selects the last row. */
    void handleAddMenuResult (int result);
    /** Selects a row as a click does. */
    void selectRowByUser (int row);
    /** Takes a row off as the delete key does. */
    void removeRow (int row);

    int getNumRows() override { return rows.size(); }
    void paintListBoxItem (int row, juce::Graphics&, int width, int height, bool selected) override;
    void listBoxItemClicked (int row, const juce::MouseEvent&) override { selectRowByUser (row); }
    void selectedRowsChanged (int lastRowSelected) override;
    void deleteKeyPressed (int lastRowSelected) override { removeRow (lastRowSelected); }
    void buttonClicked (juce::Button*) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override { refresh(); }

    void paint (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override;
    void resized() override;

private:
    MidiParam* findParamNamed (const juce::String& name) const;
    void updateList();

    juce::StringArray rows;
    juce::DrawableButton addButton{"add", juce::DrawableButton::ImageOnButtonBackground};
    juce::WeakReference<ParameterAutomator> selectedAutomator;
    int selectedRow = -1;
    juce::WeakReference<InternalPlugin> processor;
    bool updating = false; // set while the list is rebuilt, so its own selection changes are not clicks

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AutomationList)
};

/** The editor of a processor's LFO automation (620 x 320, "Automation"): the list of automated
    parameters on the right; on the left the selected automator's wave view with its shape chooser,
    and sliders for the automated value, the depth ("%"), the rate, the skew and the phase, which
    share the selected automator's value objects. Message thread only.
*/
class AutomationControl : public ColorShiftingComponent, public juce::ChangeListener, public juce::TooltipClient
{
public:
    AutomationControl();
    ~AutomationControl() override;

    void setProcessor (InternalPlugin* processor);
    /** Binds the sliders and the wave view to the list's selected automator, or back to their own. */
    void bindToSelection();

    AutomationList& getList() noexcept { return list; }
    WaveGeneratorGraph& getWaveView() noexcept { return waveView; }
    KW_Slider& getValueSlider() noexcept { return valueSlider; }
    KW_Slider& getRangeSlider() noexcept { return rangeSlider; }
    KW_Slider& getFreqSlider() noexcept { return freqSlider; }
    KW_Slider& getSkewSlider() noexcept { return skewSlider; }
    KW_Slider& getPhaseSlider() noexcept { return phaseSlider; }

    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    juce::String getTooltip() override { return "Automation Control\nAutomate this parameter"; }
    void paint (juce::Graphics&) override;
    void resized() override;

private:
    WaveGeneratorGraph waveView{nullptr};
    juce::WeakReference<InternalPlugin> processor;
    MidiParam baseParam{"Base", {0.0f, 1.0f}};
    MidiParam freqParam{"Freq", {0.0f, 1.0f}};
    MidiParam skewParam{"Skew", {0.0f, 1.0f}};
    MidiParam phaseParam{"Phase", {0.0f, 1.0f}};
    MidiParam rangeParam{"Range", {0.0f, 1.0f}};
    // The control's own shared values, which the four parameters return to without a selection.
    ParameterValueObject::Ptr ownFreq, ownSkew, ownPhase, ownRange;
    KW_Slider valueSlider{&baseParam};
    KW_Slider rangeSlider{&rangeParam};
    KW_Slider freqSlider{&freqParam};
    KW_Slider skewSlider{&skewParam};
    KW_Slider phaseSlider{&phaseParam};
    AutomationList list;
    bool drawBackground = true;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AutomationControl)
};

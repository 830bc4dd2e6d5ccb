#pragma once

#include "widgets/ColorShiftingComponent.h"
#include "widgets/KW_Slider.h"

#include <memory>
#include <vector>

class InternalPlugin;
class MidiParam;

/** The place in an effect's editor where the editor of an inner stage goes (the overdrive's and
    Chiltera's equalisers): the stage's own editor when it has one, otherwise a row of bars for the
    effect's parameters that stand for the stage's controls, side by side and named, so the stage can
    always be played with. Message thread only.
*/
class InnerEditorPanel : public ColorShiftingComponent
{
public:
    /** stage: the inner processor; controls: the outer effect's parameters that share its values (not
        owned; they must outlive the panel). */
    InnerEditorPanel (InternalPlugin& stage, std::vector<MidiParam*> controls);
    ~InnerEditorPanel() override;

    /** The stage's own editor, or null while the panel shows its row of bars. */
    juce::Component* getStageEditor() const noexcept { return stageEditor.get(); }
    int getNumBars() const noexcept { return (int) bars.size(); }
    KW_Slider& getBar (int index) noexcept { return *bars[(size_t) index]; }

    /** Where bar i of n goes in a panel of that size: equal columns across the whole width. */
    static juce::Rectangle<int> barBounds (int i, int n, int width, int height) noexcept;

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    std::unique_ptr<juce::Component> stageEditor;
    std::vector<std::unique_ptr<KW_Slider>> bars;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InnerEditorPanel)
};
